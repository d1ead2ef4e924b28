// The history kept between runs: a file of the lines entered, one a line,
// the newest last. A run reads the newest lines at its start, from the
// file's end, so that a file of any size costs what its bound costs; it
// appends each line as it is entered, under the file's lock, so that runs at
// once all keep theirs; and a file past the bound is brought back to it by a
// new file of the newest lines, renamed over it, so that it is never left
// half-written. Nothing of it ever fails aloud: a file that cannot be read
// or written leaves the run as it would be without one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where the history's file is, and the folders made for it where missing.
struct HistoryPlace {
    std::string file;                  // empty: no file is read or written
    std::vector<std::string> folders;  // in order, each inside the one before
};

// What the environment holds: the variable `name`, or none when unset.
using Variables = std::function<std::optional<std::string>(const char* name)>;

// Where the environment (`given`, or the process's own) puts the history:
// INTSET_HISTORY when it is set, and nowhere when it is empty; otherwise, on
// Windows, %LOCALAPPDATA%\intset\history; elsewhere
// $XDG_STATE_HOME/intset/history, or $HOME/.local/state/intset/history when
// XDG_STATE_HOME is unset, empty or relative. Nowhere when the folder it is
// under is unset, empty or relative.
HistoryPlace historyPlace(const Variables& given = {});

// Whether the file can give `line` back: UTF-8 with something other than
// spaces on it, no control character, no longer than a line can be.
bool historyKeeps(std::string_view line);

class HistoryFile {
public:
    // The file's bound, the history's in memory: its newest lines, at most
    // this many and this many bytes with their line ends.
    static const std::size_t LINES;
    static const std::size_t BYTES;

    // Opens the file at `place`, making its folders where missing; when it
    // cannot, the history keeps nothing and every call does nothing.
    explicit HistoryFile(const HistoryPlace& place);
    // Appends what could not be yet, and brings a file past the bound back to it.
    ~HistoryFile();
    HistoryFile(const HistoryFile&) = delete;
    HistoryFile& operator=(const HistoryFile&) = delete;

    // The newest lines of the file that it can give back, oldest first,
    // within the bound; nothing when it cannot be read.
    std::vector<std::string> read();

    // Keeps `line`, a line entered (without its line end) that the history
    // in memory took: appended `now`, or with the next line appended now or
    // at the end when not now or when the file cannot take it now. A line
    // the file cannot give back is not kept.
    void append(std::string_view line, bool now = true);

private:
    struct Tail;
    bool lock();
    void unlock();
    bool write();
    std::optional<Tail> tail();
    void trim();
    void replace(const Tail& newest);

    std::string path;
    std::intptr_t file;              // open while the lock is held
    std::string pending;             // lines not yet appended, each with its line end
    std::size_t sinceTrim = 0;       // lines appended since the file was last brought to its bound
    std::size_t bytesSinceTrim = 0;  // and their bytes
    bool pastBound = false;          // the file was past its bound when read
};
