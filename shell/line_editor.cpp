// Line editing through libedit's native interface. The library is loaded at
// run time, when both standard input and output are terminals, so that a
// script never loads it; without it the console reads plainly. It reads no
// settings file; it reads TERM and the terminal database, at a terminal only,
// and whatever it would say about them goes nowhere.
#include "shell/line_editor.h"

#include <dlfcn.h>
#include <histedit.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <new>
#include <string>

#include "shell/input.h"

#ifndef INTSET_LIBEDIT
#define INTSET_LIBEDIT "libedit.so.2"
#endif

struct LineEditor::State {
    explicit State(Completer completer) : complete(std::move(completer)) {}
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State();

    Completer complete;
    EditLine* editor = nullptr;
    History* history = nullptr;
    std::FILE* quiet = nullptr;  // where the library's own complaints go: /dev/null
    std::string prompt;          // shown by the library, which asks for it as it draws
    bool withdrawn = false;
};

namespace {

// The library's functions, looked up once it is loaded.
struct Library {
    decltype(&el_init) init = nullptr;
    decltype(&el_end) end = nullptr;
    decltype(&el_set) set = nullptr;
    decltype(&el_get) get = nullptr;
    decltype(&el_gets) gets = nullptr;
    decltype(&el_line) line = nullptr;
    decltype(&el_wline) wline = nullptr;
    decltype(&el_wgetc) wgetc = nullptr;
    decltype(&el_insertstr) insertstr = nullptr;
    decltype(&el_deletestr) deletestr = nullptr;
    decltype(&el_cursor) cursor = nullptr;
    decltype(&el_push) push = nullptr;
    decltype(&el_resize) resize = nullptr;
    decltype(&history_init) historyInit = nullptr;
    decltype(&history_end) historyEnd = nullptr;
    decltype(&::history) record = nullptr;
};
Library lib;

template <typename Function>
bool find(void* handle, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(handle, name));
    return function != nullptr;
}

// Loads the library once; returns whether it is there with all it needs.
bool load() {
    static const bool loaded = [] {
        void* handle = dlopen(INTSET_LIBEDIT, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            return false;
        }
        const bool found =
            find(handle, "el_init", lib.init) && find(handle, "el_end", lib.end)
            && find(handle, "el_set", lib.set) && find(handle, "el_get", lib.get)
            && find(handle, "el_gets", lib.gets) && find(handle, "el_line", lib.line)
            && find(handle, "el_wline", lib.wline) && find(handle, "el_wgetc", lib.wgetc)
            && find(handle, "el_insertstr", lib.insertstr)
            && find(handle, "el_deletestr", lib.deletestr) && find(handle, "el_cursor", lib.cursor)
            && find(handle, "el_push", lib.push) && find(handle, "el_resize", lib.resize)
            && find(handle, "history_init", lib.historyInit)
            && find(handle, "history_end", lib.historyEnd) && find(handle, "history", lib.record);
        if (!found) {
            dlclose(handle);
        }
        return found;
    }();
    return loaded;
}

// The terminal as the program found it: restored before the process stops or
// dies while a line is edited, so that the shell gets it back unchanged.
termios original{};
bool terminalFound = false;  // whether `original` holds it

// Set by the signal handlers, acted on by the next read of a character.
volatile std::sig_atomic_t resumed = 0;  // continued after a stop: draw the line afresh
volatile std::sig_atomic_t resized = 0;  // the window changed: fit the line to it

void setHandler(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);  // no SA_RESTART: a read is interrupted
}

// A signal that ends the program while a line is edited: give the terminal
// back, then die of the same signal once the handler returns.
void onEnding(int signal) {
    tcsetattr(STDIN_FILENO, TCSADRAIN, &original);
    setHandler(signal, SIG_DFL);
    raise(signal);
}

