// UTF-8 as the editor writes and reads it: each length at its bounds, and
// every kind of byte run that is no character.
#include "editor/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using editor::Utf8Reader;
using Step = Utf8Reader::Step;

// What the reader makes of `bytes` fed one by one as the key reader feeds
// them, a byte that cuts a character short fed again: a letter for each
// step (C a character, M more to come, I invalid, X cut short), and the
// characters read.
struct Read {
    std::string steps;
    std::u32string characters;
};

Read readByBytes(const std::string& bytes) {
    Utf8Reader reader;
    Read read;
    for (const char byte : bytes) {
        Step step = reader.feed(static_cast<unsigned char>(byte));
        if (step == Step::CutShort) {
            read.steps += 'X';
            step = reader.feed(static_cast<unsigned char>(byte));
        }
        switch (step) {
        case Step::Character:
            read.steps += 'C';
            read.characters += reader.character();
            break;
        case Step::More: read.steps += 'M'; break;
        case Step::Invalid: read.steps += 'I'; break;
        case Step::CutShort: read.steps += '?'; break;  // never twice for one byte
        }
    }
    return read;
}

// The first and last code points of each length, and those next to the
// surrogates, as their bytes: written so, and read back whole.
TEST(Utf8, WritesAndReadsEachLengthToItsBounds) {
    struct Row {
        char32_t code;
        std::string bytes;
    };
    const Row rows[] = {
        {0x00, std::string(1, '\0')},
        {0x41, "A"},
        {0x7f, "\x7f"},
        {0x80, "\xc2\x80"},
        {0xe9, "\xc3\xa9"},
        {0x7ff, "\xdf\xbf"},
        {0x800, "\xe0\xa0\x80"},
        {0xfff, "\xe0\xbf\xbf"},
        {0x1000, "\xe1\x80\x80"},
        {0xd7ff, "\xed\x9f\xbf"},
        {0xe000, "\xee\x80\x80"},
        {0xfffd, "\xef\xbf\xbd"},
        {0xffff, "\xef\xbf\xbf"},
        {0x10000, "\xf0\x90\x80\x80"},
        {0x1f600, "\xf0\x9f\x98\x80"},
        {0x1ffff, "\xf0\x9f\xbf\xbf"},
        {0x20000, "\xf0\xa0\x80\x80"},
        {0x2a6d6, "\xf0\xaa\x9b\x96"},
        {0x3ffff, "\xf0\xbf\xbf\xbf"},
        {0x40000, "\xf1\x80\x80\x80"},
        {0xfffff, "\xf3\xbf\xbf\xbf"},
        {0x100000, "\xf4\x80\x80\x80"},
        {0x10ffff, "\xf4\x8f\xbf\xbf"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<unsigned>(row.code));
        std::string written;
        editor::appendUtf8(written, row.code);
        EXPECT_EQ(written, row.bytes);
        const Read read = readByBytes(row.bytes);
        EXPECT_EQ(read.steps, std::string(row.bytes.size() - 1, 'M') + "C");
        EXPECT_EQ(read.characters, std::u32string(1, row.code));
        const std::string text = "x" + row.bytes + "y";
        const editor::Utf8Character decoded = editor::decodeUtf8(text, 1);
        EXPECT_EQ(decoded.code, row.code);
        EXPECT_EQ(decoded.length, row.bytes.size());
    }
}

// Every code point but the surrogates, written and read back, a byte at a
// time and from a string, in as many bytes as its range takes.
TEST(Utf8, EveryCodePointGoesAndComesBackWhole) {
    std::string written;
    for (char32_t code = 0; code <= 0x10ffff; ++code) {
        if (code == 0xd800) {
            code = 0xe000;
        }
        written.clear();
        editor::appendUtf8(written, code);
        const std::size_t length = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
        Utf8Reader reader;
        Step last = Step::Invalid;
        for (const char byte : written) {
            last = reader.feed(static_cast<unsigned char>(byte));
        }
        const editor::Utf8Character decoded = editor::decodeUtf8(written, 0);
        if (written.size() != length || last != Step::Character || reader.character() != code
            || decoded.code != code || decoded.length != length) {
            FAIL() << "U+" << std::hex << static_cast<unsigned>(code) << " went out as "
                   << testing::PrintToString(written);
        }
    }
}

// Bytes that are no character, read a byte at a time and from a string.
// From a string, only whole characters are read: anything else is one byte
// that is no UTF-8.
TEST(Utf8, ReadsNoCharacterFromBytesThatAreNoUTF8) {
    struct Row {
        const char* name;
        std::string bytes;
        std::string steps;
        std::u32string characters;
        std::size_t decodedLength;  // of the character at the start, as a string
    };
    const Row rows[] = {
        {"a continuation byte alone", "\x80\xbf", "II", U"", 0},
        {"C0 and C1 start only overlong forms", "\xc0\x80\xc1\xbf", "IIII", U"", 0},
        {"an overlong form of two bytes", "\xe0\x9f\xbf", "MMI", U"", 0},
        {"an overlong form of three bytes", "\xf0\x8f\xbf\xbf", "MMMI", U"", 0},
        {"the first surrogate", "\xed\xa0\x80", "MMI", U"", 0},
        {"the last surrogate", "\xed\xbf\xbf", "MMI", U"", 0},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", "MMMI", U"", 0},
        {"a lead byte beyond F4", "\xf5\x80\x80\x80", "IIII", U"", 0},
        {"bytes that never start a character", "\xf8\xfe\xff", "III", U"", 0},
        {"an ASCII byte cuts a character short", "\xe6\x97x", "MMXC", U"x", 0},
        {"a lead byte cuts a character short", "\xc3\xc3\xa9", "MXMC", U"\xe9", 0},
        {"a lead byte of three cuts one of four short", "\xf0\x9f\xe6\x97\xa5", "MMXMMC", U"\x65e5",
         0},
        {"a character after one dropped", "\xed\xa0\x80\xdf\xbf", "MMIMC", U"\x7ff", 0},
        {"ASCII then a cut character", "a\xc3", "CM", U"a", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Read read = readByBytes(row.bytes);
        EXPECT_EQ(read.steps, row.steps);
        EXPECT_EQ(read.characters, row.characters);
        EXPECT_EQ(editor::decodeUtf8(row.bytes, 0).length, row.decodedLength);
    }
}

TEST(Utf8, ReadsFromAStringNoCharacterCutByItsEnd) {
    for (const std::string_view text : {"\xc3", "\xe6\x97", "\xf0\x9f\x98"}) {
        SCOPED_TRACE(text.size());
        EXPECT_EQ(editor::decodeUtf8(text, 0).length, 0u);
        // Appended, not added to "a", which GCC 12 for MinGW-w64 misreads as an overlapping copy.
        std::string after = "a";
        after.append(text);
        EXPECT_EQ(editor::decodeUtf8(after, 1).length, 0u);
    }
}

TEST(Utf8, ReaderDropsACharacterOnReset) {
    Utf8Reader reader;
    EXPECT_EQ(reader.feed(0xe6), Step::More);
    EXPECT_TRUE(reader.partway());
    reader.reset();
    EXPECT_FALSE(reader.partway());
    EXPECT_EQ(reader.feed(0x97), Step::Invalid);
    EXPECT_EQ(reader.feed('x'), Step::Character);
    EXPECT_EQ(reader.character(), U'x');
}

}  // namespace
