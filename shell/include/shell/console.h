// The real console: standard input and output as a pair of stream buffers
// over two file descriptors, each with a buffer of its own, 64 KiB in the
// program. The prompt loop reads and writes them like any other input and
// output. Failed calls are retried here, where that is right: interrupted
// ones at once, would-block ones once the descriptor is ready.
//
// When output goes out (the one place this rule lives; see console.cpp):
//   - before every read of standard input, everything written so far, so
//     that whoever waits for a reply or a prompt has it before the program
//     itself waits; before a line editor reads a line, everything up to the
//     last line end, and the rest is the prompt the editor shows;
//   - at every line end as well when standard output is a terminal;
//   - otherwise when the buffer is full, and on every way out: the end of
//     the run, an error line on standard error, the output's destruction.
// The bytes are the same whichever way they are cut into writes.
#pragma once

#include <array>
#include <cstddef>
#include <istream>
#include <ostream>
#include <span>
#include <streambuf>
#include <string_view>

#include "shell/input.h"
#include "shell/line_editor.h"

// Standard output, buffered in `space`; a failed write is kept, and every
// later write or flush fails too, so nothing is written after a gap.
class OutputBuffer : public std::streambuf {
public:
    OutputBuffer(int descriptor, bool lines, std::span<char> space);
    ~OutputBuffer() override;  // writes out what is left

    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;

    // Writes out every complete line and hands over the text after the last
    // line end, which is taken out of the buffer: the caller shows it itself,
    // as the line editor's prompt. Returns false when a write failed.
    bool takePartialLine(std::string_view& tail);

    // Ends the unfinished line, if there is one, so that whatever runs after
    // the program starts on a line of its own.
    void endLine() {
        if (pptr() != pbase() && pptr()[-1] != '\n') {
            sputc('\n');
        }
    }

    // The errno of the failed write, or 0 while every write has succeeded.
    [[nodiscard]] int error() const { return failure; }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

private:
    // Writes out the first `count` buffered characters and keeps the rest.
    bool drain(std::size_t count);
    bool drainAll() { return drain(static_cast<std::size_t>(pptr() - pbase())); }
    // Writes out everything up to the last line end.
    bool drainLines();
    void start() { setp(buffer.data(), buffer.data() + buffer.size()); }

    int fd;
    bool lineBuffered;  // a terminal: every line end goes out at once
    int failure = 0;
    std::span<char> buffer;
};

// Standard input, read ahead into `space`, or line by line through
// `readLine` when one is given. Before each refill the output is flushed; for
// the editor, up to the last line end, and the rest becomes its prompt.
class InputBuffer : public LoopInput {
public:
    InputBuffer(int descriptor, OutputBuffer& flushed, std::span<char> space);
    ~InputBuffer() override;  // gives back to a seekable input what was read ahead

    InputBuffer(const InputBuffer&) = delete;
    InputBuffer& operator=(const InputBuffer&) = delete;

    // Gives back to a seekable input what was read ahead and not used, so
    // that it stands just after the last character used; needs no memory.
    void windBack();

    // From now on lines are read through `reader`.
    void edit(ReadLine reader) { readLine = std::move(reader); }

    // The errno of a failed read, or 0. A read error ends the input.
    [[nodiscard]] int error() const { return failure; }

protected:
    int_type underflow() override;

private:
    // Reads the next block or line into the buffer; returns its length, 0
    // when none comes (the end, a failure, a withdrawn command).
    std::size_t refill();
    std::size_t readBlock();
    std::size_t readEdited();

    int fd;
    OutputBuffer& output;
    ReadLine readLine;      // empty: plain reads
    std::string_view line;  // what is left of the edited line, beyond one buffer
    int failure = 0;
    bool ended = false;
    bool readAny = false;  // a read has succeeded: a bad descriptor is no longer a closed one
    std::span<char> buffer;
};

// Standard input and output, as the prompt loop uses them, and standard
// error for the error lines.
class Console {
public:
    static constexpr std::size_t SPACE = 1 << 16;  // the most each buffer holds

    // Reads `in`, writes `out`, line buffered when it is a terminal, and
    // reports on `err`; the buffers hold `inSize` and `outSize` bytes, at
    // most SPACE (smaller ones for tests and fuzzing).
    Console(int in, int out, int err, std::size_t inSize = SPACE, std::size_t outSize = SPACE);

    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;
    ~Console() = default;

    // From now on lines are read through `reader`, a line editor.
    void edit(ReadLine reader) { inBuffer.edit(std::move(reader)); }

    LoopInput& in() { return inBuffer; }
    // Winds a seekable input back to just after the last character used.
    void windBack() { inBuffer.windBack(); }
    std::ostream& out() { return output; }

    // Flushes the output, then writes `line` to the error descriptor in one piece.
    void report(std::string_view line);

    // Whether standard output is a terminal (asked once, as the console is made).
    [[nodiscard]] bool outputIsTerminal() const { return outTerminal; }

    [[nodiscard]] int readError() const { return inBuffer.error(); }
    [[nodiscard]] int writeError() const { return outBuffer.error(); }

private:
    // Left uninitialised: only what was read or written is ever looked at.
    std::array<char, SPACE> outSpace;
    std::array<char, SPACE> inSpace;
    int errFd;
    bool outTerminal;
    OutputBuffer outBuffer;
    InputBuffer inBuffer;
    std::ostream output;
};

// Writes `line` to `fd` in one piece, with no console to flush.
void reportError(int fd, std::string_view line);
