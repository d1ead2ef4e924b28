// The layout of a line into rows. The prompt and the text are laid out as
// glyphs, each a character with the combining characters that follow it,
// placed on rows of the terminal's width. The layout is kept between
// drawings: only the glyphs from the first change of the prompt or the text
// on are laid out again (so a key costs what it changes, not the whole line),
// and those they replace are kept, for the painter to compare with them.
#include "editor/screen_layout.h"
#include "editor/characters.h"
#include "editor/utf8.h"

#include <algorithm>
#include <cstring>

namespace editor {

namespace {

constexpr char32_t REPLACEMENT = 0xfffd;
const Widths USUAL;  // the rule for text drawn apart from a line

// A glyph as `shown` draws it: its bytes and columns. `shown` and the painter
// both go through it, so that they cannot differ.
// The columns of each character are `reader`'s.
template <typename Add, typename Join>
void glyphsOf(std::string_view text, std::size_t source, int width, ColumnReader& reader, Add add,
              Join join) {
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        // Printable ASCII, most of what is typed; U+FE0F after it starts with 0xEF.
        if (lead >= 0x20 && lead < 0x7f && (at + 1 == text.size() || text[at + 1] != '\xef')) {
            reader.ascii(lead);
            add(source + at, lead, 1);
            ++at;
            continue;
        }
        const Utf8Character decoded = decodeUtf8(text, at);
        const std::size_t here = at;
        at += std::max<std::size_t>(decoded.length, 1);
        if (decoded.length == 0) {
            reader.ascii(REPLACEMENT);
            add(source + here, REPLACEMENT, 1);
            continue;
        }
        const char32_t c = decoded.code;
        const int columns = reader.columns(c, at < text.size() ? characterAt(text, at) : 0);
        if (columns == 0) {
            join(source + here, text.substr(here, decoded.length));
        } else if (columns == 2 && width < 2) {
            add(source + here, REPLACEMENT, 1);
        } else {
            add(source + here, c, columns);
        }
    }
}

// The bytes that draw `c`: a control character in caret notation.
void appendDrawn(std::string& out, char32_t c) {
    if (c < 0x20 || c == 0x7f) {
        out += '^';
        out += static_cast<char>(c ^ 0x40);
    } else if (c >= 0x80 && c < 0xa0) {
        out += '^';
        out += static_cast<char>(c - 0x40);
    } else {
        appendUtf8(out, c);
    }
}

}  // namespace

// The first place where `a` and `b` differ, or the length of the shorter;
// they are known to agree on their first `from` bytes.
std::size_t firstDifference(std::string_view a, std::string_view b, std::size_t from) {
    const std::size_t common = std::min(a.size(), b.size());
    std::size_t at = std::min(from, common);
    // By blocks, each size narrowing the place down for the next.
    for (const std::size_t block : {std::size_t{4096}, std::size_t{256}, std::size_t{16}}) {
        while (at + block <= common && std::memcmp(a.data() + at, b.data() + at, block) == 0) {
            at += block;
        }
    }
    while (at < common && a[at] == b[at]) {
        ++at;
    }
    return at;
}

std::string shown(std::string_view text, int width) {
    std::string out;
    ColumnReader usual(USUAL);
    glyphsOf(
        text, 0, width, usual, [&](std::size_t, char32_t c, int) { appendDrawn(out, c); },
        [&](std::size_t, std::string_view mark) {
            if (out.empty()) {
                out += ' ';
            }
            out.append(mark);
        });
    return out;
}

Glyph Layout::glyph(std::size_t i) const {
    const std::size_t prompts = promptGlyphs.size();
    if (i < prompts) {
        const Stored& g = promptGlyphs[i];
        const Place place = placeOf(g.at);
        const std::size_t length = g.length + (i + 1 == prompts ? lead : 0);
        return {g.source, std::string_view(bytes.data() + g.start, length), g.columns, place.row,
                place.column, g.style};
    }
    const Stored& g = textGlyphs[i - prompts];
    const Place place = placeOf(textColumn + g.at);
    return {prompt.size() + g.source,
            std::string_view(bytes.data() + textBytes + g.start, g.length), g.columns, place.row,
            place.column, g.style};
}

std::size_t Layout::replacedCount() const {
    return replaced.size() + (shared ? textGlyphs.size() : 0);
}

