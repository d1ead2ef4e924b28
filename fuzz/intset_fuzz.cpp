// Fuzz target: feeds each input to the real prompt loop and compares its
// output, byte for byte, with that of a small reading of the command
// language written here apart from the program (words, numbers, recovery,
// the seven buckets and their order, the show line, the end of the input,
// where reading stops after "quit"). Every show exposes the whole set, so
// this checks the set as well. The same input then goes through the real
// console, over descriptors of files in memory, with buffers of a few bytes
// whose sizes the input decides: every refill, every drain and the rewinding
// of a file at the end are checked against the same reading.
//
// Linked with libFuzzer it is the fuzz target; linked with replay.cpp it
// replays files (the corpus, crash files) as a regression test.
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <istream>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#define INTSET_FUZZ_CONSOLE 1  // files in memory, for the console's pass
#endif

#include "shell/console.h"
#include "shell/prompt_loop.h"

namespace {

// The loop's output, appended to one string that is kept between inputs.
class StringSink : public std::streambuf {
public:
    std::string text;

private:
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            text.push_back(traits_type::to_char_type(c));
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* data, std::streamsize size) override {
        text.append(data, static_cast<std::size_t>(size));
        return size;
    }
};

// What the console should write for `input`, worked out from the rules alone.
class Reference {
public:
    // How many characters of the input were left unread in the last run:
    // what follows "quit", the character that ended it included.
    std::size_t unread = 0;

    const std::string& run(std::string_view input) {
        text = input;
        at = 0;
        unread = 0;
        out.clear();
        for (auto& bucket : buckets) {
            bucket.clear();
        }
        while (true) {
            out += "set> ";
            skipSpace();
            if (at == text.size()) {
                return out;
            }
            const std::string_view word = takeWord();
            if (word == "quit") {
                unread = text.size() - at;
                return out;
            }
            if (word == "add" || word == "delete" || word == "search") {
                numeric(word);
            } else if (word == "show") {
                show();
            }
        }
    }

private:
    static bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    // The bucket: the low 32 bits of the exact square, as a signed number,
    // modulo 7; a negative remainder r counts as r + 7.
    static std::size_t bucketOf(std::int32_t value) {
        const std::int64_t square = std::int64_t{value} * value;
        const auto low = static_cast<std::uint32_t>(square);
        const std::int64_t wrapped =
            low < 0x80000000U ? std::int64_t{low} : std::int64_t{low} - 0x100000000;
        const std::int64_t remainder = wrapped % 7;
        return static_cast<std::size_t>(remainder < 0 ? remainder + 7 : remainder);
    }

    void skipSpace() {
        while (at < text.size() && isSpace(text[at])) {
            ++at;
        }
    }

    // The whole word, up to and not including the white space after it.
    std::string_view takeWord() {
        const std::size_t start = at;
        while (at < text.size() && !isSpace(text[at])) {
            ++at;
        }
        return text.substr(start, at - start);
    }

    // A sign and decimal digits after white space; false when there are no
    // digits or the value is out of range. What was taken stays taken.
    bool takeNumber(std::int32_t& number) {
        skipSpace();
        bool negative = false;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
            negative = text[at] == '-';
            ++at;
        }
        if (at == text.size() || !isDigit(text[at])) {
            return false;
        }
        std::int64_t value = 0;
        bool outside = false;
        for (; at < text.size() && isDigit(text[at]); ++at) {
            value = value * 10 + (text[at] - '0');
            if (value > 2147483648) {
                outside = true;
                value = 2147483648;  // past the range, it stays past it
            }
        }
        value = negative ? -value : value;
        if (outside || value > INT32_MAX || value < INT32_MIN) {
            return false;
        }
        number = static_cast<std::int32_t>(value);
        return true;
    }

    void numeric(std::string_view word) {
        std::int32_t number = 0;
        if (!takeNumber(number)) {
            if (at < text.size()) {
                ++at;  // one character is discarded
            }
            out.append("Error! Please enter only a number after '").append(word).append("'.\n");
            return;
        }
        std::vector<std::int32_t>& bucket = buckets[bucketOf(number)];
        std::size_t i = 0;
        while (i < bucket.size() && bucket[i] != number) {
            ++i;
        }
        const bool present = i < bucket.size();
        if (word == "search") {
            out += present ? "true\n" : "false\n";
        } else if (word == "add" && present) {
            appendLine("WARNING: duplicate input: ", number);
        } else if (word == "add") {
            bucket.push_back(number);
        } else if (!present) {
            appendLine("WARNING: target value not found: ", number);
        } else {
            bucket.erase(bucket.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }

    void appendNumber(std::int32_t number) {
        char digits[16];
        out.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
    }

    void appendLine(const char* warning, std::int32_t number) {
        out += warning;
        appendNumber(number);
        out += '\n';
    }

    void show() {
        for (std::size_t b = 0; b < buckets.size(); ++b) {
            out += b == 0 ? "(" : "-(";
            for (std::size_t i = 0; i < buckets[b].size(); ++i) {
                if (i > 0) {
                    out += ',';
                }
                appendNumber(buckets[b][i]);
            }
            out += ')';
        }
        out += '\n';
    }

    std::string_view text;
    std::size_t at = 0;
    std::string out;
    std::array<std::vector<std::int32_t>, 7> buckets;
};

void fail(std::string_view input, const std::string& want, const std::string& got) {
    std::fprintf(stderr, "output differs for an input of %zu bytes\n--- want\n%s\n--- got\n%s\n",
                 input.size(), want.c_str(), got.c_str());
    std::abort();
}

void check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}

