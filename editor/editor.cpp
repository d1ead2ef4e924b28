// The editor (placeholder until it is written).
#include "editor/editor.h"

#include "editor/screen.h"

namespace editor {

struct Editor::State {
    Complete complete;
    Options options;
    Painter painter{false};
    std::string text;
    std::string line;
};

Editor::Editor(Complete complete, Options options) : state(std::make_unique<State>()) {
    state->complete = std::move(complete);
    state->options = options;
}

Editor::~Editor() = default;

void Editor::begin(std::string_view prompt, Size size, std::string& out) {
    state->text.clear();
    state->painter.draw(prompt, state->text, 0, size.columns, out);
}

Event Editor::feed(unsigned char byte, std::string& out) {
    if (byte == '\r' || byte == '\n') {
        state->painter.finish(out);
        state->line = state->text + '\n';
        return Event::Line;
    }
    state->text += static_cast<char>(byte);
    return Event::None;
}

void Editor::resize(Size /*size*/, std::string& /*out*/) {}

void Editor::redraw(std::string& /*out*/) {}

std::string_view Editor::line() const {
    return state->line;
}

std::string_view Editor::text() const {
    return state->text;
}

std::size_t Editor::cursor() const {
    return state->text.size();
}

}  // namespace editor