Glyph Layout::replacedGlyph(std::size_t i) const {
    if (i < replaced.size()) {
        const Copied& g = replaced[i];
        return {g.source, std::string_view(replacedBytes.data() + g.start, g.length), g.columns,
                g.row, g.column, g.style};
    }
    // The text's glyphs, where they were before the prompt changed.
    const Stored& g = textGlyphs[i - replaced.size()];
    const Place place = placeOf(sharedColumn + g.at);
    return {sharedPrompt + g.source,
            std::string_view(bytes.data() + textBytes + g.start, g.length), g.columns, place.row,
            place.column, g.style};
}

std::size_t Layout::firstChange(std::size_t from) const {
    const std::size_t common = std::min(replacedCount(), count() - from);
    for (std::size_t i = 0; i < common; ++i) {
        const Glyph a = replacedGlyph(i);
        const Glyph b = glyph(from + i);
        if (a.columns != b.columns || a.style != b.style || a.bytes != b.bytes) {
            return from + i;
        }
    }
    return from + common;
}

std::size_t Layout::sameFrom(std::size_t kept, std::size_t first) const {
    std::size_t i = count();
    if (replacedCount() != i - std::min(kept, i)) {
        return i;
    }
    for (std::size_t j = replacedCount(); i > first && j > 0; --i, --j) {
        const Glyph a = replacedGlyph(j - 1);
        const Glyph b = glyph(i - 1);
        if (a.row != b.row || a.column != b.column || a.columns != b.columns || a.style != b.style
            || a.bytes != b.bytes) {
            break;
        }
    }
    return i;
}

std::size_t Layout::firstOnRow(int row) const {
    if (oneRow) {
        return row <= 0 ? 0 : count();
    }
    return firstAt(row * width);
}

std::size_t Layout::firstAt(int columns) const {
    // By the columns each glyph is kept at, in the prompt and then in the text.
    const auto before = [&](const std::vector<Stored>& glyphs, int origin) {
        return partitionPoint(
            glyphs.size(), [&](std::size_t i) { return origin + glyphs[i].at; },
            [&](int at) { return at < columns; });
    };
    const std::size_t prompts = before(promptGlyphs, 0);
    if (prompts < promptGlyphs.size()) {
        return prompts;
    }
    return prompts + before(textGlyphs, textColumn);
}

Place Layout::placeOf(int columns) const {
    if (oneRow) {
        return {0, columns};
    }
    return {columns / width, columns % width};
}

int Layout::promptEnd() const {
    return promptGlyphs.empty() ? 0 : promptGlyphs.back().at + promptGlyphs.back().columns;
}

void Layout::copy(std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
        const Glyph g = glyph(i);
        replaced.push_back(
            {g.source, replacedBytes.size(), g.bytes.size(), g.columns, g.row, g.column, g.style});
        replacedBytes.append(g.bytes);
    }
}

void Layout::copyText(int column, std::size_t promptSize) {
    for (const Stored& g : textGlyphs) {
        const Place place = placeOf(column + g.at);
        replaced.push_back({promptSize + g.source, replacedBytes.size(), g.length, g.columns,
                            place.row, place.column, g.style});
        replacedBytes.append(bytes, textBytes + g.start, g.length);
    }
}

int Layout::place(std::vector<Stored>& glyphs, std::size_t from, int at, int origin,
                  std::size_t& firstPadded, std::size_t& firstWide) const {
    if (firstPadded != NONE && firstPadded >= from) {
        firstPadded = NONE;
    }
    if (firstWide != NONE && firstWide >= from) {
        firstWide = NONE;
    }
    for (std::size_t i = from; i < glyphs.size(); ++i) {
        Stored& glyph = glyphs[i];
        if (!oneRow && at % width + glyph.columns > width) {
            at += width - at % width;  // to the next row, the one before not filled
            firstPadded = std::min(firstPadded, i);
        }
        if (glyph.columns == 2) {
            firstWide = std::min(firstWide, i);
        }
        glyph.at = at - origin;
        at += glyph.columns;
    }
    return at;
}

void Layout::reserve(std::size_t room) {
    if (textGlyphs.capacity() >= room) {
        return;
    }
    text.reserve(room);
    bytes.reserve(room);
    textGlyphs.reserve(room);
    replaced.reserve(room);
    replacedBytes.reserve(room);
}

