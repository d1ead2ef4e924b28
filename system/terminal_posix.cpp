// The terminal on POSIX systems: termios for raw mode, TIOCGWINSZ for the
// size, pselect to wait for keys or a signal, and the handlers that give the
// terminal back before the program stops or dies while a line is edited.
// Every system call goes through terminal_calls.h.
#include "system/terminal.h"

#include <fcntl.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <iterator>

#include "system/write_whole.h"
#include "terminal_calls.h"

namespace editor::terminal {
namespace {

// Bracketed paste: the terminal marks pasted text, so that it goes in as text.
constexpr std::string_view PASTE_ON = "\x1b[?2004h";
constexpr std::string_view PASTE_OFF = "\x1b[?2004l";

// What `read` read. Not on the stack of the line being edited: its page is
// first touched when the first key comes, not before the prompt shows.
char buffer[4096];

// The terminal's descriptors, as `open` was given them.
int inFd = 0;
int outFd = 1;

// The terminal as found, given back whenever the program stops or leaves it,
// and as the editor sets it for a line.
termios found{};
termios raw{};

// Whether the terminal is in raw mode now (marked before it is set, so that
// no signal finds it raw and unmarked), and whether bracketed paste is on;
// changed by the handlers too.
volatile std::sig_atomic_t inRawMode = 0;
volatile std::sig_atomic_t pasting = 0;
bool pasteWanted = false;  // whether the line being edited has bracketed paste
bool pasteOwed = false;    // whether it is still to be turned on

// Set by the handlers, acted on by `read`.
volatile std::sig_atomic_t resumed = 0;
volatile std::sig_atomic_t resized = 0;
// A stop of ours has been continued, and the SIGCONT that continued it is
// still to come: that one draws nothing more.
volatile std::sig_atomic_t continueOwed = 0;

// What a way out writes first to end the line shown: a move down past its
// rows below the cursor's, and a line end. Written by `showing`, read by the
// handlers: the length is cleared while the bytes change.
char ending[32];
volatile std::sig_atomic_t endingLength = 0;

void setEnding(int rowsBelow) noexcept {
    endingLength = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (rowsBelow < 0) {
        return;
    }
    std::size_t length = 0;
    if (rowsBelow > 0) {
        char digits[12];
        std::size_t count = 0;
        for (auto left = static_cast<unsigned>(rowsBelow); left > 0; left /= 10) {
            digits[count++] = static_cast<char>('0' + left % 10);
        }
        ending[length++] = '\x1b';
        ending[length++] = '[';
        while (count > 0) {
            ending[length++] = digits[--count];
        }
        ending[length++] = 'B';
    }
    ending[length++] = '\r';
    ending[length++] = '\n';
    std::atomic_signal_fence(std::memory_order_seq_cst);
    endingLength = static_cast<std::sig_atomic_t>(length);
}

// Writes the pieces whole, waiting on a non-blocking terminal when `wait`;
// returns 0 or the errno of the failure.
int writePieces(std::string_view* pieces, std::size_t count, bool wait) {
    return io::writeWhole(
        pieces, count,
        [](const std::string_view* left, std::size_t number) {
            return calls::write(outFd, left, number);
        },
        [wait] { return wait && calls::waitToWrite(outFd) >= 0; });
}

// In a handler: as much of the pieces as the terminal takes now, never
// waiting, with the descriptor non-blocking for the attempt; nothing when
// it cannot be made so.
void writeNow(std::string_view* pieces, std::size_t count) {
    const int flags = calls::flags(outFd);
    if (flags < 0) {
        return;
    }
    const bool change = (static_cast<unsigned>(flags) & O_NONBLOCK) == 0;
    if (change && calls::setFlags(outFd, flags | O_NONBLOCK) != 0) {
        return;
    }
    writePieces(pieces, count, false);
    if (change) {
        calls::setFlags(outFd, flags);
    }
}

// Writes `last`, the drawing that ends the line, or else what ends the
// line shown, and bracketed paste off, in one write; then gives back the
// modes as found. Until it is written, what ends the line shown is kept for
// a signal that comes meanwhile. Allocates nothing.
void giveBack(std::string_view last, bool inHandler) noexcept {
    if (inRawMode == 0) {
        return;
    }
    std::string_view pieces[] = {
        last.empty() ? std::string_view(ending, static_cast<std::size_t>(endingLength)) : last,
        pasting != 0 ? PASTE_OFF : std::string_view()};
    if (inHandler) {
        writeNow(pieces, std::size(pieces));
    } else {
        writePieces(pieces, std::size(pieces), true);
    }
    endingLength = 0;
    pasting = 0;
    calls::setModes(inFd, found);
    inRawMode = 0;
}

// Puts the terminal in raw mode; bracketed paste, when it is wanted, goes
// on with the next drawing. Called with the stop blocked.
void enterRawMode() {
    inRawMode = 1;
    pasteOwed = pasteWanted;
    calls::setModes(inFd, raw);
}

int setAction(int signal, void (*handler)(int), struct sigaction* before);
bool ignoredAtStart(int signal);

// A signal that ends the program while a line is edited: give the terminal
// back, then die of the same signal once the handler returns.
void onEnding(int signal) {
    if (ignoredAtStart(signal)) {
        return;  // in `open`, between learning so and putting it back
    }
    giveBack({}, true);
    setAction(signal, SIG_DFL, nullptr);
    calls::raise(signal);
}

// A stop while a line is edited: the terminal as it was found while
// stopped; once continued, `read` sets it up again and has the line drawn.
void onStop(int signal) {
    if (ignoredAtStart(signal)) {
        return;
    }
    const int saved = errno;
    giveBack({}, true);
    setAction(signal, SIG_DFL, nullptr);
    calls::raise(signal);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, signal);
    calls::mask(SIG_UNBLOCK, &stop, nullptr);  // stops here, until continued
    setAction(signal, onStop, nullptr);
    resumed = 1;
    continueOwed = 1;
    errno = saved;
}

void onContinue(int /*signal*/) {
    if (continueOwed != 0) {
        continueOwed = 0;
    } else {
        resumed = 1;
    }
}

void onResize(int /*signal*/) {
    resized = 1;
}

struct Handled {
    int number;
    void (*handler)(int);
};
constexpr Handled SIGNALS[] = {
    {SIGINT, onEnding}, {SIGQUIT, onEnding},   {SIGTERM, onEnding},  {SIGHUP, onEnding},
    {SIGTSTP, onStop},  {SIGCONT, onContinue}, {SIGWINCH, onResize},
};

// The dispositions the program started with, learnt as the handlers are
// first installed: each is given back after a line, and one that was
// ignored stays so.
struct sigaction replaced[std::size(SIGNALS)]{};
bool installed = false;  // whether the handlers are in place now

// A handler runs with every handled signal blocked, so that none runs
// inside another.
int setAction(int signal, void (*handler)(int), struct sigaction* before) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    if (handler != SIG_DFL) {
        for (const Handled& handled : SIGNALS) {
            sigaddset(&action.sa_mask, handled.number);
        }
    }
    return calls::action(signal, &action, before);  // no SA_RESTART: a wait is interrupted
}

