// Line editing at a terminal with the program's own editor (editor/): for
// each line the terminal is set up, the keys are fed to the editor, its
// drawing goes to the screen, and what it made of the line goes back to the
// console. Tab completes through the shell's completion.
#include "shell/line_editor.h"

#include <cerrno>
#include <optional>
#include <string>
#include <utility>

#include "editor/editor.h"
#include "editor/keys.h"
#include "system/terminal.h"

namespace {

using editor::terminal::Editing;
using editor::terminal::Input;

constexpr std::size_t READ = 4096;  // the most one read of the terminal brings

// Where is the cursor (Device Status Report), and how long the terminal has
// to answer: the answer comes at once from any terminal that gives one.
constexpr std::string_view ASK_CURSOR = "\x1b[6n";
constexpr int ANSWER_MILLISECONDS = 200;

// What ended a wait for the answer that the caller must act on, with its errno.
struct Owed {
    Input input;
    int error;
};

// The bytes of one read while answers are awaited: each goes to `held`, but
// the answers, which are counted off `asked`. The last one's report, once
// every question is answered, with what the read brought after it held too.
std::optional<editor::CursorReport> holdAround(std::string_view bytes, editor::KeyReader& reader,
                                               int& asked, std::string& held) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        held += bytes[i];
        for (const editor::Key& key : reader.feed(static_cast<unsigned char>(bytes[i]))) {
            if (key.name != editor::KeyName::CursorReport) {
                continue;
            }
            const std::size_t start = held.rfind('\x1b');  // ESC [ row ; column R
            held.erase(start == std::string::npos ? held.size() : start);
            if (--asked == 0) {
                held.append(bytes.substr(i + 1));
                return editor::CursorReport{key.row, key.column};
            }
        }
    }
    return std::nullopt;
}

// After a change of size: asks the terminal where its cursor is, and waits
// for the answer. Each further change of size meanwhile asks again (`size`
// follows it), and the last answer is the one taken. What else is typed
// meanwhile goes to `held`, in order; the wait ends with the answer, when
// nothing comes for ANSWER_MILLISECONDS (an answer after that is read as
// the key it looks like, which is none), when READ bytes are held, or at
// what the caller must act on (`owed`).
std::optional<editor::CursorReport> askCursor(Editing& terminal, editor::Size& size,
                                              std::string& held, std::optional<Owed>& owed) {
    editor::KeyReader reader;
    reader.awaitReport(true);
    int asked = 0;
    for (bool ask = true; held.size() < READ;) {
        if (ask && !terminal.write(ASK_CURSOR)) {
            return std::nullopt;
        }
        asked += ask ? 1 : 0;
        ask = false;
        std::string_view bytes;
        switch (const Input input = terminal.read(bytes, ANSWER_MILLISECONDS)) {
        case Input::Bytes:
            if (auto report = holdAround(bytes, reader, asked, held)) {
                return report;
            }
            break;
        case Input::Resized:
            size = editor::terminal::size();
            ask = true;
            break;
        case Input::TimedOut: return std::nullopt;
        default: owed = Owed{input, errno}; return std::nullopt;
        }
    }
    return std::nullopt;
}

// What comes next: what a wait for an answer left to act on, else a read.
Input next(Editing& terminal, std::string_view& bytes, std::optional<Owed>& owed) {
    if (!owed) {
        return terminal.read(bytes);
    }
    const Owed left = *owed;
    owed.reset();
    errno = left.error;
    return left.input;
}

}  // namespace

struct LineEditor::State {
    State(editor::Complete complete, editor::Options options, editor::MarkLine marks)
        : editor(std::move(complete), options, std::move(marks)), dumb(options.dumb) {}
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() { editor::terminal::close(); }

    // The window has changed its size (to `size`, which follows further
    // changes meanwhile): the terminal says where it put the cursor, the
    // painter learns from it how the terminal moved the line's rows, and
    // the line is drawn again into `drawing`. Returns what was typed
    // meanwhile, held in `ahead`.
    std::string_view resize(Editing& terminal, editor::Size& size, std::optional<Owed>& owed) {
        std::optional<editor::CursorReport> report;
        if (!dumb) {
            report = askCursor(terminal, size, ahead, owed);
        }
        editor.resize(size, drawing, report);
        return ahead;
    }

    editor::Editor editor;
    std::string drawing;  // what the last key drew, written whole
    std::string ahead;    // typed after the last line ended, for the next, or during a resize
    bool dumb;            // the one-row painter, and no bracketed paste
};

std::unique_ptr<LineEditor> LineEditor::open(int in, int out, Completer complete,
                                             editor::MarkLine marks) {
    if (!editor::terminal::open(in, out)) {
        return nullptr;
    }
    editor::Complete matches = [complete = std::move(complete)](std::string_view before,
                                                                std::size_t limit) {
        Completion found = complete(before, limit);
        return editor::Matches{found.typed, std::move(found.words), found.more, found.complete};
    };
    return std::unique_ptr<LineEditor>(
        new LineEditor(std::make_unique<State>(std::move(matches), editor::terminal::options(),
                                               std::move(marks))));
}

