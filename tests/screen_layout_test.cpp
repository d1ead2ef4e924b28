#include "editor/screen_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace {

using editor::columnsOf;

TEST(ColumnsOf, CountsAsTerminalsDraw) {
    const struct {
        char32_t c;
        int columns;
    } rows[] = {
        {U'a', 1},    {0x00e9, 1}, {0x00ad, 1},  // soft hyphen
        {0x0301, 0},  {0x20dd, 0},               // combining marks, Mn and Me
        {0x200b, 0},  {0xfeff, 0}, {0x1160, 0},  // format, a Hangul vowel that joins
        {0x4e00, 2},  {0xac00, 2}, {0xff21, 2},   {0x1f600, 2},
        {0x20000, 2}, {0x3099, 0},                            // a wide combining mark takes none
        {0x0378, 1},  {0xe000, 1}, {0x10ffff, 1},             // unassigned, private use
        {0x00, 2},    {0x1b, 2},   {0x7f, 2},     {0x9b, 2},  // drawn as ^X
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<unsigned>(row.c));
        EXPECT_EQ(columnsOf(row.c), row.columns);
    }
}

// How a text is drawn and the rows it takes, from the first column.
TEST(Layout, DrawsAndCountsRowsAsTheTerminalWraps) {
    const std::string wide = "\xe4\xb8\x80";  // two columns
    const struct {
        std::string text;
        int width;
        std::string shown;
        std::string filled;
        int rows;
        std::size_t lastRow;
    } rows[] = {
        {"", 10, "", "", 1, 0},
        {"abc", 10, "abc", "abc", 1, 0},
        {"abcdefghij", 5, "abcdefghij", "abcdefghij", 2, 5},
        {"abcdefghijk", 5, "abcdefghijk", "abcdefghijk", 3, 10},
        {"abcd" + wide + "e", 5, "abcd" + wide + "e", "abcd " + wide + "e", 2, 4},
        {"abc" + wide, 5, "abc" + wide, "abc" + wide, 1, 0},
        {wide + wide, 1, "\xef\xbf\xbd\xef\xbf\xbd", "\xef\xbf\xbd\xef\xbf\xbd", 2, 3},
        {"a\tb\x7f\xc2\x9b", 4, "a^Ib^?^[", "a^Ib^?^[", 2, 3},
        {"abc\x01", 4, "abc^A", "abc ^A", 2, 3},
        {"\xff" "a", 10, "\xef\xbf\xbd" "a", "\xef\xbf\xbd" "a", 1, 0},
        {"\xcc\x81", 10, " \xcc\x81", " \xcc\x81", 1, 0},
        {"ab\xcc\x81" "c", 2, "ab\xcc\x81" "c", "ab\xcc\x81" "c", 2, 4},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(row.text) << " on "
                                        << row.width);
        EXPECT_EQ(editor::shown(row.text, row.width), row.shown);
        EXPECT_EQ(editor::filled(row.text, row.width), row.filled);
        EXPECT_EQ(editor::rowsOf(row.text, row.width), row.rows);
        EXPECT_EQ(editor::lastRowStart(row.text, row.width), row.lastRow);
    }
}

// What a layout laid out again from the first change holds, compared field
// by field with one laid out whole.
void expectSameLayout(const editor::Layout& a, const editor::Layout& b) {
    EXPECT_EQ(a.end, b.end);
    EXPECT_EQ(a.cursor, b.cursor);
    EXPECT_EQ(a.padded, b.padded);
    ASSERT_EQ(a.count(), b.count());
    for (std::size_t i = 0; i < a.count(); ++i) {
        const editor::Glyph x = a.glyph(i);
        const editor::Glyph y = b.glyph(i);
        EXPECT_TRUE(x.source == y.source && x.bytes == y.bytes && x.columns == y.columns
                    && x.row == y.row && x.column == y.column)
            << "glyph " << i;
    }
}

// A line edited key by key is laid out as it would be afresh, on one row and
// on rows; the glyphs laid out again are kept, as they were, for comparing.
TEST(Layout, LaysOutAgainFromTheFirstChangeAsAfresh) {
    const std::string wide = "\xe4\xb8\x80";
    const std::string acute = "\xcc\x81";
    const struct {
        std::string prompt;
        std::string text;
        std::size_t cursor;
        std::size_t unchanged;  // what the text is said to begin with as it was
    } steps[] = {
        {"set> ", "", 0, 0},
        {"set> ", "a", 1, 0},
        {"set> ", "add 1", 5, 1},
        {"set> ", "add 1e", 6, 5},
        {"set> ", "add 1e" + acute, 8, 6},  // a mark joins the glyph before
        {"set> ", "add 1e" + acute + wide + wide, 14, 8},
        {"set> ", "add 1e" + acute + wide + wide + "xyz", 17, 14},
        {"set> ", "Xadd 1e" + acute + wide + wide + "xyz", 1, 0},
        {"(reverse-i-search)`d': ", "Xadd 1e" + acute + wide + wide + "xyz", 2, 0},
        {"(reverse-i-search)`dd': ", "Xadd 1e" + acute + wide + wide + "xyz", 2, 0},
        {"set> ", "Xadd 1e" + acute + wide + wide + "xyz", 2, 0},
        {"set> ", "Xadd 1e" + acute + wide + "xyz", 9, 9},
        {"set> ", "Xadd", 4, 4},
        {"set> ", "Xadd", 0, 4},  // the cursor alone
        {"", "\xff\xfe" + wide, 2, 0},
        {"", "\xe4\xb8" "a", 3, 0},  // bytes that are not UTF-8 yet
        {"", "\xe4\xb8\x80" "a", 4, 2},  // and then are
        {"set> ", acute + "ab", 4, 0},  // a mark at the start joins the prompt's last glyph
        {"(reverse-i-search)`': ", acute + "ab", 4, 0},
        {"(reverse-i-search)`a': ", acute + "ab", 4, 0},
        {"", acute + "ab", 4, 0},  // and a space of its own, with no prompt
        {"set> ", acute + "ab", 4, 0},
    };
    for (const int width : {1, 2, 3, 7, 80}) {
        for (const bool oneRow : {false, true}) {
            editor::Layout kept;
            for (const auto& step : steps) {
                SCOPED_TRACE(testing::Message() << "width " << width << (oneRow ? ", one row" : "")
                                                << ", " << step.prompt << step.text);
                const editor::Layout before = kept;
                const std::size_t stayed = editor::layOut(kept, step.prompt, step.text, step.cursor,
                                                          width, oneRow, true, step.unchanged);
                editor::Layout whole;
                editor::layOut(whole, step.prompt, step.text, step.cursor, width, oneRow, false, 0);
                expectSameLayout(kept, whole);
                ASSERT_LE(stayed, before.count());
                ASSERT_EQ(kept.replacedCount(), before.count() - stayed);
                for (std::size_t i = 0; i < kept.replacedCount(); ++i) {
                    const editor::Glyph was = before.glyph(stayed + i);
                    const editor::Glyph replaced = kept.replacedGlyph(i);
                    EXPECT_TRUE(replaced.source == was.source && replaced.bytes == was.bytes
                                && replaced.columns == was.columns && replaced.row == was.row
                                && replaced.column == was.column)
                        << "replaced " << i;
                }
            }
        }
    }
}

}  // namespace
