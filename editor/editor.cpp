// The editor: bytes become keys (keys.h), keys commands (bindings.h), the
// line applies them (line.h) and the painter draws it (screen.h).
#include "editor/editor.h"

#include <algorithm>
#include <utility>

#include "editor/bindings.h"
#include "editor/keys.h"
#include "editor/line.h"
#include "editor/screen.h"

namespace editor {

namespace {

// Matches are listed in columns wide enough for any value.
constexpr std::size_t COLUMN = 13;

std::string commonPrefix(const std::vector<std::string>& words) {
    std::string prefix = words.front();
    for (const std::string& word : words) {
        const auto mismatch = std::mismatch(prefix.begin(), prefix.end(), word.begin(), word.end());
        prefix.erase(mismatch.first, prefix.end());
    }
    return prefix;
}

}  // namespace

struct Editor::State {
    State(Complete completer, Options chosen)
        : complete(std::move(completer)), options(chosen), painter(chosen.dumb) {}

    // Draws the line as it is now, with `suffix` after it.
    void draw(std::string& out, std::string_view suffix = {});
    // The painter's finish and forget; what was drawn is then no longer shown.
    void finish(std::string& out);
    void forget();
    Event act(Command command, char32_t code, std::string& out);
    void completeWord(std::string& out);
    [[nodiscard]] bool allowed(Command command) const;

    Complete complete;
    Options options;
    KeyReader reader;
    Line line;
    Painter painter;
    std::string prompt;
    std::string searchPrompt;  // the prompt of a search, as last drawn
    Size size;
    std::string entered;   // the line of the last Event::Line, with its line end
    bool changed = false;  // the line changed since it was drawn (as during a paste)