// The glyphs that stay as they were: on the same width, those read from
// before the first byte of the prompt or, with the same prompt, of the text
// that changed, all but the last (a combining character there may join it).
// A character may read up to four bytes, but none reads past an ASCII byte:
// when one is just before the change, every glyph that starts before it
// stays. Of a prompt that changed before the same text, the text's glyphs
// stay too, moved along the rows, where none of them is wide (or where they
// move by whole rows), so that none comes to a row's end differently.
namespace {

// How the text's byte `source` is drawn by the marks; `next` is the first
// mark that may hold it, and goes on with the bytes asked for.
Style markedAt(const std::vector<Mark>& marks, std::vector<Mark>::const_iterator& next,
               std::size_t source) {
    while (next != marks.end() && next->to <= source) {
        ++next;
    }
    return next != marks.end() && next->from <= source ? Style::Mark : Style::Plain;
}

// The first character's start in `text` at byte `at` or after it.
std::size_t characterStart(std::string_view text, std::size_t at) {
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xc0) == 0x80) {
        ++at;
    }
    return at;
}

// Where the hint (`hint` bytes into the text, or none) and the marks are
// first drawn otherwise than in `was`, as bytes into the text.
std::size_t firstStyleChange(const Layout& was, std::size_t hint, const Styles& styles) {
    std::size_t change = styles.marks == nullptr ? Layout::NONE : styles.marksSame;
    if (hint != was.hint) {
        change = std::min({change, hint, was.hint});
    }
    return change;
}

}  // namespace

void Layout::cutHint(int lastRow) {
    const auto endRow = [&](const Stored& g) { return (textColumn + g.at + g.columns) / width; };
    if (textGlyphs.empty() || endRow(textGlyphs.back()) <= lastRow) {
        return;  // the line's end is above that row
    }
    const std::size_t firstHint = partitionPoint(
        textGlyphs.size(), [&](std::size_t i) { return textGlyphs[i].source; },
        [&](std::size_t source) { return source < hint; });
    if (firstHint < textGlyphs.size()) {
        lastRow = std::max(lastRow, (textColumn + textGlyphs[firstHint].at) / width);
        if (endRow(textGlyphs.back()) <= lastRow) {
            return;
        }
    }
    const std::size_t below = firstAt((lastRow + 1) * width);  // of all the glyphs
    std::size_t keep = std::max(firstHint, below - std::min(below, promptGlyphs.size()));
    while (keep > firstHint && endRow(textGlyphs[keep - 1]) > lastRow) {
        --keep;
    }
    if (keep >= textGlyphs.size()) {
        return;
    }
    text.resize(textGlyphs[keep].source);
    bytes.resize(textBytes + textGlyphs[keep].start);
    textGlyphs.resize(keep);
    if (textPadded != NONE && textPadded >= keep) {
        textPadded = NONE;
    }
    if (textWide != NONE && textWide >= keep) {
        textWide = NONE;
    }
    if (text.size() <= hint) {
        hint = NONE;
    }
}

void Layout::layText(std::string_view now, std::size_t textKept, std::size_t textDiffer,
                     const Styles& styles, std::size_t hintFrom, int lastRow) {
    Layout& d = *this;
    // The text, laid out again from its first change.
    const std::size_t from = textKept > 0 ? d.textGlyphs[textKept].source : 0;
    if (textKept == 0) {
        d.bytes.resize(d.textBytes);
        d.lead = 0;
    } else {
        d.bytes.resize(d.textBytes + d.textGlyphs[textKept].start);
    }
    d.textGlyphs.resize(textKept);
    d.hint = hintFrom;
    // The marks from the first glyph laid out on, in step with the glyphs.
    const std::vector<Mark> noMarks;
    const std::vector<Mark>& marks = styles.marks == nullptr ? noMarks : *styles.marks;
    auto nextMark = std::partition_point(marks.begin(), marks.end(),
                                         [&](const Mark& m) { return m.to <= from; });
    const auto styleAt = [&](std::size_t source) {
        return source >= hintFrom ? Style::Hint : markedAt(marks, nextMark, source);
    };
    const auto add = [&](std::size_t source, char32_t c, int columns) {
        const std::size_t start = d.bytes.size();
        appendDrawn(d.bytes, c);
        d.textGlyphs.push_back({source, start - d.textBytes, d.bytes.size() - start, columns, 0,
                                styleAt(source)});
    };
    const auto join = [&](std::size_t source, std::string_view mark) {
        if (d.textGlyphs.empty() && d.promptGlyphs.empty()) {
            add(source, U' ', 1);  // nothing before it to join
        }
        d.bytes.append(mark);
        if (d.textGlyphs.empty()) {
            d.lead += mark.size();  // it joins the prompt's last glyph
        } else {
            d.textGlyphs.back().length += mark.size();
        }
    };
    int at = d.textColumn;
    if (textKept > 0) {
        const Stored& before = d.textGlyphs[textKept - 1];
        at += before.at + before.columns;
    }
    // The text, then the hint a piece at a time, down to the rows it may
    // take: to `lastRow`, or to the row it starts on.
    constexpr std::size_t PIECE = 256;
    std::size_t laid = from;
    std::size_t pieceEnd = std::max(std::min(hintFrom, now.size()), from);
    int hintRows = -1;
    ColumnReader reader(d.widths);
    while (true) {
        const std::size_t placed = laid == from ? textKept : d.textGlyphs.size();
        glyphsOf(now.substr(laid, pieceEnd - laid), laid, d.width, reader, add, join);
        at = d.place(d.textGlyphs, placed, at, d.textColumn, d.textPadded, d.textWide);
        laid = pieceEnd;
        if (hintRows < 0 && lastRow >= 0 && !d.oneRow) {
            hintRows = std::max(lastRow, at / d.width);
        }
        if (laid == now.size() || (hintRows >= 0 && at / d.width > hintRows)) {
            break;
        }
        pieceEnd = characterStart(now, std::min(now.size(), laid + PIECE));
    }
    d.disputed |= reader.met();
    // The text as laid out, copied from where it changed only.
    const std::size_t textSame = std::min(textDiffer, laid);
    d.text.resize(std::min(textSame, d.text.size()));
    d.text.append(now.substr(d.text.size(), laid - d.text.size()));
}

