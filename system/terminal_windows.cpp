// The terminal on Windows: the console. Keys come as key events
// (ReadConsoleInputW), turned into a terminal's bytes (console_keys.h); the
// drawing goes out through WriteConsoleW as UTF-16, with virtual-terminal
// processing on, so that the painter's ANSI sequences move the cursor. While
// a line is edited the console neither echoes nor edits lines itself, and
// Ctrl-C is a key (processed input off); a window that changes its size
// reports it (window input on). The console's code pages are never changed:
// the drawing is written as UTF-16.
//
// What terminal.h says of signals comes here to the console's control
// events, which a handler of the program's own hears on a thread of its own,
// from `open` to `close`: a Ctrl-C event is made the key, at once while a
// line is edited, and between lines as the first key of the next (the event
// comes at once, while the keys typed before it wait in the console's
// input, so that one typed just after Enter comes between lines); Ctrl-Break,
// the window closed, or the session ending, end the line shown, if one is,
// and give the console's modes back before the system's default ends the
// program. A console's output cannot be made
// non-blocking; it waits only while the console holds it (a selection
// being made in its window). What belongs to job control alone does
// nothing: there is no stop, no continue (`read` never reports Resumed), and
// no quit key. Windows cannot tell whether the program was started with
// Ctrl-C ignored, so Ctrl-C while a line is edited always takes it back.
// Pasted text comes as key events, so there is no bracketed paste to ask for.
// A console has no end of its input as a terminal that hangs up has: `read`
// reports End never, and Failed when the console cannot be read.
#include "system/terminal.h"

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "system/console_keys.h"

namespace editor::terminal {
namespace {

HANDLE input = INVALID_HANDLE_VALUE;
HANDLE output = INVALID_HANDLE_VALUE;

// The console's modes as `open` found them, given back after each line.
DWORD inputFound = 0;
DWORD outputFound = 0;

// The modes while a line is edited: no echo, no line editing of the
// console's own, Ctrl-C a key, the window's changes reported; the painter's
// sequences processed.
constexpr DWORD INPUT_COOKED =
    ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT;
constexpr DWORD OUTPUT_MODE = ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING;

// Held by whoever looks at or changes what follows: the main thread and the
// control handler's thread.
SRWLOCK guard = SRWLOCK_INIT;
bool editing = false;  // whether the console's modes are the editor's now
// Ctrl-C events that came between lines, to be typed once the next line's
// modes make them keys (with processed input on, a Ctrl-C typed into the
// console's input would be an event again).
unsigned owedControlC = 0;
// What a way out writes first to end the line shown: a move down past its
// rows below the cursor's, and a line end; empty when none is shown.
char ending[32];
std::size_t endingLength = 0;

bool handling = false;  // whether the control handler is installed

// The key events read and not yet translated, and the bytes translated and
// not yet handed out: what `read` hands out next, in the order typed.
INPUT_RECORD records[64];
DWORD recordCount = 0;
DWORD recordNext = 0;
ConsoleKeys keys;
std::string translated;
std::size_t handedOut = 0;
char buffer[4096];     // what `read` hands out
bool resized = false;  // a change of the window's size, reported after the keys before it

// Writes all of `text`, UTF-8, as UTF-16, a part at a time through a buffer
// on the stack, each part cut between characters. Allocates nothing.
bool writeAll(std::string_view text) noexcept {
    constexpr std::size_t PART = 1024;
    wchar_t wide[PART];
    while (!text.empty()) {
        std::size_t size = text.size() < PART ? text.size() : PART;
        if (size < text.size()) {
            std::size_t cut = size;
            while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80) {
                --cut;
            }
            size = cut > 0 ? cut : size;  // no character starts there: cut anyway
        }
        const int count = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(size), wide,
                                              static_cast<int>(PART));
        text.remove_prefix(size);
        const wchar_t* left = wide;
        DWORD unwritten = count > 0 ? static_cast<DWORD>(count) : 0;
        while (unwritten > 0) {
            DWORD written = 0;
            if (WriteConsoleW(output, left, unwritten, &written, nullptr) == 0 || written == 0) {
                errno = EIO;
                return false;
            }
            left += written;
            unwritten -= written;
        }
    }
    return true;
}

