// The history's file on POSIX systems.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "history_file_calls.h"

namespace history_calls {

namespace {

// Passes each call on to the system, whose errno mostly reaches the caller untouched; where a
// close comes between, it is set again afterwards. A File is a descriptor widened to intptr_t,
// narrowed back here.
int descriptor(File file) {
    return static_cast<int>(file);
}

}  // namespace

std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) {
        return std::nullopt;
    }
    // Copied, as a later change of the environment may overwrite what getenv points to.
    return std::string(value);
}

bool makeFolder(const std::string& path) {
    return ::mkdir(path.c_str(), 0700) == 0;
}

File open(const std::string& path) {
    // Not blocking, so that a pipe in the file's place does not stop the
    // run; it is no file, and is refused.
    const int fd =
        ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
    if (fd < 0) {
        return NONE;
    }
    struct stat status {};
    // Asked of the descriptor, not the path, so the answer is about the file really opened.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        // Set after the close, which may change errno itself.
        errno = EINVAL;
        return NONE;
    }
    return fd;
}

File create(const std::string& path) {
    // O_EXCL makes the check and the making one step, so two runs cannot both make the file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
    return fd < 0 ? NONE : fd;
}

void close(File file) {
    ::close(descriptor(file));
}

bool tryLock(File file) {
    return ::flock(descriptor(file), LOCK_EX | LOCK_NB) == 0;
}

void unlock(File file) {
    ::flock(descriptor(file), LOCK_UN);
}

void pause() {
    // 5 ms; a signal may end it sooner.
    const timespec wait{0, 5'000'000};
    ::nanosleep(&wait, nullptr);
}

bool same(File file, const std::string& path) {
    struct stat opened {};
    struct stat there {};
    // An inode number is unique only within its device, so both are compared.
    return ::fstat(descriptor(file), &opened) == 0 && ::stat(path.c_str(), &there) == 0
           && opened.st_dev == there.st_dev && opened.st_ino == there.st_ino;
}

std::int64_t size(File file) {
    struct stat status {};
    if (::fstat(descriptor(file), &status) != 0) {
        return -1;
    }
    return static_cast<std::int64_t>(status.st_size);
}

long readAt(File file, std::int64_t offset, char* buffer, std::size_t count) {
    // pread leaves the file's own position alone.
    return static_cast<long>(::pread(descriptor(file), buffer, count, static_cast<off_t>(offset)));
}

long append(File file, const char* text, std::size_t count) {
    // O_APPEND from open() puts each write at the end; a file from create() starts empty and its
    // position moves along with the writes.
    return static_cast<long>(::write(descriptor(file), text, count));
}

bool truncate(File file, std::int64_t size) {
    return ::ftruncate(descriptor(file), static_cast<off_t>(size)) == 0;
}

bool flush(File file) {
    return ::fsync(descriptor(file)) == 0;
}

bool renameOver(const std::string& from, const std::string& to, File opened) {
    // Renamed while `opened` is still open, so a lock on it lasts until the new file is in place;
    // whoever gets the old file's lock next can tell by same().
    const bool renamed = std::rename(from.c_str(), to.c_str()) == 0;
    const int error = errno;
    ::close(descriptor(opened));
    errno = error;
    return renamed;
}

void remove(const std::string& path) {
    ::unlink(path.c_str());
}

}  // namespace history_calls
