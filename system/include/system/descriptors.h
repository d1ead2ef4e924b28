// The few calls the console makes on file descriptors, each made once, as the
// system makes it; retrying them is the console's (console.cpp). One file per
// platform, descriptors_posix.cpp and descriptors_windows.cpp, and
// descriptors_memory.cpp, which makes no system call, for tests and fuzzing.
#pragma once

#include <cstddef>

namespace descriptors {

// What a wait is for.
enum class Ready { Read, Write };

// Reads up to `size` bytes into `buffer`: how many were read, 0 at the end of
// the input, or -1 with errno set.
long read(int fd, char* buffer, std::size_t size);

// Writes up to `size` bytes of `text`: how many were taken, perhaps fewer, or
// -1 with errno set.
long write(int fd, const char* text, std::size_t size);

// Waits until `fd` is ready for `event`, as a non-blocking descriptor must be
// waited on; returns false, with errno set, when it cannot wait.
bool wait(int fd, Ready event);

// Returns whether `fd` is a terminal.
bool isTerminal(int fd);

// Moves a seekable input back by `count` bytes, so that whoever reads it next
// starts there; does nothing to a pipe or a terminal, which cannot go back.
void giveBack(int fd, std::size_t count);

}  // namespace descriptors
