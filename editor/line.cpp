// The line being edited.
#include "editor/line.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "editor/characters.h"
#include "editor/utf8.h"

namespace editor {

namespace {

bool isSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool inWhiteSpace(std::string_view text, std::size_t at) {
    return isWhiteSpace(characterAt(text, at));
}

// Back over the graphemes not `in` a class, then over those in it.
template <typename Predicate>
std::size_t back(std::string_view text, std::size_t at, Predicate in) {
    // Each grapheme's start is found once.
    for (const bool inside : {false, true}) {
        while (at > 0) {
            const std::size_t before = previousGrapheme(text, at);
            if (in(text, before) != inside) {
                break;
            }
            at = before;
        }
    }
    return at;
}

// The bytes a string holds beyond itself, and a change or a list of them.
std::size_t heapBytes(const std::string& text) {
    static const std::size_t inPlace = std::string().capacity();
    return text.capacity() > inPlace ? text.capacity() + 1 : 0;
}

template <typename Change>
std::size_t bytesOf(const Change& change) {
    return sizeof(Change) + heapBytes(change.removed) + heapBytes(change.inserted);
}

template <typename Change>
std::size_t bytesOf(const std::vector<Change>& changes) {
    std::size_t bytes = (changes.capacity() - changes.size()) * sizeof(Change);
    for (const Change& change : changes) {
        bytes += bytesOf(change);
    }
    return bytes;
}

// The last place at or before `most` where `pattern` is found in `text`. The
// text is read back a block at a time, each block forth: memchr finds the
// candidates by the pattern's first byte, and the last that matches is it.
std::size_t findBack(std::string_view text, std::string_view pattern, std::size_t most) {
    if (pattern.size() > text.size()) {
        return std::string_view::npos;
    }
    if (pattern.empty()) {
        return std::min(most, text.size());
    }
    constexpr std::size_t BLOCK = 256;
    const char* const data = text.data();
    const std::string_view rest = pattern.substr(1);
    std::size_t end = std::min(most, text.size() - pattern.size()) + 1;  // candidates start before
    while (end > 0) {
        const std::size_t begin = end > BLOCK ? end - BLOCK : 0;
        std::size_t last = std::string_view::npos;
        for (std::size_t at = begin; at < end; ++at) {
            const void* hit = std::memchr(data + at, pattern[0], end - at);
            if (hit == nullptr) {
                break;
            }
            at = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
            if (text.compare(at + 1, rest.size(), rest) == 0) {
                last = at;
            }
        }
        if (last != std::string_view::npos) {
            return last;
        }
        end = begin;
    }
    return std::string_view::npos;
}

// Empties a string or a list and gives back what it held.
template <typename T>
void release(T& held) {
    T().swap(held);
}

// The text a typed or pasted character stands for: a pasted tab or line end
// is a space, so that pasted lines stay apart as words; other control
// characters are nothing.
std::string textOfCharacter(char32_t c) {
    if (c == '\t' || c == '\n' || c == '\r') {
        return " ";
    }
    if (c < ' ' || (c >= 0x7f && c <= 0x9f) || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) {
        return {};
    }
    std::string text;
    appendUtf8(text, c);
    return text;
}

}  // namespace

Line::Result Line::apply(Command command, char32_t code) {
    if (searching.active) {
        switch (command) {
        case Command::Insert:
        case Command::Paste: extendSearch(code); return Result::Done;
        case Command::DeleteBack: shortenSearch(); return Result::Done;
        case Command::KillToSpace: extendFromMatch(true); return Result::Done;
        case Command::Yank: extendFromMatch(false); return Result::Done;
        case Command::SearchBack: searchAgain(false); return Result::Done;
        case Command::SearchForward: searchAgain(true); return Result::Done;
        case Command::Abort: endSearch(false); return Result::Done;
        case Command::Suspend:
        case Command::Quit: return Result::Done;  // as a stop from outside: the search goes on
        default: endSearch(true); break;
        }
    }
    Last now = Last::Other;
    Result result = Result::Done;
    const std::size_t size = shown.size();
    switch (command) {
    case Command::Insert:
        if (!insertCharacter(code)) {
            result = Result::Refused;
        }
        now = Last::Typing;
        break;
    case Command::Paste:
        if (!pasteCharacter(code)) {
            result = Result::Refused;
        }
        now = last;
        break;
    case Command::Accept:
    case Command::Interrupt:
    case Command::End: point = size; break;
    case Command::Left: point = previousGrapheme(shown, point); break;
    case Command::Right: point = nextGrapheme(shown, point); break;
    case Command::Home: point = 0; break;
    case Command::WordLeft: point = back(shown, point, inWord); break;
    case Command::WordRight: point = wordEnd(shown, point); break;
    case Command::DeleteBack:
        if (point > 0) {
            const std::size_t from = previousGrapheme(shown, point);
            edit(from, point - from, {}, from);
        }
        break;
    case Command::DeleteOrEnd:
        if (shown.empty()) {
            result = Result::End;
            break;
        }
        [[fallthrough]];
    case Command::DeleteForward:
        if (point < size) {
            edit(point, nextGrapheme(shown, point) - point, {}, point);
        }
        break;
    case Command::KillToEnd: now = kill(point, size, false); break;
    case Command::KillToStart: now = kill(0, point, true); break;
    case Command::KillToSpace: {
        const auto notSpace = [](std::string_view text, std::size_t from) {
            return !inWhiteSpace(text, from);
        };
        now = kill(back(shown, point, notSpace), point, true);
        break;
    }
    case Command::KillWordForward: now = kill(point, wordEnd(shown, point), false); break;
    case Command::KillWordBack: now = kill(back(shown, point, inWord), point, true); break;
    case Command::Yank:
        if (!killed.empty()) {
            edit(point, 0, killed, point + killed.size());
        }
        break;
    case Command::Transpose: transpose(); break;
    case Command::Undo: undo(); break;
    case Command::SearchBack: startSearch(false); break;
    case Command::SearchForward: startSearch(true); break;
    case Command::Previous:
        if (at > 0) {
            recall(at - 1);
        }
        break;
    case Command::Next:
        if (at < history.size()) {
            recall(at + 1);
        }
        break;
    case Command::First:
        if (!history.empty()) {
            recall(0);
        }
        break;
    case Command::Last: recall(history.size()); break;
    case Command::Abort:
    case Command::ClearScreen:
    case Command::CompleteWord:
    case Command::Suspend:
    case Command::Quit: break;
    }
    last = now;
    return result;
}

void Line::beginPaste() {
    last = Last::Other;
}

void Line::insert(std::string_view text) {
    if (!searching.active && !text.empty()) {
        edit(point, 0, text, point + text.size());
    }
    last = Last::Other;
}

bool Line::insertCharacter(char32_t code) {
    const std::string text = textOfCharacter(code);
    if (shown.size() + text.size() > LONGEST) {
        return false;
    }
    if (!text.empty()) {
        edit(point, 0, text, point + text.size(), Last::Typing);
    }
    return true;
}

// A pasted character goes in with those pasted before it, one change; where
// it does not fit, that change is taken back, so that the line is as it was
// before the paste. Returns whether it went in; `last` is Pasting while the
// change it belongs to is the newest.
bool Line::pasteCharacter(char32_t code) {
    const std::string text = textOfCharacter(code);
    if (shown.size() + text.size() > LONGEST) {
        if (last == Last::Pasting) {
            undo();
        }
        last = Last::Other;
        return false;
    }
    if (!text.empty()) {
        edit(point, 0, text, point + text.size(), Last::Pasting);
        last = Last::Pasting;
    }
    return true;
}

// Replaces `length` bytes at `from` with `replacement`, the cursor then at
// `cursorAfter`, and notes how to take it back, the cursor then after the
// text put back: characters typed, or pasted, one after another (a `run`
// that goes on the last command's) are taken back together. A change that
// would make the line longer than is kept is not made.
void Line::edit(std::size_t from, std::size_t length, std::string_view replacement,
                std::size_t cursorAfter, Last run) {
    if (shown.size() - length + replacement.size() > LONGEST) {
        return;
    }
    if (run != Last::Other && last == run && !changes.empty() && changes.back().removed.empty()
        && length == 0 && changes.back().at + changes.back().inserted.size() == from) {
        Change& joined = changes.back();
        undoBytes -= bytesOf(joined);
        joined.inserted.append(replacement);
        undoBytes += bytesOf(joined);
    } else {
        changes.push_back({from, std::string(shown.substr(from, length)), std::string(replacement),
                           from + length});
        undoBytes += bytesOf(changes.back());
    }
    // The oldest steps past the bounds are forgotten: emptied at once, and
    // taken off the list a batch at a time, so that a full list is not moved
    // down a step at every edit.
    while (changes.size() - forgotten > UNDO_STEPS || undoBytes > UNDO_BYTES) {
        Change& oldest = changes[forgotten++];
        undoBytes -= bytesOf(oldest);
        std::destroy_at(&oldest);
        std::construct_at(&oldest);
    }
    if (forgotten >= FORGOTTEN_BATCH || forgotten == changes.size()) {
        dropForgotten();
    }
    shown.replace(from, length, replacement);
    same = std::min(same, from);
    point = cursorAfter;
}

// Removes the text from `from` to `to` into the last kill; kills one after
// another gather, what was killed backwards going before the rest. A kill of
// nothing is none: the last kill stays, and the next kill does not gather.
// Returns what the command was: a kill or none.
Line::Last Line::kill(std::size_t from, std::size_t to, bool backward) {
    if (from == to) {
        return Last::Other;
    }
    const std::string_view removed = std::string_view(shown).substr(from, to - from);
    if (last != Last::Kill) {
        killed.clear();
    }
    killed.insert(backward ? 0 : killed.size(), removed);
    edit(from, to - from, {}, from);
    return Last::Kill;
}

// Takes the steps forgotten off the front of the list. Each step kept is
// made anew from the one it moves down onto, as a string moved onto one that
// is kept would keep its buffer, however little it then holds.
void Line::dropForgotten() {
    if (forgotten == 0) {
        return;
    }
    for (std::size_t i = forgotten; i < changes.size(); ++i) {
        Change& into = changes[i - forgotten];
        std::destroy_at(&into);
        std::construct_at(&into, std::move(changes[i]));
    }
    changes.erase(changes.end() - static_cast<std::ptrdiff_t>(forgotten), changes.end());
    forgotten = 0;
}

void Line::undo() {
    if (changes.empty()) {
        return;
    }
    const Change& change = changes.back();
    shown.replace(change.at, change.inserted.size(), change.removed);
    same = std::min(same, change.at);
    point = change.cursor;
    undoBytes -= bytesOf(change);
    changes.pop_back();
    if (changes.size() == forgotten) {
        dropForgotten();  // none left to take back
    }
}

// Swaps the characters either side of the cursor and moves on past both; at
// the end of the line, the two before it. Taken back, the cursor goes between
// them.
void Line::transpose() {
    if (point == 0 || shown.size() < 2) {
        return;
    }
    std::size_t middle = point;
    if (point == shown.size()) {
        middle = previousGrapheme(shown, point);
        if (middle == 0) {
            return;
        }
    }
    const std::size_t first = previousGrapheme(shown, middle);
    const std::size_t end = nextGrapheme(shown, middle);
    std::string swapped(shown.substr(middle, end - middle));
    swapped.append(shown, first, middle - first);
    edit(first, end - first, swapped, end);
    changes.back().cursor = middle;
}

std::string_view Line::textOf(std::size_t slot) const {
    if (slot == history.size()) {
        return typing;
    }
    const Entry& entry = history[slot];
    return entry.changed ? entry.edited : entry.text;
}

// Keeps what is shown, and its changes, in the slot it was taken from.
void Line::store() {
    if (at == history.size()) {
        typing = shown;
        dropForgotten();
        typingChanges = std::move(changes);
    } else {
        Entry& entry = history[at];
        entry.changed = shown != entry.text;
        if (entry.changed) {
            entry.edited = shown;
        } else {
            release(entry.edited);
        }
        dropForgotten();
        entry.undo = std::move(changes);
        entry.left = ++leaving;
        hold(entry);
        forgetEdits(at);
    }
    release(changes);
    undoBytes = 0;
}

void Line::load(std::size_t slot) {
    at = slot;
    shown = textOf(slot);
    same = 0;
    point = shown.size();
    if (slot == history.size()) {
        changes = std::move(typingChanges);
        release(typingChanges);
    } else {
        changes = std::move(history[slot].undo);
        release(history[slot].undo);
        hold(history[slot]);
    }
    forgotten = 0;
    undoBytes = 0;
    for (const Change& change : changes) {
        undoBytes += bytesOf(change);
    }
}

// Counts again what a history line's edits hold.
void Line::hold(Entry& entry) {
    editsBytes -= entry.held;
    entry.held = heapBytes(entry.edited) + bytesOf(entry.undo);
    editsBytes += entry.held;
}

// The edits of the lines left longest ago, but `keep`, are forgotten until
// those kept hold no more than they may.
void Line::forgetEdits(std::size_t keep) {
    while (editsBytes > EDITS_BYTES) {
        Entry* oldest = nullptr;
        for (std::size_t slot = 0; slot < history.size(); ++slot) {
            Entry& entry = history[slot];
            if (slot != keep && entry.held > 0
                && (oldest == nullptr || entry.left < oldest->left)) {
                oldest = &entry;
            }
        }
        if (oldest == nullptr) {
            return;
        }
        oldest->changed = false;
        release(oldest->edited);
        release(oldest->undo);
        hold(*oldest);
    }
}

void Line::recall(std::size_t slot) {
    if (slot != at) {
        store();
        load(slot);
    }
}

bool Line::enter() {
    if (searching.active) {
        endSearch(true);
    }
    const std::string text = std::move(shown);
    forget();
    return remember(text);
}

bool Line::remember(std::string_view text) {
    const bool blank = std::all_of(text.begin(), text.end(), isSpace);
    const bool kept = !blank && (history.empty() || history.back().text != text);
    if (kept) {
        history.push_back({std::string(text), {}, false, {}, 0, 0});  // a copy as long as the line
        historyBytes += sizeof(Entry) + heapBytes(history.back().text);
        while (history.size() > HISTORY || historyBytes > HISTORY_BYTES) {
            historyBytes -= sizeof(Entry) + heapBytes(history.front().text);
            history.pop_front();
        }
    }
    at = history.size();
    return kept;
}

void Line::withdraw() {
    forget();
}

// An empty line begins; every recalled line is as it was entered, and what
// the edits held is given back.
void Line::forget() {
    for (Entry& entry : history) {
        if (entry.held > 0 || entry.changed) {
            entry.changed = false;
            release(entry.edited);
            release(entry.undo);
            entry.held = 0;
        }
    }
    editsBytes = 0;
    at = history.size();
    release(typing);
    release(typingChanges);
    release(shown);
    same = 0;
    point = 0;
    release(changes);
    forgotten = 0;
    undoBytes = 0;
    last = Last::Other;
    searching = {};
}

void Line::startSearch(bool forward) {
    store();
    savedAt = found = at;
    savedPoint = foundAt = point;
    matched = false;
    searching = {true, forward, false, {}};
}

// Looks for the pattern from `offset` of the slot `entry` on, towards older
// lines or newer ones, passing over lines the same as the one found last;
// shows what it finds.
bool Line::find(std::size_t entry, std::size_t offset, bool forward) {
    const std::string_view pattern = searching.pattern;
    const std::string_view lastFound = textOf(found);
    for (std::size_t slot = entry; slot <= history.size(); forward ? ++slot : --slot) {
        const std::string_view text = textOf(slot);
        std::size_t where = std::string_view::npos;
        if (matched && slot != found && text == lastFound) {
            // a copy of the line found: nothing new to show
        } else if (forward) {
            where = text.find(pattern, slot == entry ? offset : 0);
        } else {
            where = findBack(text, pattern, slot == entry ? offset : text.size());
        }
        if (where != std::string_view::npos) {
            found = slot;
            foundAt = where;
            matched = true;
            shown = text;
            same = 0;
            point = where;
            return true;
        }
        if (!forward && slot == 0) {
            break;
        }
    }
    return false;
}

void Line::extendSearch(char32_t code) {
    const std::string text = textOfCharacter(code);
    if (text.empty() || searching.pattern.size() + text.size() > LONGEST) {
        return;
    }
    searching.pattern += text;
    if (!searching.failed && !find(found, foundAt, searching.forward)) {
        searching.failed = true;
    }
}

// Ctrl-W (`word`) or Ctrl-Y in a search, as readline has them: the pattern
// takes what follows it in the line shown, where it matched (or, with no
// match yet, at the cursor): the word that starts there, if one does, or
// the rest of the line; the search goes on with it. A search that failed
// has no match to go on from (the pattern's end may fall inside a
// character there), and nothing added would make it match: it stays.
void Line::extendFromMatch(bool word) {
    const std::size_t from = foundAt + searching.pattern.size();
    if (searching.failed || from >= shown.size() || (word && !inWord(shown, from))) {
        return;
    }
    std::size_t to = shown.size();
    if (word) {
        for (to = from; to < shown.size() && inWord(shown, to);) {
            to = nextGrapheme(shown, to);
        }
    }
    if (searching.pattern.size() + (to - from) > LONGEST) {
        return;
    }
    searching.pattern.append(shown, from, to - from);
    if (!searching.failed && !find(found, foundAt, searching.forward)) {
        searching.failed = true;
    }
}

// Ctrl-R or Ctrl-S again: the next match, older or newer; with nothing
// typed yet, the last search's pattern. Turned the other way, the search goes
// on from the match shown, which may be the first that way.
void Line::searchAgain(bool forward) {
    const bool turned = forward != searching.forward;
    searching.forward = forward;
    if (searching.pattern.empty()) {
        if (lastPattern.empty()) {
            return;
        }
        searching.pattern = lastPattern;
        searching.failed = !find(found, foundAt, forward);
        return;
    }
    if (searching.failed && !turned) {
        return;
    }
    bool again = false;
    if (turned) {
        again = find(found, foundAt, forward);
    } else if (forward) {
        again = find(found, foundAt + 1, true);
    } else if (foundAt > 0) {
        again = find(found, foundAt - 1, false);
    } else if (found > 0) {
        again = find(found - 1, std::string_view::npos, false);
    }
    searching.failed = !again;
}

// Backspace in a search: one character less to look for, looked for from the
// match shown on; with nothing left to look for, the line is as it was.
void Line::shortenSearch() {
    std::string& pattern = searching.pattern;
    if (pattern.empty()) {
        return;
    }
    pattern.erase(previousGrapheme(pattern, pattern.size()));
    if (pattern.empty()) {
        found = savedAt;
        foundAt = savedPoint;
        matched = false;
        shown = textOf(savedAt);
        same = 0;
        point = savedPoint;
        searching.failed = false;
        return;
    }
    searching.failed = !find(found, foundAt, searching.forward);
}

// The search ends with the line found, or, aborted, with the line as it was.
void Line::endSearch(bool keep) {
    if (!searching.pattern.empty()) {
        lastPattern = searching.pattern;
    }
    searching = {};
    const std::size_t slot = keep ? found : savedAt;
    const std::size_t cursor = keep ? foundAt : savedPoint;
    load(slot);
    point = cursor;
    last = Last::Other;
}

}  // namespace editor
