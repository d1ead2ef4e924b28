// The system calls of the terminal layer (terminal_posix.cpp), each made
// once, as the system makes it: the terminal's modes and size, the signal
// dispositions and mask, the waits, the reads and the writes, the flags of
// the terminal's descriptor and the signals the program sends itself. Two
// files implement them: terminal_calls_posix.cpp makes the calls, and
// terminal_calls_memory.cpp plays a terminal and a process in memory
// (system/memory_terminal.h), which the library intset_system_memory links
// in its place for tests and fuzzing.
#pragma once

#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <cstddef>
#include <string_view>

namespace editor::calls {

// Each returns what its system call returns: -1 with errno set on failure.
int getModes(int fd, termios& modes);        // tcgetattr
int setModes(int fd, const termios& modes);  // tcsetattr, TCSANOW (on Linux, one TCSETS)
int windowSize(int fd, winsize& size);       // ioctl TIOCGWINSZ
int action(int signal, const struct sigaction* now, struct sigaction* before);  // sigaction
int mask(int how, const sigset_t* now, sigset_t* before);                       // sigprocmask
// pselect until `fd` is readable, under `during`, or until `milliseconds`
// have passed (0 returned then); -1: no deadline.
int waitToRead(int fd, const sigset_t& during, int milliseconds);
int waitToWrite(int fd);  // poll until `fd` takes output
long read(int fd, char* buffer, std::size_t size);
long write(int fd, const std::string_view* pieces, std::size_t count);  // writev
int flags(int fd);                                                      // fcntl F_GETFL
int setFlags(int fd, int flags);                                        // fcntl F_SETFL
int signalJob(int signal);  // kill(0, signal): the whole process group
int raise(int signal);
long long milliseconds();  // clock_gettime CLOCK_MONOTONIC, in milliseconds: it never fails

}  // namespace editor::calls
