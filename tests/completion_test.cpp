#include "shell/completion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "shell/commands.h"
#include "storage/int_set.h"

namespace {

struct Row {
    std::string before;              // the text before the cursor
    std::vector<std::string> words;  // what is offered, all of it
    bool complete;
};

void expectCompletions(const IntSet& table, const std::vector<Row>& rows,
                       const Command* awaiting = nullptr) {
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.before));
        const Completion found = complete(awaiting, row.before, table, 100);
        EXPECT_EQ(found.words, row.words);
        EXPECT_EQ(found.more, 0u);
        EXPECT_EQ(found.complete, row.complete);
    }
}

TEST(Complete, OffersCommandWordsWhereACommandStarts) {
    IntSet table;
    expectCompletions(table, {
                                 {"", {"add", "delete", "quit", "search", "show"}, false},
                                 {"sh", {"show"}, true},
                                 {"d", {"delete"}, true},
                                 {"s", {"search", "show"}, false},
                                 {"  q", {"quit"}, true},
                                 {"show", {"show"}, true},
                                 {"x", {}, false},
                                 {"Sh", {}, false},  // case matters, as it does to the loop
                                 // After a command's number, and after a word that is no command,
                                 // a new command starts.
                                 {"add 5 s", {"search", "show"}, false},
                                 {"show a", {"add"}, true},
                                 {"ADD d", {"delete"}, true},
                                 {"search 5\n", {"add", "delete", "quit", "search", "show"}, false},
                             });
}

TEST(Complete, OffersStoredValuesWhereDeleteOrSearchAwaitsANumber) {
    IntSet table;
    for (const std::int32_t value : {1234, 12, -12, 1299, 7, 65537, INT32_MIN}) {
        ASSERT_TRUE(table.add(value));
    }
    expectCompletions(
        table, {
                   {"delete ", {"-2147483648", "-12", "7", "12", "1234", "1299", "65537"}, false},
                   {"delete 12", {"12", "1234", "1299"}, false},
                   {"search 123", {"1234"}, true},
                   {"search -", {"-2147483648", "-12"}, false},
                   {"search -1", {"-12"}, true},
                   {"search 9", {}, false},
                   {"search +1", {}, false},
                   {"add 5 delete 6", {"65537"}, true},
                   // The command may have been named on the line before.
                   {"delete\n1", {"12", "1234", "1299"}, false},
                   // Not where a new value is wanted, nor after the number.
                   {"add 1", {}, false},
                   {"delete 7 1", {}, false},
               });
}

TEST(Complete, StartsWhereTheLoopStandsAndReadsTheLineAsTheLoopWill) {
    IntSet table;
    for (const std::int32_t value : {1234, 12, -5, 777}) {
        ASSERT_TRUE(table.add(value));
    }
    // The loop awaits search's number: "search", Enter, Enter, "1", Tab.
    expectCompletions(table,
                      {
                          {"", {"-5", "12", "777", "1234"}, false},
                          {"1", {"12", "1234"}, false},
                          {"123", {"1234"}, true},
                          {"  -", {"-5"}, true},
                          // After the number a command starts.
                          {"12 s", {"search", "show"}, false},
                          {"12abc s", {"search", "show"}, false},
                          {"12delete 7", {"777"}, true},
                          // A failed number loses one character; the rest is a word.
                          {"xdelete 7", {"777"}, true},
                          {"x 7", {}, false},
                      },
                      findCommand("search"));
    // "delete", Enter, "12", Tab.
    expectCompletions(table, {{"12", {"12", "1234"}, false}, {"123", {"1234"}, true}},
                      findCommand("delete"));
    // A new value is wanted after add, and no stored one offered.
    expectCompletions(table, {{"1", {}, false}, {"5 sh", {"show"}, true}}, findCommand("add"));
    // From the start of a command, the words before are read as the loop
    // reads them: "add 5 search", Enter, is search's number awaited.
    expectCompletions(table, {
                                 {"add 5 search ", {"-5", "12", "777", "1234"}, false},
                                 {"search delete 1", {}, false},  // "d" lost, "elete" no command
                                 {"search xdelete 1", {"12", "1234"}, false},
                                 {"add abc 1", {}, false},
                                 {"add 12delete 7", {"777"}, true},
                                 {"add - search 7", {"777"}, true},
                             });
}

TEST(Complete, ListsTheSmallestMatchesUpToTheLimitAndCountsTheRest) {
    IntSet table;
    for (std::int32_t value = 2999; value >= 0; --value) {
        ASSERT_TRUE(table.add(value));
    }
    const Completion found = complete(nullptr, "search 1", table, 4);
    EXPECT_EQ(found.typed, 1u);
    EXPECT_EQ(found.words, (std::vector<std::string>{"1", "10", "11", "12"}));
    EXPECT_EQ(found.more, 1111u - 4u);  // 1, 10-19, 100-199, 1000-1999
    EXPECT_FALSE(found.complete);
    EXPECT_EQ(complete(nullptr, "s", table, 1).more, 1u);
}

// What the editor inserts for the matches.
TEST(CommonPrefix, IsWhatEveryWordBeginsWith) {
    using editor::commonPrefix;
    EXPECT_EQ(commonPrefix({}), "");
    EXPECT_EQ(commonPrefix({"show"}), "show");
    EXPECT_EQ(commonPrefix({"search", "show"}), "s");
    EXPECT_EQ(commonPrefix({"1234", "1299", "12"}), "12");
    EXPECT_EQ(commonPrefix({"-1", "7"}), "");
}

}  // namespace
