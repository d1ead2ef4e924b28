// Line editing through libedit's native interface. It reads no settings
// file; it reads TERM and the terminal database, at a terminal only.
#include "shell/line_editor.h"

#include <histedit.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <new>
#include <string>

#include "shell/completion.h"
#include "shell/input.h"

struct LineEditor::State {
    explicit State(const IntSet& values) : table(values) {}
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    const IntSet& table;
    EditLine* editor = nullptr;
    History* history = nullptr;
    std::string prompt;    // shown by the library, which asks for it as it draws
    std::string previous;  // the line before: it may have named the command whose number is awaited
    bool withdrawn = false;

    ~State() {
        if (editor != nullptr) {
            el_end(editor);
        }
        if (history != nullptr) {
            history_end(history);
        }
    }
};

namespace {

// The terminal as the program found it: restored before the process stops or
// dies while a line is edited, so that the shell gets it back unchanged.
termios original{};

void restoreTerminal() {
    tcsetattr(STDIN_FILENO, TCSADRAIN, &original);
}

// Termination while a line is edited: give the terminal back, then die of
// the same signal.
void onTermination(int signal) {
    restoreTerminal();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

LineEditor::State& stateOf(EditLine* editor) {
    void* data = nullptr;
    el_get(editor, EL_CLIENTDATA, &data);
    return *static_cast<LineEditor::State*>(data);
}

char* promptOf(EditLine* editor) {
    return stateOf(editor).prompt.data();
}

void show(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

// Ctrl-C: the rest of the line is drawn, then "^C", and the line is dropped
// with whatever the current command had before it.
unsigned char withdraw(EditLine* editor, int /*key*/) {
    const LineInfo* line = el_line(editor);
    std::fwrite(line->cursor, 1, static_cast<std::size_t>(line->lastchar - line->cursor), stdout);
    show("^C\n");
    stateOf(editor).withdrawn = true;
    return CC_EOF;
}

// Ctrl-Z, which arrives as a key while a line is edited: stop as the
// terminal would have stopped the job, and draw the line afresh after `fg`.
unsigned char suspend(EditLine* /*editor*/, int /*key*/) {
    termios editing{};
    tcgetattr(STDIN_FILENO, &editing);
    restoreTerminal();
    show("\n");
    kill(0, SIGTSTP);
    tcsetattr(STDIN_FILENO, TCSADRAIN, &editing);
    return CC_REDISPLAY;
}

// Ctrl-\, likewise: quit as the terminal's key would, with the terminal restored.
unsigned char quitKey(EditLine* /*editor*/, int /*key*/) {
    restoreTerminal();
    kill(0, SIGQUIT);
    return CC_REDISPLAY;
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
        const LineInfo* line = el_line(editor);
        std::string before(line->buffer, line->cursor);
        if (state.prompt.empty()) {
            before.insert(0, state.previous);  // the number awaited by the line before
        }
        // At most a screenful: the rows but those of the line being edited
        // and one for the count.
        const winsize size = windowSize();
        const auto typed = static_cast<std::size_t>(line->cursor - line->buffer);
        const auto edited = static_cast<std::size_t>(line->lastchar - line->buffer);
        const std::size_t lineRows = (state.prompt.size() + edited) / size.ws_col + 1;
        const std::size_t columns = std::max<std::size_t>(1, size.ws_col / COLUMN);
        const std::size_t rows = size.ws_row > lineRows + 1 ? size.ws_row - lineRows - 1 : 1;
        const Completion found = complete(before, state.table, columns * rows);
        if (found.words.empty()) {
            return CC_REFRESH_BEEP;
        }
        if (found.complete) {
            el_insertstr(editor, (found.words.front().substr(found.typed) + " ").c_str());
            return CC_REFRESH;
        }
        const std::string prefix = commonPrefix(found.words);
        if (found.more == 0 && prefix.size() > found.typed) {
            el_insertstr(editor, prefix.substr(found.typed).c_str());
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
        list.append((state.prompt.size() + typed) / size.ws_col, '\n');
        show(list.c_str());
        return CC_REDISPLAY;
    } catch (const std::bad_alloc&) {
        return CC_ERROR;  // no exception may cross the library
    }
}

}  // namespace

std::unique_ptr<LineEditor> LineEditor::open(const IntSet& table) {
    if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0
        || tcgetattr(STDIN_FILENO, &original) != 0) {
        return nullptr;
    }
    // The library drops every byte it cannot decode in the locale; the
    // terminal is taken to speak UTF-8, so that typed text reaches the
    // reader as it was typed.
    std::setlocale(LC_CTYPE, "C.UTF-8");
    auto state = std::make_unique<State>(table);
    state->editor = el_init("intset", stdin, stdout, stderr);
    state->history = history_init();
    if (state->editor == nullptr || state->history == nullptr) {
        return nullptr;
    }
    EditLine* editor = state->editor;
    HistEvent event{};
    history(state->history, &event, H_SETSIZE, 1000);
    history(state->history, &event, H_SETUNIQUE, 1);
    el_set(editor, EL_CLIENTDATA, state.get());
    el_set(editor, EL_EDITOR, "emacs");
    el_set(editor, EL_HIST, history, state->history);
    el_set(editor, EL_PROMPT, promptOf);
    // While a line is edited the signal keys arrive as keys: Ctrl-C takes
    // the line back instead of killing the program, and whatever runs it
    // (a script waiting for it, say) sees no signal.
    el_set(editor, EL_SETTY, "-d", "-isig", nullptr);
    el_set(editor, EL_ADDFN, "intset-withdraw", "Take back the command being typed", withdraw);
    el_set(editor, EL_ADDFN, "intset-suspend", "Stop, as Ctrl-Z does", suspend);
    el_set(editor, EL_ADDFN, "intset-quit", "Quit, as Ctrl-\\ does", quitKey);
    el_set(editor, EL_ADDFN, "intset-complete", "Complete a command word or a value", completeWord);
    el_set(editor, EL_BIND, "^C", "intset-withdraw", nullptr);
    el_set(editor, EL_BIND, "^Z", "intset-suspend", nullptr);
    el_set(editor, EL_BIND, "^\\", "intset-quit", nullptr);
    el_set(editor, EL_BIND, "^I", "intset-complete", nullptr);
    el_set(editor, EL_BIND, "^W", "ed-delete-prev-word", nullptr);
    el_set(editor, EL_BIND, "^U", "em-kill-line", nullptr);
    for (const char* home : {"\\e[H", "\\e[1~", "\\eOH", "\\e[7~"}) {
        el_set(editor, EL_BIND, home, "ed-move-to-beg", nullptr);
    }
    for (const char* end : {"\\e[F", "\\e[4~", "\\eOF", "\\e[8~"}) {
        el_set(editor, EL_BIND, end, "ed-move-to-end", nullptr);
    }
    for (const int signal : {SIGTERM, SIGHUP}) {
        std::signal(signal, onTermination);
    }
    return std::unique_ptr<LineEditor>(new LineEditor(std::move(state)));
}

LineEditor::LineEditor(std::unique_ptr<State> opened) : state(std::move(opened)) {}

LineEditor::~LineEditor() = default;

LineEditor::Read LineEditor::readLine(std::string_view prompt, std::string_view& line) {
    state->prompt.assign(prompt);
    state->withdrawn = false;
    el_resize(state->editor);  // the window may have changed since the last line
    int count = 0;
    const char* text = el_gets(state->editor, &count);
    while (text == nullptr && count < 0 && errno == EINTR && !state->withdrawn) {
        text = el_gets(state->editor, &count);  // a signal that did not end the program
    }
    if (state->withdrawn) {
        state->previous.clear();
        return Read::Withdrawn;
    }
    if (text == nullptr || count <= 0) {
        if (count < 0) {
            return Read::Failed;
        }
        show("\n");  // the shell's prompt goes on a line of its own
        return Read::End;
    }
    line = std::string_view(text, static_cast<std::size_t>(count));
    state->previous.assign(line);
    if (!std::all_of(line.begin(), line.end(), [](char c) { return isSpace(c); })) {
        HistEvent event{};
        history(state->history, &event, H_ENTER, text);
    }
    return Read::Line;
}
