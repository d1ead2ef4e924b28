// Line editing at a terminal with the program's own editor (editor/): for
// each line the terminal is set up, the keys are fed to the editor, its
// drawing goes to the screen, and what it made of the line goes back to the
// console. Tab completes through the shell's completion.
#include "shell/line_editor.h"

#include <cerrno>
#include <string>

#include "editor/editor.h"
#include "editor/terminal.h"

struct LineEditor::State {
    State(editor::Complete complete, editor::Options options)
        : editor(std::move(complete), options), dumb(options.dumb) {}

    editor::Editor editor;
    std::string drawing;     // what the last key drew, written whole
    std::string_view typed;  // bytes read and not yet fed to the editor
    bool dumb;               // the one-row painter, and no bracketed paste
};

namespace {

// What ends the line on the screen, kept for a way out that cannot ask the
// editor (out of memory): the rows of the drawing below the cursor's, or -1
// when no line is drawn. Set after each drawing.
int rowsBelow = -1;

// Writes "\x1b[<rows>B\r\n" into `out`, which holds at least 32 bytes;
// returns its length. Allocates nothing.
std::size_t lineEnd(int rows, char* out) {
    std::size_t length = 0;
    if (rows > 0) {
        char digits[12];
        std::size_t count = 0;
        for (auto left = static_cast<unsigned>(rows); left > 0; left /= 10) {
            digits[count++] = static_cast<char>('0' + left % 10);
        }
        out[length++] = '\x1b';
        out[length++] = '[';
        while (count > 0) {
            out[length++] = digits[--count];
        }
        out[length++] = 'B';
    }
    out[length++] = '\r';
    out[length++] = '\n';
    return length;
}

// Ends the line on the screen, if one is drawn, and gives the terminal back.
void giveBack() noexcept {
    char end[32];
    const std::size_t length = rowsBelow >= 0 ? lineEnd(rowsBelow, end) : 0;
    rowsBelow = -1;
    editor::terminal::restore(std::string_view(end, length));
}

}  // namespace

std::unique_ptr<LineEditor> LineEditor::open(Completer complete) {
    if (!editor::terminal::open()) {
        return nullptr;
    }
    editor::Complete matches = [complete = std::move(complete)](std::string_view before,
                                                                std::size_t limit) {
        Completion found = complete(before, limit);
        return editor::Matches{found.typed, std::move(found.words), found.more, found.complete};
    };
    return std::unique_ptr<LineEditor>(
        new LineEditor(std::make_unique<State>(std::move(matches), editor::terminal::options())));
}

LineEditor::LineEditor(std::unique_ptr<State> opened) : state(std::move(opened)) {}

LineEditor::~LineEditor() = default;

LineRead LineEditor::readLine(std::string_view prompt, std::string_view& line) {
    using editor::Event;
    using editor::terminal::Input;
    editor::Editor& editor = state->editor;
    std::string& drawing = state->drawing;
    // The terminal is set up before the prompt shows, so that no key typed
    // once it is there reaches a terminal that is not yet the editor's.
    editor::terminal::Editing terminal(!state->dumb);
    editor::Size size = editor::terminal::size();
    drawing.clear();
    editor.begin(prompt, size, drawing);
    Event event = Event::None;
    while (true) {
        terminal.write(drawing);
        drawing.clear();
        switch (event) {
        case Event::None: break;
        case Event::Suspend: editor::terminal::Editing::stop(); break;
        case Event::Quit: editor::terminal::Editing::quit(); break;
        case Event::Line:
            rowsBelow = -1;
            line = editor.line();
            return LineRead::Line;
        case Event::End: rowsBelow = -1; return LineRead::End;
        case Event::Withdrawn: rowsBelow = -1; return LineRead::Withdrawn;
        }
        rowsBelow = editor.rowsBelowCursor();
        event = Event::None;
        std::string_view& bytes = state->typed;
        // What came after a key that ended the last line is the next line's.
        const Input input = bytes.empty() ? terminal.read(bytes) : Input::Bytes;
        switch (input) {
        case Input::Bytes:
            while (!bytes.empty() && event == Event::None) {
                event = editor.feed(static_cast<unsigned char>(bytes.front()), drawing);
                bytes.remove_prefix(1);
            }
            break;
        case Input::Resized:
            size = editor::terminal::size();
            editor.resize(size, drawing);
            break;
        case Input::Resumed: {
            // Drawn afresh below whatever the shell wrote, then fitted to
            // the window, which may have changed meanwhile.
            editor.redraw(drawing);
            const editor::Size now = editor::terminal::size();
            if (now.columns != size.columns || now.rows != size.rows) {
                size = now;
                editor.resize(size, drawing);
            }
            break;
        }
        case Input::End: giveBack(); return LineRead::End;
        case Input::Failed: {
            const int error = errno;
            giveBack();  // the message that follows goes on a line of its own
            errno = error;
            return LineRead::Failed;
        }
        }
    }
}

void LineEditor::restoreTerminal() {
    giveBack();
}
