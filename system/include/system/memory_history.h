// Files, folders and the environment in memory, for the history's file
// (system/history_file.h) in tests and fuzzing: the library
// intset_system_memory makes its calls over these, and none is a system
// call. A run starts with nothing: no variable set, no file, only the root
// folder ("/", or a Windows drive) and the current one (a relative path).
// Each call can be made to fail, as the test chooses: the faults are data.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace memory_history {

// Back to nothing: no variable, file or folder, no fault, no call made.
void reset();

// The environment: `name` is set to `value`.
void setVariable(const std::string& name, const std::string& value);

// A folder or a file at `path`, whose folder must be there; the modes are
// POSIX's: a file needs 0600 to be opened, a folder 0200 to make anything in.
void addFolder(const std::string& path, unsigned mode = 0700);
void addFile(const std::string& path, std::string text, unsigned mode = 0600);

// What the file at `path` holds; none when no file is there.
std::optional<std::string> contents(const std::string& path);
// The mode of the file or folder at `path`; none when nothing is there.
std::optional<unsigned> mode(const std::string& path);
// The paths of every file and folder, in order.
std::vector<std::string> paths();

// The k-th call from the reset (counted from 0) fails with `error`.
void failCall(std::size_t k, int error);
// Another run holds the lock of the file at `path` for the next `tries`
// tries to take it.
void holdLock(const std::string& path, int tries);
// `action` is done at the next pause, as if another run did it while this
// one waited for a lock.
void duringPause(std::function<void()> action);
// All the files together hold at most `bytes`: a write past it takes what
// fits, and then fails with ENOSPC.
void setRoom(std::size_t bytes);

// How many calls were made since the reset, how many pauses among them, and
// how many bytes the reads brought.
std::size_t calls();
std::size_t pauses();
std::size_t bytesRead();

}  // namespace memory_history
