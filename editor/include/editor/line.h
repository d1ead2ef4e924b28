// The line being edited, as a state machine: a command goes in, the line,
// its cursor, the history, the last kill, the undo list and the search come
// out changed. No terminal, no drawing.
#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "editor/bindings.h"

namespace editor {

class Line {
public:
    // The longest line kept, in bytes; what would make it longer is dropped.
    static constexpr std::size_t LONGEST = 16384;
    // The history keeps at most this many lines and bytes (its lines' text
    // and what each takes to keep), the oldest dropped first.
    static constexpr std::size_t HISTORY = 1000;
    static constexpr std::size_t HISTORY_BYTES = std::size_t{1} << 20;
    // The most changes that can be undone, per line, and the most bytes they
    // may hold together; the oldest are forgotten first.
    static constexpr std::size_t UNDO_STEPS = 100;
    static constexpr std::size_t UNDO_BYTES = 4 * LONGEST;
    // The most bytes the edits of recalled lines and their undo steps may
    // hold, while another line is shown; past it, those of the lines left
    // longest ago are forgotten first (the line is again as it was entered).
    static constexpr std::size_t EDITS_BYTES = std::size_t{1} << 20;
    // All that the line's state may hold, whatever is typed: the above, the
    // line shown with its undo steps, the line being typed, the last kill
    // and the search.
    static constexpr std::size_t MOST_BYTES = 5 * (std::size_t{1} << 19);

    // An incremental search of the history, while one goes on.
    struct Search {
        bool active = false;
        bool forward = false;  // Ctrl-S: towards newer lines
        bool failed = false;   // nothing matches the pattern
        std::string pattern;   // what was typed, UTF-8
    };

    enum class Result {
        Done,
        End,      // Ctrl-D at an empty line
        Refused,  // a character typed or pasted that the line has no room for (see below)
    };

    // Does what `command` does to the line; `code` is the character of
    // Command::Insert and Command::Paste. The characters of a paste, one
    // after another, go in as one change, a tab or a line end among them as
    // a space; one that would make the line longer than is kept takes that
    // change back, and is refused. The cursor moves, and text is deleted and swapped, by
    // graphemes (characters.h). A command that is no search key ends a search
    // first, keeping the line found, but Suspend and Quit, which leave it going
    // as a stop from outside does; Ctrl-W and Ctrl-Y (KillToSpace, Yank) add
    // to its pattern what follows the match, as readline has them. Accept and Interrupt take the cursor to the
    // end of the line; the commands of the screen and the terminal (Complete,
    // ClearScreen, Suspend, Quit) change nothing else.
    Result apply(Command command, char32_t code = 0);

    // A paste begins: its characters are a change of their own, apart from
    // those of a paste just before it.
    void beginPaste();

    // Inserts `text` (UTF-8 without control characters, a completion) before
    // the cursor, a change of its own.
    void insert(std::string_view text);

    // The line is done: it goes into the history (as remember() has it),
    // recalled lines are as they were before they were edited, and an empty
    // line begins. Returns whether it went into the history.
    bool enter();

    // Adds `text` to the history as the newest line, unless it is blank or
    // the same as the newest line there; returns whether it did. Between
    // lines only: no line of the history is being edited.
    bool remember(std::string_view text);

    // The line is taken back: nothing is recorded, recalled lines are as they
    // were, and an empty line begins.
    void withdraw();

    // What is shown: the line, or during a search the line found.
    [[nodiscard]] std::string_view text() const { return shown; }
    // The cursor, as a byte offset into text() on a character's start.
    [[nodiscard]] std::size_t cursor() const { return point; }
    [[nodiscard]] const Search& search() const { return searching; }
    // How many lines the history holds, and each as it was entered, the
    // oldest at 0.
    [[nodiscard]] std::size_t historySize() const { return history.size(); }
    [[nodiscard]] std::string_view historyLine(std::size_t i) const { return history[i].text; }

    // How many bytes text() begins with as it was at the last drawn(): the
    // lowest place it changed at since then (all of it, if it did not), so
    // that the painter compares the text from there on only.
    [[nodiscard]] std::size_t unchanged() const { return std::min(same, shown.size()); }
    // The line, as it is now, was drawn.
    void drawn() { same = shown.size(); }

private:
    // A change, and what takes it back: `inserted` replaced `removed` at `at`;
    // taken back, the cursor goes to `cursor`.
    struct Change {
        std::size_t at = 0;
        std::string removed;
        std::string inserted;
        std::size_t cursor = 0;
    };

    struct Entry {
        std::string text;      // as it was entered
        std::string edited;    // as edited since it was recalled
        bool changed = false;  // whether `edited` holds it
        std::vector<Change> undo;
        std::size_t held = 0;  // the bytes `edited` and `undo` hold
        std::size_t left = 0;  // when it was last left, edited, to show another
    };

    // What the last command was, for runs of typing or pasting and gathered
    // kills.
    enum class Last { Other, Typing, Pasting, Kill };

    void edit(std::size_t at, std::size_t length, std::string_view replacement,
              std::size_t cursorAfter, Last run = Last::Other);
    Last kill(std::size_t from, std::size_t to, bool backward);
    void undo();
    void dropForgotten();
    void transpose();
    bool insertCharacter(char32_t code);
    bool pasteCharacter(char32_t code);

    // History: the slot `at` is a history line, or the line being typed.
    [[nodiscard]] std::string_view textOf(std::size_t at) const;
    void store();
    void load(std::size_t at);
    void recall(std::size_t at);
    void hold(Entry& entry);
    void forgetEdits(std::size_t keep);
    void forget();

    // Incremental search.
    void startSearch(bool forward);
    void searchAgain(bool forward);
    void extendSearch(char32_t code);
    void extendFromMatch(bool word);
    void shortenSearch();
    void endSearch(bool keep);
    bool find(std::size_t entry, std::size_t offset, bool forward);

    std::string shown;
    std::size_t same = 0;  // see unchanged()
    std::size_t point = 0;
    std::vector<Change> changes;  // of the line in the slot `at`, oldest first
    std::size_t forgotten = 0;    // how many of them, at the front, are forgotten
    std::size_t undoBytes = 0;    // what the others hold
    // Forgotten steps are taken off the list this many at a time.
    static constexpr std::size_t FORGOTTEN_BATCH = 16;
    Last last = Last::Other;
    std::string killed;

    std::deque<Entry> history;
    std::size_t historyBytes = 0;  // what the history's lines take
    std::size_t editsBytes = 0;    // what their edits and undo steps hold
    std::size_t leaving = 0;       // how many times an edited line was left
    std::size_t at = 0;            // history.size(): the line being typed
    std::string typing;            // the line being typed, while a history line is shown
    std::vector<Change> typingChanges;

    Search searching;
    std::string lastPattern;  // what the last search looked for
    bool matched = false;     // whether this search found a line
    std::size_t found = 0;    // the slot of the line found last
    std::size_t foundAt = 0;  // and where in it
    std::size_t savedAt = 0;  // the slot and cursor before the search
    std::size_t savedPoint = 0;
};

}  // namespace editor
