// UTF-8, as the editor writes and reads it: one code point appended as its
// bytes; characters read back a byte at a time (as keys come) or from a
// string (as the line is drawn). A character is read only in its shortest
// form, and never as a surrogate or beyond U+10FFFF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace editor {

// Appends the UTF-8 bytes of `c`, a code point of at most 0x10ffff.
inline void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xc0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xe0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
}

// Reads UTF-8 one byte at a time.
class Utf8Reader {
public:
    enum class Step : std::uint8_t {
        Character,  // the byte ends a character, which character() gives
        More,       // the byte starts or goes on with a character: more bytes are to come
        Invalid,    // the byte is no UTF-8 here (a continuation byte with no character
                    // before it, a byte that starts none), or it ends a character in an
                    // overlong form, a surrogate or beyond U+10FFFF: nothing is read
        CutShort,   // a continuation byte was due and this is none: the character so far
                    // is dropped, and the byte is not taken (feed it again)
    };

    Step feed(unsigned char byte) {
        if (needed > 0) {
            if ((byte & 0xc0) != 0x80) {
                needed = 0;
                return Step::CutShort;
            }
            code = (code << 6) | (byte & 0x3fu);
            if (--needed > 0) {
                return Step::More;
            }
            const bool valid =
                code >= least && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);
            return valid ? Step::Character : Step::Invalid;
        }
        if (byte < 0x80) {
            code = byte;
            return Step::Character;
        }
        if (byte >= 0xc2 && byte <= 0xdf) {
            start(byte & 0x1fu, 1, 0x80);
        } else if (byte >= 0xe0 && byte <= 0xef) {
            start(byte & 0x0fu, 2, 0x800);
        } else if (byte >= 0xf0 && byte <= 0xf4) {
            start(byte & 0x07u, 3, 0x10000);
        } else {
            return Step::Invalid;
        }
        return Step::More;
    }

    // The character that the last byte fed ended.
    [[nodiscard]] char32_t character() const { return code; }

    // Whether a character has started and not yet ended.
    [[nodiscard]] bool partway() const { return needed > 0; }

    // Drops a character that has started.
    void reset() { needed = 0; }

private:
    void start(char32_t bits, int continuations, char32_t lowest) {
        code = bits;
        needed = continuations;
        least = lowest;
    }

    char32_t code = 0;   // the character, or the bits of it read so far
    int needed = 0;      // its continuation bytes still to come
    char32_t least = 0;  // the least value it may have for its length (no overlong forms)
};

// A character read from a string, and how many bytes it takes.
struct Utf8Character {
    char32_t code;
    std::size_t length;  // 0: the byte at hand starts no character
};

// Reads the character that starts `text` at `at`, a place before its end. A
// byte that does not start a whole character there is no UTF-8; the next
// character may start with the byte after it.
inline Utf8Character decodeUtf8(std::string_view text, std::size_t at) {
    Utf8Reader reader;
    for (std::size_t i = at; i < text.size(); ++i) {
        switch (reader.feed(static_cast<unsigned char>(text[i]))) {
        case Utf8Reader::Step::Character: return {reader.character(), i + 1 - at};
        case Utf8Reader::Step::More: break;
        case Utf8Reader::Step::Invalid:
        case Utf8Reader::Step::CutShort: return {0, 0};
        }
    }
    return {0, 0};
}

}  // namespace editor
