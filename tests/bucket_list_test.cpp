#include "storage/bucket_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

namespace {

// Applies a script of operations to a fresh list: "+3" adds 3, "-3" removes 3.
std::string afterScript(const std::string& script) {
    BucketList list;
    std::istringstream ops(script);
    std::string op;
    while (ops >> op) {
        const auto value = static_cast<std::int32_t>(std::stol(op.substr(1)));
        if (op[0] == '+') {
            list.add(value);
        } else {
            list.remove(value);
        }
    }
    return list.toString();
}

TEST(BucketList, NewListIsEmpty) {
    BucketList list;
    EXPECT_FALSE(list.search(0));
    EXPECT_FALSE(list.search(3));
    EXPECT_EQ(list.toString(), "");
    list.remove(3);
    EXPECT_EQ(list.toString(), "");
}

TEST(BucketList, KeepsInsertionOrderThroughAddsAndRemoves) {
    struct Row {
        const char* script;
        const char* text;
    };
    const Row rows[] = {
        {"+3", "3"},
        {"+3 +4", "3,4"},
        {"+3 +4 +3", "3,4"},     // a duplicate changes nothing
        {"+3 +4 +5 -3", "4,5"},  // the head
        {"+3 +4 +5 -4", "3,5"},  // the middle
        {"+3 +4 +5 -5", "3,4"},  // the last node
        {"+3 +4 +5 -3 -5", "4"},
        {"+3 +4 +5 -3 -5 -4", ""},      // back to empty
        {"+3 +4 +5 -3 -5 -4 +8", "8"},  // and usable again
        {"+3 +4 -4 +6", "3,6"},         // the new end after removing the old one
        {"+3 +4 +5 -3 +3", "4,5,3"},    // re-added values go to the end
        {"+3 +4 -9", "3,4"},            // an absent value changes nothing
        {"+-3 +3", "-3,3"},
        // A long chain: its head, a middle node and its last node.
        {"+1 +2 +3 +4 +5 +6 -1", "2,3,4,5,6"},
        {"+1 +2 +3 +4 +5 +6 -4", "1,2,3,5,6"},
        {"+1 +2 +3 +4 +5 +6 -6 +7", "1,2,3,4,5,7"},
        {"+1 +2 +3 +4 +5 +6 -2 -5 -1 +2", "3,4,6,2"},
        {"+-2147483648 +2147483647 +0", "-2147483648,2147483647,0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.script);
        EXPECT_EQ(afterScript(row.script), row.text);
    }
}

TEST(BucketList, SearchFollowsAddsAndRemoves) {
    BucketList list;
    list.add(3);
    list.add(-3);
    list.add(4);
    EXPECT_TRUE(list.search(3));
    EXPECT_TRUE(list.search(-3));
    EXPECT_TRUE(list.search(4));
    EXPECT_FALSE(list.search(5));
    list.remove(-3);
    EXPECT_FALSE(list.search(-3));
    EXPECT_TRUE(list.search(3));
    EXPECT_TRUE(list.search(4));
}

}  // namespace