void install() {
    for (std::size_t i = 0; i < std::size(SIGNALS); ++i) {
        if (replaced[i].sa_handler != SIG_IGN) {
            setAction(SIGNALS[i].number, SIGNALS[i].handler, nullptr);
        }
    }
    installed = true;
}

void uninstall() noexcept {
    for (std::size_t i = 0; i < std::size(SIGNALS); ++i) {
        if (replaced[i].sa_handler != SIG_IGN) {
            calls::action(SIGNALS[i].number, &replaced[i], nullptr);
        }
    }
    installed = false;
}

bool ignoredAtStart(int signal) {
    for (std::size_t i = 0; i < std::size(SIGNALS); ++i) {
        if (SIGNALS[i].number == signal) {
            return replaced[i].sa_handler == SIG_IGN;
        }
    }
    return false;
}

// The signal mask outside of editing, under which `read` waits; the signals
// that the editor acts on are blocked everywhere else, so that none arrives
// between a look at the flags and the wait.
sigset_t waiting{};

}  // namespace

bool open(int in, int out) {
    inFd = in;
    outFd = out;
    if (calls::getModes(inFd, found) != 0) {
        return false;
    }
    // A terminal that does not echo is driven by a program that types for
    // the person, or by a person who does not want to see it: plain reading.
    if ((found.c_lflag & ECHO) == 0 || (found.c_lflag & ICANON) == 0) {
        return false;
    }
    raw = found;
    raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | ISTRIP | IXON);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG | IEXTEN);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // One call a signal: each handler goes in as the disposition found comes
    // out, and an ignored one goes back at once. A handler that runs before
    // the first line finds no raw mode to give back, and does what the
    // signal's default would.
    // A disposition that cannot be read is left alone, as an ignored one is.
    for (std::size_t i = 0; i < std::size(SIGNALS); ++i) {
        if (setAction(SIGNALS[i].number, SIGNALS[i].handler, &replaced[i]) != 0) {
            replaced[i] = {};
            replaced[i].sa_handler = SIG_IGN;
        } else if (replaced[i].sa_handler == SIG_IGN) {
            calls::action(SIGNALS[i].number, &replaced[i], nullptr);
        }
    }
    installed = true;
    return true;
}

