// The history's file in memory (see system/memory_history.h).
#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <utility>

#include "history_file_calls.h"
#include "system/memory_history.h"

namespace {

// Plays files as nodes reached from two maps, one by path and one by handle. Both share ownership,
// so a node that is replaced or removed at its path lives on for whoever has it open. The test's
// side fills the state, plans faults and lock holds, and reads the results back; the calls' side
// works on the same state. Calls that pass through one counter can be made to fail by their
// number. Everything sits in one static state, so whatever a test leaves there stays until
// reset().
struct Node {
    bool folder = false;
    std::string text;
    unsigned mode = 0;
    history_calls::File lockedBy = history_calls::NONE;
    int held = 0;  // tries for which another run holds the lock
};

struct State {
    std::map<std::string, std::string> variables;
    std::map<std::string, std::shared_ptr<Node>> nodes;
    std::map<history_calls::File, std::shared_ptr<Node>> open;
    // Goes up with each handle and is not given out twice between resets, so a closed handle does
    // not come to mean another file.
    history_calls::File next = 3;
    // The errno to fail with, by the call's number, counted from 0.
    std::map<std::size_t, int> faults;
    std::size_t made = 0;
    std::size_t paused = 0;
    std::size_t read = 0;
    std::function<void()> duringPause;
    // The bytes all files may hold together; the largest value means no limit.
    std::size_t room = static_cast<std::size_t>(-1);
};

State& state() {
    static State current;
    return current;
}

// Counts a call; false, with errno set, when it is one to fail.
bool proceed() {
    State& s = state();
    // The number is taken before it goes up: with a fault at 0 the first counted call fails. As
    // the count only rises, a fault strikes once.
    const auto fault = s.faults.find(s.made++);
    if (fault == s.faults.end()) {
        return true;
    }
    errno = fault->second;
    return false;
}

// The folder that holds `path`: "" for a root or the current folder.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos) {
        return "";
    }
    const std::string folder = path.substr(0, slash);
    // "a/b/c" gives "a/b"; "/a" and "C:\a" give "", since what is left is empty or a bare drive.
    return folder.empty() || folder.back() == ':' ? "" : folder;
}

// Whether something can be made at `path`, with errno set when not.
bool canMakeAt(const std::string& path) {
    const std::string folder = folderOf(path);
    if (folder.empty()) {
        return true;
    }
    // The folder must be in the map under exactly this spelling; paths are not normalised.
    const auto found = state().nodes.find(folder);
    if (found == state().nodes.end()) {
        errno = ENOENT;
        return false;
    }
    if (!found->second->folder) {
        errno = ENOTDIR;
        return false;
    }
    // Only the owner's write bit counts.
    if ((found->second->mode & 0200) == 0) {
        errno = EACCES;
        return false;
    }
    return true;
}

std::shared_ptr<Node> find(const std::string& path) {
    const auto found = state().nodes.find(path);
    return found == state().nodes.end() ? nullptr : found->second;
}

std::shared_ptr<Node> opened(history_calls::File file) {
    const auto found = state().open.find(file);
    return found == state().open.end() ? nullptr : found->second;
}

// Counts a call on `file`: the file it is open at, or null, with errno set,
// when the call is one to fail or nothing is open so.
std::shared_ptr<Node> called(history_calls::File file) {
    if (!proceed()) {
        return nullptr;
    }
    // Looked up only after the count, so a call on a closed handle takes a number too, and a
    // planned fault's errno wins over EBADF.
    std::shared_ptr<Node> node = opened(file);
    if (node == nullptr) {
        errno = EBADF;
    }
    return node;
}

// Counts a call that makes something at `path`; false, with errno set, when
// it is one to fail, something is there or nothing can be made there.
bool makes(const std::string& path) {
    if (!proceed()) {
        return false;
    }
    if (find(path) != nullptr) {
        errno = EEXIST;
        return false;
    }
    return canMakeAt(path);
}

