#include "shell/marks.h"

#include <algorithm>
#include <string>

#include "shell/commands.h"

namespace {

constexpr std::size_t NONE = static_cast<std::size_t>(-1);

// The first byte marked in one of `a` and `b` and not in the other (each in
// order, none overlapping), or NONE.
std::size_t firstDifference(const std::vector<editor::Mark>& a, const editor::Mark* b,
                            std::size_t bCount) {
    std::size_t i = 0;
    std::size_t j = 0;
    std::size_t at = 0;
    while (true) {
        while (i < a.size() && a[i].to <= at) {
            ++i;
        }
        while (j < bCount && b[j].to <= at) {
            ++j;
        }
        const bool inA = i < a.size() && a[i].from <= at;
        const bool inB = j < bCount && b[j].from <= at;
        if (inA != inB) {
            return at;
        }
        // Being marked changes only where a mark begins or ends.
        std::size_t next = NONE;
        if (i < a.size()) {
            next = std::min(next, inA ? a[i].to : a[i].from);
        }
        if (j < bCount) {
            next = std::min(next, inB ? b[j].to : b[j].from);
        }
        if (next == NONE) {
            return NONE;
        }
        at = next;
    }
}

}  // namespace

std::size_t LineMarks::mark(const Command* awaiting, std::string_view text, std::size_t unchanged,
                            std::vector<editor::Mark>& marks) {
    const State before = last;  // at the end of the line as it was
    if (behind.at > unchanged) {
        behind = none();  // of a line that changed before its end
    }
    State from;
    if (!started || unchanged == 0 || awaiting != startAwaiting) {
        started = true;
        startAwaiting = awaiting;
        kept.clear();
        from.awaiting = awaiting;
        kept.push_back(from);
    } else if (unchanged >= last.at) {
        if (text.size() == last.at) {
            return NONE;  // the same line
        }
        from = last;  // the line grew at its end: reading goes on
    } else {
        const auto after = std::partition_point(kept.begin(), kept.end(),
                                                [&](const State& s) { return s.at <= unchanged; });
        from = *(after - 1);  // the first is the line's start
        kept.erase(after, kept.end());
        for (const State* end : {&before, static_cast<const State*>(&behind)}) {
            if (end->at <= unchanged && end->at > from.at) {
                from = *end;  // a key taken back at the end: nothing is read again
            }
        }
    }
    from.marks = std::min(from.marks, marks.size());
    was.assign(marks.begin() + static_cast<std::ptrdiff_t>(from.marks), marks.end());
    marks.resize(from.marks);
    if (before.at <= unchanged) {
        behind = before;
    }
    read(text, from, marks);
    return firstDifference(was, marks.data() + from.marks, marks.size() - from.marks);
}

void LineMarks::read(std::string_view text, State state, std::vector<editor::Mark>& marks) {
    for (; state.at < text.size(); ++state.at) {
        if (state.at - kept.back().at >= STRIDE) {
            state.marks = marks.size();
            kept.push_back(state);
        }
        step(state, text[state.at], marks);
    }
    state.marks = marks.size();
    last = state;
    // What the line ends in is read on Enter up to the line end.
    std::int32_t number = 0;
    if ((state.reading == Reading::Word && findCommand(state.word.word()) == nullptr)
        || (state.reading == Reading::Number && !state.number.value(number))) {
        marks.push_back({state.start, text.size()});
    }
}

// One character further, as the loop reads it: a word, then, after a
// command that takes one, a number; a number that is none, or out of range,
// goes with the character after it (discardOne).
void LineMarks::step(State& state, char c, std::vector<editor::Mark>& marks) {
    switch (state.reading) {
    case Reading::Space:
        if (isSpace(c)) {
            return;
        }
        state.start = state.at;
        if (state.awaiting == nullptr) {
            state.word = {};
            state.reading = Reading::Word;
        } else {
            state.number = {};
            state.reading = Reading::Number;
        }
        step(state, c, marks);
        return;
    case Reading::Word: {
        if (state.word.take(c)) {
            return;
        }
        state.reading = Reading::Space;
        const Command* command = findCommand(state.word.word());
        if (command == nullptr) {
            marks.push_back({state.start, state.at});  // skipped
        } else if (command->run == nullptr) {
            state.reading = Reading::Ended;
        } else {
            state.awaiting = command->takesNumber ? command : nullptr;
        }
        return;
    }
    case Reading::Number: {
        if (state.number.take(c)) {
            return;
        }
        state.reading = Reading::Space;
        state.awaiting = nullptr;
        std::int32_t number = 0;
        if (state.number.value(number)) {
            step(state, c, marks);  // the character after the number starts what comes next
            return;
        }
        // Refused: the character after it goes too, marked unless blank.
        marks.push_back({state.start, state.at + (isSpace(c) ? 0 : 1)});
        return;
    }
    case Reading::Ended: return;
    }
}
