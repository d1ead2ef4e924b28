#include "shell/marks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "shell/commands.h"

namespace {

// The marks of `text` as a row under it: '^' under each byte marked.
std::string underline(std::string_view text, const std::vector<editor::Mark>& marks) {
    std::string row(text.size(), ' ');
    for (const editor::Mark& mark : marks) {
        EXPECT_LT(mark.from, mark.to);
        EXPECT_LE(mark.to, text.size());
        for (std::size_t i = mark.from; i < mark.to && i < row.size(); ++i) {
            row[i] = '^';
        }
    }
    while (!row.empty() && row.back() == ' ') {
        row.pop_back();
    }
    return row;
}

std::string marked(const Command* awaiting, std::string_view text) {
    LineMarks marker;
    std::vector<editor::Mark> marks;
    marker.mark(awaiting, text, 0, marks);
    return underline(text, marks);
}

struct Row {
    std::string awaiting;  // the command whose number the line starts with, or ""
    std::string text;
    std::string marks;
};

const std::vector<Row> ROWS = {
    {"", "", ""},
    {"", "add 5", ""},
    {"", "  show  quit", ""},
    {"", "ad", "^^"},  // the word Enter would read now
    {"", "ad 5", "^^ ^"},
    {"", "Add 5", "^^^ ^"},
    {"", "add 2147483647 add -2147483648 add +7", ""},
    {"", "add 2147483648", "    ^^^^^^^^^^"},
    {"", "delete -2147483649 show", "       ^^^^^^^^^^^"},
    {"", "search 99999999999999999999999999 show", "       ^^^^^^^^^^^^^^^^^^^^^^^^^^"},
    // A number that is none goes with the character after it, and reading
    // goes on from there, a command word again.
    {"", "add x5 show", "    ^^"},
    {"", "add xshow", "    ^"},
    {"", "add -", "    ^"},
    {"", "add - show", "    ^"},
    {"", "add -x", "    ^^"},
    {"", "add +-1", "    ^^^"},
    {"", "add 5x show", "     ^"},
    {"", "add 2147483648x show", "    ^^^^^^^^^^^"},
    {"", "add\t\t12 showw", "        ^^^^^"},
    {"", "showing show", "^^^^^^^"},
    {"", "quit x 99999999999", ""},  // nothing is read after "quit"
    {"", "addaddadd", "^^^^^^^^^"},
    {"", "\xff\xfe add 1", "^^"},
    // A line that starts where the loop awaits a command's number.
    {"add", "5 add 7", ""},
    {"add", "x", "^"},
    {"delete", "12345678901 show", "^^^^^^^^^^^"},
    {"search", " quit", " ^^^^"},
};

const Command* commandOf(const std::string& word) {
    return word.empty() ? nullptr : findCommand(word);
}

TEST(LineMarks, MarksWhatTheLoopRefusesOrSkips) {
    for (const Row& row : ROWS) {
        SCOPED_TRACE(testing::PrintToString(row.awaiting + "|" + row.text));
        EXPECT_EQ(marked(commandOf(row.awaiting), row.text), row.marks);
    }
}

// One marker over a run of edits, each checked against a fresh reading; the
// place it returns is checked against the marks it had before.
struct Edits {
    LineMarks marker;
    std::vector<editor::Mark> marks;
    std::string text;
    const Command* awaiting = nullptr;

    void edit(std::string next, std::size_t unchanged) {
        const std::string before = underline(text, marks) + std::string(next.size() + text.size(), ' ');
        const std::size_t same = marker.mark(awaiting, next, unchanged, marks);
        const std::string after = underline(next, marks);
        ASSERT_EQ(after, marked(awaiting, next)) << testing::PrintToString(next);
        for (std::size_t i = 0; i < std::min(same, after.size()); ++i) {
            ASSERT_EQ(after[i], before[i]) << testing::PrintToString(next) << " at " << i;
        }
        text = std::move(next);
    }
};

TEST(LineMarks, ReadsAgainFromWhereTheLineChanged) {
    // Typed a byte at a time, then taken back a byte at a time from the end,
    // then each byte deleted in turn and put back; on a line long enough that
    // the marker keeps several places in it.
    std::vector<Row> rows = ROWS;
    rows.push_back({"", "add " + std::string(100, '9') + " showw delete 1x" + std::string(70, 'y') + " add -", ""});
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.awaiting + "|" + row.text));
        Edits edits;
        edits.awaiting = commandOf(row.awaiting);
        edits.edit("", 0);
        for (std::size_t i = 1; i <= row.text.size(); ++i) {
            edits.edit(row.text.substr(0, i), i - 1);
        }
        for (std::size_t i = row.text.size(); i-- > 0;) {
            edits.edit(row.text.substr(0, i), i);
        }
        edits.edit(row.text, 0);
        for (std::size_t i = 0; i < row.text.size(); ++i) {
            edits.edit(row.text.substr(0, i) + row.text.substr(i + 1), i);
            edits.edit(row.text, i);
        }
    }
}

TEST(LineMarks, FollowsAnyRunOfEdits) {
    // Pieces of words and numbers put in and taken out anywhere, a byte or
    // a piece at a time, each step checked against a fresh reading.
    const std::string pieces[] = {"add", "delete", "quit", "show", " ", "5", "99999999999",
                                  "-", "x", "\t", "ad"};
    std::mt19937 random(12345);
    Edits edits;
    edits.edit("", 0);
    for (int step = 0; step < 3000; ++step) {
        std::string next = edits.text;
        const std::size_t at = random() % (next.size() + 1);
        if (random() % 3 == 0 && !next.empty()) {
            const std::size_t from = std::min(at, next.size() - 1);
            next.erase(from, 1 + random() % 3);
            edits.edit(next, from);
        } else if (next.size() < 200) {
            next.insert(at, pieces[random() % std::size(pieces)]);
            edits.edit(next, at);
        }
        if (testing::Test::HasFailure()) {
            break;
        }
    }
}

}  // namespace
