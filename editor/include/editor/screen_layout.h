// The layout of a line into rows: the prompt and the text as glyphs, each a
// character with the combining characters that follow it, placed on rows of
// the terminal's width as a terminal that wraps at the last column puts them,
// a wide character that does not fit at a row's end going on to the next.
// The layout is kept from one drawing to the next: only the glyphs from the
// first change of the prompt or the text on are laid out again, so that a
// key costs what it changes, not the line's length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editor/marks.h"
#include "editor/widths.h"

namespace editor {

// How many columns `c` takes on the screen: 0 for combining characters, 2
// for wide ones (East Asian wide and fullwidth), 1 for the rest. A control
// character is drawn as ^X and takes 2.
int columnsOf(char32_t c);

// A place on the rows of a line, counted from its first row and column.
struct Place {
    int row = 0;
    int column = 0;
    friend bool operator==(Place, Place) = default;
};

// How a glyph is drawn: plainly, as the hint (faint), or marked (underlined,
// and red where colour may be).
enum class Style : std::uint8_t { Plain, Hint, Mark };

// One character as drawn, with the combining characters that follow it.
struct Glyph {
    std::size_t source;      // where it starts in the prompt followed by the text
    std::string_view bytes;  // what is written for it, in the layout it was read from
    int columns;             // 1 or 2
    int row;                 // where it is drawn, rows counted from the line's first
    int column;
    Style style;
};

// The first of `count` things, read by `at`, for which `before` is false,
// where it is true of all that come before that one.
template <typename At, typename Before>
std::size_t partitionPoint(std::size_t count, At at, Before before) {
    std::size_t low = 0;
    while (count > 0) {
        const std::size_t half = count / 2;
        if (before(at(low + half))) {
            low += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    return low;
}

// The prompt and the text laid out as glyphs on rows `width` columns wide.
// The text's glyphs are kept apart from the prompt's, placed in columns
// counted from where the text begins: a change of the prompt alone (a
// search's, as its pattern grows) moves them along the rows without laying
// them out again, where no wide glyph among them could come to a row's end
// (so that a key of such a search costs the rows drawn, not the line).
class Layout {
public:
    static constexpr std::size_t NONE = static_cast<std::size_t>(-1);

    std::string prompt;  // what was laid out
    std::string text;
    Place end;     // after the last glyph
    Place cursor;  // where the cursor is left
    int width = 0;
    // The first glyph that starts a row because it did not fit at the end
    // of the row before (a wide one), or none: every glyph is then as
    // many columns into the line as the glyphs before it take.
    std::size_t padded = NONE;
    // Where the hint begins in `text`, or none.
    std::size_t hint = NONE;

    // The glyphs, the prompt's first.
    [[nodiscard]] std::size_t count() const { return promptGlyphs.size() + textGlyphs.size(); }
    [[nodiscard]] Glyph glyph(std::size_t i) const;

    // The glyphs that the last `layOut` laid out again, as they were before
    // (the first of them where the first glyph laid out again was), when
    // it was asked to keep them.
    [[nodiscard]] std::size_t replacedCount() const;
    [[nodiscard]] Glyph replacedGlyph(std::size_t i) const;

    // The first glyph from `from` on that differs from the one it replaced,
    // or the end of the shorter.
    [[nodiscard]] std::size_t firstChange(std::size_t from) const;

    // After the layout again from glyph `kept`, whose first change is at
    // `first`: the first glyph from which on every glyph is the one it
    // replaced, in the same place; the end of the glyphs when the last one
    // differs, or they differ in number.
    [[nodiscard]] std::size_t sameFrom(std::size_t kept, std::size_t first) const;

    // The first glyph on row `row` or below it.
    [[nodiscard]] std::size_t firstOnRow(int row) const;

    // The first glyph that is `columns` columns into the line or further.
    [[nodiscard]] std::size_t firstAt(int columns) const;

    // Room for `room` glyphs, so that the keys do not grow it a step at a
    // time; nothing when there is that much.
    void reserve(std::size_t room);

    // The rule that the graphemes terminals disagree on are laid out by; a
    // new one has the next `layOut` lay everything out again (the glyphs
    // stay as they are until then, where the last drawing put them).
    // Whether that changed it.
    bool rule(const Widths& now) {
        if (now == widths) {
            return false;
        }
        widths = now;
        prompt.clear();
        text.clear();
        return true;
    }

    // The disputed kinds laid out so far (see widths.h), a bit each.
    unsigned disputed = 0;

    friend std::size_t layOut(Layout& layout, std::string_view prompt, std::string_view text,
                              std::size_t cursor, int width, bool oneRow, bool keep,
                              std::size_t unchanged, const Styles& styles, int lastRow);

private:
    // A glyph as kept: `source` counted in its part (the prompt or the
    // text), `start` in `bytes` (the text's from `textBytes`), and `at`
    // the columns into the line (the text's from `textColumn`) where it is.
    struct Stored {
        std::size_t source;
        std::size_t start;
        std::size_t length;
        int columns;
        int at;
        Style style = Style::Plain;
    };
    // A glyph laid out again, as it was.
    struct Copied {
        std::size_t source;
        std::size_t start;  // in `replacedBytes`
        std::size_t length;
        int columns;
        int row;
        int column;
        Style style;
    };

    [[nodiscard]] Place placeOf(int columns) const;
    // Lays the text `now` out again from its glyph `textKept` (its byte
    // `textDiffer` the first that changed), in the styles of `styles`, the
    // hint from its byte `hintFrom` down to row `lastRow` (or the row it
    // starts on).
    void layText(std::string_view now, std::size_t textKept, std::size_t textDiffer,
                 const Styles& styles, std::size_t hintFrom, int lastRow);
    // Cuts the hint, the text's glyphs from its byte `hint` on, where it
    // would take the line's end below row `lastRow` or the row it starts on.
    void cutHint(int lastRow);
    // Where the prompt's glyphs end, in columns into the line.
    [[nodiscard]] int promptEnd() const;
    // Copies the glyphs from `from` to `to` into `replaced`; or the text's,
    // as they were where the text began `column` columns into the line
    // after a prompt `promptSize` bytes long.
    void copy(std::size_t from, std::size_t to);
    void copyText(int column, std::size_t promptSize);
    // Places the glyphs from `from` on, the first `at` columns into the
    // line, each counted from `origin`; returns where the last one ends.
    // `firstPadded` and `firstWide` are kept as the first glyph there of each kind.
    int place(std::vector<Stored>& glyphs, std::size_t from, int at, int origin,
              std::size_t& firstPadded, std::size_t& firstWide) const;

    bool oneRow = false;
    Widths widths;
    std::string bytes;  // what is written for the prompt's glyphs, then for the text's
    std::vector<Stored> promptGlyphs;
    std::vector<Stored> textGlyphs;
    std::size_t textBytes = 0;  // where the text's bytes begin in `bytes`
    // Bytes at the text's start (combining characters) that join the
    // prompt's last glyph.
    std::size_t lead = 0;
    int textColumn = 0;                // the columns into the line where the text begins
    std::size_t promptPadded = NONE;   // as `padded`, in each part
    std::size_t textPadded = NONE;
    std::size_t textWide = NONE;       // the text's first glyph of two columns, or none
    std::vector<Copied> replaced;
    std::string replacedBytes;
    // The text's glyphs, as they are, were laid out again too, but not
    // moved: they follow `replaced`, where the text began at `sharedColumn`
    // after a prompt `sharedPrompt` bytes long.
    bool shared = false;
    int sharedColumn = 0;
    std::size_t sharedPrompt = 0;
};

// Lays `layout` out again for `prompt` followed by `text` on `width`
// columns, with the cursor `cursor` bytes into `text`, from the first change
// on: the text is known to begin with `unchanged` bytes of the last one.
// `oneRow`: every glyph on the first row, however long the line. `keep`: the
// glyphs laid out again are kept in `replaced`. `styles`: the hint at the
// text's end and the marks in it; a hint is cut where it would take the line
// below row `lastRow` (or below the cursor's row, when that is lower).
// Returns how many glyphs stayed as they were.
std::size_t layOut(Layout& layout, std::string_view prompt, std::string_view text,
                   std::size_t cursor, int width, bool oneRow, bool keep, std::size_t unchanged,
                   const Styles& styles = {}, int lastRow = -1);

// The first place where `a` and `b` differ, or the length of the shorter;
// they are known to agree on their first `from` bytes.
std::size_t firstDifference(std::string_view a, std::string_view b, std::size_t from);

// How `text` (UTF-8) is drawn on a terminal `width` columns wide: a control
// character as ^X (DEL as ^?, and 0x80 to 0x9F as ^@ to ^_), each byte that is
// not UTF-8 as U+FFFD, and so is what takes two columns on a single one; a
// combining character with nothing before it follows a space.
std::string shown(std::string_view text, int width);

// What a terminal `width` columns wide holds when `text` is drawn from its
// first column: `shown`, with a space that fills the row before each wide
// character that does not fit at its end.
std::string filled(std::string_view text, int width);

// The rows that `text` takes from the first column of a terminal `width`
// columns wide, the row the cursor goes on after a full last row included.
int rowsOf(std::string_view text, int width);

// Where the row on which `text` ends begins, as bytes into `text`, when it is
// drawn from the first column of a terminal `width` columns wide.
std::size_t lastRowStart(std::string_view text, int width);

}  // namespace editor
