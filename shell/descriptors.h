// The few calls the console makes on the process's file descriptors, one
// file per platform: descriptors_posix.cpp, descriptors_windows.cpp.
#pragma once

#include <cstddef>

namespace descriptors {

// Reads up to `size` bytes into `buffer`, waiting for at least one:
// interrupted reads are retried, and a non-blocking descriptor is waited on.
// Returns how many were read, 0 at the end of the input, or -1 with errno set.
long readSome(int fd, char* buffer, std::size_t size);

// Writes all of `text` in as few writes as the descriptor takes, retrying as
// reads do. Returns 0, or the errno of the failure.
int writeAll(int fd, const char* text, std::size_t size);

// Returns whether `fd` is a terminal.
bool isTerminal(int fd);

// Moves a seekable input back by `count` bytes, so that whoever reads it next
// starts there; does nothing to a pipe or a terminal, which cannot go back.
void giveBack(int fd, std::size_t count);

}  // namespace descriptors
