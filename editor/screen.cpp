// The painter (placeholder until it is written).
#include "editor/screen.h"

namespace editor {

Painter::Painter(bool oneRow) : dumb(oneRow) {}

void Painter::draw(std::string_view prompt, std::string_view text, std::size_t cursor, int width,
                   std::string& out) {
    out += '\r';
    out.append(prompt);
    out.append(text);
    out += "\x1b[K";
    lastPrompt.assign(prompt);
    lastText.assign(text);
    lastCursor = cursor;
    lastWidth = width;
    drawn = true;
}

void Painter::finish(std::string& out) {
    out += "\r\n";
    drawn = false;
}

void Painter::forget() {
    drawn = false;
}

void Painter::clearScreen(std::string& out) {
    out += "\x1b[H\x1b[2J";
    drawn = false;
}

int Painter::rows() const {
    return lastRows;
}

}  // namespace editor
