// Graphemes: where one ends and the next begins, from the joining classes of
// the characters either side (columns.cpp), after the rules of Unicode's
// extended grapheme clusters that a line of typed text meets.
#include "editor/characters.h"

#include <algorithm>

#include "editor/utf8.h"

namespace editor {

namespace {

constexpr char32_t REPLACEMENT = 0xfffd;

bool isContinuation(unsigned char byte) {
    return (byte & 0xc0) == 0x80;
}

// The character that starts at `at`; a byte that starts none is one byte
// long and stands for U+FFFD.
Utf8Character decode(std::string_view text, std::size_t at) {
    const Utf8Character read = decodeUtf8(text, at);
    return read.length == 0 ? Utf8Character{REPLACEMENT, 1} : read;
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
    // An ASCII character is joined by nothing ASCII after it: by no more than
    // a mark or a joiner, which are not.
    if (static_cast<unsigned char>(text[at]) < 0x80
        && (at + 1 == text.size() || static_cast<unsigned char>(text[at + 1]) < 0x80)) {
        return at + 1;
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
    at = std::min(at, text.size());
    if (at == 0) {
        return 0;
    }
    // An ASCII character joins nothing ASCII before it: only a joiner, which
    // is not.
    if (static_cast<unsigned char>(text[at - 1]) < 0x80
        && (at == 1 || static_cast<unsigned char>(text[at - 2]) < 0x80)) {
        return at - 1;
    }
    at = startOf(text, at - 1);
    Joining after = joiningAt(text, at);
    bool counted = false;  // whether the run of regional indicators at hand was counted
    bool pairs = false;
    while (at > 0) {
        const std::size_t start = startOf(text, at - 1);
        const Joining before = joiningAt(text, start);
        if (before == Joining::Regional && after == Joining::Regional) {
            // One indicator back in the same run, one less before it: counted
            // once per run, not again.
            pairs = counted ? !pairs : firstOfFlag(text, start);
            counted = true;
        } else {
            counted = false;
        }
        if (breaksBetween(before, after, pairs)) {
            break;
        }
        at = start;
        after = before;
    }
    return at;
}

std::size_t wordEnd(std::string_view text, std::size_t at) {
    while (at < text.size() && !inWord(text, at)) {
        at = nextGrapheme(text, at);
    }
    while (at < text.size() && inWord(text, at)) {
        at = nextGrapheme(text, at);
    }
    return at;
}

}  // namespace editor
