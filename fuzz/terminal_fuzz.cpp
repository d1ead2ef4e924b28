// Fuzz target: the terminal layer, its glue and the editor over the terminal
// in memory (system/memory_terminal.h). The input chooses the terminal and
// what meets it, then the keys:
//   byte 0: which of SIGINT, SIGQUIT, SIGTSTP and SIGTERM are ignored from
//           the start (bits 0-3), a non-blocking terminal (bit 4), one that
//           takes no output (bit 5), keys arriving a byte a read (bit 6),
//           keys typed 60 ms apart (bit 7);
//   byte 1: the window's width; byte 2: how many faults follow (bits 0-3),
//           and how the terminal answers where its cursor is: a screen
//           behind it answers (bit 4), one that wraps its rows again on a
//           change of width, else one that cuts them (bit 5), each question
//           twice (bit 6), late, after the wait, never or in time, in turn
//           (bit 7, else at once);
//   two bytes a fault: the call it meets (0-255), and what it is: failed
//           (EIO or EINTR), would-block, short, a signal sent (SIGINT,
//           SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT or SIGWINCH) or a
//           resize;
//   the rest: keys, each byte printable ASCII or one of Enter (CR),
//           Backspace, Ctrl-C, Ctrl-D, Ctrl-Z, Ctrl-\, Ctrl-A and Ctrl-E as
//           it is, 0x80 to 0x82 a grapheme that terminals draw in different
//           widths (which the terminal is then measured for), any other one
//           of those eight.
// Lines are read as the console reads them, until one that is no line. The
// harness checks each line returned against a reading of those keys, and
// how the run ended against what doc/terminal.md gives: a line, Ctrl-C, the end
// of input, a read that failed (status 1), or an ending signal (death by
// it) sent and not ignored. Whenever the process stopped or died the
// terminal's modes were as found, and the line was ended on screen; a
// signal's way out never waited on the terminal; after the run the modes,
// the descriptor's flags, the dispositions and the mask are as found.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "answering_screen.h"
#include "shell/line_editor.h"
#include "system/memory_terminal.h"

namespace {

using memory_terminal::Fault;
using memory_terminal::Kind;

void check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "terminal: %s\n", what);
        std::abort();
    }
}

constexpr int IGNORABLE[] = {SIGINT, SIGQUIT, SIGTSTP, SIGTERM};
constexpr int SENT[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT, SIGWINCH};
constexpr char KEYS[] = {'\r', 0x7f, 0x03, 0x04, 0x1a, 0x1c, 0x01, 0x05};
// Typed by 0x80 to 0x82, each one grapheme, and none joins what is typed next to it.
constexpr std::string_view GRAPHEMES[] = {"\U0001F469\u200D\U0001F469\u200D\U0001F467",
                                          "\u2764\uFE0F", "\U0001F3F3\uFE0F\u200D\U0001F308"};

// The bytes of the grapheme or the character that starts at `at` of `text`.
std::size_t unitAt(std::string_view text, std::size_t at) {
    for (const std::string_view grapheme : GRAPHEMES) {
        if (text.substr(at).starts_with(grapheme)) {
            return grapheme.size();
        }
    }
    return 1;
}

// Where the grapheme or the character before `at` starts.
std::size_t unitBefore(std::string_view text, std::size_t at) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < at; i += unitAt(text, i)) {
        start = i;
    }
    return start;
}

bool ending(int signal) {
    return signal == SIGINT || signal == SIGQUIT || signal == SIGTERM || signal == SIGHUP;
}

// What the keys make: the events in order, as the console would read them.
struct Event {
    LineRead read;
    std::string line;
    bool quit = false;  // Ctrl-\: the program dies of SIGQUIT
};

