// Graphemes: where one ends and the next begins, from the joining classes of
// the characters either side (columns.cpp), after the rules of Unicode's
// extended grapheme clusters that a line of typed text meets.
#include "editor/characters.h"

#include <algorithm>

namespace editor {

namespace {

constexpr char32_t REPLACEMENT = 0xfffd;

bool isContinuation(unsigned char byte) {
    return (byte & 0xc0) == 0x80;
}

// The length of the UTF-8 character that starts at `at`, and the character;
// a byte that starts none is one byte long and stands for U+FFFD.
struct Decoded {
    char32_t code;
    std::size_t length;
};

Decoded decode(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
        return {lead, 1};
    }
    std::size_t length = 0;
    char32_t code = 0;
    char32_t least = 0;
    if ((lead & 0xe0) == 0xc0) {
        length = 2;
        code = lead & 0x1fu;
        least = 0x80;
    } else if ((lead & 0xf0) == 0xe0) {
        length = 3;
        code = lead & 0x0fu;
        least = 0x800;
    } else if ((lead & 0xf8) == 0xf0) {
        length = 4;
        code = lead & 0x07u;
        least = 0x10000;
    } else {
        return {REPLACEMENT, 1};
    }
    if (text.size() - at < length) {
        return {REPLACEMENT, 1};
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if (!isContinuation(next)) {
            return {REPLACEMENT, 1};
        }
        code = (code << 6) | (next & 0x3fu);
    }
    if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) {
        return {REPLACEMENT, 1};
    }
    return {code, length};
}

// The start of the character that holds the byte `at`.
std::size_t startOf(std::string_view text, std::size_t at) {
    std::size_t lead = at;
    while (lead > 0 && at - lead < 3 && isContinuation(static_cast<unsigned char>(text[lead]))) {
        --lead;
    }
    return lead + decode(text, lead).length > at ? lead : at;
}

Joining joiningAt(std::string_view text, std::size_t at) {
    return joiningOf(decode(text, at).code);
}

bool isJamo(Joining j) {
    return j >= Joining::Leading;
}

// Whether Hangul spelling joins `before` and `after`: a leading consonant to
// what may follow it in a syllable, a vowel to a vowel or a trailing
// consonant, a trailing consonant to another.
bool hangulJoins(Joining before, Joining after) {
    switch (before) {
    case Joining::Leading: return after != Joining::Trailing;
    case Joining::Vowel:
    case Joining::Syllable: return after == Joining::Vowel || after == Joining::Trailing;
    case Joining::Trailing:
    case Joining::ClosedSyllable: return after == Joining::Trailing;
    default: return false;
    }
}

// Whether a grapheme ends between a character of class `before` and one of
// class `after`; `pairs` tells, for two regional indicators, whether the
// first is the first of a flag.
bool breaksBetween(Joining before, Joining after, bool pairs) {
    if (before == Joining::Control || after == Joining::Control) {
        return true;
    }
    if (after == Joining::Mark || after == Joining::Joiner || before == Joining::Joiner) {
        return false;
    }
    if (before == Joining::Regional && after == Joining::Regional) {
        return !pairs;
    }
    if (isJamo(before) && isJamo(after)) {
        return !hangulJoins(before, after);
    }
    return true;
}

// A regional indicator is four bytes, F0 9F 87 A6 to BF: whether one ends at `end`.
bool regionalEndsAt(std::string_view text, std::size_t end) {
    return end >= 4 && text.compare(end - 4, 3, "\xf0\x9f\x87") == 0
           && static_cast<unsigned char>(text[end - 1]) >= 0xa6
           && static_cast<unsigned char>(text[end - 1]) <= 0xbf;
}

// Whether the regional indicator at `at` is the first of a flag: an even
// number of them come right before it.
bool firstOfFlag(std::string_view text, std::size_t at) {
    std::size_t before = 0;
    while (regionalEndsAt(text, at)) {
        at -= 4;
        ++before;
    }
    return before % 2 == 0;
}

}  // namespace

char32_t characterAt(std::string_view text, std::size_t at) {
    return at < text.size() ? decode(text, at).code : REPLACEMENT;
}

std::size_t nextGrapheme(std::string_view text, std::size_t at) {
    if (at >= text.size()) {
        return text.size();
    }
    Joining before = joiningAt(text, at);
    bool pairs = true;  // a regional indicator that starts a grapheme starts a flag
    at += decode(text, at).length;
    while (at < text.size()) {
        const Joining after = joiningAt(text, at);
        if (breaksBetween(before, after, pairs)) {
            break;
        }
        pairs = !(before == Joining::Regional && after == Joining::Regional);
        before = after;
        at += decode(text, at).length;
    }
    return at;
}

std::size_t previousGrapheme(std::string_view text, std::size_t at) {
    if (at == 0) {
        return 0;
    }
    at = startOf(text, std::min(at, text.size()) - 1);
    Joining after = joiningAt(text, at);
    while (at > 0) {
        const std::size_t start = startOf(text, at - 1);
        const Joining before = joiningAt(text, start);
        const bool pairs =
            before == Joining::Regional && after == Joining::Regional && firstOfFlag(text, start);
        if (breaksBetween(before, after, pairs)) {
            break;
        }
        at = start;
        after = before;
    }
    return at;
}

}  // namespace editor
