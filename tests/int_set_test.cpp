#include "storage/int_set.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace {

TEST(IntSetHash, PlacesValuesByTheirWrappedSquareModuloSeven) {
    struct Row {
        std::int32_t value;
        std::size_t bucket;
    };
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
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(IntSet::hash(row.value), row.bucket);
    }
}

TEST(IntSetHash, ValueAndNegationShareABucket) {
    for (std::int32_t value = -50000; value <= 50000; value += 7) {
        ASSERT_EQ(IntSet::hash(value), IntSet::hash(-value)) << value;
        ASSERT_LT(IntSet::hash(value), IntSet::BUCKET_COUNT) << value;
    }
}

// One step of a script: add (+), remove (-) or search (?) a value, with the
// result the set must answer.
struct Step {
    char op;
    std::int32_t value;
    bool result;
};

TEST(IntSet, AnswersAndRendersAsOperationsRequire) {
    struct Row {
        const char* name;
        std::vector<Step> steps;
        const char* text;
    };
    const Row rows[] = {
        {"new set", {}, "()-()-()-()-()-()-()"},
        {"duplicate", {{'+', 5, true}, {'+', 5, false}}, "()-()-()-()-(5)-()-()"},
        {"absent removal", {{'-', 9, false}}, "()-()-()-()-()-()-()"},
        {"zero", {{'+', 0, true}}, "(0)-()-()-()-()-()-()"},
        {"value and negation", {{'+', 3, true}, {'+', -3, true}}, "()-()-(3,-3)-()-()-()-()"},
        {"one to seven",
         {{'+', 1, true}, {'+', 2, true}, {'+', 3, true}, {'+', 4, true},
          {'+', 5, true}, {'+', 6, true}, {'+', 7, true}},
         "(7)-(1,6)-(3,4)-()-(2,5)-()-()"},
        {"one to seven less six",
         {{'+', 1, true}, {'+', 2, true}, {'+', 3, true}, {'+', 4, true},
          {'+', 5, true}, {'+', 6, true}, {'+', 7, true}, {'-', 6, true}},
         "(7)-(1)-(3,4)-()-(2,5)-()-()"},
        {"one bucket in order", {{'+', 14, true}, {'+', 7, true}, {'+', 0, true}},
         "(14,7,0)-()-()-()-()-()-()"},
        {"re-added goes last",
         {{'+', 1, true}, {'+', 6, true}, {'-', 1, true}, {'+', 1, true}},
         "()-(6,1)-()-()-()-()-()"},
        {"remove twice",
         {{'+', 5, true}, {'?', 5, true}, {'-', 5, true}, {'?', 5, false}, {'-', 5, false}},
         "()-()-()-()-()-()-()"},
        {"wrapped buckets",
         {{'+', 65537, true}, {'+', 100000, true}, {'+', 80269, true}, {'+', 65535, true},
          {'+', INT_MIN, true}, {'+', INT_MAX, true}},
         "(-2147483648)-(2147483647)-()-(100000)-(65535)-(65537)-(80269)"},
        {"extremes found and removed",
         {{'+', INT_MIN, true}, {'?', INT_MIN, true}, {'?', INT_MAX, false},
          {'-', INT_MIN, true}, {'?', INT_MIN, false}},
         "()-()-()-()-()-()-()"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        IntSet table;
        for (const Step& step : row.steps) {
            SCOPED_TRACE(std::string(1, step.op) + std::to_string(step.value));
            bool result = false;
            switch (step.op) {
            case '+': result = table.add(step.value); break;
            case '-': result = table.remove(step.value); break;
            default: result = table.search(step.value); break;
            }
            EXPECT_EQ(result, step.result);
        }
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
