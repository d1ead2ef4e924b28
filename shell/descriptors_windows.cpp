// The console's descriptors on Windows, through the C runtime. Output is in
// binary mode, and every line end goes out as CR LF, as a text-mode standard
// output writes it. Input from a file or a pipe is in binary mode too, so
// that a seekable input goes back by exactly the bytes not used; its lines
// may end with CR LF or LF alike, since the reader takes a CR for white
// space. Input from the console stays in text mode, where Ctrl-Z ends it.
#include "descriptors.h"

#include <fcntl.h>
#include <io.h>
#include <stdio.h>

#include <algorithm>
#include <cerrno>

namespace descriptors {
namespace {

// Binary mode before the first call.
const bool binary = [] {
    if (_isatty(0) == 0) {
        _setmode(0, _O_BINARY);
    }
    _setmode(1, _O_BINARY);
    _setmode(2, _O_BINARY);
    return true;
}();

// Writes all of `text`, which holds no line end to convert.
int writeRaw(int fd, const char* text, std::size_t size) {
    while (size > 0) {
        const unsigned part = static_cast<unsigned>(std::min<std::size_t>(size, 1U << 30));
        const int written = _write(fd, text, part);
        if (written > 0) {
            text += written;
            size -= static_cast<std::size_t>(written);
        } else if (written == 0) {
            return EIO;
        } else if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

}  // namespace

long readSome(int fd, char* buffer, std::size_t size) {
    static_cast<void>(binary);
    while (true) {
        const int count =
            _read(fd, buffer, static_cast<unsigned>(std::min<std::size_t>(size, 1U << 30)));
        if (count >= 0 || errno != EINTR) {
            return count;
        }
    }
}

int writeAll(int fd, const char* text, std::size_t size) {
    static_cast<void>(binary);
    // Through a small buffer, a CR inserted before each LF.
    char converted[4096];
    std::size_t used = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (used + 2 > sizeof converted) {
            if (const int error = writeRaw(fd, converted, used); error != 0) {
                return error;
            }
            used = 0;
        }
        if (text[i] == '\n') {
            converted[used++] = '\r';
        }
        converted[used++] = text[i];
    }
    return writeRaw(fd, converted, used);
}

bool isTerminal(int fd) {
    return _isatty(fd) != 0;
}

void giveBack(int fd, std::size_t count) {
    if (count > 0) {
        _lseeki64(fd, -static_cast<long long>(count), SEEK_CUR);
    }
}

}  // namespace descriptors