// The bytes in files that still have a path; a replaced or removed file takes no room, even while
// it is open.
std::size_t held() {
    std::size_t bytes = 0;
    for (const auto& [path, node] : state().nodes) {
        bytes += node->text.size();
    }
    return bytes;
}

history_calls::File handOut(std::shared_ptr<Node> node) {
    State& s = state();
    s.open[s.next] = std::move(node);
    return s.next++;
}

}  // namespace

namespace memory_history {

void reset() {
    // Drops the open files as well, and handles start again at 3.
    state() = State{};
}

void setVariable(const std::string& name, const std::string& value) {
    state().variables[name] = value;
}

void addFolder(const std::string& path, unsigned mode) {
    // Puts a new node there even where one exists, with no check of the parent folder and no
    // count. The braces fill Node in the order of its fields: folder, text, mode.
    state().nodes[path] = std::make_shared<Node>(Node{true, {}, mode});
}

void addFile(const std::string& path, std::string text, unsigned mode) {
    // A handle open on an earlier file at this path keeps the old node, so same() turns false for
    // it, as after another run's rename.
    state().nodes[path] = std::make_shared<Node>(Node{false, std::move(text), mode});
}

std::optional<std::string> contents(const std::string& path) {
    const std::shared_ptr<Node> node = find(path);
    // An empty file gives an empty string, while a folder or a missing path gives none.
    if (node == nullptr || node->folder) {
        return std::nullopt;
    }
    return node->text;
}

std::optional<unsigned> mode(const std::string& path) {
    const std::shared_ptr<Node> node = find(path);
    if (node == nullptr) {
        return std::nullopt;
    }
    return node->mode;
}

std::vector<std::string> paths() {
    std::vector<std::string> all;
    for (const auto& [path, node] : state().nodes) {
        // In the map's sorted order, folders included.
        all.push_back(path);
    }
    return all;
}

void failCall(std::size_t k, int error) {
    state().faults[k] = error;
}

void holdLock(const std::string& path, int tries) {
    // The file must be there already; otherwise nothing is held.
    if (const std::shared_ptr<Node> node = find(path)) {
        node->held = tries;
    }
}

void duringPause(std::function<void()> action) {
    state().duringPause = std::move(action);
}

void setRoom(std::size_t bytes) {
    state().room = bytes;
}

std::size_t calls() {
    // After a run without faults this is N, and 0 to N-1 are the numbers failCall() can use to
    // fail each counted call in turn.
    return state().made;
}

std::size_t pauses() {
    return state().paused;
}

std::size_t bytesRead() {
    return state().read;
}

}  // namespace memory_history

