// The terminal's answers to where its cursor is (see shell/cursor_answers.h).
#include "shell/cursor_answers.h"

#include <iterator>
#include <utility>

namespace {

// Where a sample grapheme is measured: the cursor saved (ESC 7) and taken
// to its row's first column, and put back (ESC 8) after the question. No
// window narrower than this is measured: a sample must not wrap.
constexpr std::string_view SAVE_CURSOR = "\x1b" "7\r";
constexpr std::string_view RESTORE_CURSOR = "\x1b" "8";
constexpr int MEASURED_COLUMNS = 8;

}  // namespace

void CursorAnswers::ask(long long now, int purpose) {
    if (!awaited(now)) {
        reader = editor::KeyReader();
        reader.awaitReport(true);
    }
    if (count == std::size(asked)) {
        drop();
    }
    asked[(first + count++) % std::size(asked)] = {now, purpose};
}

void CursorAnswers::drop() {
    first = (first + 1) % std::size(asked);
    --count;
}

bool CursorAnswers::awaited(long long now) {
    while (count > 0 && now - asked[first].at > LOST_MILLISECONDS) {
        drop();
    }
    return count > 0;
}

CursorAnswers::Heard CursorAnswers::hear(unsigned char byte, long long now,
                                         editor::Editor& editor, editor::CursorReport& answer) {
    for (const editor::Key& key : reader.feed(byte)) {
        if (key.name != editor::KeyName::CursorReport) {
            continue;
        }
        answer = {key.row, key.column};
        if (!awaited(now)) {
            return Heard::Other;
        }
        const int purpose = asked[first].purpose;
        drop();
        if (purpose == RESIZED) {
            return count == 0 ? Heard::Latest : Heard::Other;
        }
        // The sample went from the first column: the cursor is after it.
        changed = editor.measured(static_cast<editor::Disputed>(purpose), key.column - 1)
                  || changed;
        return Heard::Other;
    }
    return Heard::Nothing;
}

void CursorAnswers::measure(editor::Editor& editor, editor::Size size, std::string& drawing,
                            long long now) {
    const unsigned wanted = editor.disputed() & ~measured;
    if (wanted == 0 || size.columns < MEASURED_COLUMNS) {
        return;
    }
    for (unsigned k = 0; k < editor::DISPUTED_KINDS; ++k) {
        const auto kind = static_cast<editor::Disputed>(k);
        if ((wanted & editor::bitOf(kind)) != 0) {
            ask(now, static_cast<int>(k));
            drawing += SAVE_CURSOR;
            drawing += editor::Widths::sample(kind);
            drawing += QUESTION;
            drawing += RESTORE_CURSOR;
        }
    }
    measured |= wanted;
    editor.resize(size, drawing);
}

bool CursorAnswers::remeasured() {
    return std::exchange(changed, false);
}
