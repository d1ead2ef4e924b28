// The console's descriptors on POSIX systems.
#include "system/descriptors.h"

#include <poll.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>

namespace descriptors {

long read(int fd, char* buffer, std::size_t size) {
    return static_cast<long>(::read(fd, buffer, size));
}

long write(int fd, const char* text, std::size_t size) {
    return static_cast<long>(::write(fd, text, size));
}

bool wait(int fd, Ready event) {
    // An input waits until there is something to read (or its end), an
    // output until there is room.
    const short wanted = event == Ready::Read ? short{POLLIN} : short{POLLOUT};
    pollfd entry{fd, wanted, 0};
    while (poll(&entry, 1, -1) < 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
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