// A stop while a line is edited: the terminal as it was found while stopped,
// and as the editor has it once continued, with the line drawn afresh.
void onStop(int signal) {
    const int saved = errno;
    termios editing{};
    tcgetattr(STDIN_FILENO, &editing);
    tcsetattr(STDIN_FILENO, TCSADRAIN, &original);
    setHandler(signal, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, signal);
    raise(signal);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // stops here, until continued
    setHandler(signal, onStop);
    tcsetattr(STDIN_FILENO, TCSADRAIN, &editing);
    resumed = 1;
    errno = saved;
}

void onContinue(int /*signal*/) {
    resumed = 1;
}

void onResize(int /*signal*/) {
    resized = 1;
}

// The handlers of the signals that arrive while a line is edited, installed
// for the one line and taken away after it. A signal that was ignored is left
// ignored.
class SignalsWhileEditing {
public:
    SignalsWhileEditing() {
        for (std::size_t i = 0; i < std::size(SIGNALS); ++i) {
            sigaction(SIGNALS[i].number, nullptr, &saved[i]);
            if (saved[i].sa_handler != SIG_IGN) {
                setHandler(SIGNALS[i].number, SIGNALS[i].handler);
            }
        }
    }
    ~SignalsWhileEditing() {
        for (std::size_t i = 0; i < std::size(SIGNALS); ++i) {
            sigaction(SIGNALS[i].number, &saved[i], nullptr);
        }
    }
    SignalsWhileEditing(const SignalsWhileEditing&) = delete;
    SignalsWhileEditing& operator=(const SignalsWhileEditing&) = delete;

    // Whether `signal` does what it would do without the editor, rather
    // than nothing: the keys that stand for it then raise it.
    static bool heeded(int signal) {
        struct sigaction current {};
        sigaction(signal, nullptr, &current);
        return current.sa_handler != SIG_IGN;
    }

private:
    struct Handled {
        int number;
        void (*handler)(int);
    };
    static constexpr Handled SIGNALS[] = {
        {SIGINT, onEnding}, {SIGQUIT, onEnding},   {SIGTERM, onEnding},  {SIGHUP, onEnding},
        {SIGTSTP, onStop},  {SIGCONT, onContinue}, {SIGWINCH, onResize},
    };
    struct sigaction saved[std::size(SIGNALS)]{};
};

LineEditor::State& stateOf(EditLine* editor) {
    void* data = nullptr;
    lib.get(editor, EL_CLIENTDATA, &data);
    return *static_cast<LineEditor::State*>(data);
}

char* promptOf(EditLine* editor) {
    return stateOf(editor).prompt.data();
}

