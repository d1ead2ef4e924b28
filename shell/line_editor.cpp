// Line editing at a terminal with the program's own editor (editor/): for
// each line the terminal is set up, the keys are fed to the editor, its
// drawing goes to the screen, and what it made of the line goes back to the
// console. Tab completes through the shell's completion.
#include "shell/line_editor.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <utility>

#include "editor/editor.h"
#include "shell/cursor_answers.h"
#include "system/history_file.h"
#include "system/terminal.h"

namespace {

using editor::terminal::Editing;
using editor::terminal::Input;

constexpr std::size_t READ = 4096;  // the most one read of the terminal brings

// How long the terminal has to answer where its cursor is, from the
// question: a terminal at hand answers at once, one over a network within
// its round trip.
constexpr long long ANSWER_MILLISECONDS = 200;
// A run of changes of size that keeps asking again ends this long after its
// first question all the same, so that the keys typed meanwhile show.
constexpr long long RUN_MILLISECONDS = 1000;

// What ended a wait for the answer that the caller must act on, with its errno.
struct Owed {
    Input input;
    int error;
};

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
        : editor(std::move(complete), options, std::move(marks)),
          dumb(options.dumb),
          history(historyPlace()) {}
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() {
        kept.reset();
        editor::terminal::close();
    }

    // The window has changed its size (to `size`, which follows further
    // changes meanwhile): the terminal says where it put the cursor, the
    // painter learns from it how the terminal moved the line's rows, and
    // the line is drawn again into `drawing`. Returns what was typed
    // meanwhile, held in `ahead`.
    std::string_view resize(Editing& terminal, editor::Size& size, std::optional<Owed>& owed) {
        std::optional<editor::CursorReport> report;
        if (!dumb) {
            report = askCursor(terminal, size, owed);
        }
        answers.remeasured();  // drawn by the rule as measured
        editor.resize(size, drawing, report);
        return ahead;
    }

    // Bytes read while no answer is awaited: the answers among them, which
    // the editor drops, are counted off the questions still unanswered, and
    // a measure that changes how the line is drawn draws it again whole
    // (on a window of `size`).
    void listen(std::string_view bytes, editor::Size size) {
        const long long now = editor::terminal::milliseconds();
        if (answers.awaited(now)) {
            editor::CursorReport answer;
            for (const char byte : bytes) {
                answers.hear(static_cast<unsigned char>(byte), now, editor, answer);
            }
        }
        if (answers.remeasured()) {
            editor.resize(size, drawing);
        }
    }