std::vector<Event> reading(std::string_view keys, bool interrupt, bool quit) {
    std::vector<Event> events;
    std::string text;
    std::size_t cursor = 0;
    // The lines entered, for the hint that Ctrl-E takes at the line's end
    // where the terminal is not dumb: the rest of the newest that is longer
    // than the line and begins with it.
    std::vector<std::string> history;
    const char* term = std::getenv("TERM");
    const bool hints = term != nullptr && *term != '\0' && std::string_view(term) != "dumb";
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const char key = keys[k];
        switch (key) {
        case '\r':
            events.push_back({LineRead::Line, text + "\n"});
            if (text.find_first_not_of(' ') != std::string::npos
                && (history.empty() || history.back() != text)) {
                history.push_back(text);
            }
            text.clear();
            cursor = 0;
            break;
        case 0x7f:
            if (cursor > 0) {
                const std::size_t start = unitBefore(text, cursor);
                text.erase(start, cursor - start);
                cursor = start;
            }
            break;
        case 0x03:
            if (interrupt) {
                events.push_back({LineRead::Withdrawn, {}});
                text.clear();
                cursor = 0;
            }
            break;
        case 0x04:
            if (text.empty()) {
                events.push_back({LineRead::End, {}});
                return events;
            }
            if (cursor < text.size()) {
                text.erase(cursor, unitAt(text, cursor));
            }
            break;
        case 0x1a: break;
        case 0x1c:
            if (quit) {
                events.push_back({LineRead::End, {}, true});
                return events;
            }
            break;
        case 0x01: cursor = 0; break;
        case 0x05:
            for (std::size_t i = history.size(); hints && !text.empty() && cursor == text.size() && i-- > 0;) {
                if (history[i].size() > text.size() && history[i].compare(0, text.size(), text) == 0) {
                    text = history[i];
                    break;
                }
            }
            cursor = text.size();
            break;
        default: {
            const std::size_t length = unitAt(keys, k);  // a character, or a grapheme
            text.insert(cursor, keys.substr(k, length));
            cursor += length;
            k += length - 1;
        }
        }
    }
    events.push_back({LineRead::End, {}});  // the input's end
    return events;
}

// The keys that bytes `from` to `size` of the input stand for (see above).
void keysOf(const std::uint8_t* data, std::size_t from, std::size_t size, std::string& keys) {
    keys.clear();
    for (std::size_t i = from; i < size; ++i) {
        const auto byte = static_cast<char>(data[i]);
        const bool key = std::find(std::begin(KEYS), std::end(KEYS), byte) != std::end(KEYS);
        if (data[i] >= 0x80 && data[i] < 0x80 + std::size(GRAPHEMES)) {
            keys += GRAPHEMES[data[i] - 0x80];
        } else {
            keys += (data[i] >= ' ' && data[i] < 0x7f) || key ? byte : KEYS[data[i] % std::size(KEYS)];
        }
    }
}

