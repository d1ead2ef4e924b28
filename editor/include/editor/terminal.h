// The terminal's side of line editing: whether to edit at all, the terminal
// set up for one line and given back after it, its size, the bytes typed and
// the drawing written, and the signals that arrive meanwhile. One file per
// platform implements it (terminal_posix.cpp, terminal_windows.cpp).
// Nothing here opens a file or reads a terminal database.
#pragma once

#include <string_view>

#include "editor/editor.h"

namespace editor::terminal {

// Whether lines are to be edited: standard input and output are terminals
// and the terminal echoes what is typed, a line at a time (ECHO and ICANON
// on). Remembers the terminal's settings as found, to give them back, and
// which signals the program was started with ignored. Called once, first.
bool open();

// The editor's options for this terminal: the one-row painter where TERM is
// dumb, empty or unset; no key for a signal that was ignored at the start.
Options options();

// The window's size; 80 columns by 24 rows when the terminal cannot tell.
Size size();

// What came from the terminal.
enum class Input {
    Bytes,    // bytes were typed
    Resized,  // the window changed its size
    Resumed,  // the program was stopped and has been continued: draw afresh
    End,      // the terminal has no more to read
    Failed,   // the terminal could not be read; errno tells why
};

// The terminal set up for editing one line, for as long as this lives: raw
// mode (every key arrives as typed, none is echoed and none raises a
// signal), the handlers of the signals that may arrive meanwhile, and
// bracketed paste when `paste`. An outside SIGINT, SIGQUIT, SIGTERM or
// SIGHUP gives the terminal back and ends the program by that signal; a
// SIGTSTP gives it back and stops, and `read` reports Resumed once the
// program is continued; SIGWINCH makes `read` report Resized.
class Editing {
public:
    explicit Editing(bool paste);
    ~Editing();  // the terminal and the signals as they were before
    Editing(const Editing&) = delete;
    Editing& operator=(const Editing&) = delete;

    // Waits for the next bytes typed (at least one, valid until the next
    // call, by this Editing or a later one: what follows a key that ends a
    // line is the next line's), or for a signal that the editor acts on.
    Input read(std::string_view& bytes);

    // Writes `drawing` whole (a non-blocking terminal is waited on); false
    // when the terminal cannot take it.
    bool write(std::string_view drawing);

    // Ctrl-Z: stops the program as the terminal's key would have; `read`
    // reports Resumed once it is continued.
    static void stop();

    // Ctrl-\: quits as the terminal's key would have, the terminal given back.
    static void quit();
};

// Writes `last` (what ends the line drawn, if one is being edited), then
// gives the terminal back as it was found. Safe in a signal handler and
// when memory has run out: it allocates nothing.
void restore(std::string_view last = {}) noexcept;

}  // namespace editor::terminal