    // The graphemes that terminals draw in different widths, measured as
    // the line first shows each kind (see CursorAnswers::measure).
    void measure(editor::Size size) {
        if (!dumb) {
            answers.measure(editor, size, drawing, editor::terminal::milliseconds());
        }
    }

private:
    // Asks the terminal where its cursor is and waits for the answer, up to
    // ANSWER_MILLISECONDS from the question, whatever is typed meanwhile.
    // Each further change of size asks again (`size` follows it), and the
    // wait then runs from that question, up to RUN_MILLISECONDS from the
    // first. What else is typed meanwhile goes
    // to `ahead`, in order, to be drawn when the wait ends: with the answer,
    // at the deadline, when READ bytes are held, or at what the caller must
    // act on (`owed`).
    std::optional<editor::CursorReport> askCursor(Editing& terminal, editor::Size& size,
                                                  std::optional<Owed>& owed) {
        long long deadline = 0;
        const long long end = editor::terminal::milliseconds() + RUN_MILLISECONDS;
        for (bool ask = true; ahead.size() < READ;) {
            if (ask && !this->ask(terminal, deadline)) {
                return std::nullopt;
            }
            ask = false;
            deadline = std::min(deadline, end);
            const long long left = deadline - editor::terminal::milliseconds();
            std::string_view bytes;
            const Input input =
                left > 0 ? terminal.read(bytes, static_cast<int>(left)) : Input::TimedOut;
            switch (input) {
            case Input::Bytes:
                if (auto report = hold(bytes)) {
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

    // Writes the question; false when the terminal cannot take it.
    bool ask(Editing& terminal, long long& deadline) {
        if (!terminal.write(CursorAnswers::QUESTION)) {
            return false;
        }
        const long long now = editor::terminal::milliseconds();
        answers.askedAfterResize(now);
        deadline = now + ANSWER_MILLISECONDS;
        return true;
    }

    // The bytes of one read while an answer is awaited: each goes to
    // `ahead`, but the answers. The latest question's report, when it came.
    std::optional<editor::CursorReport> hold(std::string_view bytes) {
        std::optional<editor::CursorReport> report;
        for (const char byte : bytes) {
            ahead += byte;
            editor::CursorReport answer;
            using Heard = CursorAnswers::Heard;
            const Heard heard = answers.hear(static_cast<unsigned char>(byte),
                                             editor::terminal::milliseconds(), editor, answer);
            if (heard != Heard::Nothing) {
                const std::size_t start = ahead.rfind('\x1b');  // ESC [ row ; column R
                ahead.erase(start == std::string::npos ? ahead.size() : start);
            }
            if (heard == Heard::Latest) {
                report = answer;
            }
        }
        return report;
    }

public:
    // The history of earlier runs, before the lines of this one: read once
    // the first keys have come, before they are taken. Not before the first
    // prompt, which then comes as soon as with no file, however long it is;
    // nor between it and the first read, where running out of memory would
    // end the program with what is typed then echoed after its message.
    void readHistory() {
        if (!historyRead) {
            historyRead = true;
            for (const std::string& line : history.read()) {
                editor.remember(line);
            }
        }
    }

    editor::Editor editor;
    std::string drawing;  // what the last key drew, written whole
    std::string ahead;    // typed after the last line ended, for the next, or during a resize
    bool dumb;            // the one-row painter, and no bracketed paste
    HistoryFile history;  // the lines entered, kept for later runs
    // The terminal set up for editing, kept from a line that a pasted line
    // end ended to the next (`pasteGoesOn`): given back between them, it
    // would echo the rest of the paste as it comes, and read it as lines of
    // its own.
    std::optional<Editing> kept;
    bool pasteGoesOn = false;

private:
    CursorAnswers answers;  // the questions where the cursor is, and their answers
    bool historyRead = false;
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

    // The line, read to its end.
    LineRead read(std::string_view& line);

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
    if (!bytes.empty()) {
        state.readHistory();
    }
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
    state.pasteGoesOn = event == editor::Event::Line && state.editor.pasting();
    if (state.pasteGoesOn) {
        write();
        Editing::showing(-1);
    } else {
        terminal.close(state.drawing);
        state.drawing.clear();
    }
    switch (event) {
    case editor::Event::Line:
        line = state.editor.line();
        if (state.editor.remembered()) {
            // The lines of a paste go into the file together, at its end.
            state.history.append(line.substr(0, line.size() - 1), !state.pasteGoesOn);
        }
        return LineRead::Line;
    case editor::Event::End: return LineRead::End;
    default: return LineRead::Withdrawn;
    }
}

void Reading::show() {
    shown = shown || !state.drawing.empty();
    if (shown) {
        state.measure(size);
    }
    write();
    Editing::showing(shown ? state.editor.rowsBelowCursor() : -1);
    state.ahead.clear();  // all fed
    fromAhead = false;
}

std::optional<LineRead> Reading::await() {
    switch (next(terminal, bytes, owed)) {
    case Input::Bytes:
        state.listen(bytes, size);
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

LineRead Reading::read(std::string_view& line) {
    while (true) {
        if (const auto ended = feed(line)) {
            return *ended;
        }
        show();
        if (const auto ended = await()) {
            return *ended;
        }
    }
}

}  // namespace

LineRead LineEditor::readLine(std::string_view prompt, std::string_view& line) {
    // Set up for this line, unless kept from the line before, whose end a
    // paste that goes on made; given back at its end, unless the same holds.
    if (!state->kept) {
        state->kept.emplace(!state->dumb);
    }
    state->pasteGoesOn = false;
    LineRead read = LineRead::End;
    try {
        read = Reading(*state, *state->kept, prompt).read(line);
    } catch (...) {
        state->kept.reset();  // a way out too: the terminal given back before the caller goes on
        throw;
    }
    if (!state->pasteGoesOn) {
        state->kept.reset();
    }
    return read;
}

void LineEditor::restoreTerminal() {
    editor::terminal::restore();
}
