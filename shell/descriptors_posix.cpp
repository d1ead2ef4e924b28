// The console's descriptors on POSIX systems.
#include "descriptors.h"

#include <poll.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>

namespace descriptors {
namespace {

// Waits until `fd` is ready for `events`: a descriptor in non-blocking mode
// would otherwise turn a full pipe or an empty one into an error. Returns
// false, with errno set, when it cannot wait.
bool waitFor(int fd, short events) {
    pollfd entry{fd, events, 0};
    while (poll(&entry, 1, -1) < 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

// Whether a call that failed with errno may simply be made again: after
// interrupted calls at once, after would-block ones once `fd` is ready.
bool retry(int fd, short events) {
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
        return waitFor(fd, events);
    }
    return errno == EINTR;
}

}  // namespace

long readSome(int fd, char* buffer, std::size_t size) {
    while (true) {
        const ssize_t count = read(fd, buffer, size);
        if (count >= 0) {
            return static_cast<long>(count);
        }
        if (!retry(fd, POLLIN)) {
            return -1;
        }
    }
}

int writeAll(int fd, const char* text, std::size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, text, size);
        if (written > 0) {
            text += written;
            size -= static_cast<std::size_t>(written);
        } else if (written == 0) {
            return EIO;  // nothing taken and no reason given: trying again would spin
        } else if (!retry(fd, POLLOUT)) {
            return errno;
        }
    }
    return 0;
}

bool isTerminal(int fd) {
    return isatty(fd) != 0;
}

void giveBack(int fd, std::size_t count) {
    if (count > 0) {
        lseek(fd, -static_cast<off_t>(count), SEEK_CUR);
    }
}

}  // namespace descriptors