namespace history_calls {

std::optional<std::string> variable(const char* name) {
    // Not counted, so no fault can be planned for it; unlock() and pause() are not counted either.
    const auto found = state().variables.find(name);
    if (found == state().variables.end()) {
        return std::nullopt;
    }
    return found->second;
}

bool makeFolder(const std::string& path) {
    if (!makes(path)) {
        return false;
    }
    memory_history::addFolder(path, 0700);
    return true;
}

File open(const std::string& path) {
    if (!proceed()) {
        return NONE;
    }
    std::shared_ptr<Node> node = find(path);
    if (node == nullptr) {
        // canMakeAt() has set errno.
        if (!canMakeAt(path)) {
            return NONE;
        }
        memory_history::addFile(path, {}, 0600);
        node = find(path);
    } else if (node->folder) {
        errno = EISDIR;
        return NONE;
    } else if ((node->mode & 0600) != 0600) {
        errno = EACCES;
        return NONE;
    }
    // Each open gets its own handle on the shared node, so two opens of one path compete for its
    // lock.
    return handOut(node);
}

File create(const std::string& path) {
    if (!makes(path)) {
        return NONE;
    }
    memory_history::addFile(path, {}, 0600);
    return handOut(find(path));
}

void close(File file) {
    proceed();
    // Before the erase, since unlock() finds the node through the handle; the other way round the
    // lock would stay taken.
    unlock(file);
    state().open.erase(file);
}

bool tryLock(File file) {
    const std::shared_ptr<Node> node = called(file);
    if (node == nullptr) {
        return false;
    }
    // With held at 2, two tries fail and the third gets the lock, if no other handle has it. The
    // handle that has the lock may take it again.
    if (node->held > 0 || (node->lockedBy != NONE && node->lockedBy != file)) {
        node->held = std::max(node->held - 1, 0);
        errno = EWOULDBLOCK;
        return false;
    }
    node->lockedBy = file;
    return true;
}

void unlock(File file) {
    const std::shared_ptr<Node> node = opened(file);
    if (node != nullptr && node->lockedBy == file) {
        node->lockedBy = NONE;
    }
}

void pause() {
    ++state().paused;
    // Taken out of the state before it runs, so it runs once, and it may set another action for
    // the next pause.
    if (const std::function<void()> action = std::exchange(state().duringPause, nullptr)) {
        action();
    }
}

bool same(File file, const std::string& path) {
    if (!proceed()) {
        return false;
    }
    const std::shared_ptr<Node> node = opened(file);
    // Compares nodes, not text. Without the null check, a closed handle and a missing path would
    // count as the same.
    return node != nullptr && node == find(path);
}

std::int64_t size(File file) {
    const std::shared_ptr<Node> node = called(file);
    if (node == nullptr) {
        return -1;
    }
    return static_cast<std::int64_t>(node->text.size());
}

long readAt(File file, std::int64_t offset, char* buffer, std::size_t count) {
    const std::shared_ptr<Node> node = called(file);
    if (node == nullptr) {
        return -1;
    }
    const auto at = static_cast<std::size_t>(offset);
    if (at >= node->text.size()) {
        return 0;
    }
    // With 10 bytes of text, offset 8 and count 5, 2 bytes are read.
    const std::size_t got = std::min(count, node->text.size() - at);
    std::copy_n(node->text.data() + at, got, buffer);
    state().read += got;
    return static_cast<long>(got);
}

long append(File file, const char* text, std::size_t count) {
    const std::shared_ptr<Node> node = called(file);
    if (node == nullptr) {
        return -1;
    }
    // The inner minimum keeps the subtraction from wrapping when the files already exceed the
    // room: room 10 with 15 held leaves 0.
    const std::size_t room = state().room - std::min(state().room, held());
    if (room == 0 && count > 0) {
        errno = ENOSPC;
        return -1;
    }
    // A short write when room runs out: room 10 with 7 held takes 3 of 5 bytes, and the next
    // append fails with ENOSPC.
    const std::size_t taken = std::min(count, room);
    node->text.append(text, taken);
    return static_cast<long>(taken);
}

bool truncate(File file, std::int64_t size) {
    const std::shared_ptr<Node> node = called(file);
    if (node == nullptr) {
        return false;
    }
    // A size past the end fills up with zero bytes.
    node->text.resize(static_cast<std::size_t>(size));
    return true;
}

bool flush(File /*file*/) {
    return proceed();
}

bool renameOver(const std::string& from, const std::string& to, File opened) {
    // Before the fault check, so that `opened` is closed on every path out, as the caller is
    // promised.
    unlock(opened);
    state().open.erase(opened);
    if (!proceed()) {
        return false;
    }
    const std::shared_ptr<Node> node = find(from);
    if (node == nullptr) {
        errno = ENOENT;
        return false;
    }
    const std::shared_ptr<Node> there = find(to);
    if (there != nullptr && there->folder) {
        errno = EISDIR;
        return false;
    }
    if (!canMakeAt(to)) {
        return false;
    }
    // The node itself moves, so handles open on `from` now match `to`, while those on the old `to`
    // no longer do.
    state().nodes[to] = node;
    state().nodes.erase(from);
    return true;
}

void remove(const std::string& path) {
    proceed();
    const std::shared_ptr<Node> node = find(path);
    if (node != nullptr && !node->folder) {
        state().nodes.erase(path);
    }
}

}  // namespace history_calls
