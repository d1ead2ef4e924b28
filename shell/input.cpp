#include "shell/input.h"

#include <cstddef>
#include <cstdint>

namespace {

using Traits = std::streambuf::traits_type;

constexpr std::uint64_t LIMIT = std::uint64_t{1} << 31;  // the magnitude of the least value

bool isDigit(char c) {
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

bool NumberReader::take(char c) {
    // The magnitude is held in 64 bits and stops growing once it is past the
    // range, so that any number of digits can be read without overflow.
    if (!signTaken && !digitTaken && (c == '-' || c == '+')) {
        negative = c == '-';
        signTaken = true;
        return true;
    }
    if (!isDigit(c)) {
        return false;
    }
    if (magnitude <= LIMIT) {
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
    }
    digitTaken = true;
    return true;
}

bool NumberReader::value(std::int32_t& number) const {
    if (!digitTaken || magnitude > (negative ? LIMIT : LIMIT - 1)) {
        return false;
    }
    const auto value = static_cast<std::int64_t>(magnitude);
    number = static_cast<std::int32_t>(negative ? -value : value);
    return true;
}

bool readWord(std::streambuf& in, std::string& word) {
    // The white space that ends the word stays unread: after "quit" it
    // belongs to whoever reads the input next.
    Traits::int_type c = skipSpace(in);
    if (Traits::eq_int_type(c, Traits::eof())) {
        word.clear();
        return false;
    }
    WordReader reader;
    while (!Traits::eq_int_type(c, Traits::eof()) && reader.take(Traits::to_char_type(c))) {
        c = in.snextc();
    }
    word.assign(reader.word());
    return true;
}

bool readNumber(std::streambuf& in, std::int32_t& number) {
    NumberReader reader;
    Traits::int_type c = skipSpace(in);
    while (!Traits::eq_int_type(c, Traits::eof()) && reader.take(Traits::to_char_type(c))) {
        c = in.snextc();
    }
    return reader.value(number);
}

void discardOne(std::streambuf& in) {
    in.sbumpc();
}
