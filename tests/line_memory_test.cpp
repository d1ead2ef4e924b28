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

}  // namespace