void show(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

// Reads the next character for the library: one UTF-8 character from the
// terminal, waited for when the terminal is non-blocking; bytes that are no
// UTF-8 are dropped. After a stop the line is drawn afresh, after a change of
// the window it is fitted to it.
int readCharacter(EditLine* editor, wchar_t* c) {
    std::mbstate_t decoding{};
    while (true) {
        if (resumed != 0) {
            resumed = 0;
            lib.set(editor, EL_REFRESH);
        }
        if (resized != 0) {
            resized = 0;
            lib.resize(editor);
        }
        char byte = 0;
        const ssize_t count = read(STDIN_FILENO, &byte, 1);
        if (count == 1) {
            const std::size_t decoded = std::mbrtowc(c, &byte, 1, &decoding);
            if (decoded == static_cast<std::size_t>(-2)) {
                continue;  // more bytes of the character to come
            }
            if (decoded == static_cast<std::size_t>(-1)) {
                decoding = {};
                continue;
            }
            return 1;
        }
        if (count == 0) {
            return 0;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            pollfd entry{STDIN_FILENO, POLLIN, 0};
            if (poll(&entry, 1, -1) < 0 && errno != EINTR) {
                return -1;
            }
        } else if (errno != EINTR) {
            return -1;
        }
    }
}

// Ctrl-C: the rest of the line is drawn, then "^C", and the line is dropped
// with whatever the current command had before it.
unsigned char withdraw(EditLine* editor, int /*key*/) {
    const LineInfo* line = lib.line(editor);
    std::fwrite(line->cursor, 1, static_cast<std::size_t>(line->lastchar - line->cursor), stdout);
    show("^C\n");
    stateOf(editor).withdrawn = true;
    return CC_EOF;
}

// Ctrl-Z, which arrives as a key while a line is edited: stop as the
// terminal would have stopped the job; the line is drawn afresh after `fg`.
unsigned char suspend(EditLine* /*editor*/, int /*key*/) {
    if (!SignalsWhileEditing::heeded(SIGTSTP)) {
        return CC_NORM;
    }
    show("\n");
    kill(0, SIGTSTP);
    resumed = 0;  // drawn afresh here, on the row below
    return CC_REDISPLAY;
}

// Ctrl-\, likewise: quit as the terminal's key would, the terminal restored.
unsigned char quitKey(EditLine* /*editor*/, int /*key*/) {
    if (SignalsWhileEditing::heeded(SIGQUIT)) {
        kill(0, SIGQUIT);
    }
    return CC_NORM;
}

// The editing keys that terminals send as escape sequences.
enum class Key { None, Left, Right, WordLeft, WordRight, Up, Down, Home, End, Delete };

// The key of the sequence ESC `intro` `parameters` `final`, `intro` being
// '[' or 'O'; `alt` when ESC came twice, as rxvt sends Alt. Every other
// sequence (function keys, Insert, Page Up and Down, the keypad) is no key.
Key keyOf(wchar_t intro, std::wstring_view parameters, wchar_t final, bool alt) {
    // The first parameter and the modifier, 1 + (Shift 1, Alt 2, Ctrl 4,
    // Meta 8): "1;5" is Ctrl; a lone "5" before an arrow is Ctrl as well.
    int first = 0;
    int modifier = 1;
    const std::size_t semicolon = parameters.find(L';');
    for (const wchar_t c : parameters.substr(0, semicolon)) {
        first = std::min(first * 10 + (c - L'0'), 1000);
    }
    if (semicolon != std::wstring_view::npos) {
        modifier = 0;
        for (const wchar_t c : parameters.substr(semicolon + 1)) {
            modifier = std::min(modifier * 10 + (c - L'0'), 1000);
        }
    } else if (final >= L'A' && final <= L'D' && first > 1) {
        modifier = first;
    }
    const bool word = alt || ((modifier - 1) & (2 | 4 | 8)) != 0;
    switch (final) {
    case L'A': return Key::Up;
    case L'B': return Key::Down;
    case L'C': return word ? Key::WordRight : Key::Right;
    case L'D': return word ? Key::WordLeft : Key::Left;
    // rxvt: Ctrl with the arrows after O, Shift after [.
    case L'a': return Key::Up;
    case L'b': return Key::Down;
    case L'c': return intro == L'O' || alt ? Key::WordRight : Key::Right;
    case L'd': return intro == L'O' || alt ? Key::WordLeft : Key::Left;
    case L'H': return Key::Home;
    case L'F': return Key::End;
    // VT220 keys by number; rxvt ends them with ^ for Ctrl, $ for Shift, @ for both.
    case L'~':
    case L'^':
    case L'$':
    case L'@':
        if (intro != L'[') {
            return Key::None;
        }
        switch (first) {
        case 1:
        case 7: return Key::Home;
        case 4:
        case 8: return Key::End;
        case 3: return Key::Delete;
        default: return Key::None;
        }
    default: return Key::None;
    }
}

// Where a word move from the cursor lands, as readline moves, words being
// letters and digits: back to the start of this word or the one before, on
// to the end of this word or the next.
int wordMove(const LineInfoW* line, bool forward) {
    const auto inWord = [](wchar_t c) { return std::iswalnum(static_cast<wint_t>(c)) != 0; };
    const wchar_t* at = line->cursor;
    if (forward) {
        while (at < line->lastchar && !inWord(*at)) {
            ++at;
        }
        while (at < line->lastchar && inWord(*at)) {
            ++at;
        }
    } else {
        while (at > line->buffer && !inWord(at[-1])) {
            --at;
        }
        while (at > line->buffer && inWord(at[-1])) {
            --at;
        }
    }
    return static_cast<int>(at - line->cursor);
}

// Does what a key does to the line.
unsigned char press(EditLine* editor, Key key) {
    const LineInfoW* line = lib.wline(editor);
    const int before = static_cast<int>(line->cursor - line->buffer);
    const int after = static_cast<int>(line->lastchar - line->cursor);
    switch (key) {
    case Key::None: return CC_NORM;
    case Key::Left: lib.cursor(editor, -1); return CC_CURSOR;
    case Key::Right: lib.cursor(editor, 1); return CC_CURSOR;
    case Key::WordLeft: lib.cursor(editor, wordMove(line, false)); return CC_CURSOR;
    case Key::WordRight: lib.cursor(editor, wordMove(line, true)); return CC_CURSOR;
    case Key::Home: lib.cursor(editor, -before); return CC_CURSOR;
    case Key::End: lib.cursor(editor, after); return CC_CURSOR;
    // Through the history keys of the emacs bindings, Ctrl-P and Ctrl-N.
    case Key::Up: lib.push(editor, "\x10"); return CC_NORM;
    case Key::Down: lib.push(editor, "\x0e"); return CC_NORM;
    case Key::Delete:
        if (after == 0) {
            return CC_NORM;
        }
        lib.cursor(editor, 1);
        lib.deletestr(editor, 1);
        return CC_REFRESH;
    }
    return CC_NORM;
}

// The most parameter characters kept of a sequence; one with more is read
// to its end and dropped, as no editing key sends so many.
constexpr std::size_t LONGEST_SEQUENCE = 16;

// ESC [ or ESC O has come: reads the rest of the sequence, up to its final
// character, and does what its key does; a sequence of no editing key is
// dropped whole. A character that cannot belong to a sequence ends it, and
// is then read as itself.
unsigned char escape(EditLine* editor, bool alt, wchar_t intro) {
    std::wstring parameters;
    wchar_t c = 0;
    if (lib.wgetc(editor, &c) != 1) {
        return CC_NORM;
    }
    if (intro == L'[' && c == L'[') {  // the Linux console's F1 to F5: ESC [ [ A to E
        lib.wgetc(editor, &c);
        return CC_NORM;
    }
    // Parameters; a '$' after them is rxvt's Shift, and ends the sequence.
    while ((c >= L'0' && c <= L'?') || (c >= L' ' && c <= L'/' && c != L'$')) {
        if (parameters.size() < LONGEST_SEQUENCE) {
            parameters.push_back(c);
        }
        if (lib.wgetc(editor, &c) != 1) {
            return CC_NORM;
        }
    }
    if (c < L' ' || c > L'~') {
        if (c < L' ') {
            const char text[] = {static_cast<char>(c), '\0'};
            lib.push(editor, text);
        }
        return CC_NORM;
    }
    const bool numeric = std::all_of(parameters.begin(), parameters.end(), [](wchar_t p) {
        return (p >= L'0' && p <= L'9') || p == L';';
    });
    const bool key = numeric && parameters.size() < LONGEST_SEQUENCE;
    return press(editor, key ? keyOf(intro, parameters, c, alt) : Key::None);
}

// Alt-B and Alt-F, the word moves of emacs, as Ctrl-Left and Ctrl-Right move.
unsigned char wordLeftKey(EditLine* editor, int /*key*/) {
    return press(editor, Key::WordLeft);
}

unsigned char wordRightKey(EditLine* editor, int /*key*/) {
    return press(editor, Key::WordRight);
}

unsigned char escapeKey(EditLine* editor, int key) {
    return escape(editor, false, static_cast<wchar_t>(key));
}

unsigned char altEscapeKey(EditLine* editor, int key) {
    return escape(editor, true, static_cast<wchar_t>(key));
}

// The terminal's size, 80 by 24 when it cannot tell.
winsize windowSize() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
        size.ws_col = 80;
        size.ws_row = 24;
    }
    return size;
}

