// The terminal layer's system calls, made as they are asked.
#include <fcntl.h>
#include <poll.h>
#include <sys/select.h>
#include <sys/uio.h>
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <ctime>

#include "terminal_calls.h"

namespace editor::calls {

int getModes(int fd, termios& modes) {
    return tcgetattr(fd, &modes);
}

int setModes(int fd, const termios& modes) {
#if defined(__linux__) && (defined(__x86_64__) || defined(__i386__) || defined(__aarch64__))
    // One call: the C library's tcsetattr reads the modes before and after
    // setting them (three calls), to tell whether they took, and the
    // terminal layer does not ask. The kernel takes the fields its termios
    // has here, which the C library's begins with, in the same places.
    static_assert(offsetof(termios, c_line) == 16 && offsetof(termios, c_cc) == 17);
    return ioctl(fd, TCSETS, &modes);
#else
    return tcsetattr(fd, TCSANOW, &modes);
#endif
}

int windowSize(int fd, winsize& size) {
    return ioctl(fd, TIOCGWINSZ, &size);
}

int action(int signal, const struct sigaction* now, struct sigaction* before) {
    return sigaction(signal, now, before);
}

int mask(int how, const sigset_t* now, sigset_t* before) {
    return sigprocmask(how, now, before);
}

int waitToRead(int fd, const sigset_t& during, int milliseconds) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    const timespec deadline{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000};
    return pselect(fd + 1, &readable, nullptr, nullptr, milliseconds < 0 ? nullptr : &deadline,
                   &during);
}

int waitToWrite(int fd) {
    pollfd entry{fd, POLLOUT, 0};
    return poll(&entry, 1, -1);
}

long read(int fd, char* buffer, std::size_t size) {
    return static_cast<long>(::read(fd, buffer, size));
}

long write(int fd, const std::string_view* pieces, std::size_t count) {
    constexpr std::size_t MOST = 4;  // the terminal layer writes at most this many at once
    iovec vector[MOST];
    const std::size_t used = count < MOST ? count : MOST;
    for (std::size_t i = 0; i < used; ++i) {
        vector[i] = {const_cast<char*>(pieces[i].data()), pieces[i].size()};
    }
    return static_cast<long>(writev(fd, vector, static_cast<int>(used)));
}

int flags(int fd) {
    return fcntl(fd, F_GETFL);
}

int setFlags(int fd, int flags) {
    return fcntl(fd, F_SETFL, flags);
}

int signalJob(int signal) {
    return kill(0, signal);
}

int raise(int signal) {
    return ::raise(signal);
}

long long milliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace editor::calls
