// The history's file on Windows. Paths and the environment are UTF-16 there,
// taken from and given as UTF-8; a file is opened so that others may read,
// write, and rename over it while it is open, and its lock is one byte far
// past any end it will have, so that a lock never keeps another run from
// reading the lines.
#include <windows.h>

#include <cerrno>

#include "history_file_calls.h"

namespace history_calls {
namespace {

// Where the lock is: a byte no file of lines reaches.
constexpr DWORD LOCK_HIGH = 0x7fffffff;

// A File is as wide as a handle, so the cast loses nothing; given() goes the other way.
HANDLE handle(File file) {
    return reinterpret_cast<HANDLE>(file);
}

// A Windows error as the errno closest to it.
void failWith(DWORD error) {
    // Codes not listed become EIO, so a caller still finds an errno set. Both codes for a lock
    // that cannot be had at once become EWOULDBLOCK, as flock gives.
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: errno = ENOENT; break;
    case ERROR_ACCESS_DENIED: errno = EACCES; break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: errno = EEXIST; break;
    case ERROR_LOCK_VIOLATION:
    case ERROR_IO_PENDING: errno = EWOULDBLOCK; break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: errno = ENOSPC; break;
    default: errno = EIO; break;
    }
}

// `text` as UTF-16; empty when it is no UTF-8.
std::wstring wide(const std::string& text) {
    // Called twice: first without a buffer, to learn the length, then to convert. The size is
    // passed, so no terminator is counted: the two bytes of "é" give a count of 1. Empty text
    // gives 0 and so an empty result, just like invalid text.
    const int count = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                          static_cast<int>(text.size()), nullptr, 0);
    if (count <= 0) {
        return {};
    }
    std::wstring converted(static_cast<std::size_t>(count), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                        converted.data(), count);
    return converted;
}

HANDLE openHandle(const std::string& path, DWORD access, DWORD disposition) {
    const std::wstring name = wide(path);
    // Covers an empty path and one that is no UTF-8. No system call has failed here, so errno is
    // set by hand.
    if (name.empty()) {
        errno = ENOENT;
        return INVALID_HANDLE_VALUE;
    }
    // Without the flag for backup semantics a folder does not open, but fails with access denied,
    // which becomes EACCES.
    const HANDLE opened =
        CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Success is judged by the handle alone: OPEN_ALWAYS leaves ERROR_ALREADY_EXISTS behind even
    // when it opens the file well.
    if (opened == INVALID_HANDLE_VALUE) {
        failWith(GetLastError());
    }
    return opened;
}

// Where a call at `offset` of a file is made.
OVERLAPPED at(std::int64_t offset) {
    // Zeroed first, as the event handle in it must be null. The offset is split in two halves:
    // 0x100000005 gives Offset 5 and OffsetHigh 1.
    OVERLAPPED place{};
    place.Offset = static_cast<DWORD>(offset & 0xffffffff);
    place.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return place;
}

// The most one call moves.
DWORD most(std::size_t count) {
    // A plain cast would drop the high bits, so 4 GiB would become 0. One GiB also fits the 32-bit
    // long the callers return; the rest is left to the next call.
    return count > (1U << 30) ? (1U << 30) : static_cast<DWORD>(count);
}

File given(HANDLE opened) {
    return opened == INVALID_HANDLE_VALUE ? NONE : reinterpret_cast<File>(opened);
}

}  // namespace

std::optional<std::string> variable(const char* name) {
    const std::wstring key = wide(name);
    // A result of 0 is explained only by the last error, so an old code must not be left there to
    // be taken for a missing variable.
    SetLastError(ERROR_SUCCESS);
    const DWORD needed = GetEnvironmentVariableW(key.c_str(), nullptr, 0);
    if (needed == 0) {
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
            return std::nullopt;
        }
        return std::string();
    }
    std::wstring value(needed, L'\0');
    const DWORD length = GetEnvironmentVariableW(key.c_str(), value.data(), needed);
    // The first call counts the terminator, the second does not: "ab" needs 3 and then gives
    // length 2. If the variable grew in between, the length is at least `needed` and the value
    // becomes empty.
    value.resize(length < needed ? length : 0);
    const int count = WideCharToMultiByte(CP_UTF8, 0, value.data(), static_cast<int>(value.size()),
                                          nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(count > 0 ? count : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, value.data(), static_cast<int>(value.size()), text.data(),
                        count, nullptr, nullptr);
    return text;
}

bool makeFolder(const std::string& path) {
    const std::wstring name = wide(path);
    if (CreateDirectoryW(name.c_str(), nullptr) == 0) {
        // A folder that is there already comes out as EEXIST.
        failWith(GetLastError());
        return false;
    }
    return true;
}