// Writes `last`, the drawing that ends the line, or else what ends the line
// shown, and gives the console's modes back, once: whichever thread comes
// first does. Allocates nothing.
void giveBack(std::string_view last) noexcept {
    AcquireSRWLockExclusive(&guard);
    if (editing) {
        writeAll(last.empty() ? std::string_view(ending, endingLength) : last);
        endingLength = 0;
        SetConsoleMode(input, inputFound);
        SetConsoleMode(output, outputFound);
        editing = false;
    }
    ReleaseSRWLockExclusive(&guard);
}

// The key Ctrl-C, put in the console's input for `read`.
bool typeControlC() noexcept {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = TRUE;
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.wVirtualKeyCode = 'C';
    record.Event.KeyEvent.uChar.UnicodeChar = 0x03;
    record.Event.KeyEvent.dwControlKeyState = LEFT_CTRL_PRESSED;
    DWORD written = 0;
    return WriteConsoleInputW(input, &record, 1, &written) != 0 && written == 1;
}

// A control event. A Ctrl-C, which the console raises between lines, and
// while a line is edited where it does although processed input is off (wine
// at a Unix terminal, whose Ctrl-C is SIGINT), or which another program
// sent, is the key: typed now while a line is edited, or owed to the next
// line. Any other event gives the console back and leaves the event to the
// system's default, which ends the program.
BOOL WINAPI onControl(DWORD event) {
    if (event == CTRL_C_EVENT) {
        AcquireSRWLockExclusive(&guard);
        const bool typed = editing && typeControlC();
        if (!typed && owedControlC < 64) {
            ++owedControlC;
        }
        ReleaseSRWLockExclusive(&guard);
        return TRUE;
    }
    giveBack({});
    return FALSE;
}

void install() noexcept {
    if (!handling) {
        handling = SetConsoleCtrlHandler(onControl, TRUE) != 0;
    }
}

void uninstall() noexcept {
    if (handling) {
        SetConsoleCtrlHandler(onControl, FALSE);
        handling = false;
    }
}

// The console's handle of the C runtime's descriptor `fd`.
HANDLE handleOf(int fd) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

}  // namespace

bool open(int in, int out) {
    input = handleOf(in);
    output = handleOf(out);
    if (GetConsoleMode(input, &inputFound) == 0 || GetConsoleMode(output, &outputFound) == 0) {
        return false;
    }
    // A console that neither echoes nor reads lines is another program's
    // business: plain reading, as on a terminal without ECHO and ICANON.
    constexpr DWORD COOKED = ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT;
    if ((inputFound & COOKED) != COOKED) {
        return false;
    }
    // An older console, without virtual-terminal processing, reads plainly.
    if (SetConsoleMode(output, outputFound | OUTPUT_MODE) == 0) {
        return false;
    }
    SetConsoleMode(output, outputFound);
    install();  // for the whole run
    return true;
}

void close() noexcept {
    uninstall();
}

Options options() {
    // The console draws the painter's sequences (`open` made sure), whatever
    // TERM says, which Windows does not set.
    Options options;
    options.quit = false;     // no SIGQUIT on Windows: Ctrl-\ does nothing
    options.suspend = false;  // nor job control: Ctrl-Z never stops the program,
    options.zEnds = true;     // and at an empty line it ends the input
    const char* const noColour = std::getenv("NO_COLOR");
    options.colour = noColour == nullptr || *noColour == '\0';
    return options;
}

long long milliseconds() {
    return static_cast<long long>(GetTickCount64());
}

Size size() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    Size size;
    if (GetConsoleScreenBufferInfo(output, &info) != 0) {
        const int columns = info.srWindow.Right - info.srWindow.Left + 1;
        const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
        if (columns > 0 && rows > 0) {
            size.columns = columns;
            size.rows = rows;
        }
    }
    return size;
}