// The terminal's answers to where its cursor is, and the times the keys are
// typed at, as the options (byte 0) and byte 2 of the input choose them.
void answerAndType(std::uint8_t options, std::uint8_t answering, std::string_view keys,
                   memory_terminal::Script& script) {
    static std::vector<long long> typedAt;
    typedAt.clear();
    if ((options & 0x80) != 0) {
        // A key's bytes come together, as a terminal sends them.
        long long at = 0;
        for (std::size_t k = 0; k < keys.size(); at += 60) {
            const std::size_t length = unitAt(keys, k);
            typedAt.insert(typedAt.end(), length, at);
            k += length;
        }
        script.typedAt = typedAt;
    }
    static AnsweringScreen cutting(false);
    static AnsweringScreen rewrapping(true);
    static constexpr int LATENESS[] = {80, 250, -1, 10};
    if ((answering & 0x10) != 0) {
        script.display = (answering & 0x20) != 0 ? &rewrapping : &cutting;
        script.copies = (answering & 0x40) != 0 ? 2 : 1;
        if ((answering & 0x80) != 0) {
            script.lateness = LATENESS;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) {
        return 0;
    }
    const std::uint8_t options = data[0];
    static std::vector<int> ignored;
    ignored.clear();
    for (int bit = 0; bit < 4; ++bit) {
        if ((options >> bit & 1) != 0) {
            ignored.push_back(IGNORABLE[bit]);
        }
    }
    const auto ignoredAtStart = [](int signal) {
        return std::find(ignored.begin(), ignored.end(), signal) != ignored.end();
    };
    static std::vector<Fault> faults;
    faults.assign(256, Fault{});
    std::size_t at = 3;
    for (std::size_t n = data[2] % 16; n > 0 && at + 1 < size; --n, at += 2) {
        const std::uint8_t code = data[at + 1];
        Fault& fault = faults[data[at]];
        switch (code % 7) {
        case 0: fault = {Fault::Type::Failed, code / 7 % 2 == 0 ? EIO : EINTR}; break;
        case 1: fault = {Fault::Type::WouldBlock}; break;
        case 2: fault = {Fault::Type::Short}; break;
        case 3: fault = {Fault::Type::Resize, code / 7 % 100 + 1}; break;
        default: fault = {Fault::Type::Signal, SENT[code / 7 % std::size(SENT)]}; break;
        }
    }
    static std::string keys;
    keysOf(data, at, size, keys);
    const std::size_t oneByte[] = {1};
    memory_terminal::Script script;
    script.input = keys;
    if ((options & 0x40) != 0) {
        script.pieces = oneByte;
    }
    answerAndType(options, data[2], keys, script);
    script.columns = data[1] % 120 + 1;
    script.nonBlocking = (options & 0x10) != 0;
    script.stalled = (options & 0x20) != 0;
    script.ignored = ignored;
    script.faults = faults;
    memory_terminal::start(script);

    std::vector<LineRead> reads;
    std::vector<std::string> lines;
    bool opened = false;
    {
        auto editor =
            LineEditor::open(0, 1, [](std::string_view, std::size_t) { return Completion{}; });
        opened = editor != nullptr;
        while (editor != nullptr && memory_terminal::trace().died == 0) {
            std::string_view line;
            reads.push_back(editor->readLine("set> ", line));
            if (reads.back() == LineRead::Line) {
                lines.emplace_back(line);
            } else if (reads.back() != LineRead::Withdrawn) {
                break;
            }
        }
    }
    const auto& trace = memory_terminal::trace();

    // A call of setting up or giving back that failed may leave its part
    // undone (the system makes none of them fail on a terminal); only the
    // reads, writes and waits fail without harm, and only they are checked.
    bool setUpFailed = false;
    bool readFailed = false;
    for (const auto& call : trace.calls) {
        const bool io = call.kind == Kind::Read || call.kind == Kind::Write
                        || call.kind == Kind::WaitToRead || call.kind == Kind::WaitToWrite;
        if (call.error != 0 && !io) {
            setUpFailed = true;
        }
        if (call.error != 0 && call.error != EINTR && call.error != EAGAIN
            && (call.kind == Kind::Read || call.kind == Kind::WaitToRead)) {
            readFailed = true;
        }
    }
    const termios& found = memory_terminal::startingModes();
    check(trace.hangsInHandler == 0, "a signal's way out waited on the terminal");
    if (setUpFailed) {
        return 0;
    }
    for (const auto& stop : trace.stops) {
        check(memory_terminal::same(stop.modes, found), "stopped with the terminal raw");
    }
    if (trace.died != 0) {
        check(memory_terminal::same(trace.death.modes, found), "died with the terminal raw");
    } else {
        check(memory_terminal::changedSinceStart().empty(),
              "the terminal or the signals not as found after the run");
    }

    // How the run ended: by an ending signal when one was sent and not
    // ignored (which one, when several were pending, is the system's choice).
    bool endingSent = false;
    bool diedOfOneSent = false;
    for (const int signal : trace.sent) {
        if (ending(signal) && !ignoredAtStart(signal)) {
            endingSent = true;
            diedOfOneSent = diedOfOneSent || signal == trace.died;
        }
    }
    check(endingSent == (trace.died != 0), "an ending signal sent did not end the program");
    check(trace.died == 0 || diedOfOneSent, "the program died of a signal not sent");
    if (!opened || trace.died != 0) {
        return 0;
    }
    const std::vector<Event> events =
        reading(keys, !ignoredAtStart(SIGINT), !ignoredAtStart(SIGQUIT));
    std::size_t line = 0;
    for (std::size_t i = 0; i < reads.size(); ++i) {
        if (reads[i] == LineRead::Failed) {
            check(readFailed && i + 1 == reads.size(), "a read failed that did not");
            break;
        }
        check(i < events.size() && !events[i].quit, "Ctrl-\\ did not end the program");
        check(reads[i] == events[i].read, "the line ended otherwise than the keys say");
        if (reads[i] == LineRead::Line) {
            check(lines[line++] == events[i].line, "the line is not the keys' line");
        }
    }
    // Status 0 at the end of input, 1 after a failed read.
    check(reads.back() == LineRead::End || reads.back() == LineRead::Failed, "the run ended early");
    return 0;
}
