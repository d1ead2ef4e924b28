// The editor: bytes become keys (keys.h), keys commands (bindings.h), the
// line applies them (line.h) and the painter draws it (screen.h).
#include "editor/editor.h"

#include <algorithm>
#include <utility>

#include "editor/bindings.h"
#include "editor/hint.h"
#include "editor/keys.h"
#include "editor/line.h"
#include "editor/screen.h"

namespace editor {

namespace {

// Matches are listed in columns wide enough for any value.
constexpr std::size_t COLUMN = 13;

// What is written below the line when a pasted line is refused.
constexpr std::string_view REFUSED = "(paste refused: a line longer than 16384 bytes)";

}  // namespace

std::string commonPrefix(const std::vector<std::string>& words) {
    if (words.empty()) {
        return {};
    }
    std::string prefix = words.front();
    for (const std::string& word : words) {
        const auto mismatch = std::mismatch(prefix.begin(), prefix.end(), word.begin(), word.end());
        prefix.erase(mismatch.first, prefix.end());
    }
    return prefix;
}

struct Editor::State {
    State(Complete completer, Options chosen, MarkLine marker)
        : complete(std::move(completer)),
          markLine(chosen.dumb ? nullptr : std::move(marker)),
          options(chosen),
          painter(chosen.dumb) {}

    // Draws the line as it is now, with `suffix` after it; `done`: for the
    // last time, without the hint, as the line is entered or left.
    void draw(std::string& out, std::string_view suffix = {}, bool done = false);
    // The hint as the line stands now, where one is shown.
    std::string_view findHint();
    // Right, End or Alt-F at the line's end, with a hint shown: the key
    // takes the hint, or its next word; false, with nothing done, otherwise.
    bool takeHint(Command command);
    // The prompt as drawn: whole the first time; in a drawing afresh (after
    // Ctrl-L, a listing or a stop) only its last row, so that a prompt of
    // many rows (the prompts of many commands on one line) cannot push the
    // line or a listing off the screen.
    [[nodiscard]] std::string_view shownPrompt() const;
    // The painter's finish and forget; what was drawn is then no longer shown.
    void finish(std::string& out);
    void forget();
    Event press(const Key& key, std::string& out);
    Event act(Command command, char32_t code, std::string& out);
    void completeWord(std::string& out);
    void refuse(std::string& out);
    [[nodiscard]] bool allowed(Command command) const;

