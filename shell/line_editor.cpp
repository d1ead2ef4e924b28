// Line editing at a terminal with the program's own editor (editor/): for
// each line the terminal is set up, the keys are fed to the editor, its
// drawing goes to the screen, and what it made of the line goes back to the
// console. Tab completes through the shell's completion.
#include "shell/line_editor.h"

#include <cerrno>
#include <string>

#include "editor/editor.h"
#include "editor/terminal.h"

namespace {
constexpr std::size_t READ = 4096;  // the most one read of the terminal brings
}  // namespace

struct LineEditor::State {
    State(editor::Complete complete, editor::Options options)
        : editor(std::move(complete), options), dumb(options.dumb) {
        ahead.reserve(READ);  // the rest of one read at most: it never grows
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() { editor::terminal::close(); }

    editor::Editor editor;
    std::string drawing;  // what the last key drew, written whole
    std::string ahead;    // typed after the last line ended, for the next
    bool dumb;            // the one-row painter, and no bracketed paste
};

std::unique_ptr<LineEditor> LineEditor::open(int in, int out, Completer complete) {
    if (!editor::terminal::open(in, out)) {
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
    using editor::terminal::Editing;
    using editor::terminal::Input;
    editor::Editor& editor = state->editor;
    std::string& drawing = state->drawing;
    std::string& ahead = state->ahead;
    // The terminal is set up before the prompt shows, so that no key typed
    // once it is there reaches a terminal that is not yet the editor's.
    Editing terminal(!state->dumb);
    editor::Size size = editor::terminal::size();
    drawing.clear();
    editor.begin(prompt, size, drawing);
    // The keys typed ahead of this line come first, then each read's.
    std::string_view bytes = ahead;
    bool fromAhead = true;
    bool shown = true;  // whether the screen shows the line: not after a Ctrl-Z
    while (true) {
        std::size_t used = 0;
        const Event event = bytes.empty() ? Event::None : editor.feed(bytes, drawing, used);
        bytes.remove_prefix(used);
        switch (event) {
        case Event::Line:
        case Event::End:
        case Event::Withdrawn: {
            // What was typed after the key that ended the line is the next line's.
            if (fromAhead) {
                ahead.erase(0, ahead.size() - bytes.size());
            } else {
                ahead.assign(bytes);
            }
            terminal.close(drawing);
            drawing.clear();
            if (event == Event::Line) {
                line = editor.line();
                return LineRead::Line;
            }
            return event == Event::End ? LineRead::End : LineRead::Withdrawn;
        }
        case Event::Suspend:
            terminal.write(drawing);
            drawing.clear();
            shown = false;  // the editor ended the line before the stop
            Editing::showing(-1);
            Editing::stop();
            continue;
        case Event::Quit:
            terminal.write(drawing);
            drawing.clear();
            Editing::showing(editor.rowsBelowCursor());
            Editing::quit();
            continue;
        case Event::None: break;
        }
        shown = shown || !drawing.empty();
        terminal.write(drawing);
        drawing.clear();
        Editing::showing(shown ? editor.rowsBelowCursor() : -1);
        ahead.clear();  // all fed
        fromAhead = false;
        switch (terminal.read(bytes)) {
        case Input::Bytes: break;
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
        case Input::End: editor::terminal::restore(); return LineRead::End;
        case Input::Failed: {
            const int error = errno;
            editor::terminal::restore();  // the message that follows goes on a line of its own
            errno = error;
            return LineRead::Failed;
        }
        }
    }
}

void LineEditor::restoreTerminal() {
    editor::terminal::restore();
}
