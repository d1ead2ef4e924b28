// The history's file, over the calls of history_file_calls.h.
#include "system/history_file.h"

#include <algorithm>
#include <cerrno>

#include "editor/line.h"
#include "editor/utf8.h"
#include "history_file_calls.h"
#include "system/write_whole.h"

namespace calls = history_calls;

const std::size_t HistoryFile::LINES = editor::Line::HISTORY;
const std::size_t HistoryFile::BYTES = editor::Line::HISTORY_BYTES;

namespace {

// How many times a lock another run holds is tried, a pause apart, before
// the file is given up for now: about 200 ms.
constexpr int LOCK_TRIES = 40;
// How much of the file's end one read brings.
constexpr std::size_t BLOCK = std::size_t{64} << 10;

#ifdef _WIN32
constexpr char SEPARATOR = '\\';
bool absolute(std::string_view path) {
    const bool drive = path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
    return drive || path.starts_with("\\\\");
}
#else
constexpr char SEPARATOR = '/';
bool absolute(std::string_view path) {
    return path.starts_with('/');
}
#endif

// `name` in the folder `base`.
std::string inside(std::string_view base, std::string_view name) {
    std::string path(base);
    if (!path.ends_with(SEPARATOR) && !path.ends_with('/')) {
        path += SEPARATOR;
    }
    return path.append(name);
}

// Reads `count` bytes at `offset` whole; false when the file cannot give them.
bool readWhole(calls::File file, std::int64_t offset, char* buffer, std::size_t count) {
    while (count > 0) {
        const long got = calls::readAt(file, offset, buffer, count);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        offset += got;
        buffer += got;
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

// Writes `text` whole at the file's end; false when it cannot.
bool appendWhole(calls::File file, std::string_view* pieces, std::size_t count) {
    const auto write = [file](const std::string_view* piece, std::size_t /*count*/) {
        return calls::append(file, piece->data(), piece->size());
    };
    return io::writeWhole(pieces, count, write, [] { return false; }) == 0;
}

}  // namespace

HistoryPlace historyPlace(const Variables& given) {
    const Variables variables = given ? given : Variables(calls::variable);
    if (std::optional<std::string> named = variables("INTSET_HISTORY")) {
        return {std::move(*named), {}};
    }
#ifdef _WIN32
    const std::optional<std::string> base = variables("LOCALAPPDATA");
    if (!base || !absolute(*base)) {
        return {};
    }
    std::vector<std::string> folders = {inside(*base, "intset")};
#else
    std::vector<std::string> folders;
    const std::optional<std::string> state = variables("XDG_STATE_HOME");
    if (state && absolute(*state)) {
        folders.push_back(*state);
    } else {
        const std::optional<std::string> home = variables("HOME");
        if (!home || !absolute(*home)) {
            return {};
        }
        folders.push_back(inside(*home, ".local"));
        folders.push_back(inside(folders.back(), "state"));
    }
    folders.push_back(inside(folders.back(), "intset"));
#endif
    std::string file = inside(folders.back(), "history");
    return {std::move(file), std::move(folders)};
}

bool historyKeeps(std::string_view line) {
    if (line.size() > editor::Line::LONGEST) {
        return false;
    }
    bool something = false;
    for (std::size_t at = 0; at < line.size();) {
        const auto byte = static_cast<unsigned char>(line[at]);
        if (byte < 0x80) {
            if (byte < 0x20 || byte == 0x7f) {
                return false;
            }
            something = something || byte != ' ';
            ++at;
            continue;
        }
        const editor::Utf8Character character = editor::decodeUtf8(line, at);
        if (character.length == 0 || character.code <= 0x9f) {
            return false;  // no UTF-8, or a control character of the upper half
        }
        something = true;
        at += character.length;
    }
    return something;
}

// The newest lines of the file that it can give back, and whether they are
// all it holds.
struct HistoryFile::Tail {
    std::vector<std::string> lines;  // oldest first
    bool whole = false;              // no other line is before them: not past the bound
};

HistoryFile::HistoryFile(const HistoryPlace& place) : path(place.file), file(calls::NONE) {
    if (path.empty()) {
        return;
    }
    file = calls::open(path);
    if (file == calls::NONE && !place.folders.empty()) {
        for (const std::string& folder : place.folders) {
            calls::makeFolder(folder);
        }
        file = calls::open(path);
    }
    if (file == calls::NONE) {
        path.clear();  // no history file for this run
        return;
    }
    // Open only while it is used: Windows renames over no open file.
    calls::close(file);
    file = calls::NONE;
}

HistoryFile::~HistoryFile() {
    if ((!pending.empty() || pastBound || sinceTrim > 0) && lock()) {
        if (pending.empty() || write()) {
            trim();
        }
        unlock();
    }
}

std::vector<std::string> HistoryFile::read() {
    // Under the lock, so that no line being appended is read half.
    if (path.empty() || !lock()) {
        return {};
    }
    std::optional<Tail> newest = tail();
    unlock();
    if (!newest) {
        return {};
    }
    pastBound = !newest->whole;
    return std::move(newest->lines);
}

void HistoryFile::append(std::string_view line, bool now) {
    if (path.empty() || !historyKeeps(line)) {
        return;
    }
    pending.append(line);
    pending += '\n';
    if (pending.size() > BYTES) {
        // What waits is bounded as the file is: its oldest lines go first.
        pending.erase(0, pending.find('\n', pending.size() - BYTES - 1) + 1);
    }
    if (!now || !lock()) {
        return;
    }
    if (write() && (sinceTrim > LINES || bytesSinceTrim > BYTES)) {
        trim();
    }
    unlock();
}

// Opens the file at the path and takes its lock: when another run renamed a
// new file over it meanwhile, or removed it, the one there now is opened.
// False when it cannot be opened, or another run holds it too long.
bool HistoryFile::lock() {
    for (int opened = 0; opened < 3; ++opened) {
        file = calls::open(path);
        if (file == calls::NONE) {
            return false;
        }
        for (int tries = 1; !calls::tryLock(file); ++tries) {
            if (errno != EWOULDBLOCK && errno != EAGAIN && errno != EINTR) {
                // A file system that cannot lock: the lines are kept all the same.
                break;
            }
            if (tries == LOCK_TRIES) {
                calls::close(file);
                file = calls::NONE;
                return false;
            }
            calls::pause();
        }
        if (calls::same(file, path)) {
            return true;
        }
        unlock();
    }
    return false;
}

// Gives the lock back, and closes the file.
void HistoryFile::unlock() {
    if (file != calls::NONE) {
        calls::unlock(file);
        calls::close(file);
        file = calls::NONE;
    }
}

// Under the lock: appends the lines waiting, after a line end when the file
// does not end with one (a run that was stopped while it wrote). A write that
// fails is taken back whole, and its lines wait. Returns whether they went.
bool HistoryFile::write() {
    const std::int64_t size = calls::size(file);
    if (size < 0) {
        return false;
    }
    char last = '\n';
    if (size > 0 && !readWhole(file, size - 1, &last, 1)) {
        return false;
    }
    std::string_view pieces[] = {last == '\n' ? "" : "\n", pending};
    if (!appendWhole(file, pieces, 2)) {
        calls::truncate(file, size);
        return false;
    }
    sinceTrim += static_cast<std::size_t>(std::count(pending.begin(), pending.end(), '\n'));
    bytesSinceTrim += pending.size();
    pending.clear();
    return true;
}

// The newest lines the file can give back, within the bound, read from its
// end a block at a time: at most BYTES of it are read, whatever its size,
// and no more is held than a block and the line it ends in. Nothing when it
// cannot be read.
std::optional<HistoryFile::Tail> HistoryFile::tail() {
    const std::int64_t size = calls::size(file);
    if (size < 0) {
        return std::nullopt;
    }
    const std::int64_t first = size - std::min<std::int64_t>(size, BYTES);  // the first byte read
    std::int64_t start = size;  // the file is read from here on
    std::string rest;           // what is read of the line that ends there
    std::vector<std::size_t> ends;
    Tail newest;
    while (newest.lines.size() < LINES) {
        if (start == first) {
            // The line read last is whole only at the file's start.
            newest.whole = first == 0;
            if (newest.whole && historyKeeps(rest)) {
                newest.lines.push_back(std::move(rest));
            }
            break;
        }
        const auto count = static_cast<std::size_t>(std::min<std::int64_t>(BLOCK, start - first));
        start -= static_cast<std::int64_t>(count);
        std::string block(count, '\0');
        if (!readWhole(file, start, block.data(), count)) {
            return std::nullopt;
        }
        if (start + static_cast<std::int64_t>(count) == size && block.back() == '\n') {
            block.pop_back();  // the file's last line end ends no line after it
        }
        block += rest;
        // The line ends are found forwards, as memchr finds them at speed,
        // and the lines between them taken from the newest.
        ends.clear();
        for (std::size_t end = block.find('\n'); end != std::string::npos;
             end = block.find('\n', end + 1)) {
            ends.push_back(end);
        }
        std::size_t next = block.size();  // where the line being taken ends
        while (!ends.empty() && newest.lines.size() < LINES) {
            const std::string_view line(block.data() + ends.back() + 1, next - ends.back() - 1);
            if (historyKeeps(line)) {
                newest.lines.emplace_back(line);
            }
            next = ends.back();
            ends.pop_back();
        }
        rest.assign(block, 0, next);
    }
    std::reverse(newest.lines.begin(), newest.lines.end());
    return newest;
}

// Under the lock: a file past its bound is replaced by one of its newest lines.
void HistoryFile::trim() {
    const std::optional<Tail> newest = tail();
    if (!newest) {
        return;
    }
    if (!newest->whole) {
        replace(*newest);
    }
    sinceTrim = 0;
    bytesSinceTrim = 0;
    pastBound = false;
}

// Writes `newest` to a new file beside the file, and renames it over the
// file: the file is at every moment either the old one or the new one whole.
// The lock stays on the old one until it is renamed over (on Windows, until
// just before), and runs that waited for it then leave for the new one.
void HistoryFile::replace(const Tail& newest) {
    const std::string fresh = path + ".new";
    calls::remove(fresh);  // left by a run that was stopped before its rename
    const calls::File made = calls::create(fresh);
    if (made == calls::NONE) {
        return;
    }
    std::string text;
    for (const std::string& line : newest.lines) {
        text.append(line);
        text += '\n';
    }
    std::string_view pieces[] = {text};
    const bool written = appendWhole(made, pieces, 1) && calls::flush(made);
    calls::close(made);
    if (!written) {
        calls::remove(fresh);
        return;
    }
    // The old file goes with its lock.
    const bool renamed = calls::renameOver(fresh, path, file);
    file = calls::NONE;
    if (!renamed) {
        calls::remove(fresh);
    }
}
