// Characters as a person sees them: a grapheme, a base character with the
// marks that combine with it (accents, variation selectors, skin tones, what
// a zero-width joiner joins, the two halves of a flag, the jamo of a Hangul
// syllable), is one stop for the cursor and one unit for the keys that delete
// and swap characters; a word is letters, digits and their marks, and ends at
// the punctuation and the spaces of every script. The classes come from the
// tables that columns.py writes into columns.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace editor {

// How a character joins the characters around it into a grapheme.
enum class Joining : std::uint8_t {
    Other,           // starts a grapheme of its own
    Control,         // a grapheme alone: nothing joins it
    Mark,            // joins the character before
    Joiner,          // the zero-width joiner: joins the characters either side
    Regional,        // a regional indicator: two in a row are a flag
    Leading,         // Hangul leading consonant (L)
    Vowel,           // Hangul vowel (V)
    Trailing,        // Hangul trailing consonant (T)
    Syllable,        // Hangul syllable without a final consonant (LV)
    ClosedSyllable,  // and with one (LVT)
};

[[nodiscard]] Joining joiningOf(char32_t c);

// Whether `c` makes words: a letter, a digit or a mark (general categories
// L*, N*, M*).
[[nodiscard]] bool isWordCharacter(char32_t c);

// Whether `c` is white space (Unicode's White_Space: the spaces of every
// script, the no-break spaces among them, tab to carriage return).
[[nodiscard]] bool isWhiteSpace(char32_t c);

// The character that starts at byte `at` of `text` (UTF-8); U+FFFD for a
// byte that starts none.
[[nodiscard]] char32_t characterAt(std::string_view text, std::size_t at);

// The end of the grapheme that starts at byte `at` (below text.size()), and
// the start of the one that ends at `at` (above 0). From any other byte they
// still move by whole characters, at least one byte, never out of `text`.
[[nodiscard]] std::size_t nextGrapheme(std::string_view text, std::size_t at);
[[nodiscard]] std::size_t previousGrapheme(std::string_view text, std::size_t at);

// Whether the grapheme that starts at `at` is of a word, or white space: as
// its first character is.
[[nodiscard]] inline bool inWord(std::string_view text, std::size_t at) {
    return isWordCharacter(characterAt(text, at));
}

// On from `at` past the graphemes of no word, then past those of one: the
// end of this word or the next.
[[nodiscard]] std::size_t wordEnd(std::string_view text, std::size_t at);

}  // namespace editor
