// The build without line editing: every input is read plainly.
#include "shell/line_editor.h"

struct LineEditor::State {};

std::unique_ptr<LineEditor> LineEditor::open(int /*in*/, int /*out*/, Completer /*complete*/,
                                             editor::MarkLine /*marks*/) {
    return nullptr;
}

LineEditor::LineEditor(std::unique_ptr<State> opened) : state(std::move(opened)) {}

LineEditor::~LineEditor() = default;

LineRead LineEditor::readLine(std::string_view /*prompt*/, std::string_view& line) {
    line = {};
    return LineRead::End;
}

void LineEditor::restoreTerminal() {}
