#include "shell/input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <iterator>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::string_literals;

// What is left of the input once the reader is done with it.
std::string rest(std::istringstream& in) {
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ReadNumber, TakesASignAndDecimalDigitsOnly) {
    struct Row {
        std::string input;
        bool ok;
        std::int32_t value;
        std::string rest;
    };
    const std::vector<Row> rows = {
        {"5", true, 5, ""},
        {"+7", true, 7, ""},
        {"-0", true, 0, ""},
        {"007", true, 7, ""},
        {"-007\n", true, -7, "\n"},
        {"0x10", true, 0, "x10"},
        {"12abc", true, 12, "abc"},
        {"5 6", true, 5, " 6"},
        {"3,4", true, 3, ",4"},
        {"1.5", true, 1, ".5"},
        {" \t\r\n\v\f42\r\n", true, 42, "\r\n"},  // white space and line ends skipped
        {"2147483647", true, INT_MAX, ""},
        {"-2147483648", true, INT_MIN, ""},
        {"+2147483647x", true, INT_MAX, "x"},
        {"00000000000000000000000000002147483647", true, INT_MAX, ""},
        {"9\x00"s, true, 9, "\x00"s},
        // Failures: what was taken stays taken.
        {"", false, 0, ""},
        {"  \n ", false, 0, ""},
        {"abc", false, 0, "abc"},
        {"x5", false, 0, "x5"},
        {"-", false, 0, ""},
        {"+", false, 0, ""},
        {"- 5", false, 0, " 5"},
        {"+-5", false, 0, "-5"},
        {"--5", false, 0, "-5"},
        {"-x", false, 0, "x"},
        {"\3775", false, 0, "\3775"},    // byte 0xff, then 5
        {"\0005"s, false, 0, "\0005"s},  // a NUL byte, then 5
        {"2147483648\n", false, 0, "\n"},
        {"-2147483649\n", false, 0, "\n"},
        {"+2147483648", false, 0, ""},
        {"4294967296", false, 0, ""},  // 2^32 must not wrap to 0
        {"4294967301", false, 0, ""},  // nor 2^32 + 5 to 5
        {"99999999999999999999999999z", false, 0, "z"},
        // Far out of range, not wrapped or clamped into it.
        {"18446744073709551621", false, 0, ""},  // 2^64 + 5
        {"-21474836480", false, 0, ""},          // -2^31 times ten
        {"-18446744073709551616\n", false, 0, "\n"},
        {"21474836470", false, 0, ""},
        {"2147483657", false, 0, ""},  // 2^31 + 9
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.input));
        std::istringstream in(row.input);
        std::int32_t number = 0;
        const bool ok = readNumber(*in.rdbuf(), number);
        EXPECT_EQ(ok, row.ok);
        if (row.ok) {
            EXPECT_EQ(number, row.value);
        }
        EXPECT_EQ(rest(in), row.rest);
    }
}

TEST(ReadWord, SplitsOnWhiteSpaceOnly) {
    struct Row {
        std::string input;
        std::vector<std::string> words;
    };
    const std::vector<Row> rows = {
        {"", {}},
        {" \t\r\n\v\f", {}},
        {"add 5", {"add", "5"}},
        {"add\t5\r\nshow\r\n", {"add", "5", "show"}},
        {"  quit", {"quit"}},
        {"add,5 sh\x00w"s, {"add,5", "sh\x00w"s}},
        {"\xc3\xa9t\xc3\xa9 \xff", {"\xc3\xa9t\xc3\xa9", "\xff"}},
        // Only the first seven characters are kept: enough to tell "delete"
        // from "deleted" and from "deletedeletedelete".
        {"deleted delete deletedeletedelete", {"deleted", "delete", "deleted"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.input));
        std::istringstream in(row.input);
        std::vector<std::string> words;
        std::string word;
        while (readWord(*in.rdbuf(), word)) {
            words.push_back(word);
        }
        EXPECT_EQ(words, row.words);
    }
}

TEST(ReadWord, LeavesItsEndingWhiteSpaceUnread) {
    // After "quit", what follows the word, its line end included, belongs to
    // whoever reads the input next.
    for (const std::string& tail : {" \n 5"s, "\nX\n"s, "\t"s, ""s}) {
        SCOPED_TRACE(testing::PrintToString(tail));
        std::istringstream in("quit" + tail);
        std::string word;
        ASSERT_TRUE(readWord(*in.rdbuf(), word));
        EXPECT_EQ(word, "quit");
        EXPECT_EQ(rest(in), tail);
    }
}

// Endless input of one repeated character after which `tail` follows, made on
// the fly so that the test itself holds only a small buffer.
class Generated : public std::streambuf {
public:
    Generated(char repeated, std::size_t count, std::string end)
        : fill(repeated), left(count), tail(std::move(end)) {}

private:
    int_type underflow() override {
        if (left > 0) {
            const std::size_t size = std::min(left, sizeof chunk);
            std::fill_n(chunk, size, fill);
            left -= size;
            setg(chunk, chunk, chunk + size);
        } else if (!tailGiven) {
            tailGiven = true;
            setg(tail.data(), tail.data(), tail.data() + tail.size());
        } else {
            return traits_type::eof();
        }
        return traits_type::to_int_type(*gptr());
    }

    char fill;
    std::size_t left;
    std::string tail;
    bool tailGiven = false;
    char chunk[1 << 16];
};

TEST(ReadWord, HoldsOnlyAFewCharactersOfAnEndlessWord) {
    for (const char fill : {'a', '\0'}) {
        SCOPED_TRACE(static_cast<int>(fill));
        Generated in(fill, std::size_t{64} << 20, " show");
        std::string word;
        ASSERT_TRUE(readWord(in, word));
        EXPECT_EQ(word, std::string(7, fill));
        // The word's storage never grew with the word: it holds what every
        // library's string holds in place, a few tens of characters at most.
        EXPECT_LT(word.capacity(), 64u);
        ASSERT_TRUE(readWord(in, word));
        EXPECT_EQ(word, "show");
        EXPECT_FALSE(readWord(in, word));
    }
}

TEST(ReadNumber, ReadsAnEndlessNumberToItsEnd) {
    // Leading zeros change nothing however many there are; any other digits
    // that long are out of range, and all of them are consumed.
    Generated zeros('0', std::size_t{64} << 20, "42 x");
    std::int32_t number = 0;
    ASSERT_TRUE(readNumber(zeros, number));
    EXPECT_EQ(number, 42);

    Generated nines('9', std::size_t{64} << 20, "\nshow");
    EXPECT_FALSE(readNumber(nines, number));
    discardOne(nines);
    std::string word;
    ASSERT_TRUE(readWord(nines, word));
    EXPECT_EQ(word, "show");
}

TEST(DiscardOne, TakesExactlyOneCharacter) {
    std::istringstream in("abc");
    discardOne(*in.rdbuf());
    EXPECT_EQ(rest(in), "bc");
    std::istringstream empty("");
    discardOne(*empty.rdbuf());
    EXPECT_EQ(rest(empty), "");
}

}  // namespace
