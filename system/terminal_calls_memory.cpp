// The terminal layer's calls over a terminal and a process in memory (see
// system/memory_terminal.h).
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "system/memory_terminal.h"
#include "system/pieces.h"
#include "terminal_calls.h"

namespace memory_terminal {
namespace {

// The signals played: the standard ones, below the real-time signals.
constexpr int STANDARD = 32;

constexpr std::string_view QUESTION = "\x1b[6n";  // where is the cursor
constexpr long long NEVER = LLONG_MAX;

// An answer on its way back from the terminal.
struct Answer {
    long long at;  // when it comes
    std::string bytes;
};

struct State {
    Script script;
    Trace trace;
    termios modes{};
    termios started{};
    int flags = O_RDWR;
    int startFlags = O_RDWR;
    int columns = 80;
    struct sigaction actions[STANDARD] {};
    struct sigaction startActions[STANDARD] {};
    sigset_t mask{};
    sigset_t startMask{};
    sigset_t pending{};
    std::size_t made = 0;      // calls made
    io::Pieces arriving;       // the input, as it arrives
    std::size_t deadline = 0;  // the deadlines of the script passed so far
    int handlers = 0;          // handlers run so far
    int depth = 0;             // handlers running now
    long long now = 0;         // milliseconds from the start
    std::size_t resizes = 0;   // the timed resizes come so far
    std::vector<Answer> answers;  // on their way, in the order they come
    std::size_t questions = 0;    // questions written so far
    std::size_t asking = 0;       // bytes of a question at the end of the last write
};

State& state() {
    static State current;
    return current;
}

termios cookedModes() {
    termios modes{};
    modes.c_iflag = ICRNL | IXON | BRKINT | IMAXBEL | IUTF8;
    modes.c_oflag = OPOST | ONLCR;
    modes.c_cflag = CS8 | CREAD;
    modes.c_lflag = ECHO | ECHOE | ECHOK | ICANON | ISIG | IEXTEN | ECHOCTL | ECHOKE;
    modes.c_cc[VINTR] = 3;
    modes.c_cc[VQUIT] = 28;
    modes.c_cc[VERASE] = 127;
    modes.c_cc[VEOF] = 4;
    modes.c_cc[VSUSP] = 26;
    modes.c_cc[VMIN] = 1;
    return modes;
}

bool isTerminal(const State& s, int fd) {
    return (fd == s.script.in && s.script.inIsTerminal)
           || (fd == s.script.out && s.script.outIsTerminal);
}

void act(int signal, const sigset_t* after = nullptr);

// Delivers every pending signal the mask no longer blocks.
void deliverPending() {
    State& s = state();
    if (sigisemptyset(&s.pending) == 1) {
        return;
    }
    for (int signal = 1; signal < STANDARD && s.trace.died == 0; ++signal) {
        if (sigismember(&s.pending, signal) == 1 && sigismember(&s.mask, signal) != 1) {
            sigdelset(&s.pending, signal);
            act(signal);
        }
    }
}

void send(int signal);

void setWidth(int columns) {
    State& s = state();
    s.columns = std::clamp(columns, 1, 500);
    if (s.script.display != nullptr) {
        s.script.display->resized(s.columns);
    }
}

void die(int signal) {
    State& s = state();
    if (s.trace.died == 0) {
        s.trace.died = signal;
        s.trace.death = {s.modes, s.trace.written.size()};
    }
}

// The default action of a stop: the process stops until continued.
void stop() {
    State& s = state();
    const std::size_t k = s.trace.stops.size();
    s.trace.stops.push_back({s.modes, s.trace.written.size()});
    // Its SIGWINCH goes to the shell, in the foreground while the program is stopped.
    if (k < s.script.widthsWhileStopped.size() && s.script.widthsWhileStopped[k] > 0) {
        setWidth(s.script.widthsWhileStopped[k]);
    }
    send(SIGCONT);
}

// Acts on `signal` as its disposition says; a handler runs under the mask it
// asks for, and the mask is then `after`, or as it was.
void act(int signal, const sigset_t* after) {
    State& s = state();
    const struct sigaction action = s.actions[signal];
    if (action.sa_handler == SIG_IGN) {
        return;
    }
    if (action.sa_handler == SIG_DFL) {
        switch (signal) {
        case SIGCONT:
        case SIGWINCH:
        case SIGCHLD:
        case SIGURG: return;
        case SIGTSTP:
        case SIGTTIN:
        case SIGTTOU: stop(); return;
        default: die(signal); return;
        }
    }
    const sigset_t saved = s.mask;
    sigorset(&s.mask, &s.mask, &action.sa_mask);
    if ((static_cast<unsigned>(action.sa_flags) & SA_NODEFER) == 0) {
        sigaddset(&s.mask, signal);
    }
    if ((static_cast<unsigned>(action.sa_flags) & SA_RESETHAND) != 0) {
        s.actions[signal] = {};
        s.actions[signal].sa_handler = SIG_DFL;
    }
    ++s.handlers;
    ++s.depth;
    action.sa_handler(signal);
    --s.depth;
    s.mask = after != nullptr ? *after : saved;
    deliverPending();
}

void send(int signal) {
    State& s = state();
    if (s.trace.died != 0) {
        return;
    }
    s.trace.sent.push_back(signal);
    if (sigismember(&s.mask, signal) == 1) {
        sigaddset(&s.pending, signal);
    } else {
        act(signal);
    }
}

// The call's fault from the schedule, counting the call.
Fault next() {
    State& s = state();
    const std::size_t k = s.made++;
    return k < s.script.faults.size() ? s.script.faults[k] : Fault{};
}

long record(Kind kind, int argument, long result, int error = 0) {
    State& s = state();
    s.trace.calls.push_back({kind, argument, result, error, s.depth > 0, raw(s.modes), s.now});
    if (result < 0) {
        errno = error;
    }
    return result;
}

// Sends the signal of a Signal or Resize fault.
void arrive(const Fault& fault) {
    if (fault.type == Fault::Type::Resize) {
        setWidth(fault.value);
        send(SIGWINCH);
    } else if (fault.type == Fault::Type::Signal && fault.value > 0 && fault.value < STANDARD) {
        send(fault.value);
    }
}

bool interruptible(Kind kind) {
    return kind == Kind::WaitToRead || kind == Kind::WaitToWrite || kind == Kind::Read
           || kind == Kind::Write;
}

// A signal that comes during a call that does not wait is delivered as it
// returns, as the system delivers it: after it has done its part.
struct AfterCall {
    AfterCall() = default;
    AfterCall(const AfterCall&) = delete;
    AfterCall& operator=(const AfterCall&) = delete;
    ~AfterCall() { arrive(fault); }
    Fault fault;
};

// The call's fault, and whether it was taken instead of the call (the
// result then in `result`). A signal or a resize comes first at a call that
// waits, which a handler then interrupts; at any other, as it returns.
bool faulted(Kind kind, int argument, long& result, Fault& fault, AfterCall& after) {
    State& s = state();
    fault = next();
    const int before = s.handlers;
    if (!interruptible(kind)) {
        after.fault = fault;
    } else {
        arrive(fault);
    }
    if (interruptible(kind) && s.handlers != before) {
        result = record(kind, argument, -1, EINTR);
        return true;
    }
    if (fault.type == Fault::Type::Failed) {
        result = record(kind, argument, -1, fault.value);
        return true;
    }
    if (fault.type == Fault::Type::WouldBlock && (kind == Kind::Read || kind == Kind::Write)) {
        result = record(kind, argument, -1, EAGAIN);
        return true;
    }
    return false;
}

// Every set here is made by sigemptyset and changed by sigaddset, sigdelset
// and sigorset, which leave no byte of it undefined: a set is its bytes.
bool sameSet(const sigset_t& a, const sigset_t& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameAction(const struct sigaction& a, const struct sigaction& b) {
    return a.sa_handler == b.sa_handler && a.sa_flags == b.sa_flags
           && sameSet(a.sa_mask, b.sa_mask);
}

// When byte `k` of the input is typed.
long long typedAt(std::size_t k) {
    const auto& times = state().script.typedAt;
    return times.empty() ? 0 : times[std::min(k, times.size() - 1)];
}

// How many bytes of the input are typed and not yet read.
std::size_t typedNow() {
    const State& s = state();
    const std::size_t left = s.script.input.size() - s.trace.read;
    if (s.script.typedAt.empty()) {
        return left;
    }
    std::size_t count = 0;
    while (count < left && typedAt(s.trace.read + count) <= s.now) {
        ++count;
    }
    return count;
}

bool answerNow() {
    const State& s = state();
    return !s.answers.empty() && s.answers.front().at <= s.now;
}

// When the next thing comes that a wait wakes for: a key, an answer or a
// change of size.
long long nextEvent() {
    const State& s = state();
    long long next = NEVER;
    if (s.trace.read < s.script.input.size()) {
        next = typedAt(s.trace.read);
    }
    if (!s.answers.empty()) {
        next = std::min(next, s.answers.front().at);
    }
    if (s.resizes < s.script.resizes.size()) {
        next = std::min(next, s.script.resizes[s.resizes].at);
    }
    return next;
}

// Time passes as a wait of `milliseconds` (-1: for ever) passes: up to the
// next thing that comes, or the deadline; the changes of size due by then come.
void passTime(int milliseconds) {
    State& s = state();
    if (typedNow() == 0 && !answerNow()) {
        const long long next = nextEvent();
        if (milliseconds >= 0 && (next == NEVER || next > s.now + milliseconds)) {
            s.now += milliseconds;
        } else if (next != NEVER) {
            s.now = std::max(s.now, next);
        }
    }
    const auto& resizes = s.script.resizes;
    for (; s.resizes < resizes.size() && resizes[s.resizes].at <= s.now; ++s.resizes) {
        setWidth(resizes[s.resizes].columns);
        send(SIGWINCH);
    }
}

// The terminal hears a question: its answers set out, as many as it gives.
void ask() {
    State& s = state();
    const std::size_t k = s.questions++;
    const auto& lateness = s.script.lateness;
    const int late = lateness.empty() ? 0 : lateness[std::min(k, lateness.size() - 1)];
    if (s.script.display == nullptr || late < 0) {
        return;
    }
    const std::string answer = "\x1b[" + std::to_string(s.script.display->cursorRow()) + ";"
                               + std::to_string(s.script.display->cursorColumn()) + "R";
    for (int copy = 0; copy < s.script.copies; ++copy) {
        const Answer coming{s.now + late, answer};
        s.answers.insert(std::upper_bound(s.answers.begin(), s.answers.end(), coming,
                                          [](const Answer& a, const Answer& b) { return a.at < b.at; }),
                         coming);
    }
}

// What the terminal shows of bytes written: the screen takes them, but the
// questions, which it answers. A question may come in pieces.
void show(std::string_view bytes) {
    State& s = state();
    Display* const display = s.script.display;
    std::size_t plain = 0;  // where the bytes that are no question begin
    const auto flush = [&](std::size_t end) {
        if (display != nullptr && end > plain) {
            display->written(bytes.substr(plain, end - plain));
        }
    };
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == QUESTION[s.asking]) {
            if (s.asking++ == 0) {
                flush(i);
            }
            if (s.asking == QUESTION.size()) {
                s.asking = 0;
                ask();
            }
            plain = i + 1;
            continue;
        }
        if (s.asking > 0 && display != nullptr) {
            display->written(QUESTION.substr(0, s.asking));  // no question after all
        }
        s.asking = 0;
        if (bytes[i] == QUESTION[0]) {
            s.asking = 1;
            plain = i + 1;
        }
    }
    if (s.asking == 0) {
        flush(bytes.size());
    }
}

}  // namespace