#ifdef INTSET_FUZZ_CONSOLE

// A file in memory, emptied for each input.
class MemoryFile {
public:
    MemoryFile() : fd(memfd_create("intset-fuzz", 0)) { check(fd >= 0, "memfd_create failed"); }
    ~MemoryFile() { close(fd); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    void reset(std::string_view text) {
        check(ftruncate(fd, 0) == 0 && lseek(fd, 0, SEEK_SET) == 0, "cannot empty a file");
        check(write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()),
              "cannot write a file");
        check(lseek(fd, 0, SEEK_SET) == 0, "cannot rewind a file");
    }
    std::string text() const {
        std::string all(static_cast<std::size_t>(lseek(fd, 0, SEEK_END)), '\0');
        check(pread(fd, all.data(), all.size(), 0) == static_cast<ssize_t>(all.size()),
              "cannot read a file");
        return all;
    }
    off_t offset() const { return lseek(fd, 0, SEEK_CUR); }

    const int fd;
};

// The input through the real console: standard input and output are files
// in memory, the buffers as small as `shape` says.
void throughConsole(std::string_view bytes, std::uint8_t shape, const Reference& reference,
                    const std::string& want) {
    static MemoryFile input;
    static MemoryFile output;
    static std::array<char, 64> inSpace;
    static std::array<char, 64> outSpace;
    input.reset(bytes);
    output.reset({});
    const std::size_t outSize = 1 + (shape >> 1 & 7U) * 9;  // 1 to 64
    const std::size_t inSize = 1 + (shape >> 4 & 15U) * 4;  // 1 to 61
    {
        OutputBuffer outBuffer(output.fd, (shape & 1) != 0,
                               std::span<char>(outSpace).first(outSize));
        InputBuffer inBuffer(input.fd, outBuffer, std::span<char>(inSpace).first(inSize));
        std::ostream out(&outBuffer);
        check(runPromptLoop(inBuffer, out) == LoopEnd::Finished, "the console's loop failed");
        check(inBuffer.error() == 0 && outBuffer.error() == 0, "the console saw an error");
    }
    const std::string got = output.text();
    if (got != want) {
        fail(bytes, want, got);
    }
    check(input.offset() == static_cast<off_t>(bytes.size() - reference.unread),
          "the console left its input at the wrong place");
}
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static StringSink output;
    static std::ostream out(&output);
    static Reference reference;

    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TextInput in(bytes);
    output.text.clear();
    out.clear();
    if (runPromptLoop(in, out) != LoopEnd::Finished) {
        fail(bytes, "the loop to finish", "an output failure");
    }
    const std::string& want = reference.run(bytes);
    if (output.text != want) {
        fail(bytes, want, output.text);
    }
    check(in.left() == reference.unread, "the loop left its input at the wrong place");
    // The buffers' sizes come from the input's length and last byte, so that
    // every input meets several shapes as the fuzzer mutates it.
#ifdef INTSET_FUZZ_CONSOLE
    const auto shape = static_cast<std::uint8_t>(size * 37 + (size > 0 ? data[size - 1] : 0));
    throughConsole(bytes, shape, reference, want);
#endif
    return 0;
}
