// What the line's state holds, counted by an allocator that knows the size of
// every block it gave out, at each of its bounds: the history, the edits of
// recalled lines and their undo steps, the line being typed, the last kill,
// the search. A test binary of its own, so that no other test's allocations
// count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "editor/line.h"

namespace {

std::size_t live = 0;  // the bytes asked for and not given back

// Each block starts with its size, so that what is given back is known.
constexpr std::size_t HEADER = alignof(std::max_align_t);

void* allocate(std::size_t size) {
    void* block = std::malloc(size + HEADER);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    *static_cast<std::size_t*>(block) = size;
    live += size;
    return static_cast<char*>(block) + HEADER;
}

void deallocate(void* pointer) noexcept {
    if (pointer != nullptr) {
        void* block = static_cast<char*>(pointer) - HEADER;
        live -= *static_cast<std::size_t*>(block);
        std::free(block);
    }
}

void* allocateOrNull(std::size_t size) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocateOrNull(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocateOrNull(size);
}
void operator delete(void* pointer) noexcept {
    deallocate(pointer);
}
void operator delete[](void* pointer) noexcept {
    deallocate(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept {
    deallocate(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept {
    deallocate(pointer);
}
void operator delete(void* pointer, const std::nothrow_t&) noexcept {
    deallocate(pointer);
}
void operator delete[](void* pointer, const std::nothrow_t&) noexcept {
    deallocate(pointer);
}

namespace {

using editor::Command;
using editor::Line;

// A line whose every command is followed by a count of what it holds.
class Counted {
public:
    Counted() : before(live), line(std::make_unique<Line>()) {}

    void apply(Command command, char32_t code = 0) {
        line->apply(command, code);
        note();
    }
    void insert(const std::string& text) {
        line->insert(text);
        note();
    }
    void enter() {
        line->enter();
        note();
    }
    void withdraw() {
        line->withdraw();
        note();
    }

    // What the line holds now, and at most after any command.
    [[nodiscard]] std::size_t held() const { return live - before; }
    [[nodiscard]] std::size_t most() const { return peak; }
    [[nodiscard]] const Line& operator*() const { return *line; }

private:
    void note() { peak = std::max(peak, held()); }

    std::size_t before;
    std::unique_ptr<Line> line;
    std::size_t peak = 0;
};

// A line as long as is kept, of `c` but for its first character.
std::string full(char first, char c) {
    std::string text(Line::LONGEST, c);
    text.front() = first;
    return text;
}

// Every undo step a line may keep, the newest holding as much as they may
// together: typing after moves, then kills of the whole line and their yanks.
void fillUndo(Counted& line) {
    for (std::size_t i = 0; i < Line::UNDO_STEPS; ++i) {
        line.apply(Command::Left);
        line.apply(Command::DeleteBack);
        line.apply(Command::Insert, 'x');
    }
    for (int i = 0; i < 4; ++i) {
        line.apply(Command::End);
        line.apply(Command::KillToStart);
        line.apply(Command::Yank);
    }
}

TEST(LineMemory, StaysWithinItsBoundWhateverIsTyped) {
    Counted line;
    // The history full of the longest lines, the kill as long as a line.
    for (int i = 0; i < 200; ++i) {
        line.insert(full(static_cast<char>('A' + i % 26), static_cast<char>('a' + i / 26)));
        line.apply(Command::KillToStart);
        line.apply(Command::Yank);
        line.enter();
    }
    EXPECT_LT((*line).historySize(), 200u);  // held back by bytes
    // The line being typed, then every history line recalled and edited,
    // each with every undo step it may keep.
    line.insert(full('t', 't'));
    fillUndo(line);
    for (std::size_t i = 0; i < (*line).historySize(); ++i) {
        line.apply(Command::Previous);
        fillUndo(line);
    }
    // A search with the longest pattern.
    line.apply(Command::SearchBack);
    for (std::size_t i = 0; i < Line::LONGEST; ++i) {
        line.apply(Command::Insert, 'q');
    }
    line.apply(Command::Abort);
    EXPECT_LE(line.most(), Line::MOST_BYTES);
    std::printf("the line's state held at most %zu bytes (bound %zu)\n", line.most(),
                Line::MOST_BYTES);

    // Ctrl-C: what the edits held is given back; the history, the last kill
    // and the last search's pattern stay.
    line.withdraw();
    EXPECT_LE(line.held(), Line::HISTORY_BYTES + 4 * Line::LONGEST);
    std::printf("and %zu bytes after Ctrl-C\n", line.held());
}

TEST(LineMemory, KeepsTheEditsOfManyShortLinesWithinTheirBound) {
    Counted line;
    for (std::size_t i = 0; i < Line::HISTORY + 10; ++i) {
        line.insert("add " + std::to_string(i));
        line.enter();
    }
    EXPECT_EQ((*line).historySize(), Line::HISTORY);
    for (std::size_t i = 0; i < Line::HISTORY; ++i) {
        line.apply(Command::Previous);
        line.insert(full('e', 'e').substr(0, Line::LONGEST / 2));
        line.apply(Command::KillToStart);
        line.apply(Command::Yank);
    }
    EXPECT_LE(line.most(), Line::MOST_BYTES);
    // The edits of the lines left longest ago are forgotten first.
    line.apply(Command::Last);
    line.apply(Command::Previous);
    EXPECT_EQ((*line).text(), "add 1009");
    line.apply(Command::First);
    EXPECT_EQ((*line).text().substr(0, 7), "add 10e");
    EXPECT_EQ((*line).text().size(), 6 + Line::LONGEST / 2);
    line.enter();
    EXPECT_LE(line.held(), Line::HISTORY_BYTES / 4);
}

// How many steps Undo takes back, each one changing the line, until none is
// left; the line is then as it was before them.
std::size_t undoAll(Counted& line) {
    std::size_t steps = 0;
    while (true) {
        const std::string before((*line).text());
        line.apply(Command::Undo);
        if ((*line).text() == before) {
            return steps;
        }
        ++steps;
    }
}

// `count` small steps, each its own: a move left, then a letter put in there.
void steps(Counted& line, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        line.apply(Command::Left);
        line.apply(Command::Insert, static_cast<char32_t>('a' + i % 26));
    }
}

// Steps of 900 bytes: 60 of them are within the bound of bytes, 80 are not.
constexpr std::size_t MEDIUM = 900;

// `count` steps that each hold `length` bytes more than the line had: that
// many put in, then the line killed and yanked back in turn.
void largeSteps(Counted& line, std::size_t count, std::size_t length = MEDIUM) {
    for (std::size_t i = 0; i < count; ++i) {
        if (i == 0) {
            line.insert(std::string(length, 'm'));
        } else {
            line.apply((*line).text().empty() ? Command::Yank : Command::KillToStart);
        }
    }
}

// What one step counts: itself (where it is, where the cursor goes back to,
// the text it took out and the text it put in) and the heap blocks of those
// texts, for a step that holds a text of `length` bytes (none: 0).
std::size_t stepCounting(std::size_t length) {
    const std::size_t step = 2 * sizeof(std::size_t) + 2 * sizeof(std::string);
    const std::size_t inPlace = std::string().capacity();
    const std::size_t capacity = std::string(length, 'm').capacity();
    return step + (capacity > inPlace ? capacity + 1 : 0);
}

// The length of a text whose step counts `bytes`, or 0 when none does.
std::size_t lengthCounting(std::size_t bytes) {
    for (std::size_t length = bytes; length > 0; --length) {
        if (stepCounting(length) == bytes) {
            return length;
        }
    }
    return 0;
}

// Undo keeps the newest steps up to both of its bounds and never fewer: what
// it counts of them goes down as steps are taken back, forgotten or joined,
// and is the same on a line recalled as on the line being typed.
TEST(LineMemory, UndoKeepsAsManyStepsAsItsBoundsAllow) {
    struct Row {
        const char* name;
        void (*edits)(Counted&);
        std::size_t kept;   // 0: counted apart, below
        bool alsoRecalled;  // also on a line of the history, recalled and edited
    };
    const Row rows[] = {
        {"more steps than are kept", [](Counted& line) { steps(line, 150); }, Line::UNDO_STEPS,
         true},
        {"a long run of typing is one step",
         [](Counted& line) {
             for (int i = 0; i < 3000; ++i) {
                 line.apply(Command::Insert, 'r');
             }
             steps(line, Line::UNDO_STEPS - 1);
         },
         Line::UNDO_STEPS, true},
        {"steps taken back, then as many again",
         [](Counted& line) {
             largeSteps(line, 60);
             for (int i = 0; i < 40; ++i) {
                 line.apply(Command::Undo);
             }
             largeSteps(line, 40);
         },
         60, true},
        {"steps forgotten by bytes, then small ones",
         [](Counted& line) {
             largeSteps(line, 80);
             steps(line, 30);
         },
         0, true},
        {"a kill of the whole line, its yank, and again, and again",
         [](Counted& line) {
             line.insert(full('k', 'k'));
             for (int i = 0; i < 5; ++i) {
                 line.apply(Command::KillToStart);
                 line.apply(Command::Yank);
             }
         },
         3, false},  // each holds a whole line: three within the bound of bytes
    };
    for (const Row& row : rows) {
        for (const bool recalled : {false, true}) {
            if (recalled && !row.alsoRecalled) {
                continue;
            }
            SCOPED_TRACE(testing::Message()
                         << row.name << (recalled ? ", on a recalled line" : ""));
            Counted line;
            for (const char* entered : {"add 1", "add 2"}) {
                line.insert(entered);
                line.enter();
            }
            if (recalled) {
                line.apply(Command::Previous);
            }
            row.edits(line);
            // Away from the line and back again: its steps are kept with it.
            line.apply(recalled ? Command::Next : Command::Previous);
            line.apply(recalled ? Command::Previous : Command::Next);
            if (row.kept == 0) {
                // Forgotten from the oldest: the 30 small ones are kept, and
                // the newest of the large that fit beside them (each holds
                // the line, with the recalled text before what was put in).
                const std::size_t small = 30;
                const std::size_t large = stepCounting(MEDIUM + (recalled ? 5 : 0));
                const std::size_t kept = std::min(
                    Line::UNDO_STEPS, small + (Line::UNDO_BYTES - small * stepCounting(0)) / large);
                EXPECT_EQ(undoAll(line), kept);
                continue;
            }
            EXPECT_EQ(undoAll(line), row.kept);
        }
    }
}

// Steps at the bound of bytes to the byte: 64 steps of a 64th of it are all
// kept, of a byte more 63; on a line recalled, left and come back to, the
// count goes on from what its steps hold.
TEST(LineMemory, UndoCountsEachStepAsTheBytesItHolds) {
    struct Row {
        const char* name;
        std::size_t bytes;  // that each step counts
        bool recalled;
        std::size_t kept;
    };
    const Row rows[] = {
        {"a 64th of the bound", Line::UNDO_BYTES / 64, false, 64},
        {"a byte more", Line::UNDO_BYTES / 64 + 1, false, 63},
        {"a 64th of the bound, on a recalled line", Line::UNDO_BYTES / 64, true, 64},
        {"a byte more, on a recalled line", Line::UNDO_BYTES / 64 + 1, true, 63},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::size_t length = lengthCounting(row.bytes);
        if (length == 0) {
            continue;  // no string of this library holds just so many
        }
        Counted line;
        line.insert("add 1");
        line.enter();
        if (row.recalled) {
            // Each step holds the whole line, the recalled text with it.
            line.apply(Command::Previous);
            line.apply(Command::KillToStart);
            largeSteps(line, 40, length);
            line.apply(Command::Next);
            line.apply(Command::Previous);
            for (std::size_t i = 0; i < 40; ++i) {
                line.apply((*line).text().empty() ? Command::Yank : Command::KillToStart);
            }
        } else {
            largeSteps(line, 80, length);
        }
        EXPECT_EQ(undoAll(line), row.kept);
    }
}

// The history keeps the newest lines that both of its bounds allow, as many
// as fit: by count, by bytes, and by count again once short lines follow.
TEST(LineMemory, TheHistoryKeepsTheNewestLinesItsBoundsAllow) {
    const auto entered = [](std::size_t i, bool longest) {
        std::string text = "add " + std::to_string(i);
        if (longest) {
            text.resize(Line::LONGEST, 'x');
        }
        return text;
    };
    struct Row {
        const char* name;
        std::size_t longLines;   // entered first
        std::size_t shortLines;  // then
    };
    const Row rows[] = {
        {"more lines than are kept", 0, Line::HISTORY + 10},
        {"more bytes than are kept", 200, 0},
        {"long lines, then short ones", 50, Line::HISTORY},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Counted line;
        const std::size_t all = row.longLines + row.shortLines;
        for (std::size_t i = 0; i < all; ++i) {
            line.insert(entered(i, i < row.longLines));
            line.enter();
        }
        const std::size_t kept = (*line).historySize();
        if (row.shortLines == 0) {
            // Each holds its text's block and a little more: as many as fit.
            EXPECT_LE(kept * (Line::LONGEST + 1), Line::HISTORY_BYTES);
            EXPECT_GE(kept, Line::HISTORY_BYTES / (Line::LONGEST + 1 + 256));
        } else {
            EXPECT_EQ(kept, Line::HISTORY);
        }
        line.apply(Command::Previous);
        EXPECT_EQ((*line).text(), entered(all - 1, all - 1 < row.longLines));
        line.apply(Command::First);
        EXPECT_EQ((*line).text(), entered(all - kept, all - kept < row.longLines));
    }
}

// The edits of recalled lines are all kept while they hold less than their
// bound: 28 lines each edited by a paste of 16,000 bytes, some 33 KB each.
TEST(LineMemory, KeepsTheEditsOfRecalledLinesUpToTheirBound) {
    Counted line;
    for (int i = 0; i < 40; ++i) {
        line.insert("add " + std::to_string(i));
        line.enter();
    }
    const std::string paste(16000, 'e');
    for (int i = 0; i < 28; ++i) {
        line.apply(Command::Previous);
        line.insert(paste);
    }
    line.apply(Command::Last);
    for (int i = 0; i < 28; ++i) {
        line.apply(Command::Previous);
        EXPECT_EQ((*line).text(), "add " + std::to_string(39 - i) + paste) << i;
    }
}

// A recalled line keeps its own steps, whichever lines are edited between.
TEST(LineMemory, EachRecalledLineKeepsItsOwnSteps) {
    Counted line;
    for (const char* entered : {"add 1", "add 2", "add 3"}) {
        line.insert(entered);
        line.enter();
    }
    line.apply(Command::Previous);  // add 3
    steps(line, 60);
    line.apply(Command::Previous);  // add 2
    steps(line, 70);
    line.apply(Command::Next);  // add 3
    line.apply(Command::Next);  // the line typed
    steps(line, 10);
    line.apply(Command::Previous);
    EXPECT_EQ(undoAll(line), 60U);
    EXPECT_EQ((*line).text(), "add 3");
    line.apply(Command::Previous);
    EXPECT_EQ(undoAll(line), 70U);
    EXPECT_EQ((*line).text(), "add 2");
    line.apply(Command::Next);
    line.apply(Command::Next);
    EXPECT_EQ(undoAll(line), 10U);
    EXPECT_EQ((*line).text(), "");
}

}  // namespace
