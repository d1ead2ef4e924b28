// The console's descriptors on Windows, through the C runtime. Output is in
// binary mode, and every line end goes out as CR LF, as a text-mode standard
// output writes it. Input from a file or a pipe is in binary mode too, so
// that a seekable input goes back by exactly the bytes not used; its lines
// may end with CR LF or LF alike, since the reader takes a CR for white
// space. Input from the console stays in text mode, where Ctrl-Z ends it.
#include "system/descriptors.h"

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

// Writes all of `text`, which holds no line end to convert; false, with
// errno set, when a write fails.
bool writeRaw(int fd, const char* text, std::size_t size) {
    while (size > 0) {
        const unsigned part = static_cast<unsigned>(std::min<std::size_t>(size, 1U << 30));
        const int written = _write(fd, text, part);
        if (written > 0) {
            text += written;
            size -= static_cast<std::size_t>(written);
        } else if (written == 0) {
            errno = EIO;
            return false;
        } else if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

}  // namespace

long read(int fd, char* buffer, std::size_t size) {
    static_cast<void>(binary);
    return _read(fd, buffer, static_cast<unsigned>(std::min<std::size_t>(size, 1U << 30)));
}

long write(int fd, const char* text, std::size_t size) {
    static_cast<void>(binary);
    // A part of the text through a small buffer, a CR inserted before each
    // LF, written whole: the part is what was taken.
    char converted[4096];
    std::size_t used = 0;
    std::size_t taken = 0;
    while (taken < size && used + 2 <= sizeof converted) {
        if (text[taken] == '\n') {
            converted[used++] = '\r';
        }
        converted[used++] = text[taken++];
    }
    return writeRaw(fd, converted, used) ? static_cast<long>(taken) : -1;
}

bool wait(int /*fd*/, Ready /*event*/) {
    return false;  // the C runtime has no non-blocking descriptors: errno stands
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
