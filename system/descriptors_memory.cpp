// The console's descriptors in memory (see shell/memory_descriptors.h).
#include <algorithm>
#include <cerrno>
#include <optional>

#include "system/descriptors.h"
#include "system/memory_descriptors.h"
#include "system/pieces.h"

namespace memory {
namespace {

struct State {
    Script script;
    Trace trace;
    std::size_t reads = 0;   // read calls of standard input made
    std::size_t writes = 0;  // write calls to standard output made
    io::Pieces arriving;     // the input, as it arrives
};

State& state() {
    static State current;
    return current;
}

// The call's fault from the schedule, counting the call.
Call next(std::span<const Call> schedule, std::size_t& made) {
    const std::size_t k = made++;
    return k < schedule.size() ? schedule[k] : Call{};
}

// The errno with which `call` fails, or nothing when it goes on.
std::optional<int> failureOf(const Call& call) {
    switch (call.fault) {
    case Fault::Interrupted: return EINTR;
    case Fault::WouldBlock: return EAGAIN;
    case Fault::Failed: return call.error;
    case Fault::None:
    case Fault::Short: break;
    }
    return std::nullopt;
}

// How many of `count` bytes a call that goes on moves: half of them, at
// least one, when it is short.
std::size_t movedBy(const Call& call, std::size_t count) {
    return call.fault == Fault::Short && count > 1 ? count / 2 : count;
}

long record(Event::Kind kind, int fd, std::size_t asked, long result, int error = 0) {
    State& s = state();
    s.trace.calls.push_back({kind, fd, asked, result, error, s.trace.read, s.trace.out.size()});
    return result;
}

// A failed call: -1 with errno.
long failure(Event::Kind kind, int fd, std::size_t asked, int error) {
    record(kind, fd, asked, -1, error);
    errno = error;
    return -1;
}

}  // namespace

void start(const Script& script) {
    State& s = state();
    s.script = script;
    s.trace.out.clear();
    s.trace.err.clear();
    s.trace.read = 0;
    s.trace.offset = 0;
    s.trace.calls.clear();
    s.reads = 0;
    s.writes = 0;
    s.arriving = io::Pieces(s.script.pieces);
}

const Trace& trace() {
    return state().trace;
}

}  // namespace memory

namespace descriptors {

using memory::Event;

long read(int fd, char* buffer, std::size_t size) {
    memory::State& s = memory::state();
    if (fd != 0) {
        return memory::failure(Event::Kind::Read, fd, size, EBADF);
    }
    const memory::Call call = memory::next(s.script.reads, s.reads);
    if (const std::optional<int> error = memory::failureOf(call)) {
        return memory::failure(Event::Kind::Read, fd, size, *error);
    }
    const std::size_t count = memory::movedBy(
        call, std::min(size, s.arriving.atHand(s.script.input.size() - s.trace.read)));
    std::copy_n(s.script.input.data() + s.trace.read, count, buffer);
    memory::record(Event::Kind::Read, fd, size, static_cast<long>(count));
    s.trace.read += count;
    s.trace.offset += count;
    s.arriving.took(count);
    return static_cast<long>(count);
}

long write(int fd, const char* text, std::size_t size) {
    memory::State& s = memory::state();
    if (fd == 2) {
        memory::record(Event::Kind::Write, fd, size, static_cast<long>(size));
        s.trace.err.append(text, size);
        return static_cast<long>(size);
    }
    if (fd != 1) {
        return memory::failure(Event::Kind::Write, fd, size, EBADF);
    }
    const memory::Call call = memory::next(s.script.writes, s.writes);
    if (const std::optional<int> error = memory::failureOf(call)) {
        return memory::failure(Event::Kind::Write, fd, size, *error);
    }
    const std::size_t count = memory::movedBy(call, size);
    memory::record(Event::Kind::Write, fd, size, static_cast<long>(count));
    s.trace.out.append(text, count);
    return static_cast<long>(count);
}

bool wait(int fd, Ready event) {
    memory::record(event == Ready::Read ? Event::Kind::WaitToRead : Event::Kind::WaitToWrite, fd, 0,
                   0);
    return true;
}

bool isTerminal(int fd) {
    return fd == 1 && memory::state().script.terminal;
}

void giveBack(int fd, std::size_t count) {
    memory::State& s = memory::state();
    if (fd == 0 && s.script.file) {
        s.trace.offset -= std::min(s.trace.offset, count);
    }
}

}  // namespace descriptors
