// Reading the command language, one character at a time straight from the
// stream buffer, so that no word or number, however long, makes memory grow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <streambuf>
#include <string>

// White space as the C locale has it, whatever the locale: space, tab, line
// feed, vertical tab, form feed, carriage return.
constexpr bool isSpace(int c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// How many characters of a word are kept: enough to tell every command word
// from any longer word (checked beside the command words).
inline constexpr std::size_t WORD_KEPT = 7;

// Thrown by an input as it refills when the person at the terminal takes back
// what they have typed of the current command (Ctrl-C while editing a line);
// the prompt loop then drops that command and prompts afresh.
struct CommandWithdrawn {};

// Skips white space, then reads a word up to the next white-space character,
// which is consumed with it. Only the first WORD_KEPT characters are kept in
// `word`. Returns false when the input ends before a word starts.
bool readWord(std::streambuf& in, std::string& word);

// Skips white space, then reads an optional sign and decimal digits, stopping
// before the first character that cannot continue the number. Returns false
// when no digit follows, or when the value lies outside the signed 32-bit
// range; what was read stays read.
bool readNumber(std::streambuf& in, std::int32_t& number);

// Discards the next character, if any is left.
void discardOne(std::streambuf& in);
