// The terminal on POSIX systems: termios for raw mode, TIOCGWINSZ for the
// size, pselect to wait for a key or a signal, and the handlers that give the
// terminal back before the program stops or dies while a line is edited.
#include "editor/terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/uio.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <iterator>

namespace editor::terminal {
namespace {

// Bracketed paste: the terminal marks pasted text, so that it goes in as text.
constexpr std::string_view PASTE_ON = "\x1b[?2004h";
constexpr std::string_view PASTE_OFF = "\x1b[?2004l";

// The terminal as found, given back whenever the program stops or leaves it,
// and as the editor sets it for a line.
termios found{};
termios raw{};

// Whether the terminal is in raw mode now, and whether bracketed paste is on;
// changed by the handlers too.
volatile std::sig_atomic_t inRawMode = 0;
volatile std::sig_atomic_t pasting = 0;
bool pasteWanted = false;  // whether the line being edited has bracketed paste
bool pasteOwed = false;    // whether it is still to be turned on

// Set by the handlers, acted on by `read`.
volatile std::sig_atomic_t resumed = 0;
volatile std::sig_atomic_t resized = 0;

void setHandler(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);  // no SA_RESTART: a wait is interrupted
}

// Writes all of `pieces` in as few writes as the terminal takes, waiting on
// a non-blocking one. Safe in a signal handler.
bool writeAll(iovec* pieces, int count) {
    while (true) {
        while (count > 0 && pieces->iov_len == 0) {
            ++pieces;
            --count;
        }
        if (count == 0) {
            return true;
        }
        const ssize_t written = writev(STDOUT_FILENO, pieces, count);
        if (written < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd entry{STDOUT_FILENO, POLLOUT, 0};
                if (poll(&entry, 1, -1) < 0 && errno != EINTR) {
                    return false;
                }
            } else if (errno != EINTR) {
                return false;
            }
            continue;
        }
        if (written == 0) {
            errno = EIO;  // nothing taken and no reason given: trying again would spin
            return false;
        }
        auto left = static_cast<std::size_t>(written);
        while (left > 0 && left >= pieces->iov_len) {
            left -= pieces->iov_len;
            ++pieces;
            --count;
        }
        if (left > 0) {
            pieces->iov_base = static_cast<char*>(pieces->iov_base) + left;
            pieces->iov_len -= left;
        }
    }
}

iovec piece(std::string_view text) {
    return {const_cast<char*>(text.data()), text.size()};
}

// Puts the terminal in raw mode; bracketed paste, when it is wanted, goes
// on with the next drawing.
void enterRawMode() {
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    inRawMode = 1;
    pasteOwed = pasteWanted;
}

// A signal that ends the program while a line is edited: give the terminal
// back, then die of the same signal once the handler returns.
void onEnding(int signal) {
    restore();
    setHandler(signal, SIG_DFL);
    raise(signal);
}

// A stop while a line is edited: the terminal as it was found while
// stopped; once continued, `read` sets it up again and has the line drawn.
void onStop(int signal) {
    const int saved = errno;
    restore();
    setHandler(signal, SIG_DFL);
    raise(signal);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, signal);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // stops here, until continued
    setHandler(signal, onStop);
    resumed = 1;
    errno = saved;
}

void onContinue(int /*signal*/) {
    resumed = 1;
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

// The dispositions the program started with, found once: each is given back
// after a line, and one that was ignored stays so while a line is edited.
struct sigaction replaced[std::size(SIGNALS)]{};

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

bool open() {
    if (tcgetattr(STDIN_FILENO, &found) != 0 || isatty(STDOUT_FILENO) == 0) {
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
    for (std::size_t i = 0; i < std::size(SIGNALS); ++i) {
        sigaction(SIGNALS[i].number, nullptr, &replaced[i]);
    }
    return true;
}

Options options() {
    const char* const term = std::getenv("TERM");
    const std::string_view name = term == nullptr ? std::string_view() : std::string_view(term);
    Options options;
    options.dumb = name.empty() || name == "dumb";
    options.interrupt = !ignoredAtStart(SIGINT);
    options.suspend = !ignoredAtStart(SIGTSTP);
    options.quit = !ignoredAtStart(SIGQUIT);
    return options;
}

Size size() {
    winsize window{};
    Size size;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &window) == 0 && window.ws_col > 0 && window.ws_row > 0) {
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
    sigprocmask(SIG_BLOCK, &acted, &waiting);
    for (std::size_t i = 0; i < std::size(SIGNALS); ++i) {
        if (replaced[i].sa_handler != SIG_IGN) {
            setHandler(SIGNALS[i].number, SIGNALS[i].handler);
        }
    }
    resumed = 0;
    resized = 0;
    pasteWanted = paste;
    enterRawMode();
}

Editing::~Editing() {
    restore();
    for (std::size_t i = 0; i < std::size(SIGNALS); ++i) {
        sigaction(SIGNALS[i].number, &replaced[i], nullptr);
    }
    // A stop that came meanwhile now stops the program as it would have.
    sigprocmask(SIG_SETMASK, &waiting, nullptr);
}

Input Editing::read(std::string_view& bytes) {
    static char byte = 0;
    while (true) {
        if (resumed != 0) {
            resumed = 0;
            resized = 0;  // the whole line is drawn afresh, for the size it has now
            enterRawMode();
            return Input::Resumed;
        }
        if (resized != 0) {
            resized = 0;
            return Input::Resized;
        }
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(STDIN_FILENO, &readable);
        if (pselect(STDIN_FILENO + 1, &readable, nullptr, nullptr, nullptr, &waiting) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Input::Failed;
        }
        const ssize_t count = ::read(STDIN_FILENO, &byte, 1);
        if (count == 1) {
            bytes = std::string_view(&byte, 1);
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
    iovec pieces[] = {piece(pasteOwed ? PASTE_ON : std::string_view()), piece(drawing)};
    if (pasteOwed) {
        pasteOwed = false;
        pasting = 1;  // before it is on: a signal meanwhile turns it off again
    }
    return writeAll(pieces, 2);
}

void Editing::stop() {
    if (!ignoredAtStart(SIGTSTP)) {
        kill(0, SIGTSTP);  // the whole job, as the terminal's key stops it
    }
}

void Editing::quit() {
    if (!ignoredAtStart(SIGQUIT)) {
        kill(0, SIGQUIT);
    }
}

void restore(std::string_view last) noexcept {
    if (inRawMode == 0) {
        return;
    }
    iovec pieces[] = {piece(last), piece(pasting != 0 ? PASTE_OFF : std::string_view())};
    writeAll(pieces, 2);
    pasting = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &found);
    inRawMode = 0;
}

}  // namespace editor::terminal