void start(const Script& script) {
    State& s = state();
    s.script = script;
    // Cleared, their memory kept from run to run.
    s.trace.written.clear();
    s.trace.read = 0;
    s.trace.calls.clear();
    s.trace.sent.clear();
    s.trace.stops.clear();
    s.trace.died = 0;
    s.trace.death = {};
    s.trace.hangs = 0;
    s.trace.hangsInHandler = 0;
    s.modes = cookedModes();
    s.modes.c_lflag &= ~script.off;
    s.started = s.modes;
    s.flags = O_RDWR | (script.nonBlocking ? O_NONBLOCK : 0);
    s.startFlags = s.flags;
    s.columns = script.columns;
    for (int signal = 0; signal < STANDARD; ++signal) {
        struct sigaction& action = s.actions[signal];
        action = {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
    }
    for (const int signal : script.ignored) {
        s.actions[signal].sa_handler = SIG_IGN;
    }
    std::copy_n(std::begin(s.actions), STANDARD, std::begin(s.startActions));
    sigemptyset(&s.mask);
    for (const int signal : script.blocked) {
        sigaddset(&s.mask, signal);
    }
    s.startMask = s.mask;
    sigemptyset(&s.pending);
    s.made = 0;
    s.arriving = io::Pieces(s.script.pieces);
    s.deadline = 0;
    s.handlers = 0;
    s.depth = 0;
    s.now = 0;
    s.resizes = 0;
    s.answers.clear();
    s.questions = 0;
    s.asking = 0;
    if (script.display != nullptr) {
        script.display->reset(script.columns, script.rows);
    }
}

long long now() {
    return state().now;
}

const Trace& trace() {
    return state().trace;
}

const termios& modes() {
    return state().modes;
}

const termios& startingModes() {
    return state().started;
}

bool same(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag
           && a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

bool raw(const termios& modes) {
    return (modes.c_lflag & (ICANON | ECHO | ISIG)) == 0;
}

std::string changedSinceStart() {
    const State& s = state();
    std::string changed;
    const auto note = [&changed](const std::string& what) {
        changed += changed.empty() ? what : ", " + what;
    };
    if (!same(s.modes, s.started)) {
        note("modes");
    }
    if (s.flags != s.startFlags) {
        note("flags");
    }
    for (int signal = 1; signal < STANDARD; ++signal) {
        if (!sameAction(s.actions[signal], s.startActions[signal])) {
            note(std::string(sigabbrev_np(signal) != nullptr ? sigabbrev_np(signal) : "?")
                 + "'s disposition");
        }
    }
    if (!sameSet(s.mask, s.startMask)) {
        note("mask");
    }
    return changed;
}

}  // namespace memory_terminal

namespace editor::calls {

using memory_terminal::Fault;
using memory_terminal::Kind;
using memory_terminal::record;
using memory_terminal::state;

// After the process has died nothing it does is seen: every call succeeds
// and does nothing, and the input has ended.
#define MEMORY_CALL(Result, kind, argument)                               \
    memory_terminal::State& s = state();                                  \
    if (s.trace.died != 0) {                                              \
        return 0;                                                         \
    }                                                                     \
    long result = 0;                                                      \
    Fault fault;                                                          \
    memory_terminal::AfterCall after;                                     \
    if (memory_terminal::faulted(kind, argument, result, fault, after)) { \
        return static_cast<Result>(result);                               \
    }

int getModes(int fd, termios& modes) {
    MEMORY_CALL(int, Kind::GetModes, fd)
    if (!memory_terminal::isTerminal(s, fd)) {
        return static_cast<int>(record(Kind::GetModes, fd, -1, ENOTTY));
    }
    modes = s.modes;
    return static_cast<int>(record(Kind::GetModes, fd, 0));
}

int setModes(int fd, const termios& modes) {
    MEMORY_CALL(int, Kind::SetModes, fd)
    if (!memory_terminal::isTerminal(s, fd)) {
        return static_cast<int>(record(Kind::SetModes, fd, -1, ENOTTY));
    }
    s.modes = modes;
    return static_cast<int>(record(Kind::SetModes, fd, 0));
}

int windowSize(int fd, winsize& size) {
    MEMORY_CALL(int, Kind::WindowSize, fd)
    if (!memory_terminal::isTerminal(s, fd)) {
        return static_cast<int>(record(Kind::WindowSize, fd, -1, ENOTTY));
    }
    size = {};
    size.ws_col = static_cast<unsigned short>(s.columns);
    size.ws_row = static_cast<unsigned short>(s.script.rows);
    return static_cast<int>(record(Kind::WindowSize, fd, 0));
}

int action(int signal, const struct sigaction* now, struct sigaction* before) {
    MEMORY_CALL(int, Kind::Action, signal)
    if (signal <= 0 || signal >= memory_terminal::STANDARD) {
        return static_cast<int>(record(Kind::Action, signal, -1, EINVAL));
    }
    if (before != nullptr) {
        *before = s.actions[signal];
    }
    if (now != nullptr) {
        s.actions[signal] = *now;
    }
    record(Kind::Action, signal, 0);
    if (now != nullptr && now->sa_handler == SIG_IGN) {
        sigdelset(&s.pending, signal);
    }
    return 0;
}

int mask(int how, const sigset_t* now, sigset_t* before) {
    MEMORY_CALL(int, Kind::Mask, how)
    if (before != nullptr) {
        *before = s.mask;
    }
    if (now != nullptr) {
        for (int signal = 1; signal < memory_terminal::STANDARD; ++signal) {
            const bool in = sigismember(now, signal) == 1;
            if (how == SIG_SETMASK ? in : (how == SIG_BLOCK && in)) {
                sigaddset(&s.mask, signal);
            } else if (how == SIG_SETMASK || (how == SIG_UNBLOCK && in)) {
                sigdelset(&s.mask, signal);
            }
        }
    }
    record(Kind::Mask, how, 0);
    memory_terminal::deliverPending();
    return 0;
}

int waitToRead(int fd, const sigset_t& during, int milliseconds) {
    MEMORY_CALL(int, Kind::WaitToRead, fd)
    if (fd != s.script.in) {
        return static_cast<int>(record(Kind::WaitToRead, fd, -1, EBADF));
    }
    memory_terminal::passTime(milliseconds);
    // As the system does: one signal that `during` lets through is
    // delivered, and its handler returns to the mask as it was before the
    // wait, under which the others stay pending.
    for (int signal = 1; signal < memory_terminal::STANDARD; ++signal) {
        if (sigismember(&s.pending, signal) == 1 && sigismember(&during, signal) != 1) {
            sigdelset(&s.pending, signal);
            const sigset_t saved = s.mask;
            s.mask = during;
            const int before = s.handlers;
            memory_terminal::act(signal, &saved);
            s.mask = saved;
            if (s.handlers != before) {
                return static_cast<int>(record(Kind::WaitToRead, fd, -1, EINTR));
            }
            break;
        }
    }
    if (milliseconds >= 0) {
        // The deadline passes where the script says, and whenever nothing
        // more is to come.
        const auto& deadlines = s.script.deadlines;
        if (s.deadline < deadlines.size() && deadlines[s.deadline] <= s.trace.read) {
            ++s.deadline;
            return static_cast<int>(record(Kind::WaitToRead, fd, 0));
        }
        if (memory_terminal::typedNow() == 0 && !memory_terminal::answerNow()) {
            return static_cast<int>(record(Kind::WaitToRead, fd, 0));
        }
    }
    return static_cast<int>(record(Kind::WaitToRead, fd, 1));
}

int waitToWrite(int fd) {
    MEMORY_CALL(int, Kind::WaitToWrite, fd)
    if (s.script.stalled) {
        ++s.trace.hangs;
        s.trace.hangsInHandler += s.depth > 0 ? 1 : 0;
        return static_cast<int>(record(Kind::WaitToWrite, fd, -1, EIO));
    }
    return static_cast<int>(record(Kind::WaitToWrite, fd, 1));
}

long read(int fd, char* buffer, std::size_t size) {
    MEMORY_CALL(long, Kind::Read, fd)
    if (fd != s.script.in) {
        return record(Kind::Read, fd, -1, EBADF);
    }
    if (memory_terminal::typedNow() == 0 && !memory_terminal::answerNow()) {
        // A read waits for what comes next, if anything does.
        const long long next = memory_terminal::nextEvent();
        s.now = next == memory_terminal::NEVER ? s.now : std::max(s.now, next);
    }
    // What was typed comes before an answer that comes later or at once:
    // the terminal sends its answer after the keys it has already sent.
    auto& answers = s.answers;
    if (memory_terminal::answerNow()
        && (memory_terminal::typedNow() == 0
            || answers.front().at < memory_terminal::typedAt(s.trace.read))) {
        std::string& answer = answers.front().bytes;
        const std::size_t count = std::min(size, answer.size());
        std::copy_n(answer.data(), count, buffer);
        answer.erase(0, count);
        if (answer.empty()) {
            answers.erase(answers.begin());
        }
        return record(Kind::Read, fd, static_cast<long>(count));
    }
    std::size_t count = std::min(size, s.arriving.atHand(memory_terminal::typedNow()));
    if (fault.type == Fault::Type::Short && count > 1) {
        count /= 2;
    }
    std::copy_n(s.script.input.data() + s.trace.read, count, buffer);
    s.trace.read += count;
    s.arriving.took(count);
    return record(Kind::Read, fd, static_cast<long>(count));
}

long write(int fd, const std::string_view* pieces, std::size_t count) {
    MEMORY_CALL(long, Kind::Write, fd)
    if (fd != s.script.out) {
        return record(Kind::Write, fd, -1, EBADF);
    }
    if (s.script.stalled) {
        if ((s.flags & O_NONBLOCK) != 0) {
            return record(Kind::Write, fd, -1, EAGAIN);
        }
        ++s.trace.hangs;
        s.trace.hangsInHandler += s.depth > 0 ? 1 : 0;
        return record(Kind::Write, fd, -1, EIO);
    }
    std::size_t total = 0;
    for (std::size_t i = 0; i < count; ++i) {
        total += pieces[i].size();
    }
    std::size_t take = fault.type == Fault::Type::Short && total > 1 ? total / 2 : total;
    const std::size_t taken = take;
    for (std::size_t i = 0; i < count && take > 0; ++i) {
        const std::size_t part = std::min(take, pieces[i].size());
        s.trace.written.append(pieces[i].data(), part);
        memory_terminal::show(pieces[i].substr(0, part));
        take -= part;
    }
    return record(Kind::Write, fd, static_cast<long>(taken));
}

int flags(int fd) {
    MEMORY_CALL(int, Kind::Flags, fd)
    if (!memory_terminal::isTerminal(s, fd)) {
        return static_cast<int>(record(Kind::Flags, fd, -1, EBADF));
    }
    return static_cast<int>(record(Kind::Flags, fd, s.flags));
}

int setFlags(int fd, int flags) {
    MEMORY_CALL(int, Kind::SetFlags, fd)
    if (!memory_terminal::isTerminal(s, fd)) {
        return static_cast<int>(record(Kind::SetFlags, fd, -1, EBADF));
    }
    s.flags = flags;
    return static_cast<int>(record(Kind::SetFlags, fd, 0));
}

int signalJob(int signal) {
    MEMORY_CALL(int, Kind::SignalJob, signal)
    record(Kind::SignalJob, signal, 0);
    memory_terminal::send(signal);
    return 0;
}

int raise(int signal) {
    MEMORY_CALL(int, Kind::Raise, signal)
    record(Kind::Raise, signal, 0);
    memory_terminal::send(signal);
    return 0;
}

long long milliseconds() {
    return state().now;
}

#undef MEMORY_CALL

}  // namespace editor::calls
