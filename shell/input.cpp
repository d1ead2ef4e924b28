#include "shell/input.h"

#include <cstddef>
#include <cstdint>

namespace {

using Traits = std::streambuf::traits_type;

bool isDigit(Traits::int_type c) {
    return c >= '0' && c <= '9';
}

// Consumes white space; returns the first other character, left unread, or
// end of file.
Traits::int_type skipSpace(std::streambuf& in) {
    Traits::int_type c = in.sgetc();
    while (isSpace(c)) {
        c = in.snextc();
    }
    return c;
}

}  // namespace

bool readWord(std::streambuf& in, std::string& word) {
    // The white space that ends the word stays unread: after "quit" it
    // belongs to whoever reads the input next.
    word.clear();
    Traits::int_type c = skipSpace(in);
    if (Traits::eq_int_type(c, Traits::eof())) {
        return false;
    }
    do {
        if (word.size() < WORD_KEPT) {
            word.push_back(Traits::to_char_type(c));
        }
        c = in.snextc();
    } while (!Traits::eq_int_type(c, Traits::eof()) && !isSpace(c));
    return true;
}

bool readNumber(std::streambuf& in, std::int32_t& number) {
    // The magnitude is held in 64 bits and stops growing once it is past the
    // range, so that any number of digits can be read without overflow.
    constexpr std::uint64_t limit = std::uint64_t{1} << 31;  // the magnitude of the least value
    Traits::int_type c = skipSpace(in);
    const bool negative = c == '-';
    if (c == '-' || c == '+') {
        c = in.snextc();
    }
    if (!isDigit(c)) {
        return false;
    }
    std::uint64_t magnitude = 0;
    do {
        if (magnitude <= limit) {
            magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
        }
        c = in.snextc();
    } while (isDigit(c));
    if (magnitude > (negative ? limit : limit - 1)) {
        return false;
    }
    const auto value = static_cast<std::int64_t>(magnitude);
    number = static_cast<std::int32_t>(negative ? -value : value);
    return true;
}

void discardOne(std::streambuf& in) {
    in.sbumpc();
}
