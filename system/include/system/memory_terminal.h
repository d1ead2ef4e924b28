// A terminal and a process in memory, for tests and fuzzing: the library
// intset_system_memory is the editor over these in place of the system's
// calls (system/terminal_calls.h), and none of its calls is a system call.
// It plays one terminal, open at two descriptors (its modes, its window, the
// flags of its descriptor, what is typed and what is written) and the
// process's signals: their dispositions, the mask, the pending ones, and
// their default actions (an ending signal ends the process, a stop stops it
// until a SIGCONT comes). A handler installed runs where the signal is
// delivered, inside the call that delivers it, under the mask it asks for.
// Each call goes as the script's schedule says: as asked, failed,
// would-block, short, or with a signal or a resize arriving as it is made.
// Time passes only while the process waits to read (or reads with nothing
// at hand), in milliseconds: keys may be typed at given times, the window
// may change at given times, and a screen given to it answers where its
// cursor is (ESC [ 6 n), late, never, twice or out of order, each answer
// after the keys typed before it comes.
#pragma once

#include <signal.h>
#include <termios.h>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace memory_terminal {

// The calls, as system/terminal_calls.h names them.
enum class Kind : unsigned char {
    GetModes,
    SetModes,
    WindowSize,
    Action,
    Mask,
    WaitToRead,
    WaitToWrite,
    Read,
    Write,
    Flags,
    SetFlags,
    SignalJob,
    Raise,
};

// How one call goes.
struct Fault {
    enum class Type : unsigned char {
        None,        // as asked
        Failed,      // -1 with errno `value`, nothing done
        WouldBlock,  // a read or write: -1 with EAGAIN; ready as soon as it is waited on
        Short,   // a read takes half of what it could, a write half of what it is given (at least a
                 // byte)
        Signal,  // signal `value` is sent: as a wait, read or write begins, which fails
                 // with EINTR when a handler ran; as any other call returns
        Resize,  // the window becomes `value` columns wide and SIGWINCH is sent, as Signal
    } type = Type::None;
    int value = 0;
};

// The screen behind the terminal, which answers the questions where its
// cursor is: it is made blank as a run starts, and given every byte written
// but the questions, and every change of the window's width, as they come.
class Display {
public:
    virtual ~Display() = default;
    virtual void reset(int columns, int rows) = 0;
    virtual void written(std::string_view bytes) = 0;
    virtual void resized(int columns) = 0;
    // Where the cursor is now, counted from 1.
    virtual int cursorRow() const = 0;
    virtual int cursorColumn() const = 0;
};

// A change of the window's width at a given time: SIGWINCH comes with it.
struct TimedResize {
    long long at;  // milliseconds from the start
    int columns;
};

// What the process and the terminal are when a run starts, and what meets them.
struct Script {
    std::string_view input;  // all that is typed
    // The sizes in which the input arrives, in turn, and from the first again
    // when they run out; none: all at once. A read takes at most one.
    std::span<const std::size_t> pieces{};
    // Where the deadline of a wait with one passes before anything comes:
    // at the first such wait once as many bytes of the input as an entry
    // says have been read, one wait for each entry, in turn; and at every
    // one once the input is all read (a terminal that does not answer). A
    // wait with no deadline is never cut short.
    std::span<const std::size_t> deadlines{};
    // When each byte of the input is typed, in milliseconds from the start;
    // those past the end at the last time. None: all at the start.
    std::span<const long long> typedAt{};
    std::span<const TimedResize> resizes{};  // in order of their times
    // The screen that answers each question where the cursor is, where it
    // stands as the question is written; none: no answer ever comes.
    Display* display = nullptr;
    // How long each answer takes to come, in turn, in milliseconds (the
    // last one for the rest; none: at once); -1: that question is never
    // answered. An answer that takes longer than the one after it comes
    // after it: out of order.
    std::span<const int> lateness{};
    int copies = 1;  // how many times each question is answered
    int in = 0;  // the descriptors the terminal is open at; any other is no terminal
    int out = 1;
    bool inIsTerminal = true;
    bool outIsTerminal = true;
    // Local modes turned off (ECHO, ICANON) in the modes a shell leaves:
    // echo, a line at a time, the keys' signals, IXON.
    tcflag_t off = 0;
    int columns = 80;  // the window
    int rows = 24;
    bool nonBlocking = false;        // O_NONBLOCK set on the terminal
    bool stalled = false;            // the terminal takes no output: a write waits for ever
    std::span<const int> ignored{};  // signals ignored from the start
    std::span<const int> blocked{};  // signals blocked from the start
    // The k-th call (of any kind, counted from the start of the run) goes as
    // faults[k]; calls past the end go as asked.
    std::span<const Fault> faults{};
    // The window's width after the k-th stop, set before the SIGCONT that
    // ends it; none or 0: unchanged. No SIGWINCH comes of it: that goes to
    // the shell, in the foreground meanwhile.
    std::span<const int> widthsWhileStopped{};
};

// One call as it was made.
struct Call {
    Kind kind;
    int argument;  // the descriptor, or the signal for Action, SignalJob and Raise
    long result;
    int error;       // errno of a failed call, or 0
    bool inHandler;  // made while a signal handler ran
    bool raw;        // the terminal was in raw mode (no ICANON, ECHO, ISIG) when it was made
    long long at;    // when it was made (for a wait, when it ended)
};

// What the process was when it stopped, or died.
struct Moment {
    termios modes;        // the terminal's modes
    std::size_t written;  // bytes written to the terminal before it
};

// What a run did.
struct Trace {
    std::string written;   // all that was written to the terminal
    std::size_t read = 0;  // bytes of the input read
    std::vector<Call> calls;
    std::vector<int> sent;      // every signal sent, in order
    std::vector<Moment> stops;  // each stop
    int died = 0;               // the signal that ended the process, or 0
    Moment death{};             // when it died
    int hangs = 0;              // writes and waits that would have waited for ever
    int hangsInHandler = 0;     // of those, the ones made in a signal handler
};

// Starts a fresh run over `script`, which must outlive it.
void start(const Script& script);

// The time now, in milliseconds from the start of the run.
long long now();

// What the run has done so far.
const Trace& trace();

// The terminal's modes now, and as the run started.
const termios& modes();
const termios& startingModes();
// Whether two sets of modes are the same, field by field.
bool same(const termios& a, const termios& b);
// Whether `modes` are raw mode as the editor sets it.
bool raw(const termios& modes);

// What differs from the start of the run in the terminal's modes, its
// descriptor's flags, the signal dispositions and the signal mask, as words
// ("modes", "flags", "SIGINT's disposition", "mask"); empty when nothing.
std::string changedSinceStart();

}  // namespace memory_terminal