std::size_t layOut(Layout& layout, std::string_view prompt, std::string_view text,
                   std::size_t cursor, int width, bool oneRow, bool keep, std::size_t unchanged,
                   const Styles& styles, int lastRow) {
    using Stored = Layout::Stored;
    Layout& d = layout;
    const std::size_t hint = styles.hintLength > 0 ? styles.hintFrom : Layout::NONE;
    const bool sameWidth = width == d.width && oneRow == d.oneRow;
    const auto staying = [](const std::vector<Stored>& glyphs, std::string_view now,
                            std::size_t differ) {
        const std::size_t lookBack =
            differ == 0 || static_cast<unsigned char>(now[differ - 1]) < 0x80 ? 1 : 4;
        return partitionPoint(
            glyphs.size(), [&](std::size_t i) { return glyphs[i].source; },
            [&](std::size_t source) { return source + lookBack <= differ; });
    };
    const bool samePrompt = sameWidth && prompt == d.prompt;
    // A glyph of the text drawn in another style is laid out again, as a
    // changed one.
    const std::size_t textDiffer =
        std::min(firstDifference(d.text, text, unchanged), firstStyleChange(d, hint, styles));
    const bool sameText = textDiffer == text.size() && textDiffer == d.text.size();
    d.replaced.clear();
    d.replacedBytes.clear();
    d.shared = false;
    std::size_t kept = 0;      // of all the glyphs: where `replaced` begins
    std::size_t textKept = 0;  // of the text's
    bool layText = true;
    if (samePrompt && sameText) {
        kept = d.count();
        layText = false;
    } else if (samePrompt) {
        const std::size_t stay = staying(d.textGlyphs, text, textDiffer);
        textKept = std::max<std::size_t>(stay, 1) - 1;
        kept = std::max<std::size_t>(d.promptGlyphs.size() + stay, 1) - 1;
        if (keep) {
            d.copy(kept, d.count());
        }
    } else {
        // The prompt, laid out again from its first change.
        const std::size_t lastPrompt = d.prompt.size();
        const int lastTextColumn = d.textColumn;
        const bool mayStay = sameWidth && sameText;
        std::size_t promptKept = 0;
        if (sameWidth) {
            const std::size_t differ = firstDifference(d.prompt, prompt, 0);
            promptKept = std::max<std::size_t>(staying(d.promptGlyphs, prompt, differ), 1) - 1;
        }
        kept = promptKept;
        if (keep) {
            d.copy(promptKept, mayStay ? d.promptGlyphs.size() : d.count());
        }
        const bool wasEmpty = d.promptGlyphs.empty();
        const std::size_t from =
            promptKept < d.promptGlyphs.size() ? d.promptGlyphs[promptKept].source : 0;
        const std::size_t bytesKept =
            promptKept < d.promptGlyphs.size() ? d.promptGlyphs[promptKept].start : d.textBytes;
        d.promptGlyphs.resize(promptKept);
        std::string fresh;  // the bytes of the glyphs laid out again
        const auto add = [&](std::size_t source, char32_t c, int columns) {
            const std::size_t start = bytesKept + fresh.size();
            appendDrawn(fresh, c);
            d.promptGlyphs.push_back({source, start, bytesKept + fresh.size() - start, columns, 0});
        };
        ColumnReader reader(d.widths);
        glyphsOf(prompt.substr(from), from, width, reader, add,
                 [&](std::size_t source, std::string_view mark) {
                     if (d.promptGlyphs.empty()) {
                         add(source, U' ', 1);  // nothing before it to join
                     }
                     fresh.append(mark);
                     d.promptGlyphs.back().length += mark.size();
                 });
        d.disputed |= reader.met();
        d.bytes.replace(bytesKept, d.textBytes - bytesKept, fresh);
        d.textBytes = bytesKept + fresh.size();
        d.prompt.assign(prompt);
        d.width = width;
        d.oneRow = oneRow;
        int at = 0;
        if (promptKept > 0) {
            const Stored& before = d.promptGlyphs[promptKept - 1];
            at = before.at + before.columns;
        }
        std::size_t wide = Layout::NONE;
        d.textColumn = d.place(d.promptGlyphs, promptKept, at, 0, d.promptPadded, wide);
        // The text's glyphs stay where none comes to a row's end as it did
        // not before, and a combining character at its start still has a
        // glyph of the prompt to join.
        const int moved = d.textColumn - lastTextColumn;
        if (mayStay && wasEmpty == d.promptGlyphs.empty()
            && (oneRow || d.textWide == Layout::NONE || moved % width == 0)) {
            layText = false;
            if (keep) {
                d.shared = true;
                d.sharedColumn = lastTextColumn;
                d.sharedPrompt = lastPrompt;
            }
        } else if (keep && mayStay) {
            d.copyText(lastTextColumn, lastPrompt);
        }
    }
    if (layText) {
        d.layText(text, textKept, textDiffer, styles, hint, lastRow);
    }
    if (d.hint != Layout::NONE && lastRow >= 0 && !oneRow) {
        d.cutHint(lastRow);
    }
    d.padded = d.promptPadded != Layout::NONE ? d.promptPadded
               : d.textPadded != Layout::NONE ? d.promptGlyphs.size() + d.textPadded
                                              : Layout::NONE;
    const int end = d.textGlyphs.empty()
                        ? d.textColumn
                        : d.textColumn + d.textGlyphs.back().at + d.textGlyphs.back().columns;
    d.end = d.placeOf(end);
    const std::size_t target = std::min(cursor, text.size());
    const std::size_t under = partitionPoint(
        d.textGlyphs.size(), [&](std::size_t i) { return d.textGlyphs[i].source; },
        [&](std::size_t source) { return source < target; });
    d.cursor = under < d.textGlyphs.size() ? d.placeOf(d.textColumn + d.textGlyphs[under].at) : d.end;
    return std::min(kept, d.count());
}