// Matches are listed in columns wide enough for any value.
constexpr std::size_t COLUMN = 13;

// Tab: completes the word before the cursor as far as every match agrees,
// or lists the matches below the line when it cannot go further.
unsigned char completeWord(EditLine* editor, int /*key*/) {
    try {
        LineEditor::State& state = stateOf(editor);
        const LineInfo* line = lib.line(editor);
        const std::string_view before(line->buffer,
                                      static_cast<std::size_t>(line->cursor - line->buffer));
        // At most a screenful: the rows but those of the line being edited
        // and one for the count.
        const winsize size = windowSize();
        const std::size_t edited = static_cast<std::size_t>(line->lastchar - line->buffer);
        const std::size_t lineRows = (state.prompt.size() + edited) / size.ws_col + 1;
        const std::size_t columns = std::max<std::size_t>(1, size.ws_col / COLUMN);
        const std::size_t rows = size.ws_row > lineRows + 1 ? size.ws_row - lineRows - 1 : 1;
        const Completion found = state.complete(before, columns * rows);
        if (found.words.empty()) {
            return CC_REFRESH_BEEP;
        }
        if (found.complete) {
            lib.insertstr(editor, (found.words.front().substr(found.typed) + " ").c_str());
            return CC_REFRESH;
        }
        const std::string prefix = commonPrefix(found.words);
        if (found.more == 0 && prefix.size() > found.typed) {
            lib.insertstr(editor, prefix.substr(found.typed).c_str());
            return CC_REFRESH;
        }
        std::string list = "\n";
        for (std::size_t i = 0; i < found.words.size(); ++i) {
            const bool last = (i + 1) % columns == 0 || i + 1 == found.words.size();
            list += found.words[i];
            list += last ? std::string("\n") : std::string(COLUMN - found.words[i].size(), ' ');
        }
        if (found.more > 0) {
            list += "... and " + std::to_string(found.more) + " more\n";
        }
        // The library redraws from the row it thinks the cursor is on, up to
        // the prompt's first: leave that many blank rows below the list.
        list.append((state.prompt.size() + before.size()) / size.ws_col, '\n');
        show(list.c_str());
        return CC_REDISPLAY;
    } catch (...) {
        return CC_ERROR;  // no exception may cross the library
    }
}