Editing::Editing(bool /*paste*/) {
    resized = false;
    AcquireSRWLockExclusive(&guard);
    endingLength = 0;
    editing = true;  // before the modes change: a control event meanwhile gives them back
    SetConsoleMode(input, (inputFound & ~INPUT_COOKED) | ENABLE_WINDOW_INPUT);
    SetConsoleMode(output, outputFound | OUTPUT_MODE);
    // The Ctrl-C keys that came between lines, after the keys typed before them.
    while (owedControlC > 0 && typeControlC()) {
        --owedControlC;
    }
    owedControlC = 0;
    ReleaseSRWLockExclusive(&guard);
}

Editing::~Editing() {
    giveBack({});
}

Input Editing::read(std::string_view& bytes, int milliseconds) {
    while (true) {
        if (handedOut < translated.size()) {
            const std::size_t count = std::min(sizeof buffer, translated.size() - handedOut);
            std::memcpy(buffer, translated.data() + handedOut, count);
            handedOut += count;
            bytes = std::string_view(buffer, count);
            return Input::Bytes;
        }
        translated.clear();
        handedOut = 0;
        if (resized) {
            resized = false;
            return Input::Resized;
        }
        if (recordNext == recordCount) {
            recordNext = 0;
            recordCount = 0;
            // A deadline: a console that has put nothing in its input by
            // then (its answer to a question, say) has none to give.
            if (milliseconds >= 0
                && WaitForSingleObject(input, static_cast<DWORD>(milliseconds)) == WAIT_TIMEOUT) {
                return Input::TimedOut;
            }
            if (ReadConsoleInputW(input, records, static_cast<DWORD>(std::size(records)),
                                  &recordCount)
                == 0) {
                recordCount = 0;
                errno = EIO;
                return Input::Failed;
            }
        }
        // Up to a change of the window's size, so that the keys typed after
        // it are drawn at the size it made.
        while (recordNext < recordCount && !resized) {
            const INPUT_RECORD& record = records[recordNext++];
            if (record.EventType == KEY_EVENT) {
                const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
                keys.translate({key.bKeyDown != 0, key.wRepeatCount, key.wVirtualKeyCode,
                                static_cast<char16_t>(key.uChar.UnicodeChar),
                                static_cast<std::uint32_t>(key.dwControlKeyState)},
                               translated);
            } else if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
                resized = true;
            }
        }
    }
}

// A clearing of the screen (Ctrl-L) goes in a write of its own, before what
// is drawn after it: wine's console at a Unix terminal, which draws there
// what each write changed in the screen it holds, sends the clearing after
// the rows of the same write, and so left the screen empty.
bool Editing::write(std::string_view drawing) {
    constexpr std::string_view CLEAR = "\x1b[2J";
    const std::size_t at = drawing.rfind(CLEAR);
    if (at == std::string_view::npos) {
        return writeAll(drawing);
    }
    const std::size_t end = at + CLEAR.size();
    return writeAll(drawing.substr(0, end)) && writeAll(drawing.substr(end));
}

void Editing::showing(int rowsBelow) noexcept {
    AcquireSRWLockExclusive(&guard);
    endingLength = 0;
    if (rowsBelow >= 0) {
        char* end = ending;
        if (rowsBelow > 0) {
            *end++ = '\x1b';
            *end++ = '[';
            end = std::to_chars(end, ending + sizeof ending, rowsBelow).ptr;
            *end++ = 'B';
        }
        *end++ = '\r';
        *end++ = '\n';
        endingLength = static_cast<std::size_t>(end - ending);
    }
    ReleaseSRWLockExclusive(&guard);
}

void Editing::close(std::string_view last) {
    giveBack(last);
}

// No job control: the editor never asks (Options::suspend is off).
void Editing::stop() {}

// No SIGQUIT: the editor never asks (Options::quit is off).
void Editing::quit() {}

void restore() noexcept {
    giveBack({});
}

}  // namespace editor::terminal
