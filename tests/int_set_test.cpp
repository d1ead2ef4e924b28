#include "storage/int_set.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>

namespace {

TEST(IntSetHash, PlacesValuesByTheirWrappedSquareModuloSeven) {
    struct Row {
        std::int32_t value;
        std::size_t bucket;
    };
    // clang-format off
    const Row rows[] = {
        // The exact-square range: magnitude mod 7 of 0..6 gives 0,1,4,2,2,4,1.
        {0, 0}, {1, 1}, {2, 4}, {3, 2}, {4, 2}, {5, 4}, {6, 1},
        {7, 0}, {8, 1}, {12, 4}, {13, 1}, {14, 0},
        {-1, 1}, {-2, 4}, {-3, 2}, {-6, 1}, {-7, 0},
        {46340, 0}, {-46340, 0},  // the largest exact square
        // Wrapped squares that are non-negative keep the plain remainder.
        {65536, 0}, {65537, 5}, {100000, 3}, {INT_MAX, 1}, {INT_MIN, 0}, {INT_MIN + 1, 1},
        // Wrapped squares that are negative: remainder r from -6 to -1 goes to r + 7.
        {46341, 4},   // square wraps to -2147479015, remainder -3
        {46343, 5},   // -2147293647, remainder -2
        {46347, 3},   // -2146922887, remainder -4
        {65535, 4},   // -131071, remainder -3
        {50000, 4},   // -1794967296, remainder -3
        {-50000, 4},
        {80265, 1},   // -2147464367, remainder -6
        {80269, 6},   // -2146822231, remainder -1
        {103628, 2},  // -2146139504, remainder -5
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(IntSet::hash(row.value), row.bucket);
    }
}

TEST(IntSetHash, ValueAndNegationShareABucket) {
    // Steps of 13 meet every remainder by 7, and the range reaches far past
    // the exact squares, so that every bucket occurs.
    std::set<std::size_t> seen;
    for (std::int32_t value = -200000; value <= 200000; value += 13) {
        ASSERT_EQ(IntSet::hash(value), IntSet::hash(-value)) << value;
        ASSERT_LT(IntSet::hash(value), IntSet::BUCKET_COUNT) << value;
        seen.insert(IntSet::hash(value));
    }
    EXPECT_EQ(seen.size(), IntSet::BUCKET_COUNT);
}

TEST(IntSet, AnswersAndRendersAsOperationsRequire) {
    // A script of steps: "+5" adds 5, "-5" removes it, "?5" searches for it;
    // `results` holds each step's answer, T or F.
    struct Row {
        const char* script;
        const char* results;
        const char* text;
    };
    const Row rows[] = {
        {"", "", "()-()-()-()-()-()-()"},
        {"+5 +5", "TF", "()-()-()-()-(5)-()-()"},
        {"-9", "F", "()-()-()-()-()-()-()"},
        {"+0", "T", "(0)-()-()-()-()-()-()"},
        {"+3 +-3", "TT", "()-()-(3,-3)-()-()-()-()"},
        {"+1 +2 +3 +4 +5 +6 +7", "TTTTTTT", "(7)-(1,6)-(3,4)-()-(2,5)-()-()"},
        {"+1 +2 +3 +4 +5 +6 +7 -6", "TTTTTTTT", "(7)-(1)-(3,4)-()-(2,5)-()-()"},
        {"+14 +7 +0", "TTT", "(14,7,0)-()-()-()-()-()-()"},
        {"+1 +6 -1 +1", "TTTT", "()-(6,1)-()-()-()-()-()"},
        {"+5 ?5 -5 ?5 -5", "TTTFF", "()-()-()-()-()-()-()"},
        {"+3 ?-3 ?4 +-3 ?-3", "TFFTT", "()-()-(3,-3)-()-()-()-()"},
        {"+65537 +100000 +80269 +65535 +-2147483648 +2147483647", "TTTTTT",
         "(-2147483648)-(2147483647)-()-(100000)-(65535)-(65537)-(80269)"},
        {"+-2147483648 ?-2147483648 ?2147483647 --2147483648 ?-2147483648", "TTFTF",
         "()-()-()-()-()-()-()"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.script);
        IntSet table;
        std::istringstream steps(row.script);
        std::string results;
        std::string step;
        while (steps >> step) {
            const auto value = static_cast<std::int32_t>(std::stol(step.substr(1)));
            const bool result = step[0] == '+'   ? table.add(value)
                                : step[0] == '-' ? table.remove(value)
                                                 : table.search(value);
            results += result ? 'T' : 'F';
        }
        EXPECT_EQ(results, row.results);
        EXPECT_EQ(table.toString(), row.text);
    }
}

TEST(IntSet, MembershipHoldsForManyWrappedValues) {
    // Multiples of 65537 wrap when squared and so spread over every bucket; the
    // set is destroyed with thousands of nodes in it.
    IntSet table;
    for (std::int32_t value = 0; value < 3000; ++value) {
        ASSERT_TRUE(table.add(value * 65537));
    }
    for (std::int32_t value = 0; value < 3000; ++value) {
        ASSERT_TRUE(table.search(value * 65537));
        ASSERT_FALSE(table.search(value * 65537 + 1));
    }
    for (std::int32_t value = 0; value < 3000; value += 2) {
        ASSERT_TRUE(table.remove(value * 65537));
    }
    for (std::int32_t value = 0; value < 3000; ++value) {
        ASSERT_EQ(table.search(value * 65537), value % 2 == 1);
    }
}

}  // namespace