    // What the painter was last given, while the screen shows it: a key that
    // changes none of it draws nothing.
    struct Drawn {
        std::string prompt;
        std::string text;
        std::size_t cursor = 0;
        int width = 0;
        bool valid = false;
    } drawn;
};

void Editor::State::draw(std::string& out, std::string_view suffix) {
    const Line::Search& search = line.search();
    if (search.active) {
        searchPrompt = search.failed ? "(failed " : "(";
        searchPrompt += search.forward ? "i-search)`" : "reverse-i-search)`";
        searchPrompt += search.pattern;
        searchPrompt += "': ";
    }
    const std::string_view before = search.active ? std::string_view(searchPrompt) : prompt;
    changed = false;
    if (suffix.empty()) {
        if (drawn.valid && drawn.width == size.columns && drawn.cursor == line.cursor()
            && drawn.prompt == before && drawn.text == line.text()) {
            return;  // a key that changed nothing
        }
        painter.draw(before, line.text(), line.cursor(), size.columns, out);
        drawn.prompt.assign(before);
        drawn.text.assign(line.text());
        drawn.cursor = line.cursor();
        drawn.width = size.columns;
        drawn.valid = true;
    } else {
        std::string text(line.text());
        text += suffix;
        painter.draw(before, text, text.size(), size.columns, out);
        drawn.valid = false;
    }
}

void Editor::State::finish(std::string& out) {
    painter.finish(out);
    drawn.valid = false;
}

void Editor::State::forget() {
    painter.forget();
    drawn.valid = false;
}

bool Editor::State::allowed(Command command) const {
    switch (command) {
    case Command::Interrupt: return options.interrupt;
    case Command::Suspend: return options.suspend || options.zEnds;
    case Command::Quit: return options.quit;
    default: return true;
    }
}

Event Editor::State::act(Command command, char32_t code, std::string& out) {
    if (command == Command::Suspend && !options.suspend) {
        // Ctrl-Z as a Windows console has it: the end at an empty line.
        if (!line.text().empty() || line.search().active) {
            return Event::None;
        }
        draw(out);
        finish(out);
        line.withdraw();
        return Event::End;
    }
    const bool searched = line.search().active;
    const Line::Result result = line.apply(command, code);
    switch (command) {
    case Command::Accept:
        draw(out);
        finish(out);
        entered.assign(line.text());
        entered += '\n';
        line.enter();
        return Event::Line;
    case Command::DeleteOrEnd:
        if (result == Line::Result::End) {
            draw(out);
            finish(out);
            line.withdraw();
            return Event::End;
        }
        break;
    case Command::Interrupt:
        draw(out, "^C");
        finish(out);
        line.withdraw();
        return Event::Withdrawn;
    case Command::Suspend:
        draw(out);
        finish(out);
        return Event::Suspend;
    case Command::Quit: return Event::Quit;
    case Command::ClearScreen:
        painter.clearScreen(out);
        drawn.valid = false;
        draw(out);
        return Event::None;
    case Command::CompleteWord:
        if (searched || changed) {
            draw(out);  // the line as it is now: the rows below are counted from it
        }
        completeWord(out);
        return Event::None;
    default: break;
    }
    changed = true;
    return Event::None;
}

// Tab: completes the word before the cursor as far as every match agrees,
// or lists the matches below the line when it cannot go further; rings the
// bell when nothing matches.
void Editor::State::completeWord(std::string& out) {
    const std::string_view text = line.text();
    const std::string_view before = text.substr(0, line.cursor());
    // At most a screenful: the rows but those of the line being edited and
    // one for the count.
    const std::size_t columns =
        std::max<std::size_t>(1, static_cast<std::size_t>(size.columns) / COLUMN);
    const std::size_t screen = static_cast<std::size_t>(size.rows);
    const std::size_t lineRows = static_cast<std::size_t>(std::max(1, painter.rows()));
    const std::size_t rows = screen > lineRows + 1 ? screen - lineRows - 1 : 1;
    const Matches found = complete ? complete(before, columns * rows) : Matches{};
    if (found.words.empty()) {
        out += '\a';
        return;
    }
    const std::string& first = found.words.front();
    if (found.complete) {
        std::string rest = first.substr(std::min(found.typed, first.size()));
        rest += ' ';
        line.insert(rest);
        draw(out);
        return;
    }
    const std::string prefix = commonPrefix(found.words);
    if (found.more == 0 && prefix.size() > found.typed) {
        line.insert(std::string_view(prefix).substr(found.typed));
        draw(out);
        return;
    }
    finish(out);
    for (std::size_t i = 0; i < found.words.size(); ++i) {
        const std::string& word = found.words[i];
        out += word;
        if ((i + 1) % columns == 0 || i + 1 == found.words.size()) {
            out += "\r\n";
        } else {
            out.append(word.size() < COLUMN ? COLUMN - word.size() : 1, ' ');
        }
    }
    if (found.more > 0) {
        out += "... and ";
        out += std::to_string(found.more);
        out += " more\r\n";
    }
    draw(out);
}

Editor::Editor(Complete complete, Options options)
    : state(std::make_unique<State>(std::move(complete), options)) {}

Editor::~Editor() = default;

void Editor::begin(std::string_view prompt, Size size, std::string& out) {
    state->prompt.assign(prompt);
    state->size = size;
    state->line.withdraw();
    state->forget();
    state->draw(out);
}

Event Editor::feed(unsigned char byte, std::string& out) {
    for (const Key& key : state->reader.feed(byte)) {
        const std::optional<Command> command = commandOf(key);
        if (!command || !state->allowed(*command)) {
            continue;
        }
        const Event event = state->act(*command, key.code, out);
        if (event != Event::None) {
            return event;
        }
    }
    if (state->changed && !state->reader.pasting()) {
        state->draw(out);
    }
    return Event::None;
}

void Editor::resize(Size size, std::string& out) {
    state->size = size;
    state->draw(out);
}

void Editor::redraw(std::string& out) {
    state->forget();
    state->draw(out);
}

std::string_view Editor::line() const {
    return state->entered;
}

std::string_view Editor::text() const {
    return state->line.text();
}

std::size_t Editor::cursor() const {
    return state->line.cursor();
}

int Editor::rowsBelowCursor() const {
    return state->painter.rowsBelowCursor();
}

}  // namespace editor
