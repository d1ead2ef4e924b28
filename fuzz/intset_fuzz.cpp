// Fuzz target: the whole program, run in-process over descriptors in memory
// (shell/memory_descriptors.h), checked against a small reading of the
// command language written here apart from the program (words, numbers,
// recovery, the seven buckets and their order, the show line, the end of
// the input, where reading stops after "quit"). Every show exposes the whole
// set, so this checks the set as well.
//
// The input is a script and, at its end, how to run it: the last byte says
// whether standard input is a pipe or a file, whether lines come as from an
// editor, and how many bytes before it are directions. Each direction is a
// piece in which the input arrives, the outcome of the next read or write
// (interrupted, would block, short, failed), or the buffers' sizes. Checked:
//   - standard output byte for byte; after a failed write, a prefix of it,
//     and no call at all after the failure;
//   - before every read, all that was written so far is out;
//   - after a failed read, the output up to where the input was needed and
//     no more: a word or number that the failure cut short is not used;
//     nothing is read after it;
//   - the one line on standard error, and the status;
//   - where a file input is left: after quit, at the end, after a failure;
//   - a descriptor that would block is waited on for what it is for;
//   - the program's own handler for want of memory is in place while lines
//     are read, and the caller's is back after the run.
// Lines as from an editor: the script's lines, each typed and Enter, or,
// when it starts with \x03, \x04 or \x05, Ctrl-C, Ctrl-D or a terminal that
// cannot be read; checked against a reading that drops withdrawn commands.
//
// Linked with libFuzzer it is the fuzz target; linked with replay.cpp it
// replays files (the corpus, crash files) as a regression test.
#include <array>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/program.h"
#include "system/memory_descriptors.h"

namespace {

using memory::Call;
using memory::Event;
using memory::Fault;

constexpr std::size_t NONE = SIZE_MAX;

void check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}

void compare(const std::string& want, const std::string& got, const char* what) {
    if (got != want) {
        std::fprintf(stderr, "%s differs\n--- want\n%s\n--- got\n%s\n", what, want.c_str(),
                     got.c_str());
        std::abort();
    }
}

// One line as an editor hands it over: text[begin, end) when it is a line.
struct Segment {
    LineRead read;
    std::size_t begin;
    std::size_t end;
};

// What the program should write for the script, worked out from the rules
// alone, and what it needs of the input when.
class Reference {
public:
    struct Prompt {
        std::size_t out;  // where it starts in the output
        std::size_t at;   // where the input stands when it is written
    };
    std::string out;
    // Read plainly: the output's length when position p of the input is
    // first needed (NONE: never); the end of the input is position size.
    std::vector<std::size_t> outBefore;
    // Read as from an editor: the output's length at each line asked for.
    std::vector<std::size_t> lineCalls;
    std::vector<Prompt> prompts;
    std::size_t end = 0;  // where reading stopped: after quit's word, at the end or a failure
    bool failed = false;  // a line could not be read

    void runPlain(std::string_view input) {
        start(input, {}, false);
        outBefore.assign(input.size() + 1, NONE);
        limit = input.size();
        loop();
    }

    void runEdited(std::string_view lines, std::span<const Segment> read) {
        start(lines, read, true);
        loop();
        failed = event == LineRead::Failed;
    }

private:
    static bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    void start(std::string_view input, std::span<const Segment> read, bool lines) {
        text = input;
        segments = read;
        edited = lines;
        at = 0;
        limit = 0;
        next = 0;
        event = LineRead::Line;
        openAtEnd = false;
        out.clear();
        lineCalls.clear();
        prompts.clear();
        for (auto& bucket : buckets) {
            bucket.clear();
        }
    }

    // Whether a character is at hand at `at`; as the program does, asks for
    // the next line when one is used up. Line here means no event pending.
    bool has() {
        if (!edited) {
            if (outBefore[at] == NONE) {
                outBefore[at] = out.size();
            }
            return at < limit;
        }
        if (at < limit) {
            return true;
        }
        if (event != LineRead::Line) {
            return false;
        }
        lineCalls.push_back(out.size());
        if (next == segments.size()) {
            event = LineRead::End;
            return false;
        }
        const Segment& segment = segments[next++];
        if (segment.read != LineRead::Line) {
            event = segment.read;
            return false;
        }
        limit = segment.end;
        return true;
    }

