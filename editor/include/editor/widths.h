// The graphemes that terminals draw in different widths, and the rule the
// line is drawn by: each kind as the terminal was found to draw it (the
// terminal's glue writes a sample and asks where the cursor went), or, until
// then, the usual rule, each character as `columnsOf` says.
#pragma once

#include <string_view>

namespace editor {

enum class Disputed : unsigned char {
    Joined,     // what U+200D joins (👩‍👩‍👧, 🏳️‍🌈): within the glyph before in tmux
                // and GNU screen (2 columns, 1), each character its own in xterm (6, 3)
    Presented,  // U+FE0F after a narrow character (❤️): 1 column, or 2 (kitty, WezTerm)
    Regional,   // a regional indicator alone, not half of a flag: 1 column, or 2
};
inline constexpr unsigned DISPUTED_KINDS = 3;

[[nodiscard]] constexpr unsigned bitOf(Disputed kind) {
    return 1U << static_cast<unsigned>(kind);
}

class Widths {
public:
    // The grapheme written to measure `kind`, and its columns by the usual rule.
    [[nodiscard]] static std::string_view sample(Disputed kind);
    [[nodiscard]] static int usual(Disputed kind);

    // The terminal drew the sample of `kind` in `columns`: whether the
    // rule changes. A width that neither rule gives leaves the rule as it is.
    bool measured(Disputed kind, int columns);

    [[nodiscard]] bool joinsEmoji() const { return joined; }
    [[nodiscard]] int presented() const { return presentedColumns; }
    [[nodiscard]] int regional() const { return regionalColumns; }

    friend bool operator==(const Widths&, const Widths&) = default;

private:
    bool joined = false;
    int presentedColumns = 1;
    int regionalColumns = 1;
};

// Reads a line's characters in turn, and says how each is drawn by a rule.
class ColumnReader {
public:
    explicit ColumnReader(const Widths& rule) : widths(rule) {}

    // `c`, with `next` after it (0 at the end): the columns of the glyph it
    // starts (1 or 2, or 2 for a control character, drawn as ^X), or 0
    // when it joins the glyph before.
    int columns(char32_t c, char32_t next);

    // A printable ASCII character, with no U+FE0F after it: a glyph of one column.
    void ascii(char32_t c) {
        before = c;
        regionalOpen = false;
    }

    // The disputed kinds read so far, a bit each (see `bitOf`).
    [[nodiscard]] unsigned met() const { return kinds; }

private:
    const Widths& widths;
    char32_t before = 0;        // the character read last
    bool regionalOpen = false;  // it is a regional indicator that the next one may pair
    unsigned kinds = 0;
};

}  // namespace editor
