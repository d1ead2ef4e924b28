// Reading the command language, one character at a time straight from the
// stream buffer, so that no word or number, however long, makes memory grow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <streambuf>
#include <string>
#include <string_view>

struct Command;

// White space as the C locale has it, whatever the locale: space, tab, line
// feed, vertical tab, form feed, carriage return.
constexpr bool isSpace(int c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// How many characters of a word are kept: enough to tell every command word
// from any longer word (checked beside the command words).
inline constexpr std::size_t WORD_KEPT = 7;

// The prompt loop's input: the characters it reads, and what passes between
// the loop and whoever supplies them. The loop says what it awaits, so that
// a line editor completes what will be read next; the input says when it
// stopped short instead of ending, so that the loop drops what was cut off.
class LoopInput : public std::streambuf {
public:
    enum class Stop {
        None,       // reading goes on, or the input has simply ended
        Withdrawn,  // the person took back the command being typed; `resume` goes on
        Failed,     // a read failed: the input ends here, and what it cut short is not used
    };

    // From now on the loop awaits the number of `command`, or, when null, a
    // command word.
    void await(const Command* command) { awaited = command; }
    [[nodiscard]] const Command* awaiting() const { return awaited; }

    // Why the input reads as ended, when it did not simply end.
    [[nodiscard]] Stop stopped() const { return stop; }
    // Reading goes on after a withdrawn command; a failed input stays ended.
    void resume() {
        if (stop == Stop::Withdrawn) {
            stop = Stop::None;
        }
    }

protected:
    // Called by a refill that gives no characters: every read sees the end
    // of the input until the loop resumes.
    void halt(Stop why) { stop = why; }

private:
    const Command* awaited = nullptr;
    Stop stop = Stop::None;
};

// A text held elsewhere, read as the loop's input without a copy.
class TextInput : public LoopInput {
public:
    explicit TextInput(std::string_view text) {
        char* begin = const_cast<char*>(text.data());  // only ever read
        setg(begin, begin, begin + text.size());
    }
    // How many characters have not been read.
    [[nodiscard]] std::size_t left() const { return static_cast<std::size_t>(egptr() - gptr()); }
};

// A word read one character at a time, as readWord reads it: up to the first
// white-space character, its first WORD_KEPT characters kept. The line
// editor's marks read the line being typed with it, so that what they mark
// is what the loop will read.
class WordReader {
public:
    // Takes `c`, the word's next character; false, taking nothing, when `c`
    // is white space, which ends the word.
    bool take(char c) {
        if (isSpace(c)) {
            return false;
        }
        if (size < WORD_KEPT) {
            kept[size++] = c;
        }
        return true;
    }
    [[nodiscard]] std::string_view word() const { return {kept, size}; }

private:
    char kept[WORD_KEPT] = {};
    std::size_t size = 0;
};

// A number read one character at a time, as readNumber reads it: an optional
// sign, then decimal digits.
class NumberReader {
public:
    // Takes `c`, the number's next character; false, taking nothing, when `c`
    // cannot continue it.
    bool take(char c);
    // The number taken; false when no digit was taken, or when its value
    // lies outside the signed 32-bit range.
    bool value(std::int32_t& number) const;

private:
    std::uint64_t magnitude = 0;  // stops growing once past the range
    bool negative = false;
    bool signTaken = false;
    bool digitTaken = false;
};

// Skips white space, then reads a word up to, and not including, the next
// white-space character. Only the first WORD_KEPT characters are kept in
// `word`. Returns false when the input ends before a word starts.
bool readWord(std::streambuf& in, std::string& word);

// Skips white space, then reads an optional sign and decimal digits, stopping
// before the first character that cannot continue the number. Returns false
// when no digit follows, or when the value lies outside the signed 32-bit
// range; what was read stays read.
bool readNumber(std::streambuf& in, std::int32_t& number);

// Discards the next character, if any is left.
void discardOne(std::streambuf& in);