    Complete complete;
    MarkLine markLine;
    Options options;
    KeyReader reader;
    Line line;
    Painter painter;
    Widths widths;  // how the terminal draws what terminals disagree on
    std::string prompt;
    std::string searchPrompt;  // the prompt of a search, as last drawn
    Size size;
    std::string entered;      // the line of the last Event::Line, with its line end
    bool remembered = false;  // whether that line went into the history
    bool changed = false;     // the line changed since it was drawn
    // Where the prompt is drawn from: its start, or in a drawing afresh the
    // start of its last row at the width of then.
    std::size_t promptFrom = 0;
    Hint hint;
    std::string_view hintShown;  // the hint as last drawn, into a history line
    std::string withHint;        // the text as last drawn, the hint after it
    std::vector<Mark> marks;     // of the text as last drawn
    bool marksAfresh = true;     // the next marks are of a new line
    bool pasteDrawn = false;     // whether a paste was going on at the last drawing
    // Tab listed the matches and no other key has come since: a Tab now
    // would list the same again, and lists nothing.
    bool matchesListed = false;
    // A pasted line that does not fit is being refused: the rest of it, to
    // its line end or the paste's end, is dropped.
    bool refusing = false;
    // A key typed found the line full, and rang: the keys typed after it
    // that do not fit ring no more.
    bool rang = false;
    // The last key was a pasted CR: a pasted LF just after it, in the same
    // paste, ends no other line.
    bool pastedReturn = false;
};

std::string_view Editor::State::findHint() {
    if (options.dumb) {
        return {};
    }
    // Looked for at every drawing, shown or not, so that each looks from
    // where the line changed since the last; but not during a search, which
    // shows none and whose key would look through the whole found line: the
    // first drawing after it looks afresh.
    if (line.search().active) {
        hint.reset();
        return {};
    }
    const std::string_view text = line.text();
    const std::string_view found = hint.find(line, text, line.unchanged());
    if (reader.pasting() || line.cursor() != text.size()) {
        return {};
    }
    return found;
}

bool Editor::State::takeHint(Command command) {
    if ((command != Command::Right && command != Command::End && command != Command::WordRight)
        || line.cursor() != line.text().size()) {
        return false;
    }
    const std::string_view found = findHint();
    if (found.empty()) {
        return false;
    }
    line.insert(found.substr(0, command == Command::WordRight ? hintWord(found) : found.size()));
    changed = true;
    return true;
}

void Editor::State::draw(std::string& out, std::string_view suffix, bool done) {
    const Line::Search& search = line.search();
    if (search.active) {
        searchPrompt = search.failed ? "(failed " : "(";
        searchPrompt += search.forward ? "i-search)`" : "reverse-i-search)`";
        searchPrompt += search.pattern;
        searchPrompt += "': ";
    }
    const std::string_view before = search.active ? std::string_view(searchPrompt) : shownPrompt();
    changed = false;
    // The painter finds what changed, from where the line first changed
    // since it was drawn on, and draws nothing for a key that changed
    // nothing.
    const std::size_t unchanged = line.unchanged();
    const std::string_view text = line.text();
    const std::string_view found = findHint();  // at every drawing, to follow the line
    hintShown = done || !suffix.empty() ? std::string_view() : found;
    pasteDrawn = reader.pasting();
    std::size_t marksSame = static_cast<std::size_t>(-1);
    if (markLine) {
        marksSame = markLine(text, marksAfresh ? 0 : unchanged, marks);
        marksAfresh = false;
    }
    line.drawn();
    // The text as drawn, the hint or the suffix after it: only what changed
    // is copied, as the painter compares only from there.
    withHint.replace(std::min(unchanged, withHint.size()), std::string::npos,
                     text.substr(std::min(unchanged, text.size())));
    withHint += suffix.empty() ? hintShown : suffix;
    const Styles styles{text.size(), hintShown.empty() ? 0 : hintShown.size(), &marks, marksSame,
                        options.colour};
    painter.draw(before, withHint, suffix.empty() ? line.cursor() : withHint.size(), size.columns,
                 size.rows, out, unchanged, styles);
}

std::string_view Editor::State::shownPrompt() const {
    return std::string_view(prompt).substr(std::min(promptFrom, prompt.size()));
}

void Editor::State::finish(std::string& out) {
    painter.finish(out);
}

void Editor::State::forget() {
    painter.forget();
}

bool Editor::State::allowed(Command command) const {
    switch (command) {
    case Command::Interrupt: return options.interrupt;
    case Command::Suspend: return options.suspend || options.zEnds;
    case Command::Quit: return options.quit;
    default: return true;
    }
}

// A key: what its command does, but for what a paste makes of it. Each
// pasted line end is Enter, a pair of CR and LF one; a pasted line that
// does not fit is refused whole.
Event Editor::State::press(const Key& key, std::string& out) {
    if (key.pasted) {
        const bool pair = pastedReturn && key.code == '\n';
        pastedReturn = key.code == '\r';
        if (pair) {
            return Event::None;
        }
        if (refusing) {
            refusing = key.code != '\r' && key.code != '\n';
            return Event::None;
        }
    } else {
        pastedReturn = false;
        refusing = false;
    }
    const std::optional<Command> command = commandOf(key);
    if (!command || !allowed(*command)) {
        return Event::None;
    }
    return act(*command, key.code, out);
}

Event Editor::State::act(Command command, char32_t code, std::string& out) {
    if (command == Command::CompleteWord && matchesListed) {
        return Event::None;  // the list is on the screen already
    }
    matchesListed = false;
    if (command == Command::Suspend && !options.suspend) {
        // Ctrl-Z as a Windows console has it: the end at an empty line.
        if (!line.text().empty() || line.search().active) {
            return Event::None;
        }
        draw(out);
        finish(out);
        line.withdraw();
        return Event::End;
    }
    if (takeHint(command)) {
        return Event::None;
    }
    const bool searched = line.search().active;
    const Line::Result result = line.apply(command, code);
    rang = rang && command == Command::Insert && result == Line::Result::Refused;
    switch (command) {
    case Command::Accept:
        draw(out, {}, true);
        finish(out);
        entered.assign(line.text());
        entered += '\n';
        remembered = line.enter();
        return Event::Line;
    case Command::DeleteOrEnd:
        if (result == Line::Result::End) {
            draw(out);
            finish(out);
            line.withdraw();
            return Event::End;
        }
        break;
    case Command::Interrupt:
        draw(out, "^C");
        finish(out);
        line.withdraw();
        return Event::Withdrawn;
    case Command::Suspend:
        // As a stop from outside: the line, or the search, stays as it is,
        // drawn afresh once the program goes on.
        draw(out, {}, true);
        finish(out);
        return Event::Suspend;
    case Command::Quit:
        draw(out);  // what was typed before it in the same read shows, as for a stop
        return Event::Quit;
    case Command::Paste:
        if (result == Line::Result::Refused) {
            refuse(out);
            return Event::None;
        }
        break;
    case Command::Insert:
        // A key typed that the line has no room for rings, once for a run.
        if (result == Line::Result::Refused) {
            if (!rang) {
                out += '\a';
            }
            rang = true;
            return Event::None;
        }
        break;
    case Command::ClearScreen:
        painter.clearScreen(out);
        promptFrom = lastRowStart(prompt, size.columns);
        draw(out);
        return Event::None;
    case Command::CompleteWord:
        if (searched || changed) {
            draw(out);  // the line as it is now: the rows below are counted from it
        }
        completeWord(out);
        return Event::None;
    default: break;
    }
    changed = true;
    return Event::None;
}

// Tab: completes the word before the cursor as far as every match agrees,
// or lists the matches below the line when it cannot go further; rings the
// bell when nothing matches.
void Editor::State::completeWord(std::string& out) {
    const std::string_view text = line.text();
    const std::string_view before = text.substr(0, line.cursor());
    // At most a screenful: the rows but those the line takes below the
    // listing (half the window at most) and those of the count. A row of
    // matches wider than the window takes as many rows as it wraps into.
    const int width = size.columns;
    const std::size_t columns = std::max<std::size_t>(1, static_cast<std::size_t>(width) / COLUMN);
    const std::string_view whole = prompt;
    std::string drawnLine(line.search().active ? std::string_view(searchPrompt)
                                               : whole.substr(lastRowStart(whole, width)));
    drawnLine += text;
    drawnLine += hintShown;
    const int lineRows = std::min(rowsOf(drawnLine, width), std::max(1, size.rows / 2));
    const int moreRows = rowsOf("... and 18446744073709551615 more", width);
    const int listRows = std::max(1, size.rows - lineRows - moreRows);
    const Matches found =
        complete ? complete(before, columns * static_cast<std::size_t>(listRows)) : Matches{};
    if (found.words.empty()) {
        out += '\a';
        return;
    }
    const std::string& first = found.words.front();
    if (found.complete) {
        std::string rest = first.substr(std::min(found.typed, first.size()));
        rest += ' ';
        line.insert(rest);
        draw(out);
        return;
    }
    const std::string prefix = commonPrefix(found.words);
    if (found.more == 0 && prefix.size() > found.typed) {
        line.insert(std::string_view(prefix).substr(found.typed));
        draw(out);
        return;
    }
    // The rows of the listing, as many as fit above a count as long as it can
    // now be; those left out are counted.
    const std::string most = "... and " + std::to_string(found.more + found.words.size()) + " more";
    const int fit = std::max(listRows, size.rows - lineRows - rowsOf(most, width));
    std::string listing;
    int rows = 0;
    std::size_t listed = 0;
    while (listed < found.words.size()) {
        std::string row;
        std::size_t next = listed;
        for (; next < found.words.size() && next - listed < columns; ++next) {
            const std::string& word = found.words[next];
            if (!row.empty()) {
                row.append(found.words[next - 1].size() < COLUMN
                               ? COLUMN - found.words[next - 1].size()
                               : 1,
                           ' ');
            }
            row += word;
        }
        const int taken = rowsOf(row, width);
        if (rows > 0 && rows + taken > fit) {
            break;
        }
        listing += row;
        listing += "\r\n";
        rows += taken;
        listed = next;
    }
    const std::size_t more = found.more + (found.words.size() - listed);
    if (more > 0) {
        std::string count = "... and " + std::to_string(more) + " more";
        rows += rowsOf(count, width);
        listing += count;
        listing += "\r\n";
    }
    matchesListed = true;
    draw(out, {}, true);  // the line left above the listing is what was typed, without the hint
    finish(out);
    out += listing;
    // The line below the listing, which stays on the screen above it.
    promptFrom = lastRowStart(prompt, size.columns);
    painter.forget(rows);
    draw(out);
}

// A pasted line too long for the line: the line is as it was before the
// paste, and a note below it says that the line was refused.
void Editor::State::refuse(std::string& out) {
    refusing = true;
    draw(out);
    finish(out);
    out += REFUSED;
    out += "\r\n";
    promptFrom = lastRowStart(prompt, size.columns);
    painter.forget(rowsOf(REFUSED, size.columns));
    draw(out);
}

Editor::Editor(Complete complete, Options options, MarkLine marks)
    : state(std::make_unique<State>(std::move(complete), options, std::move(marks))) {}

Editor::~Editor() = default;

void Editor::begin(std::string_view prompt, Size size, std::string& out) {
    state->prompt.assign(prompt);
    state->size = size;
    state->line.withdraw();
    state->hint.reset();  // the history may have changed
    state->marksAfresh = true;
    state->matchesListed = false;
    state->forget();
    state->promptFrom = 0;
    state->draw(out);
}

Event Editor::feed(unsigned char byte, std::string& out) {
    std::size_t used = 0;
    return feed(std::string_view(reinterpret_cast<const char*>(&byte), 1), out, used);
}

Event Editor::feed(std::string_view bytes, std::string& out, std::size_t& used) {
    for (used = 0; used < bytes.size();) {
        const Event event = take(static_cast<unsigned char>(bytes[used++]), out);
        if (event != Event::None) {
            return event;
        }
    }
    // Drawn once for all the bytes taken, a paste's as well: what was
    // pasted shows even when its end mark is late or never comes.
    draw(out);
    return Event::None;
}

Event Editor::take(unsigned char byte, std::string& out) {
    const bool pasting = state->reader.pasting();
    for (const Key& key : state->reader.feed(byte)) {
        const Event event = state->press(key, out);
        if (event != Event::None) {
            return event;
        }
    }
    if (!state->reader.pasting()) {
        state->refusing = false;  // the paste has ended
        state->pastedReturn = false;
    } else if (!pasting) {
        state->line.beginPaste();
    }
    return Event::None;
}

bool Editor::pasting() const {
    return state->reader.pasting();
}

void Editor::draw(std::string& out) {
    // A paste that began or ended hides or shows the hint.
    if (state->changed || state->reader.pasting() != state->pasteDrawn) {
        state->draw(out);
    }
}

void Editor::resize(Size size, std::string& out, std::optional<CursorReport> report) {
    state->size = size;
    // What was drawn of the prompt is drawn again whole, on the rows it
    // takes at the new width (a terminal that cuts rows has cut it), and a
    // wider window may show more of it.
    state->promptFrom = std::min(state->promptFrom, lastRowStart(state->prompt, size.columns));
    if (report) {
        state->painter.answered(report->row, report->column);
    }
    state->painter.resized();
    state->draw(out);
}

unsigned Editor::disputed() const {
    return state->painter.disputed();
}

bool Editor::measured(Disputed kind, int columns) {
    if (!state->widths.measured(kind, columns)) {
        return false;
    }
    state->painter.measured(state->widths);
    return true;
}

void Editor::redraw(std::string& out) {
    state->forget();
    state->promptFrom = lastRowStart(state->prompt, state->size.columns);
    state->draw(out);
}

std::string_view Editor::line() const {
    return state->entered;
}

bool Editor::remembered() const {
    return state->remembered;
}

void Editor::remember(std::string_view line) {
    state->hint.reset();  // it counts the history's lines
    state->line.remember(line);
}

std::string_view Editor::text() const {
    return state->line.text();
}

std::size_t Editor::cursor() const {
    return state->line.cursor();
}

int Editor::rowsBelowCursor() const {
    return state->painter.rowsBelowCursor();
}

}  // namespace editor