// The program's own editing functions, and the keys bound to them and to
// the library's, over its emacs bindings.
struct Function {
    const char* name;
    const char* help;
    unsigned char (*function)(EditLine*, int);
};
constexpr Function FUNCTIONS[] = {
    {"intset-withdraw", "Take back the command being typed", withdraw},
    {"intset-suspend", "Stop, as Ctrl-Z does", suspend},
    {"intset-quit", "Quit, as Ctrl-\\ does", quitKey},
    {"intset-complete", "Complete a command word or a value", completeWord},
    {"intset-escape", "An editing key's escape sequence; others are dropped", escapeKey},
    {"intset-alt-escape", "The same with Alt, as rxvt sends it", altEscapeKey},
    {"intset-word-left", "Back to the start of a word", wordLeftKey},
    {"intset-word-right", "On to the end of a word", wordRightKey},
};

struct Binding {
    const char* key;
    const char* function;
};
constexpr Binding BINDINGS[] = {
    {"^C", "intset-withdraw"},        {"^Z", "intset-suspend"},
    {"^\\", "intset-quit"},           {"^I", "intset-complete"},
    {"^W", "ed-delete-prev-word"},    {"^U", "em-kill-line"},
    {"\\e[", "intset-escape"},        {"\\eO", "intset-escape"},
    {"\\e\\e[", "intset-alt-escape"}, {"\\e\\eO", "intset-alt-escape"},
    {"\\eb", "intset-word-left"},     {"\\ef", "intset-word-right"},
};

}  // namespace

