// The terminal's answers to where its cursor is (ESC [ 6 n), asked after a
// change of the window's size, or to measure how the terminal draws a kind
// of grapheme (editor/widths.h). A terminal answers in the order asked, so
// each answer is the oldest question's that has none yet, also when it
// comes after the wait for it has ended; an answer with no question left (a
// terminal that answers twice) is no one's, and a question unanswered for
// LOST_MILLISECONDS is taken as lost. The answers are read among the keys,
// which the caller keeps.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "editor/editor.h"
#include "editor/keys.h"

class CursorAnswers {
public:
    static constexpr std::string_view QUESTION = "\x1b[6n";
    static constexpr long long LOST_MILLISECONDS = 2000;

    // A question asked after a change of size is written (by the caller)
    // at `now`.
    void askedAfterResize(long long now) { ask(now, RESIZED); }

    // What a byte read means: nothing, or it ends an answer (in `answer`),
    // to the latest question, asked after a change of size, or to another.
    // An answer to a measure sets the rule `editor` draws by.
    enum class Heard : unsigned char { Nothing, Other, Latest };
    Heard hear(unsigned char byte, long long now, editor::Editor& editor,
               editor::CursorReport& answer);

    // Whether a question is still unanswered at `now`.
    [[nodiscard]] bool awaited(long long now);

    // Appends to `drawing` the measures of the kinds of grapheme that
    // `editor` has laid out and that were not measured yet, once a run: on
    // the cursor's row from its first column, a sample, the question, and
    // the cursor put back; then the whole line, drawn again over them (on a
    // window of `size`). Nothing at a window too narrow for a sample.
    void measure(editor::Editor& editor, editor::Size size, std::string& drawing, long long now);

    // Whether an answer changed the rule since this was last asked: the
    // line is to be drawn again whole.
    bool remeasured();

private:
    static constexpr int RESIZED = -1;  // a question's purpose; else the Disputed kind measured

    void ask(long long now, int purpose);
    void drop();

    struct Asked {
        long long at;
        int purpose;
    };
    // Oldest first, from `first`, in a ring; when it is full, the oldest
    // goes, as if lost: a change of size every 30 ms, answered 2 s late.
    Asked asked[64] = {};
    std::size_t first = 0;
    std::size_t count = 0;
    editor::KeyReader reader;  // reads the answers, from the first byte after a question
    unsigned measured = 0;     // the kinds of grapheme measured, a bit each
    bool changed = false;      // an answer changed the rule
};
