// Marks before Enter: what the loop will refuse or skip of the line being
// typed, found by the very readers that read it after Enter (input.h),
// stepped as the loop steps them (prompt_loop.cpp): a number after a command
// that takes one that is out of range or no number at all, and a word that
// is no command. Where the line changed, it is read again from a little
// before the change only, so that a key costs the same on a long line as on
// a short one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "editor/marks.h"
#include "shell/input.h"

struct Command;

class LineMarks {
public:
    // Brings `marks` to `text` as editor::MarkLine says, on a line that
    // starts where the loop awaits the number of `awaiting` (or, when null, a
    // command word). A word or number that the line ends in is marked as
    // Enter would find it.
    std::size_t mark(const Command* awaiting, std::string_view text, std::size_t unchanged,
                     std::vector<editor::Mark>& marks);

private:
    enum class Reading : std::uint8_t {
        Space,   // before a word or a number
        Word,    // in a word, where the loop awaits a command word
        Number,  // in a number, where it awaits a command's number
        Ended,   // after "quit": nothing more is read
    };
    // All that reading needs to go on from some place in the line.
    struct State {
        std::size_t at = 0;     // the bytes read
        std::size_t marks = 0;  // the marks made by then
        Reading reading = Reading::Space;
        const Command* awaiting = nullptr;
        std::size_t start = 0;  // where the word or the number being read began
        WordReader word;
        NumberReader number;
    };
    // Reads `text` from `state` on to its end, marking what is refused or
    // skipped, and keeps a state every STRIDE bytes.
    void read(std::string_view text, State state, std::vector<editor::Mark>& marks);
    static void step(State& state, char c, std::vector<editor::Mark>& marks);

    static constexpr std::size_t STRIDE = 32;
    std::vector<State> kept;  // the line's start, then one state every STRIDE bytes
    State last;               // at the line's end
    // At the end of the line before the last change that grew it, while the
    // line still begins as it did then (its `at` none otherwise): a key
    // typed and taken back at the end reads nothing again.
    State behind = none();
    static State none() {
        State state;
        state.at = static_cast<std::size_t>(-1);
        return state;
    }
    bool started = false;
    const Command* startAwaiting = nullptr;
    std::vector<editor::Mark> was;  // the marks read again, as they were
};