LineEditor::State::~State() {
    if (editor != nullptr) {
        lib.end(editor);
    }
    if (history != nullptr) {
        lib.historyEnd(history);
    }
    if (quiet != nullptr) {
        std::fclose(quiet);
    }
}

std::unique_ptr<LineEditor> LineEditor::open(Completer complete) {
    if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0
        || tcgetattr(STDIN_FILENO, &original) != 0 || !load()) {
        return nullptr;
    }
    terminalFound = true;
    // The library drops every byte it cannot decode in the locale; the
    // terminal is taken to speak UTF-8, so that typed text reaches the
    // reader as it was typed.
    std::setlocale(LC_CTYPE, "C.UTF-8");
    auto state = std::make_unique<State>(std::move(complete));
    state->quiet = std::fopen("/dev/null", "w");
    if (state->quiet == nullptr) {
        return nullptr;
    }
    state->editor = lib.init("intset", stdin, stdout, state->quiet);
    state->history = lib.historyInit();
    if (state->editor == nullptr || state->history == nullptr) {
        // They fail only when memory runs out.
        if (const std::new_handler outOfMemory = std::get_new_handler()) {
            outOfMemory();
        }
        return nullptr;
    }
    EditLine* editor = state->editor;
    HistEvent event{};
    lib.record(state->history, &event, H_SETSIZE, 1000);
    lib.record(state->history, &event, H_SETUNIQUE, 1);
    lib.set(editor, EL_CLIENTDATA, state.get());
    lib.set(editor, EL_EDITOR, "emacs");
    lib.set(editor, EL_HIST, lib.record, state->history);
    lib.set(editor, EL_PROMPT, promptOf);
    lib.set(editor, EL_GETCFN, readCharacter);
    // While a line is edited the signal keys arrive as keys: Ctrl-C takes
    // the line back instead of killing the program, and whatever runs it
    // (a script waiting for it, say) sees no signal.
    lib.set(editor, EL_SETTY, "-d", "-isig", nullptr);
    for (const Function& function : FUNCTIONS) {
        lib.set(editor, EL_ADDFN, function.name, function.help, function.function);
    }
    for (const Binding& binding : BINDINGS) {
        lib.set(editor, EL_BIND, binding.key, binding.function, nullptr);
    }
    return std::unique_ptr<LineEditor>(new LineEditor(std::move(state)));
}

LineEditor::LineEditor(std::unique_ptr<State> opened) : state(std::move(opened)) {}

LineEditor::~LineEditor() = default;

LineRead LineEditor::readLine(std::string_view prompt, std::string_view& line) {
    state->prompt.assign(prompt);
    state->withdrawn = false;
    lib.resize(state->editor);  // the window may have changed since the last line
    int count = 0;
    const char* text = nullptr;
    {
        const SignalsWhileEditing signals;
        text = lib.gets(state->editor, &count);
    }
    if (state->withdrawn) {
        return LineRead::Withdrawn;
    }
    if (text == nullptr || count <= 0) {
        if (count < 0) {
            return LineRead::Failed;
        }
        show("\n");  // the shell's prompt goes on a line of its own
        return LineRead::End;
    }
    line = std::string_view(text, static_cast<std::size_t>(count));
    if (!std::all_of(line.begin(), line.end(), [](char c) { return isSpace(c); })) {
        HistEvent event{};
        lib.record(state->history, &event, H_ENTER, text);
    }
    return LineRead::Line;
}

void LineEditor::restoreTerminal() {
    if (terminalFound) {
        tcsetattr(STDIN_FILENO, TCSADRAIN, &original);
    }
}