LineEditor::LineEditor(std::unique_ptr<State> opened) : state(std::move(opened)) {}

LineEditor::~LineEditor() = default;

namespace {

// One line being read: the keys fed to the editor, its drawing written, and
// what the terminal brings next acted on, until the line ends.
class Reading {
public:
    // The terminal is set up (`terminal`) before the prompt shows, so that
    // no key typed once it is there reaches a terminal that is not yet the
    // editor's.
    Reading(LineEditor::State& editing, Editing& setUp, std::string_view prompt)
        : state(editing), terminal(setUp), size(editor::terminal::size()), bytes(state.ahead) {
        state.drawing.clear();
        state.editor.begin(prompt, size, state.drawing);
    }

    // Feeds the bytes at hand, acting on what they make, up to the line's
    // end, which it returns (the line in `line`).
    std::optional<LineRead> feed(std::string_view& line);

    // Writes what was drawn, all the bytes at hand having been fed.
    void show();

    // Waits for what comes next and acts on it; the end of the line, when
    // that ends it.
    std::optional<LineRead> await();

private:
    LineRead end(editor::Event event, std::string_view& line);
    void write() {
        terminal.write(state.drawing);
        state.drawing.clear();
    }

    LineEditor::State& state;
    Editing& terminal;
    editor::Size size;
    // The keys typed ahead of this line come first, then each read's.
    std::string_view bytes;
    bool fromAhead = true;     // whether `bytes` are in `state.ahead`
    bool shown = true;         // whether the screen shows the line: not after a Ctrl-Z
    std::optional<Owed> owed;  // what came while a resize waited, still to act on
};

std::optional<LineRead> Reading::feed(std::string_view& line) {
    using editor::Event;
    while (!bytes.empty()) {
        std::size_t used = 0;
        const Event event = state.editor.feed(bytes, state.drawing, used);
        bytes.remove_prefix(used);
        switch (event) {
        case Event::Line:
        case Event::End:
        case Event::Withdrawn: return end(event, line);
        case Event::Suspend:
            write();
            shown = false;  // the editor ended the line before the stop
            Editing::showing(-1);
            Editing::stop();
            break;
        case Event::Quit:
            write();
            Editing::showing(state.editor.rowsBelowCursor());
            Editing::quit();
            break;
        case Event::None: return std::nullopt;
        }
    }
    return std::nullopt;
}

LineRead Reading::end(editor::Event event, std::string_view& line) {
    // What was typed after the key that ended the line is the next line's.
    if (fromAhead) {
        state.ahead.erase(0, state.ahead.size() - bytes.size());
    } else {
        state.ahead.assign(bytes);
    }
    terminal.close(state.drawing);
    state.drawing.clear();
    switch (event) {
    case editor::Event::Line: line = state.editor.line(); return LineRead::Line;
    case editor::Event::End: return LineRead::End;
    default: return LineRead::Withdrawn;
    }
}

void Reading::show() {
    shown = shown || !state.drawing.empty();
    write();
    Editing::showing(shown ? state.editor.rowsBelowCursor() : -1);
    state.ahead.clear();  // all fed
    fromAhead = false;
}

std::optional<LineRead> Reading::await() {
    switch (next(terminal, bytes, owed)) {
    case Input::Bytes:
        // Room for the rest of one read, or what comes while a resize
        // waits, made once keys have come: not before the prompt, which a
        // program's start waits for, nor between it and the first read,
        // where a failure would end the program with what is typed then
        // echoed by the terminal after its message.
        state.ahead.reserve(READ);
        break;
    case Input::TimedOut: break;  // (no deadline is given here)
    case Input::Resized:
        // What was typed while the terminal was asked where the cursor is
        // is fed after the redraw, as typed ahead.
        size = editor::terminal::size();
        bytes = state.resize(terminal, size, owed);
        fromAhead = true;
        break;
    case Input::Resumed: {
        // Drawn afresh below whatever the shell wrote, then fitted to the
        // window, which may have changed meanwhile.
        state.editor.redraw(state.drawing);
        const editor::Size now = editor::terminal::size();
        if (now.columns != size.columns || now.rows != size.rows) {
            size = now;
            state.editor.resize(size, state.drawing);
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
    return std::nullopt;
}

}  // namespace

LineRead LineEditor::readLine(std::string_view prompt, std::string_view& line) {
    Editing terminal(!state->dumb);
    Reading reading(*state, terminal, prompt);
    while (true) {
        if (const auto ended = reading.feed(line)) {
            return *ended;
        }
        reading.show();
        if (const auto ended = reading.await()) {
            return *ended;
        }
    }
}

void LineEditor::restoreTerminal() {
    editor::terminal::restore();
}