    void loop() {
        while (true) {
            prompts.push_back({out.size(), at});
            out += "set> ";
            skipSpace();
            if (!has()) {
                if (event == LineRead::Withdrawn) {
                    event = LineRead::Line;
                    continue;
                }
                if (openAtEnd) {
                    out += '\n';  // Ctrl-D while a command was open: the shell's prompt below
                }
                end = at;
                return;
            }
            const std::string_view word = takeWord();
            if (word == "quit") {
                end = at;
                return;
            }
            if (word == "add" || word == "delete" || word == "search") {
                std::int32_t number = 0;
                const bool read = takeNumber(number);
                if (event == LineRead::Withdrawn) {
                    event = LineRead::Line;  // the command is taken back
                    continue;
                }
                if (event == LineRead::Failed) {
                    end = at;
                    return;
                }
                numeric(word, read, number);
            } else if (word == "show") {
                show();
            }
        }
    }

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
        while (has() && isSpace(text[at])) {
            ++at;
        }
    }

    // The whole word, up to and not including the white space after it.
    std::string_view takeWord() {
        const std::size_t begin = at;
        while (has() && !isSpace(text[at])) {
            ++at;
        }
        return text.substr(begin, at - begin);
    }

    // A sign and decimal digits after white space; false when there are no
    // digits or the value is out of range. What was taken stays taken.
    bool takeNumber(std::int32_t& number) {
        skipSpace();
        bool negative = false;
        if (has() && (text[at] == '+' || text[at] == '-')) {
            negative = text[at] == '-';
            ++at;
        }
        if (!has() || !isDigit(text[at])) {
            return false;
        }
        std::int64_t value = 0;
        bool outside = false;
        for (; has() && isDigit(text[at]); ++at) {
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

    void numeric(std::string_view word, bool read, std::int32_t number) {
        if (!read) {
            if (has()) {
                ++at;  // one character is discarded
            } else if (edited && event == LineRead::End) {
                openAtEnd = true;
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
    std::span<const Segment> segments;
    bool edited = false;
    std::size_t at = 0;
    std::size_t limit = 0;  // the end of what is at hand: the input's, or the current line's
    std::size_t next = 0;   // the next line to ask for
    LineRead event = LineRead::Line;
    bool openAtEnd = false;  // Ctrl-D came while a number was awaited
    std::array<std::vector<std::int32_t>, 7> buckets;
};

// How a run goes, as the input's directions say.
struct Run {
    std::string_view script;
    bool file = false;
    bool edited = false;
    std::vector<std::size_t> pieces;
    std::vector<Call> reads;
    std::vector<Call> writes;
    std::size_t inBuffer = Console::SPACE;
    std::size_t outBuffer = Console::SPACE;
};

// The last byte: bit 0 lines as from an editor, bit 1 a file, the high four
// bits how many directions come before it. Each direction's low two bits
// say what it is: a piece of 1 to 64 bytes, the next read's or the next
// write's outcome, or the buffers' sizes.
void decode(std::span<const std::uint8_t> data, Run& run) {
    static constexpr std::size_t SIZES[] = {1, 2, 3, 5, 8, 16, 64, 1 << 16};
    static constexpr int ERRORS[] = {EIO, EBADF, ENOSPC, EPIPE};
    run.pieces.clear();
    run.reads.clear();
    run.writes.clear();
    run.inBuffer = Console::SPACE;
    run.outBuffer = Console::SPACE;
    if (data.empty()) {
        run.script = {};
        run.edited = false;
        run.file = false;
        return;
    }
    const std::uint8_t last = data.back();
    run.edited = (last & 1) != 0;
    run.file = (last & 2) != 0;
    const std::size_t count = std::min<std::size_t>(last >> 4, data.size() - 1);
    const std::span<const std::uint8_t> directions = data.subspan(data.size() - 1 - count, count);
    run.script =
        std::string_view(reinterpret_cast<const char*>(data.data()), data.size() - 1 - count);
    for (const std::uint8_t c : directions) {
        const unsigned what = c >> 2 & 7U;
        Call call;
        switch (what) {
        case 3: call.fault = Fault::Interrupted; break;
        case 4: call.fault = Fault::WouldBlock; break;
        case 5: call.fault = Fault::Short; break;
        case 6:
        case 7: call = {Fault::Failed, ERRORS[c >> 5 & 3U]}; break;
        default: break;
        }
        switch (c & 3) {
        case 0: run.pieces.push_back((c >> 2) + 1U); break;
        case 1: run.reads.push_back(call); break;
        case 2: run.writes.push_back(call); break;
        default:
            run.inBuffer = SIZES[what];
            run.outBuffer = SIZES[(c >> 5) ^ 7U];  // 0: the full size
            break;
        }
    }
}

bool retried(const Event& call) {
    return call.error == EINTR || call.error == EAGAIN;
}

// Whether a write to standard output has failed for good.
bool failedWrite(const memory::Trace& trace) {
    for (const Event& call : trace.calls) {
        if (call.kind == Event::Kind::Write && call.fd == 1 && call.result < 0 && !retried(call)) {
            return true;
        }
    }
    return false;
}

std::string errorLine(const char* what, int error) {
    return std::string("intset: ") + what + " error: " + std::strerror(error) + "\n";
}

// What the run's calls show: the first failed read and write, the order of
// the calls around them, the waits.
struct Failures {
    const Event* read = nullptr;
    const Event* write = nullptr;
};

Failures inspect(const memory::Trace& trace, const Reference* plain) {
    Failures failed;
    for (const Event& call : trace.calls) {
        if (call.fd == 2) {
            continue;  // the error line
        }
        check(failed.write == nullptr, "a call after a failed write");
        const bool reading = call.kind == Event::Kind::Read || call.kind == Event::Kind::WaitToRead;
        check(!reading || failed.read == nullptr, "a read after a failed read");
        if (call.kind == Event::Kind::WaitToRead || call.kind == Event::Kind::WaitToWrite) {
            check(call.fd == (reading ? 0 : 1), "waited for the wrong event");
            continue;
        }
        if (call.kind == Event::Kind::Read && plain != nullptr) {
            check(plain->outBefore[call.read] != NONE, "read input that was never needed");
            check(call.written == plain->outBefore[call.read],
                  "the output was not all out before a read");
        }
        if (call.result < 0 && !retried(call)) {
            (reading ? failed.read : failed.write) = &call;
        }
    }
    return failed;
}

// Where a file input stands after the write `failed`: all read, when the
// write was the flush before a read; otherwise where the input stood at the
// prompt the failure reached, at which the loop stops.
std::size_t leftAfter(const Event& failed, const Reference& reference) {
    const std::size_t attempted = failed.written + failed.asked;
    if (reference.outBefore[failed.read] == attempted) {
        return failed.read;
    }
    for (const Reference::Prompt& prompt : reference.prompts) {
        if (prompt.out + 5 > attempted) {
            return prompt.at;
        }
    }
    return reference.end;
}

// The handler for want of memory that the program's caller had: the program
// sets its own for its run and must give this one back.
void callersHandler() {
    std::abort();
}

// Runs the program as a caller with a handler of its own, which must be its
// own again after the run.
int runChecked(const ProgramSetup& setup) {
    std::set_new_handler(callersHandler);
    const int status = runProgram({}, setup);
    check(std::get_new_handler() == callersHandler,
          "the caller's handler for want of memory is not given back");
    std::set_new_handler(nullptr);
    return status;
}

void checkWriteFailure(const Event& failed, const memory::Trace& trace, int status,
                       const std::string& want, const std::string& shown) {
    check(status == 1, "a failed write is not status 1");
    compare(errorLine("write", failed.error), trace.err, "standard error");
    check(failed.written == trace.out.size(), "output after a failed write");
    check(want.compare(0, shown.size(), shown) == 0, "the output is not a prefix");
}

void runPlain(const Run& run) {
    static Reference reference;
    reference.runPlain(run.script);
    const std::string& want = reference.out;
    memory::start({run.script, run.pieces, run.file, run.reads, run.writes});
    ProgramSetup setup;
    setup.inBuffer = run.inBuffer;
    setup.outBuffer = run.outBuffer;
    const int status = runChecked(setup);
    const memory::Trace& trace = memory::trace();
    const Failures failed = inspect(trace, &reference);

    std::size_t left = reference.end;
    if (failed.write != nullptr) {
        checkWriteFailure(*failed.write, trace, status, want, trace.out);
        left = leftAfter(*failed.write, reference);
    } else if (failed.read != nullptr && failed.read->error == EBADF && failed.read->read == 0) {
        // A closed input: no input at all.
        check(status == 0, "a closed input is not status 0");
        compare("set> ", trace.out, "standard output");
        compare("", trace.err, "standard error");
        left = 0;
    } else if (failed.read != nullptr) {
        check(status == 1, "a failed read is not status 1");
        compare(want.substr(0, reference.outBefore[failed.read->read]), trace.out,
                "standard output");
        compare(errorLine("read", failed.read->error), trace.err, "standard error");
        left = failed.read->read;
    } else {
        check(status == 0, "a run without failures is not status 0");
        compare(want, trace.out, "standard output");
        compare("", trace.err, "standard error");
    }
    if (run.file) {
        check(trace.offset == left, "a file input is left at the wrong place");
    }
}

void runEdited(const Run& run) {
    // The script's lines, each ending with a line end as an editor's do.
    static std::string lines;
    static std::vector<Segment> segments;
    lines.clear();
    segments.clear();
    std::string_view rest = run.script;
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        const char mark = line.empty() ? '\0' : line[0];
        if (mark == '\x03' || mark == '\x04' || mark == '\x05') {
            segments.push_back({mark == '\x03'   ? LineRead::Withdrawn
                                : mark == '\x04' ? LineRead::End
                                                 : LineRead::Failed,
                                0, 0});
            continue;
        }
        const std::size_t begin = lines.size();
        lines.append(line).push_back('\n');
        segments.push_back({LineRead::Line, begin, lines.size()});
    }
    static Reference reference;
    reference.runEdited(lines, segments);
    const std::string& want = reference.out;

    memory::start({{}, {}, false, {}, run.writes});
    const memory::Trace& trace = memory::trace();
    static std::string screen;  // standard output with the prompts the editor showed
    screen.clear();
    std::size_t shown = 0;
    std::size_t calls = 0;
    std::size_t lastCall = 0;  // how many calls of the trace came before the last line read
    ProgramSetup setup;
    setup.inBuffer = run.inBuffer;
    setup.outBuffer = run.outBuffer;
    setup.lines = [&](std::string_view prompt, std::string_view& line) {
        screen.append(trace.out, shown);
        shown = trace.out.size();
        screen += prompt;
        lastCall = trace.calls.size();
        check(std::get_new_handler() != callersHandler,
              "the program runs with the caller's handler for want of memory");
        check(calls < reference.lineCalls.size(), "a line read that is not needed");
        if (!failedWrite(trace)) {
            check(screen.size() == reference.lineCalls[calls]
                      && want.compare(0, screen.size(), screen) == 0,
                  "the output was not all out before a line was read");
        }
        const std::size_t k = calls++;
        if (k == segments.size()) {
            return LineRead::End;
        }
        line =
            std::string_view(lines).substr(segments[k].begin, segments[k].end - segments[k].begin);
        errno = EIO;
        return segments[k].read;
    };
    const int status = runChecked(setup);
    screen.append(trace.out, shown);
    const Failures failed = inspect(trace, nullptr);
    check(failed.read == nullptr && trace.read == 0, "standard input was read");
    if (failed.write != nullptr) {
        checkWriteFailure(*failed.write, trace, status, want, screen);
        check(lastCall <= static_cast<std::size_t>(failed.write - trace.calls.data()),
              "a line read after a failed write");
        return;
    }
    check(calls == reference.lineCalls.size(), "fewer lines read than needed");
    check(status == (reference.failed ? 1 : 0), "the status");
    compare(want, screen, "the screen");
    compare(reference.failed ? errorLine("read", EIO) : "", trace.err, "standard error");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Run run;
    decode(std::span<const std::uint8_t>(data, size), run);
    if (run.edited) {
        runEdited(run);
    } else {
        runPlain(run);
    }
    return 0;
}