void close() noexcept {
    if (installed) {
        uninstall();
    }
}

Options options() {
    const char* const term = std::getenv("TERM");
    const std::string_view name = term == nullptr ? std::string_view() : std::string_view(term);
    Options options;
    options.dumb = name.empty() || name == "dumb";
    const char* const noColour = std::getenv("NO_COLOR");
    options.colour = noColour == nullptr || *noColour == '\0';
    options.interrupt = !ignoredAtStart(SIGINT);
    options.suspend = !ignoredAtStart(SIGTSTP);
    options.quit = !ignoredAtStart(SIGQUIT);
    return options;
}

long long milliseconds() {
    return calls::milliseconds();
}

Size size() {
    winsize window{};
    Size size;
    if (calls::windowSize(outFd, window) == 0 && window.ws_col > 0 && window.ws_row > 0) {
        size.columns = window.ws_col;
        size.rows = window.ws_row;
    }
    return size;
}

Editing::Editing(bool paste) {
    sigset_t acted;
    sigemptyset(&acted);
    for (const int number : {SIGTSTP, SIGCONT, SIGWINCH}) {
        sigaddset(&acted, number);
    }
    calls::mask(SIG_BLOCK, &acted, &waiting);
    if (!installed) {
        install();
    }
    resumed = 0;
    resized = 0;
    continueOwed = 0;
    setEnding(-1);
    pasteWanted = paste;
    enterRawMode();
}

Editing::~Editing() {
    giveBack({}, false);
    uninstall();
    // A stop that came meanwhile now stops the program as it would have.
    calls::mask(SIG_SETMASK, &waiting, nullptr);
}

Input Editing::read(std::string_view& bytes, int milliseconds) {
    while (true) {
        if (resumed != 0) {
            resumed = 0;
            resized = 0;  // the whole line is drawn afresh, for the size it has now
            if (inRawMode != 0 && endingLength > 0) {
                // Continued with no stop of ours (a SIGSTOP, a lone
                // SIGCONT): the line is still shown, and is drawn afresh below it.
                std::string_view pieces[] = {
                    std::string_view(ending, static_cast<std::size_t>(endingLength))};
                writePieces(pieces, 1, true);
                setEnding(-1);
            }
            enterRawMode();
            return Input::Resumed;
        }
        if (resized != 0) {
            resized = 0;
            return Input::Resized;
        }
        const int ready = calls::waitToRead(inFd, waiting, milliseconds);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Input::Failed;
        }
        if (ready == 0 && milliseconds >= 0) {
            return Input::TimedOut;
        }
        const long count = calls::read(inFd, buffer, sizeof buffer);
        if (count > 0) {
            bytes = std::string_view(buffer, static_cast<std::size_t>(count));
            return Input::Bytes;
        }
        if (count == 0) {
            return Input::End;
        }
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            return Input::Failed;
        }
    }
}

bool Editing::write(std::string_view drawing) {
    std::string_view pieces[] = {pasteOwed ? PASTE_ON : std::string_view(), drawing};
    if (pasteOwed) {
        pasteOwed = false;
        pasting = 1;  // before it is on: a signal meanwhile turns it off again
    }
    return writePieces(pieces, std::size(pieces), true) == 0;
}

void Editing::showing(int rowsBelow) noexcept {
    setEnding(rowsBelow);
}

void Editing::close(std::string_view last) {
    giveBack(last, false);
}

void Editing::stop() {
    if (!ignoredAtStart(SIGTSTP)) {
        calls::signalJob(SIGTSTP);  // the whole job, as the terminal's key stops it
    }
}

void Editing::quit() {
    if (!ignoredAtStart(SIGQUIT)) {
        calls::signalJob(SIGQUIT);
    }
}

void restore() noexcept {
    giveBack({}, false);
}

}  // namespace editor::terminal