File open(const std::string& path) {
    const HANDLE opened = openHandle(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
    // Device names and pipes can open like files; only a disk file is kept. The handle is closed
    // before errno is set, and the caller gets none.
    if (opened != INVALID_HANDLE_VALUE && GetFileType(opened) != FILE_TYPE_DISK) {
        CloseHandle(opened);
        errno = EINVAL;
        return NONE;
    }
    return given(opened);
}

File create(const std::string& path) {
    // CREATE_NEW fails when the file exists, which becomes EEXIST.
    return given(openHandle(path, GENERIC_READ | GENERIC_WRITE, CREATE_NEW));
}

void close(File file) {
    CloseHandle(handle(file));
}

bool tryLock(File file) {
    // The shift puts LOCK_HIGH in OffsetHigh and 0 in Offset; the range is one byte long. unlock()
    // must name exactly the same range, or the lock stays.
    OVERLAPPED place = at(std::int64_t{LOCK_HIGH} << 32);
    if (LockFileEx(handle(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                   &place)
        == 0) {
        failWith(GetLastError());
        return false;
    }
    return true;
}

void unlock(File file) {
    OVERLAPPED place = at(std::int64_t{LOCK_HIGH} << 32);
    UnlockFileEx(handle(file), 0, 1, 0, &place);
}

void pause() {
    Sleep(5);
}

bool same(File file, const std::string& path) {
    // Only attributes are asked for, and OPEN_EXISTING keeps the question from making a file that
    // is missing.
    const HANDLE there = openHandle(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING);
    if (there == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION opened{};
    BY_HANDLE_FILE_INFORMATION found{};
    // Both files are open while they are asked, since a file's index is sure to be its own only as
    // long as it is open; `there` is closed after that.
    const bool known = GetFileInformationByHandle(handle(file), &opened) != 0
                       && GetFileInformationByHandle(there, &found) != 0;
    CloseHandle(there);
    return known && opened.dwVolumeSerialNumber == found.dwVolumeSerialNumber
           && opened.nFileIndexHigh == found.nFileIndexHigh
           && opened.nFileIndexLow == found.nFileIndexLow;
}

std::int64_t size(File file) {
    LARGE_INTEGER bytes{};
    if (GetFileSizeEx(handle(file), &bytes) == 0) {
        failWith(GetLastError());
        return -1;
    }
    return static_cast<std::int64_t>(bytes.QuadPart);
}

long readAt(File file, std::int64_t offset, char* buffer, std::size_t count) {
    OVERLAPPED place = at(offset);
    DWORD got = 0;
    // The offset in `place` decides where the read starts, not the handle's position. Reading at
    // or past the end fails with ERROR_HANDLE_EOF, which is turned into the 0 that pread would
    // give.
    if (ReadFile(handle(file), buffer, most(count), &got, &place) == 0) {
        if (GetLastError() == ERROR_HANDLE_EOF) {
            return 0;
        }
        failWith(GetLastError());
        return -1;
    }
    return static_cast<long>(got);
}

long append(File file, const char* text, std::size_t count) {
    // At the end, as it is now: the caller holds the lock every writer takes.
    const std::int64_t end = size(file);
    // size() has set errno.
    if (end < 0) {
        return -1;
    }
    // With 120 bytes in the file, the write starts at offset 120. Finding the end and writing are
    // two steps, so another writer between them would be written over.
    OVERLAPPED place = at(end);
    DWORD written = 0;
    if (WriteFile(handle(file), text, most(count), &written, &place) == 0) {
        failWith(GetLastError());
        return -1;
    }
    return static_cast<long>(written);
}

bool truncate(File file, std::int64_t size) {
    // Sets the length directly, without moving the handle's position first.
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = size;
    if (SetFileInformationByHandle(handle(file), FileEndOfFileInfo, &end, sizeof end) == 0) {
        failWith(GetLastError());
        return false;
    }
    return true;
}

bool flush(File file) {
    if (FlushFileBuffers(handle(file)) == 0) {
        failWith(GetLastError());
        return false;
    }
    return true;
}

bool renameOver(const std::string& from, const std::string& to, File opened) {
    const std::wstring source = wide(from);
    const std::wstring target = wide(to);
    // Closing also gives up a lock held through this handle, so another run may take the lock
    // before the rename is done. It comes before the move, so that the last error read below is
    // the move's own.
    CloseHandle(handle(opened));
    if (MoveFileExW(source.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
        == 0) {
        failWith(GetLastError());
        return false;
    }
    return true;
}

void remove(const std::string& path) {
    const std::wstring name = wide(path);
    // The result is dropped: a file that is missing or cannot be removed is not reported.
    DeleteFileW(name.c_str());
}

}  // namespace history_calls
