// The calls the history's file makes (history_file.cpp), each made once, as
// the system makes it; retrying, and what a failure means, are the caller's.
// Three files implement them: history_file_posix.cpp, history_file_windows.cpp,
// and history_file_memory.cpp, which plays files, folders and the environment
// in memory (system/memory_history.h) for tests and fuzzing. Paths are UTF-8
// and taken as they are: nothing in them is expanded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace history_calls {

// An open file: a descriptor, or a Windows handle.
using File = std::intptr_t;
constexpr File NONE = -1;

// The environment variable `name`; none when it is unset.
std::optional<std::string> variable(const char* name);

// Makes the folder `path`, for the user alone (0700); false, with errno set
// (EEXIST when something is there already), when it is not made.
bool makeFolder(const std::string& path);

// Opens the file `path` to read and append, made for the user alone (0600)
// where it is missing; NONE, with errno set, when it cannot be opened or is
// no ordinary file (a folder, a device, a pipe).
File open(const std::string& path);

// Makes the new file `path`, for the user alone, to write; NONE, with errno
// set, when something is there already or it cannot be made.
File create(const std::string& path);

void close(File file);

// Takes the file's lock for this process alone (flock, LockFileEx), if no
// other holds it; false when another does, or with errno set.
bool tryLock(File file);
void unlock(File file);

// Waits a few milliseconds: between tries of a lock another holds.
void pause();

// Whether `file` is still the file at `path`, which a rename may have put
// another in place of; false too when there is none there.
bool same(File file, const std::string& path);

// The file's size in bytes, or -1 with errno set.
std::int64_t size(File file);

// Reads up to `count` bytes at `offset`: how many were read (0 at the end),
// or -1 with errno set.
long readAt(File file, std::int64_t offset, char* buffer, std::size_t count);

// Writes up to `count` bytes at the file's end: how many were taken, or -1
// with errno set.
long append(File file, const char* text, std::size_t count);

// Cuts the file to `size` bytes; false, with errno set, when it cannot.
bool truncate(File file, std::int64_t size);

// Puts what was written on the disk (fsync, FlushFileBuffers).
bool flush(File file);

// Renames `from` over `to`, which is replaced whole, and closes `opened`,
// the file that was at `to`: after the rename, or just before it on Windows,
// which renames over no file that is open. False, with errno set, when the
// rename fails; `opened` is closed all the same.
bool renameOver(const std::string& from, const std::string& to, File opened);

// Removes the file `path`.
void remove(const std::string& path);

}  // namespace history_calls
