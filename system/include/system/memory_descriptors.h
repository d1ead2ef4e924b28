// Standard input, output and error in memory, for tests and fuzzing: the
// library intset_shell_memory is the shell over these in place of the
// system's descriptors, and no call of it is a system call. Descriptor 0
// reads the script's input, 1 and 2 write into the trace; any other is a bad
// descriptor (EBADF). None is a terminal, unless the script makes 1 one.
// Each read of 0 and each write to 1 goes as the script's schedule says, as
// SQLite's test file system fails its calls: the faults are data, chosen
// before the run.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace memory {

// How one read or write goes.
enum class Fault : unsigned char {
    None,         // as asked: a read takes what has arrived, a write all it is given
    Interrupted,  // -1 with EINTR, nothing done
    WouldBlock,   // -1 with EAGAIN, nothing done; ready as soon as it is waited on
    Short,        // half of what a read could take or a write was given, at least a byte
    Failed,       // -1 with `error`
};

struct Call {
    Fault fault = Fault::None;
    int error = 0;  // for Failed: EIO, EBADF, ENOSPC, EPIPE...
};

// What a run meets.
struct Script {
    std::string_view input;  // all that standard input holds
    // The sizes in which the input arrives, in turn, and from the first again
    // when they run out; none: all at once. A read takes at most what is left
    // of one piece, as of a pipe whose writer writes the pieces one by one.
    std::span<const std::size_t> pieces;
    bool file = false;  // a file, which can be wound back; otherwise a pipe
    // The k-th read of standard input goes as reads[k], the k-th write to
    // standard output as writes[k]; calls past the end go as asked.
    std::span<const Call> reads;
    std::span<const Call> writes;
    // Standard output is a terminal: line buffered, and the editor opens
    // where the terminal in memory (system/memory_terminal.h) takes it.
    bool terminal = false;
};

// One call as it was made, and what the descriptors held before it.
struct Event {
    enum class Kind : unsigned char { Read, Write, WaitToRead, WaitToWrite } kind;
    int fd;
    std::size_t asked;    // the size asked of a read or a write
    long result;          // what the call returned
    int error;            // the errno of a failed call, or 0
    std::size_t read;     // bytes of the input read before the call
    std::size_t written;  // bytes on standard output before the call
};

// What a run did.
struct Trace {
    std::string out;           // standard output
    std::string err;           // standard error
    std::size_t read = 0;      // bytes of the input read
    std::size_t offset = 0;    // where a file input stands: what was read, less what was given back
    std::vector<Event> calls;  // every call, in order
};

// Starts a fresh run over `script`, which must outlive it.
void start(const Script& script);

// What the run has done so far.
const Trace& trace();

}  // namespace memory