std::string filled(std::string_view text, int width) {
    width = std::max(width, 1);
    std::string out;
    int column = 0;
    ColumnReader usual(USUAL);
    glyphsOf(
        text, 0, width, usual,
        [&](std::size_t, char32_t c, int columns) {
            if (column + columns > width) {
                out.append(static_cast<std::size_t>(width - column), ' ');
                column = 0;
            }
            appendDrawn(out, c);
            column = (column + columns) % width;
        },
        [&](std::size_t, std::string_view mark) {
            if (out.empty()) {
                out += ' ';
                column = 1 % width;
            }
            out.append(mark);
        });
    return out;
}

int rowsOf(std::string_view text, int width) {
    width = std::max(width, 1);
    int row = 0;
    int column = 0;
    ColumnReader usual(USUAL);
    glyphsOf(
        text, 0, width, usual,
        [&](std::size_t, char32_t, int columns) {
            if (column + columns > width) {
                ++row;
                column = 0;
            }
            column += columns;
            if (column == width) {
                ++row;
                column = 0;
            }
        },
        [](std::size_t, std::string_view) {});
    return row + (column > 0 || row == 0 ? 1 : 0);
}

std::size_t lastRowStart(std::string_view text, int width) {
    width = std::max(width, 1);
    std::size_t start = 0;
    int column = 0;
    ColumnReader usual(USUAL);
    glyphsOf(
        text, 0, width, usual,
        [&](std::size_t source, char32_t, int columns) {
            if (column + columns > width) {
                column = 0;
            }
            if (column == 0) {
                start = source;
            }
            column += columns;
            if (column == width) {
                column = 0;
            }
        },
        [](std::size_t, std::string_view) {});
    return start;
}

}  // namespace editor
