// The build without line editing: every input is read plainly.
#include "shell/line_editor.h"

struct LineEditor::State {};

// The callbacks are taken by value, as the editor that keeps them takes
// them; here they are dropped.
// NOLINTBEGIN(performance-unnecessary-value-param)
std::unique_ptr<LineEditor> LineEditor::open(int /*in*/, int /*out*/, Completer /*complete*/,
                                             editor::MarkLine /*marks*/) {
    // NOLINTEND(performance-unnecessary-value-param)
    return nullptr;
}

LineEditor::LineEditor(std::unique_ptr<State> opened) : state(std::move(opened)) {}

LineEditor::~LineEditor() = default;

LineRead LineEditor::readLine(std::string_view /*prompt*/, std::string_view& line) {
    line = {};
    return LineRead::End;
}

void LineEditor::restoreTerminal() {}
