// The terminal on Windows: the console. Keys come as key events
// (ReadConsoleInputW), turned into a terminal's bytes (console_keys.h); the
// drawing goes out through WriteConsoleW as UTF-16, with virtual-terminal
// processing on, so that the painter's ANSI sequences move the cursor. While
// a line is edited the console neither echoes nor edits lines itself, and
// Ctrl-C is a key (processed input off); a window that changes its size
// reports it (window input on); a Ctrl-C that comes as a control event all
// the same is made a key. The console's modes are given back after each
// line and, by the control handler, when Ctrl-Break, the window's close or
// the end of the session ends the program meanwhile. Its code pages are
// never changed: the drawing is written as UTF-16.
#include "editor/terminal.h"

#include <windows.h>

#include <cerrno>
#include <string>

#include "editor/console_keys.h"

namespace editor::terminal {
namespace {

HANDLE input = INVALID_HANDLE_VALUE;
HANDLE output = INVALID_HANDLE_VALUE;

// The console's modes as found before a line, given back after it.
DWORD inputFound = 0;
DWORD outputFound = 0;

// Whether the modes are the editor's now. The control handler runs on a
// thread of its own: whichever gives them back first does.
volatile LONG editing = 0;

ConsoleKeys keys;
std::string typed;     // the bytes of the last key events read, as `read` hands them out
bool resized = false;  // a change of the window's size, to report after the keys before it

constexpr DWORD OUTPUT_MODE = ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING;

// Writes all of `text`, UTF-8, as UTF-16, a part at a time through a buffer
// on the stack, each part cut between characters. Allocates nothing.
bool writeAll(std::string_view text) {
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

// Ctrl-C as a control event while a line is edited, where the console
// raises one although processed input is off (wine at a Unix terminal, whose
// Ctrl-C is SIGINT), or another program sent it: the key Ctrl-C, put in the
// input for `read`. Ctrl-Break, the window closed, the session ending: the
// console given back before the default handler ends the program.
BOOL WINAPI onControl(DWORD event) {
    if (event == CTRL_C_EVENT && editing != 0) {
        INPUT_RECORD record{};
        record.EventType = KEY_EVENT;
        record.Event.KeyEvent.bKeyDown = TRUE;
        record.Event.KeyEvent.wRepeatCount = 1;
        record.Event.KeyEvent.wVirtualKeyCode = 'C';
        record.Event.KeyEvent.uChar.UnicodeChar = 0x03;
        record.Event.KeyEvent.dwControlKeyState = LEFT_CTRL_PRESSED;
        DWORD written = 0;
        if (WriteConsoleInputW(input, &record, 1, &written) != 0 && written == 1) {
            return TRUE;
        }
    }
    restore();
    return FALSE;
}

}  // namespace

bool open() {
    input = GetStdHandle(STD_INPUT_HANDLE);
    output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD inputMode = 0;
    DWORD outputMode = 0;
    if (GetConsoleMode(input, &inputMode) == 0 || GetConsoleMode(output, &outputMode) == 0) {
        return false;
    }
    // A console that neither echoes nor reads lines is another program's
    // business: plain reading, as on a terminal without ECHO and ICANON.
    constexpr DWORD COOKED = ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT;
    if ((inputMode & COOKED) != COOKED) {
        return false;
    }
    // An older console, without virtual-terminal processing, reads plainly.
    if (SetConsoleMode(output, outputMode | OUTPUT_MODE) == 0) {
        return false;
    }
    SetConsoleMode(output, outputMode);
    return true;
}

Options options() {
    Options options;
    options.quit = false;     // no SIGQUIT on Windows: Ctrl-\ does nothing
    options.suspend = false;  // nor job control: Ctrl-Z never stops the program,
    options.zEnds = true;     // and at an empty line it ends the input
    return options;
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
    // Pasted text comes as key events, a key at a time: no marks to ask for.
    GetConsoleMode(input, &inputFound);
    GetConsoleMode(output, &outputFound);
    SetConsoleCtrlHandler(onControl, TRUE);
    InterlockedExchange(&editing, 1);
    constexpr DWORD COOKED = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT
                             | ENABLE_VIRTUAL_TERMINAL_INPUT;
    SetConsoleMode(input, (inputFound & ~COOKED) | ENABLE_WINDOW_INPUT);
    SetConsoleMode(output, outputFound | OUTPUT_MODE);
}

Editing::~Editing() {
    restore();
    SetConsoleCtrlHandler(onControl, FALSE);
}

Input Editing::read(std::string_view& bytes) {
    typed.clear();
    while (true) {
        if (resized) {
            resized = false;
            return Input::Resized;
        }
        INPUT_RECORD records[64];
        DWORD count = 0;
        if (ReadConsoleInputW(input, records, 64, &count) == 0) {
            errno = EIO;
            return Input::Failed;
        }
        for (DWORD i = 0; i < count; ++i) {
            const INPUT_RECORD& record = records[i];
            if (record.EventType == KEY_EVENT) {
                const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
                keys.translate({key.bKeyDown != 0, key.wRepeatCount, key.wVirtualKeyCode,
                                static_cast<char16_t>(key.uChar.UnicodeChar),
                                static_cast<std::uint32_t>(key.dwControlKeyState)},
                               typed);
            } else if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
                resized = true;
            }
        }
        if (!typed.empty()) {
            bytes = typed;
            return Input::Bytes;
        }
    }
}

bool Editing::write(std::string_view drawing) {
    return writeAll(drawing);
}

void Editing::stop() {}

void Editing::quit() {}

void restore(std::string_view last) noexcept {
    if (InterlockedExchange(&editing, 0) == 0) {
        return;
    }
    writeAll(last);
    SetConsoleMode(input, inputFound);
    SetConsoleMode(output, outputFound);
}

}  // namespace editor::terminal
