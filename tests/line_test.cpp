/*
 * Drives a line editor by its key bytes and checks the text, the cursor, the event returned and
 * the bytes drawn. Tests that need a prompt go through `Session`, which feeds an `Editor` one byte
 * at a time, or through `enter`, which feeds it blocks; a few drive `editor::Line` directly with
 * commands, below the decoding of keys. Tables of rows hold the cases, and for each row a new
 * editor or line is built, so no history, kill or search pattern passes from one row to the next.
 * What an editor draws gathers in a string, which is searched for a note or a bell, or played into
 * a `Screen` to see the rows a terminal would show. A line must be begun before keys are fed, and
 * begun again after one is entered or withdrawn.
 */
#include "editor/line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "editor/characters.h"
#include "editor/editor.h"
#include "screen_model.h"

namespace {

using editor::Editor;
using editor::Event;

// The keys are `std::string` and not plain literals so that rows can join them with `+`; two bare
// literals cannot be added.
const std::string LEFT = "\x1b[D";
const std::string RIGHT = "\x1b[C";
const std::string HOME = "\x1b[H";
const std::string END = "\x1b[F";
const std::string DEL = "\x1b[3~";
const std::string UP = "\x1b[A";
const std::string DOWN = "\x1b[B";
const std::string WORD_LEFT = "\x1b[1;5D";
const std::string WORD_RIGHT = "\x1b[1;5C";
const std::string BACKSPACE = "\x7f";
const std::string ALT_BACKSPACE = "\x1b\x7f";
// The literal is split because a hex escape takes as many hex digits as follow it: "\x1bb" would
// be the single escape 1bb, too large for a char. The same holds for `d` and `f` below, while `<`
// and `>` are no hex digits and need no split.
const std::string ALT_B =
    "\x1b"
    "b";
const std::string ALT_D =
    "\x1b"
    "d";
const std::string ALT_F =
    "\x1b"
    "f";
const std::string FIRST = "\x1b<";
const std::string LAST = "\x1b>";
const std::string CTRL_A = "\x01";
const std::string CTRL_B = "\x02";
const std::string CTRL_D = "\x04";
const std::string CTRL_E = "\x05";
const std::string CTRL_F = "\x06";
const std::string CTRL_G = "\x07";
const std::string CTRL_H = "\x08";
const std::string CTRL_K = "\x0b";
const std::string CTRL_N = "\x0e";
const std::string CTRL_P = "\x10";
const std::string CTRL_R = "\x12";
const std::string CTRL_S = "\x13";
const std::string CTRL_T = "\x14";
const std::string CTRL_U = "\x15";
const std::string CTRL_W = "\x17";
const std::string CTRL_Y = "\x19";
const std::string UNDO = "\x1f";

// An editor at a prompt, with the lines of `history` entered first.
class Session {
public:
    // The history goes in through the same keys a user would type, so the rules for what is
    // recorded (no blanks, no repeats) apply to it as well. A blank entry still gives
    // `Event::Line`, which is why the check holds for it too.
    explicit Session(const std::vector<std::string>& history = {},
                     editor::Complete complete = nullptr, editor::Options options = {})
        : editor(std::move(complete), options) {
        editor.begin("set> ", {80, 24}, out);
        for (const std::string& line : history) {
            EXPECT_EQ(type(line + "\r"), Event::Line);
            // `type` begins no line after the last key it is given, and the Enter is the last key
            // here, so the next line has to be begun by hand.
            editor.begin("set> ", {80, 24}, out);
        }
        // Drops the prompts and the history's drawing, so that a test sees in `out` just what its
        // own keys drew. The first prompt is lost with them: a screen fed from `out` starts
        // without it.
        out.clear();
    }

    // Types `keys`; returns the event of the last one. After a line is
    // entered or withdrawn, a new one begins, as the program begins one.
    Event type(const std::string& keys) {
        // With no keys at all the result stays `None`, which lets a row with empty `keys` pass
        // through `expectLines`.
        Event event = Event::None;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            // The cast keeps bytes above 0x7f, as in UTF-8 text, from turning negative where
            // `char` is signed.
            event = editor.feed(static_cast<unsigned char>(keys[i]), out);
            // No line is begun after the last key, so that the caller can still read
            // `editor.line()` for the line just entered. In "add 42\r" + CTRL_R + "4\r" the first
            // Enter is followed by a new line, the second is not.
            if (i + 1 < keys.size() && (event == Event::Line || event == Event::Withdrawn)) {
                editor.begin("set> ", {80, 24}, out);
            }
        }
        return event;
    }

    // The line with a '|' where the cursor is.
    std::string shown() const {
        // The cursor is a byte offset, not a count of characters: in "日本" after one Left it is 3,
        // which gives "日|本". A cursor inside a character would show here as broken UTF-8 and fail
        // the comparison.
        const std::string_view text = editor.text();
        std::string marked(text.substr(0, editor.cursor()));
        marked += '|';
        marked += text.substr(editor.cursor());
        return marked;
    }

    // Both members are open to the tests, which read `line()` and `text()` from the editor and
    // clear `out` before the key whose drawing they look at.
    Editor editor;
    std::string out;
};

// The rows are filled by position, so the order of the fields matters; a new field belongs at the
// end, or each table has to change.
struct Row {
    const char* name;
    std::vector<std::string> history;  // the lines entered before
    std::string keys;
    std::string line;  // the line then, '|' at the cursor
};

// Runs each row in a session of its own. The last key must give `Event::None`, so a row may hold
// an Enter or a Ctrl-C in the middle of its keys but not at the end.
void expectLines(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        // Adds the row's name to a failure message; without it the message would point at the same
        // two lines for any row.
        SCOPED_TRACE(row.name);
        Session session(row.history);
        EXPECT_EQ(session.type(row.keys), Event::None);
        EXPECT_EQ(session.shown(), row.line);
    }
}

TEST(Line, MovesAlongTheLine) {
    // A word move back stops at the start of a word and a move on stops at the end of one, passing
    // what lies between. In "add -5" from the start, the first move on goes to 3, after "add"; the
    // second passes " -" and the 5 and ends at 6. In "add -56" from the end, the first move back
    // stops at 5, after the minus, which is no part of the word.
    expectLines({
        {"typing", {}, "add 5", "add 5|"},
        {"an empty line", {}, "", "|"},
        {"moves on an empty line", {}, LEFT + RIGHT + HOME + END + WORD_LEFT, "|"},
        {"Left, then typing", {}, "ad5" + LEFT + "d ", "add |5"},
        {"Left at the start stays", {}, "ab" + CTRL_A + LEFT, "|ab"},
        {"Right at the end stays", {}, "ab" + RIGHT, "ab|"},
        {"Ctrl-B and Ctrl-F", {}, "abc" + CTRL_B + CTRL_B + CTRL_F, "ab|c"},
        {"Home and End", {}, "abc" + HOME + "x" + END + "y", "xabcy|"},
        {"Ctrl-A and Ctrl-E", {}, "abc" + CTRL_A + "x" + CTRL_E + "y", "xabcy|"},
        {"over wide characters", {}, "日本" + LEFT + "x", "日x|本"},
        {"Right over a wide character", {}, "日本" + HOME + RIGHT, "日|本"},
        {"a word back", {}, "add -56" + WORD_LEFT, "add -|56"},
        {"two words back", {}, "add -56" + WORD_LEFT + WORD_LEFT, "|add -56"},
        {"a word on", {}, "add -5" + HOME + WORD_RIGHT, "add| -5"},
        {"two words on", {}, "add -5" + HOME + ALT_F + ALT_F, "add -5|"},
        {"wide characters are letters", {}, "ab 日本" + WORD_LEFT, "ab |日本"},
        {"a word back from inside a word", {}, "abc def" + LEFT + WORD_LEFT, "abc |def"},
    });
}

// Characters as a person sees them: a letter and the marks on it, an emoji
// and what joins it, a flag, a Hangul syllable in jamo are each one stop and
// one unit to delete or swap.
TEST(Line, TakesAGraphemeAsOneCharacter) {
    // The mark is kept apart from its letter on purpose: `E_ACUTE` is three bytes, "e" and the two
    // of the accent, where the composed letter would be one code point and would test nothing
    // about joining.
    const std::string ACUTE = "\u0301";             // combining acute accent
    const std::string E_ACUTE = "e" + ACUTE;        // é, decomposed
    // Five code points, 18 bytes in UTF-8 (three emoji of four bytes, two joiners of three), which
    // the cursor must pass in one step.
    const std::string FAMILY = "👨\u200d👩\u200d👧";   // joined by zero-width joiners
    const std::string HEART = "\u2764\ufe0f";       // with the emoji variation selector
    const std::string THUMB = "👍\U0001F3FD";        // with a skin tone
    const std::string FR = "\U0001F1EB\U0001F1F7";  // two regional indicators: a flag
    // Put right after the other flag this makes four regional indicators in a row, so the editor
    // has to find where one pair ends and the next begins.
    const std::string DE = "\U0001F1E9\U0001F1EA";
    const std::string GAK = "\u1100\u1161\u11a8";  // 각 in conjoining jamo
    const std::string KI = "\u0915\u093f";         // कि: a letter and its vowel sign
    // In the first row three Lefts pass "d", "c" and the accented letter, so that "x" lands before
    // the letter and not between it and its accent. Regional indicators pair up from the start of
    // their run: of three, the first two are a flag and the third stands alone, so Left from byte
    // 12 goes to 8. A step back therefore can't just take the last two. The runs of the first and
    // the last indicator letter test both ends of the range.
    expectLines({
        {"Left over an accent, then typing",
         {},
         "ab" + E_ACUTE + "cd" + LEFT + LEFT + LEFT + "x",
         "abx|" + E_ACUTE + "cd"},
        {"Right over an accent", {}, E_ACUTE + "x" + HOME + RIGHT, E_ACUTE + "|x"},
        {"Backspace takes the accent with its letter", {}, "a" + E_ACUTE + BACKSPACE, "a|"},
        {"Delete too", {}, "a" + E_ACUTE + "b" + HOME + RIGHT + DEL, "a|b"},
        {"Ctrl-D too", {}, E_ACUTE + "b" + HOME + CTRL_D, "|b"},
        {"Ctrl-T swaps the letter with its accent", {}, "x" + E_ACUTE + CTRL_T, E_ACUTE + "x|"},
        {"Ctrl-T inside the line", {}, E_ACUTE + "x" + HOME + RIGHT + CTRL_T, "x" + E_ACUTE + "|"},
        {"an accent at the start stands alone", {}, ACUTE + "a" + LEFT + LEFT, "|" + ACUTE + "a"},
        {"an emoji family is one", {}, FAMILY + "x" + LEFT + LEFT, "|" + FAMILY + "x"},
        {"and goes with one Backspace", {}, "a" + FAMILY + BACKSPACE, "a|"},
        {"a variation selector", {}, HEART + "a" + LEFT + LEFT, "|" + HEART + "a"},
        {"a skin tone", {}, "a" + THUMB + BACKSPACE, "a|"},
        {"a flag", {}, FR + DE + LEFT, FR + "|" + DE},
        {"a flag deleted", {}, FR + DE + BACKSPACE, FR + "|"},
        {"an odd regional indicator alone",
         {},
         FR + "\U0001F1E9" + LEFT + LEFT,
         "|" + FR + "\U0001F1E9"},
        {"a flag swapped", {}, FR + DE + CTRL_T, DE + FR + "|"},
        {"three indicators of the first letter, the last alone",
         {},
         "\U0001F1E6\U0001F1E6\U0001F1E6" + LEFT,
         "\U0001F1E6\U0001F1E6|\U0001F1E6"},
        {"three of the last letter",
         {},
         "\U0001F1FF\U0001F1FF\U0001F1FF" + LEFT,
         "\U0001F1FF\U0001F1FF|\U0001F1FF"},
        {"flags joined", {}, FR + "\u200d" + DE + LEFT, "|" + FR + "\u200d" + DE},
        {"Hangul jamo", {}, GAK + "x" + LEFT + LEFT, "|" + GAK + "x"},
        {"a Hangul syllable and a final consonant", {}, "\uac00\u11a8" + BACKSPACE, "|"},
        {"two Hangul syllables", {}, "\uac00\uac01" + LEFT, "\uac00|\uac01"},
        {"a vowel sign", {}, "x" + KI + LEFT, "x|" + KI},
        {"wide characters and accents", {}, "日" + ACUTE + "本" + LEFT + LEFT + DEL, "|本"},
    });
}

// Words are letters, digits and marks as Unicode classes them; punctuation
// and the spaces of every script end them.
TEST(Line, EndsWordsAtThePunctuationOfEveryScript) {
    // Two kinds of word meet here. Alt-B, Alt-F, Alt-D and Alt-Backspace stop at anything that is
    // no letter, digit or mark, while Ctrl-W stops at white space alone: over "ab «cd»" it takes
    // the guillemets too and leaves "ab ". A move or kill first passes what separates words: in "x
    // ab😀" Alt-Backspace goes over the emoji and then takes "ab", leaving "x ".
    expectLines({
        {"an emoji is no letter", {}, "😀ü" + ALT_B + CTRL_T, "ü😀|"},
        {"Alt-Backspace over a word then an emoji", {}, "x ab😀" + ALT_BACKSPACE, "x |"},
        {"a no-break space ends a word", {}, "a\u00a0b" + ALT_B, "a\u00a0|b"},
        {"guillemets", {}, "«ab»" + ALT_B, "«|ab»"},
        {"an em dash", {}, "a—b" + HOME + ALT_F, "a|—b"},
        {"Ctrl-Right", {}, "a—b" + HOME + WORD_RIGHT + WORD_RIGHT, "a—b|"},
        {"an ideographic full stop", {}, "日本。語" + WORD_LEFT, "日本。|語"},
        {"Alt-Backspace up to it", {}, "日本。語" + ALT_BACKSPACE, "日本。|"},
        {"and over it", {}, "日本。語" + LEFT + ALT_BACKSPACE, "|語"},
        {"an ideographic space", {}, "ab\u3000cd" + WORD_LEFT + WORD_LEFT, "|ab\u3000cd"},
        {"Alt-D up to Greek punctuation", {}, "αβ;γ" + HOME + ALT_D, "|;γ"},
        {"digits of another script", {}, "x ٣٤" + ALT_BACKSPACE, "x |"},
        {"a letter with its accent", {}, "cafe\u0301s x" + HOME + ALT_F, "cafe\u0301s| x"},
        {"Ctrl-W stops at an ideographic space", {}, "ab\u3000cd" + CTRL_W, "ab\u3000|"},
        {"and at a no-break space", {}, "ab\u00a0cd" + CTRL_W, "ab\u00a0|"},
        {"but not at punctuation", {}, "ab «cd»" + CTRL_W, "ab |"},
    });
}

// Walked forth from the start or back from the end, a text falls into the
// same graphemes: every string of five pieces of every kind that joins.
TEST(Line, FindsTheSameGraphemesEitherWay) {
    // The pieces are chosen for how they join their neighbours, the control character for joining
    // none. A new kind of joining in the editor needs a piece here to be covered; `KINDS` and the
    // loops follow the array's size.
    const std::string pieces[] = {
        "a", "\u0301", "\u200d", "\U0001F1EB", "\u1100", "\u1161", "\u11a8", "\uac00", "\x01",
    };
    constexpr std::size_t KINDS = std::size(pieces);
    // Nine pieces in five places give 9^5 = 59049 strings.
    std::size_t count = 1;
    for (int i = 0; i < 5; ++i) {
        count *= KINDS;
    }
    // Reads `n` as a number of five digits in base `KINDS`, lowest digit first, each digit picking
    // a piece. For n = 10 the digits are 1, 1, 0, 0, 0: two accents, then three times "a".
    // Counting through the range gives each combination once.
    for (std::size_t n = 0; n < count; ++n) {
        std::string text;
        std::size_t rest = n;
        for (int i = 0; i < 5; ++i, rest /= KINDS) {
            text += pieces[rest % KINDS];
        }
        // The boundaries as byte offsets, with both ends included. For "a" and an accent, three
        // bytes, the list is 0, 3.
        std::vector<std::size_t> forth = {0};
        // The loop ends only because each step goes forward; a `nextGrapheme` that returned its
        // own offset would hang the test here rather than fail it.
        while (forth.back() < text.size()) {
            forth.push_back(editor::nextGrapheme(text, forth.back()));
        }
        std::vector<std::size_t> back = {text.size()};
        while (back.back() > 0) {
            back.push_back(editor::previousGrapheme(text, back.back()));
        }
        // The walk back collected its offsets from the end down to 0, so they are turned round to
        // compare with the walk forth.
        std::reverse(back.begin(), back.end());
        // An assertion that stops the test: one wrong rule would otherwise report thousands of
        // strings.
        ASSERT_EQ(forth, back) << text;
    }
}

// Two characters side by side, one grapheme or two, walked either way: each
// pair of Hangul's kinds as Unicode spells syllables (a leading consonant
// joins what may follow it, a vowel or an open syllable a vowel or a final
// consonant, a final consonant or a closed syllable a final consonant), the
// first and last of each range, and what joins anything.
TEST(Line, JoinsTwoCharactersAsUnicodeSays) {
    struct Pair {
        const char* name;
        std::string first;
        std::string second;
        bool joined;
    };
    // One sample of each kind of Hangul character; the first 25 rows pair each of the five with
    // each, in both orders. The names are those of the kinds in Unicode's rules for syllables.
    const std::string L = "\u1100";
    const std::string V = "\u1161";
    const std::string T = "\u11a8";
    const std::string LV = "\uac00";
    const std::string LVT = "\uac01";
    // Composed syllables start at U+AC00 in blocks of 28: the first of a block is open, the 27
    // after it are closed with a final consonant. So U+AC1B, 27 on, is closed and takes no vowel,
    // while U+AC1C, 28 on, opens the next block and does. The rows just outside the range, U+ABFF
    // and U+D7A4, catch a bound that is off by one.
    const Pair rows[] = {
        {"L L", L, L, true},
        {"L V", L, V, true},
        {"L T", L, T, false},
        {"L LV", L, LV, true},
        {"L LVT", L, LVT, true},
        {"V L", V, L, false},
        {"V V", V, V, true},
        {"V T", V, T, true},
        {"V LV", V, LV, false},
        {"V LVT", V, LVT, false},
        {"T L", T, L, false},
        {"T V", T, V, false},
        {"T T", T, T, true},
        {"T LV", T, LV, false},
        {"T LVT", T, LVT, false},
        {"LV L", LV, L, false},
        {"LV V", LV, V, true},
        {"LV T", LV, T, true},
        {"LV LV", LV, LV, false},
        {"LV LVT", LV, LVT, false},
        {"LVT L", LVT, L, false},
        {"LVT V", LVT, V, false},
        {"LVT T", LVT, T, true},
        {"LVT LV", LVT, LV, false},
        {"LVT LVT", LVT, LVT, false},
        {"the last leading consonant", "\u115f", V, true},
        {"the leading consonants of Extended-A", "\ua960", "\ua97c", true},
        {"the first vowel", L, "\u1160", true},
        {"the last vowel", L, "\u11a7", true},
        {"the vowels of Extended-B", "\ud7b0", "\ud7c6", true},
        {"the last final consonant", T, "\u11ff", true},
        {"the final consonants of Extended-B", "\ud7cb", "\ud7fb", true},
        {"the 28th syllable is open again", "\uac1c", V, true},
        {"the 27th is closed", "\uac1b", V, false},
        {"the last syllable is closed", "\ud7a3", T, true},
        {"past the last syllable", "\ud7a4", T, false},
        {"before the first syllable", "\uabff", T, false},
        {"a syllable, then a letter", LV, "a", false},
        {"a mark joins a syllable", LVT, "\u0301", true},
        {"a mark joins a letter", "a", "\u0308", true},
        {"a mark of the last plane's range", "a", "\U000E0100", true},
        {"a variation selector", "\u2764", "\ufe0f", true},
        {"a skin tone", "\U0001F44D", "\U0001F3FB", true},
        {"the zero-width joiner", "\U0001F468", "\u200d", true},
        {"two letters", "a", "b", false},
        {"two ideographs", "\u65e5", "\u672c", false},
        {"two emoji", "\U0001F600", "\U0001F600", false},
        {"a control character and a mark", "\x01", "\u0301", false},
        {"a letter and a control character", "a", "\x01", false},
        {"the zero-width joiner and a control character", "\u200d", "\x01", false},
        {"two regional indicators", "\U0001F1EB", "\U0001F1F7", true},
        {"a regional indicator and a letter", "\U0001F1EB", "a", false},
        {"a character, then a stray continuation byte", "\u00e9", "\x81", false},
    };
    for (const Pair& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string text = row.first + row.second;
        // Where the first grapheme must end. "a" with U+0308 is three bytes and joined, so the
        // step forward ends at 3 and the step back from 3 at 0; "a" and "b" are not joined, and
        // both steps end at 1.
        const std::size_t cut = row.joined ? text.size() : row.first.size();
        EXPECT_EQ(editor::nextGrapheme(text, 0), cut);
        // Checked apart from the step forward since a step back can't know from the last character
        // alone where its grapheme starts.
        EXPECT_EQ(editor::previousGrapheme(text, text.size()), row.joined ? 0 : row.first.size());
    }
}

// From any byte, even of text that is not UTF-8, the steps go by at least a
// byte and stay within the text.
TEST(Line, StepsByGraphemesThroughAnyBytes) {
    // Pieces of UTF-8 cut off at the end, continuation bytes with no start, and bytes that occur
    // nowhere in UTF-8. The last text is well formed, but the loop below also starts in the middle
    // of its characters.
    const std::string texts[] = {
        "a\xcc",  // a mark's first byte, cut off
        "\xcc\x81\x81x",
        "\xff\xfe\x80",
        "\xf0\x9f\x87\xab\xf0\x9f\x87",  // a regional indicator, then one cut off
        "e\u0301\u200d",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        // Starts from each byte, not just from the boundaries of characters. A step that stood
        // still would hang whoever walks the text, and one past the end would read outside it.
        for (std::size_t at = 0; at < text.size(); ++at) {
            const std::size_t next = editor::nextGrapheme(text, at);
            EXPECT_GT(next, at);
            EXPECT_LE(next, text.size());
            // Asked from `at + 1` so that the range covers 1 up to the size. The result may be at
            // most `at`, which is the same as going back by at least one byte.
            const std::size_t previous = editor::previousGrapheme(text, at + 1);
            EXPECT_LE(previous, at);
        }
        // At the ends there is nowhere to go, and the step returns the end it was given.
        EXPECT_EQ(editor::nextGrapheme(text, text.size()), text.size());
        EXPECT_EQ(editor::previousGrapheme(text, 0), 0u);
        // An offset past the end counts as the end itself; here three bytes too far gives the same
        // answer as the size.
        EXPECT_EQ(editor::previousGrapheme(text, text.size() + 3),
                  editor::previousGrapheme(text, text.size()));
    }
    // With an empty text the end is 0, so an offset of 2 comes back as 0 in either direction.
    EXPECT_EQ(editor::previousGrapheme("", 2), 0u);
    EXPECT_EQ(editor::nextGrapheme("", 2), 0u);
}

TEST(Line, DeletesAndKills) {
    // The kills differ in where they stop: of "add -12,34" Ctrl-W takes "-12,34", back to the
    // space, while Alt-Backspace takes just "34", back to the comma. A kill starts at the cursor,
    // so what it passes before the word goes too: Alt-D from after "add" takes " -12" and leaves
    // "add,34". Ctrl-D at the end of a line with text does nothing; the end of input, for an empty
    // line, is tested with the events.
    expectLines({
        {"Backspace", {}, "abc" + BACKSPACE, "ab|"},
        {"Ctrl-H", {}, "abc" + LEFT + CTRL_H, "a|c"},
        {"Backspace at the start", {}, "abc" + HOME + BACKSPACE, "|abc"},
        {"Backspace on an empty line", {}, BACKSPACE, "|"},
        {"Backspace after a wide character", {}, "日本" + BACKSPACE, "日|"},
        {"Delete", {}, "abc" + HOME + DEL, "|bc"},
        {"Delete at the end", {}, "abc" + DEL, "abc|"},
        {"Delete under a wide character", {}, "日本" + HOME + DEL, "|本"},
        {"Ctrl-D inside the line", {}, "abc" + LEFT + CTRL_D, "ab|"},
        {"Ctrl-D at the end", {}, "abc" + CTRL_D, "abc|"},
        {"Ctrl-K", {}, "abc" + LEFT + LEFT + CTRL_K, "a|"},
        {"Ctrl-K at the end", {}, "abc" + CTRL_K, "abc|"},
        {"Ctrl-U kills back to the start only", {}, "abc" + LEFT + CTRL_U, "|c"},
        {"Ctrl-U at the start", {}, "abc" + HOME + CTRL_U, "|abc"},
        {"Ctrl-W kills back to white space", {}, "add -12,34" + CTRL_W, "add |"},
        {"Ctrl-W over spaces first", {}, "add 12  " + CTRL_W, "add |"},
        {"Ctrl-W at the start", {}, "ab" + HOME + CTRL_W, "|ab"},
        {"Alt-D kills a word on", {}, "add -12,34" + HOME + ALT_D, "| -12,34"},
        {"Alt-D from between words", {}, "add -12,34" + HOME + WORD_RIGHT + ALT_D, "add|,34"},
        {"Alt-Backspace kills a word back", {}, "add -12,34" + ALT_BACKSPACE, "add -12,|"},
        {"Alt-Backspace over a wide word", {}, "x 日本" + ALT_BACKSPACE, "x |"},
    });
}

TEST(Line, YanksTheLastKillWithKillsGathered) {
    // Kills that follow each other make one text, each added on its own side. In "ab|cd" Ctrl-K
    // takes "cd", then Ctrl-U puts "ab" before it, and the yank gives "abcd". A move between two
    // kills starts a new text, and so does a kill that finds nothing: in "a b", Ctrl-W takes "b",
    // Ctrl-K nothing, and the next Ctrl-W "a ", which alone is yanked. A kill of nothing still
    // leaves the last killed text in place.
    expectLines({
        {"a kill yanked back", {}, "add 5" + CTRL_W + CTRL_Y, "add 5|"},
        {"two kills back gather", {}, "add 5 6" + CTRL_W + CTRL_W + CTRL_Y, "add 5 6|"},
        {"a kill forward and one back gather",
         {},
         "abcd" + LEFT + LEFT + CTRL_K + CTRL_U + CTRL_Y,
         "abcd|"},
        {"kills apart do not gather", {}, "a b" + CTRL_W + LEFT + CTRL_W + CTRL_Y, "a| "},
        {"yank elsewhere", {}, "one two" + CTRL_W + CTRL_A + CTRL_Y, "two|one "},
        {"yank twice", {}, "ab" + CTRL_W + CTRL_Y + CTRL_Y, "abab|"},
        {"nothing killed yet", {}, "ab" + CTRL_Y, "ab|"},
        {"a kill of nothing keeps the last kill", {}, "ab" + CTRL_W + CTRL_K + CTRL_Y, "ab|"},
        {"a kill of nothing is no kill", {}, "6" + CTRL_U + "0" + ALT_D + CTRL_W + CTRL_Y, "0|"},
        {"nor is one between kills", {}, "a b" + CTRL_W + CTRL_K + CTRL_W + CTRL_Y, "a |"},
        {"the kill lasts into the next line", {"x"}, CTRL_Y, "|"},
    });
}

TEST(Line, TransposesCharacters) {
    // The character before the cursor changes places with the one under it, and the cursor ends
    // after both: "a|bc" becomes "ba|c". At the end there is none under it, so the last two are
    // swapped, "abc|" to "acb|". At the start, or with a single character, nothing happens.
    expectLines({
        {"inside the line", {}, "abc" + HOME + RIGHT + CTRL_T, "ba|c"},
        {"at the end: the two before", {}, "abc" + CTRL_T, "acb|"},
        {"at the start: nothing", {}, "abc" + HOME + CTRL_T, "|abc"},
        {"one character: nothing", {}, "a" + CTRL_T, "a|"},
        {"an empty line", {}, CTRL_T, "|"},
        {"wide characters", {}, "日本" + CTRL_T, "本日|"},
        {"a wide character and a letter", {}, "日x" + LEFT + CTRL_T, "x日|"},
    });
}

TEST(Line, UndoesAsReadlineDoes) {
    // A run of typing is one change until another command comes between. "ab", Left, "c" gives
    // "ac|b"; the first undo takes back the "c", the second "ab". Undoing a deletion leaves the
    // cursor after the text that returns, not where it was: Delete at the start of "abc" and an
    // undo give "a|bc". Undoing a swap puts the cursor between the two characters, so "acb|" goes
    // back to "ab|c".
    expectLines({
        {"a run of typing is one step", {}, "ab cd" + UNDO, "|"},
        {"a move ends the run", {}, "ab" + LEFT + "c" + UNDO, "a|b"},
        {"then the run before", {}, "ab" + LEFT + "c" + UNDO + UNDO, "|"},
        {"nothing to undo", {}, UNDO, "|"},
        {"each Backspace a step", {}, "abc" + BACKSPACE + BACKSPACE + UNDO, "ab|"},
        {"Delete: the cursor after what comes back", {}, "abc" + HOME + DEL + UNDO, "a|bc"},
        {"and typing there", {}, "abc" + HOME + DEL + UNDO + "X", "aX|bc"},
        {"Ctrl-D", {}, "abc" + HOME + CTRL_D + UNDO, "a|bc"},
        {"Ctrl-K", {}, "abc" + HOME + CTRL_K + UNDO, "abc|"},
        {"Ctrl-U", {}, "abc" + CTRL_U + UNDO, "abc|"},
        {"Ctrl-W", {}, "ab cd" + CTRL_W + UNDO, "ab cd|"},
        {"two kills are two steps", {}, "ab cd" + CTRL_W + CTRL_W + UNDO, "ab |"},
        {"Alt-D", {}, "ab cd" + HOME + ALT_D + UNDO, "ab| cd"},
        {"Alt-Backspace", {}, "ab cd" + ALT_BACKSPACE + UNDO, "ab cd|"},
        {"a yank", {}, "ab" + CTRL_W + CTRL_Y + CTRL_Y + UNDO, "ab|"},
        {"a transpose at the end: between the two", {}, "abc" + CTRL_T + UNDO, "ab|c"},
        {"a transpose inside the line", {}, "abc" + LEFT + CTRL_T + UNDO, "ab|c"},
        {"wide characters", {}, "日本" + BACKSPACE + UNDO, "日本|"},
        {"typing after an undo", {}, "ab" + LEFT + "c" + UNDO + "d" + UNDO, "a|b"},
    });
}

TEST(Line, WalksTheHistory) {
    // Two entries are the fewest that tell the oldest from the newest and let a walk pass through
    // one that is edited.
    const std::vector<std::string> two = {"add 1", "add 2"};
    // Edits to a recalled line live only until a line is entered. Up and "0" make "add 20", and
    // moving away and back finds it so; once "add 3" is entered the entry is "add 2" again. If the
    // edited line itself is entered, "add 20" becomes the newest entry and "add 2" stands unedited
    // below it. At either end a further step leaves the cursor alone, whereas a recalled line has
    // it at its end.
    expectLines({
        {"no history", {}, UP + DOWN, "|"},
        {"Up", two, UP, "add 2|"},
        {"Up twice", two, UP + UP, "add 1|"},
        {"Up past the oldest stays", two, UP + UP + UP, "add 1|"},
        {"Ctrl-P and Ctrl-N", two, CTRL_P + CTRL_P + CTRL_N, "add 2|"},
        {"Down past the newest stays", two, "x" + DOWN, "x|"},
        {"the line being typed is kept", two, "ad" + UP + UP + DOWN + DOWN, "ad|"},
        {"Alt-< and Alt->", two, "x" + FIRST, "add 1|"},
        {"back to the line being typed", two, "x" + FIRST + LAST, "x|"},
        {"edits to a recalled line are kept", two, UP + "0" + DOWN + UP, "add 20|"},
        {"and undone there", two, UP + "0" + DOWN + UP + UNDO, "add 2|"},
        {"each recalled line its own edits", two, UP + "0" + UP + "9" + DOWN, "add 20|"},
        {"entering a line puts recalled lines back", two, UP + "0" + DOWN + "add 3\r" + UP + UP,
         "add 2|"},
        {"an edited recalled line entered", two, UP + "0\r" + UP + UP, "add 2|"},
        {"and it is the newest", two, UP + "0\r" + UP, "add 20|"},
        {"no entry repeats the one before", {"add 1", "add 2", "add 2"}, UP + UP, "add 1|"},
        {"a line may come back later", {"a", "b", "a"}, UP + UP + UP, "a|"},
        {"blank lines are not recorded", {"add 1", "  ", ""}, UP, "add 1|"},
        {"a withdrawn line is not recorded", {"add 1"}, "add 2\x03" + UP + UP, "add 1|"},
        {"Up at the oldest leaves the cursor", two, UP + UP + HOME + UP, "|add 1"},
        {"Down at the newest leaves it", two, "ab" + HOME + DOWN, "|ab"},
        {"Alt-> at the newest leaves it", two, "ab" + HOME + LAST, "|ab"},
        {"Alt-< at the oldest leaves it", two, FIRST + HOME + FIRST, "|add 1"},
    });
}

TEST(Line, SearchesTheHistory) {
    // Within "add 4242" the pattern "42" fits at 4 and at 6, so the rows can tell a step to
    // another match in the same line from a step to another line.
    const std::vector<std::string> lines = {"add 42", "add 4242", "search 7"};
    // Long enough that the matches lie far apart: the line with two of them is 904 bytes, with
    // matches at 300 and 602.
    const std::string x300(300, 'x');
    // A search back starts from the newest line and from the end of each, so "42" is found at 6 in
    // "add 4242", then at 4, then in "add 42"; a further Ctrl-R fails and keeps that one. In the
    // last row the search starts at the end of "add 42ad", where typing left the cursor. Shortened
    // to nothing, it returns there, and "4" is looked for from that cursor on: the 4 before it is
    // passed, and "add 4242" is found.
    expectLines({
        {"found", lines, CTRL_R + "42", "add 42|42"},
        {"a longer pattern", lines, CTRL_R + "4" + "2" + "4", "add |4242"},
        {"the next older", lines, CTRL_R + "42" + CTRL_R, "add |4242"},
        {"and the next", lines, CTRL_R + "42" + CTRL_R + CTRL_R, "add |42"},
        {"no further match keeps the last", lines, CTRL_R + "42" + CTRL_R + CTRL_R + CTRL_R,
         "add |42"},
        {"Ctrl-S turns the search on the match shown", lines,
         CTRL_R + "42" + CTRL_R + CTRL_R + CTRL_S, "add |42"},
        {"the next newer", lines, CTRL_R + "42" + CTRL_R + CTRL_R + CTRL_S + CTRL_S, "add |4242"},
        {"failed: the line stays", lines, "ad" + CTRL_R + "x", "ad|"},
        {"failed after a match keeps it", lines, CTRL_R + "42x", "add 42|42"},
        {"Backspace shortens", lines, CTRL_R + "42x" + BACKSPACE, "add 42|42"},
        {"aborted", lines, "ad" + CTRL_R + "42" + CTRL_G, "ad|"},
        {"another key ends it and acts", lines, CTRL_R + "sea" + RIGHT, "s|earch 7"},
        {"Ctrl-K after a search", lines, CTRL_R + "42" + CTRL_K, "add 42|"},
        {"the history walk goes on from the line found", lines, CTRL_R + "4242" + DOWN,
         "search 7|"},
        {"the last pattern again", lines, CTRL_R + "4242" + CTRL_G + CTRL_R + CTRL_R, "add |4242"},
        {"forward from the newest finds nothing", lines, CTRL_S + "42", "|"},
        {"forward from an older line", lines, FIRST + CTRL_S + "search", "|search 7"},
        {"wide characters", {"日本語"}, CTRL_R + "本", "日|本語"},
        {"the line being typed is searched too", lines, "add 9" + CTRL_R + "9", "add |9"},
        {"back over a long line",
         {x300 + "42" + x300 + "42" + x300},
         CTRL_R + "42",
         x300 + "42" + x300 + "|42" + x300},
        {"and on to the match before",
         {x300 + "42" + x300 + "42" + x300},
         CTRL_R + "42" + CTRL_R,
         x300 + "|42" + x300 + "42" + x300},
        {"a match at the very start", {"42" + x300}, CTRL_R + "42", "|42" + x300},
        {"a pattern failed, then shortened to nothing, then one found", lines,
         CTRL_R + "zz" + BACKSPACE + BACKSPACE + "7", "search |7"},
        {"shortened to nothing, a copy of the last match is found again",
         {"add 5x", "search 5", "add 5x 2"},
         CTRL_R + "5" + BACKSPACE + "x",
         "add 5|x 2"},
        {"shortened to nothing, a copy of the line typed is found",
         {"add 5", "search 1"},
         "add 5" + CTRL_A + CTRL_R + "1" + BACKSPACE + "5",
         "add |5"},
        {"shortened to nothing, forward from where the search began", lines,
         FIRST + "ad" + CTRL_S + "s" + BACKSPACE + "4", "add |4242"},
    });
}

TEST(Line, ShowsTheSearchAsReadlineDoes) {
    // A bare `Line`, without an editor, since the state of the search is read from it and not from
    // the drawn prompt.
    editor::Line line;
    for (const char* text : {"add 42", "add 4242"}) {
        for (const char c : std::string(text)) {
            line.apply(editor::Command::Insert, static_cast<unsigned char>(c));
        }
        // Records the line in the history and starts an empty one, so the second text isn't added
        // to the first.
        line.enter();
    }
    line.apply(editor::Command::SearchBack);
    EXPECT_TRUE(line.search().active);
    EXPECT_FALSE(line.search().forward);
    line.apply(editor::Command::Insert, '4');
    line.apply(editor::Command::Insert, '2');
    EXPECT_EQ(line.search().pattern, "42");
    EXPECT_FALSE(line.search().failed);
    line.apply(editor::Command::Insert, 'x');
    EXPECT_TRUE(line.search().failed);
    // A failed search keeps the last line that matched: "42" was found in "add 4242", and "42x"
    // leaves it there.
    EXPECT_EQ(line.text(), "add 4242");
    line.apply(editor::Command::SearchForward);
    EXPECT_TRUE(line.search().forward);
    // Given to `apply` in a search, `Accept` ends the search and keeps the line found. The line is
    // not entered by it; that takes the separate call of `enter`.
    line.apply(editor::Command::Accept);
    EXPECT_FALSE(line.search().active);
    EXPECT_EQ(line.text(), "add 4242");
}

// Whether a search has failed, as its prompt tells, however it went on: a
// search again each way, with the last pattern or one typed, turned round,
// shortened, and again past the first match of a line.
TEST(Line, TellsWhetherTheSearchFailed) {
    using editor::Command;
    // `code` is used by `Insert` alone, so the steps made of other commands leave it at zero.
    struct Step {
        Command command;
        char32_t code = 0;
    };
    const Step back{Command::SearchBack};
    const Step forth{Command::SearchForward};
    const Step shorter{Command::DeleteBack};
    const auto typed = [](char32_t code) { return Step{Command::Insert, code}; };
    struct Case {
        const char* name;
        std::vector<Step> steps;  // after the history's lines, a search begun back
        bool failed;
        std::string text;
    };
    // With "4" typed, the match is at 6 in "add 4242"; the first step back goes to 4, the second
    // to "add 42", the third and fourth fail. A turn forward then lands on the match shown, which
    // is no failure, and a second goes on to "add 4242". A search begun with no pattern takes the
    // last one, "4242", when its key is pressed again. In "xx" the typed "x" is found at 1, and a
    // step back at 0 is still a match.
    const Case cases[] = {
        {"found", {typed('4')}, false, "add 4242"},
        {"the last pattern, nowhere forward", {{Command::Abort}, forth, forth}, true, ""},
        {"the last pattern, back again",
         {{Command::Abort}, back, back, back, back},
         true,
         "add 4242"},
        {"failed back, then turned", {typed('4'), back, back, back, back, forth}, false, "add 42"},
        {"and on forward", {typed('4'), back, back, back, back, forth, forth}, false, "add 4242"},
        {"failed, then shortened", {typed('4'), typed('x'), shorter}, false, "add 4242"},
        {"again from the second place of a line", {typed('x'), back}, false, "xx"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        editor::Line line;
        for (const char* text : {"add 42", "add 4242", "xx"}) {
            line.insert(text);
            line.enter();
        }
        // A search for "4242" first, so that there is a last pattern.
        line.apply(Command::SearchBack);
        for (const char c : std::string("4242")) {
            line.apply(Command::Insert, static_cast<unsigned char>(c));
        }
        // The abort leaves the line empty again but keeps "4242" as the last pattern.
        line.apply(Command::Abort);
        // Begins the search that the row's first step acts on. Rows that want a new search with no
        // pattern typed therefore start with an `Abort`.
        line.apply(Command::SearchBack);
        for (const Step& step : row.steps) {
            line.apply(step.command, step.code);
        }
        EXPECT_EQ(line.search().failed, row.failed);
        EXPECT_EQ(line.text(), row.text);
    }
}

// The keys of a stop and a quit leave the search going, as a stop from
// outside does; other keys of the terminal end it.
TEST(Line, KeepsTheSearchOverAStop) {
    for (const editor::Command command : {editor::Command::Suspend, editor::Command::Quit}) {
        editor::Line line;
        line.insert("add 42");
        line.enter();
        line.apply(editor::Command::SearchBack);
        line.apply(editor::Command::Insert, '4');
        // `apply` does no stopping itself; the command is passed to the line to see what it leaves
        // of the search.
        line.apply(command);
        EXPECT_TRUE(line.search().active);
        EXPECT_EQ(line.search().pattern, "4");
        EXPECT_EQ(line.text(), "add 42");
        // The counterexample: a command that changes no text either, yet ends the search. Without
        // it the test would pass if no command of the terminal ended one.
        line.apply(editor::Command::ClearScreen);
        EXPECT_FALSE(line.search().active);
    }
}

TEST(Line, KeepsMemoryBounded) {
    editor::Line line;
    // Goes five past the limit. The first letter changes with each line, so no line repeats the
    // one before it, which would not be recorded and would leave the count short.
    for (std::size_t i = 0; i < editor::Line::HISTORY + 5; ++i) {
        line.apply(editor::Command::Insert, static_cast<char32_t>('a' + i % 26));
        line.apply(editor::Command::Insert, static_cast<char32_t>('a' + i / 26 % 26));
        line.enter();
    }
    EXPECT_EQ(line.historySize(), editor::Line::HISTORY);
    // The ten characters past the limit must be dropped, not push out older ones or make the line
    // grow.
    for (std::size_t i = 0; i < editor::Line::LONGEST + 10; ++i) {
        line.apply(editor::Command::Insert, 'x');
    }
    EXPECT_EQ(line.text().size(), editor::Line::LONGEST);
    // Takes three bytes in UTF-8 and must be dropped whole; a part of it would leave broken text
    // at the end of the line.
    line.apply(editor::Command::Insert, 0x65e5);  // would go past the end: dropped
    EXPECT_EQ(line.text().size(), editor::Line::LONGEST);
    // Empties the line without recording it, so that the next part starts with no text and no
    // changes to undo.
    line.withdraw();

    // Each character typed after a move is a change of its own; only the
    // newest are kept to undo.
    const std::size_t steps = editor::Line::UNDO_STEPS + 50;
    for (std::size_t i = 0; i < steps; ++i) {
        line.apply(editor::Command::Insert, 'x');
        // The move ends the run of typing. Without it the typed characters would be one change,
        // and a single undo would take them all.
        line.apply(editor::Command::Home);
    }
    for (std::size_t i = 0; i < steps; ++i) {
        line.apply(editor::Command::Undo);
    }
    // There were `UNDO_STEPS` + 50 changes of one character each and the oldest 50 were forgotten,
    // so those 50 characters stay. The last 50 undos of the loop found nothing to do.
    EXPECT_EQ(line.text(), std::string(50, 'x'));
    line.withdraw();

    // Kills and yanks of a long line: the changes kept hold a bounded text.
    for (std::size_t i = 0; i < editor::Line::LONGEST; ++i) {
        line.apply(editor::Command::Insert, 'y');
    }
    // Twenty changes, each of which takes out or puts in a line of full length, so the limit on
    // bytes is met and not just the one on steps.
    for (int i = 0; i < 10; ++i) {
        line.apply(editor::Command::KillToStart);
        line.apply(editor::Command::Yank);
    }
    std::size_t undone = 0;
    // More undos than there are changes, so the loop goes on until nothing is left to undo; the
    // surplus ones leave the text as it is.
    for (int i = 0; i < 30; ++i) {
        const std::string before(line.text());
        line.apply(editor::Command::Undo);
        // Counts only undos that did something. Each of these changes empties or fills the line,
        // so an undo that worked shows in the text.
        if (line.text() != before) {
            ++undone;
        }
    }
    // At most as many steps as their text fits in the bound: the typing
    // before them is beyond reach.
    EXPECT_LE(undone, editor::Line::UNDO_BYTES / editor::Line::LONGEST);
}

// What each key tells the caller.
TEST(Editor, TellsWhatAKeyMadeOfTheLine) {
    // After `End` and `Withdrawn` the field `line` is not compared, so the empty strings in those
    // rows state nothing.
    struct EventRow {
        const char* name;
        std::string keys;
        Event event;
        std::string line;  // after Event::Line, what line() holds; otherwise the text
        editor::Options options;
    };
    // The options are given by position. In these rows the second one off makes Ctrl-C do nothing,
    // the third Ctrl-Z and the fourth Ctrl-backslash. The fifth one on turns Ctrl-Z into the end
    // of input, but just at an empty line outside a search; with text, or in a search, it does
    // nothing.
    const EventRow rows[] = {
        {"Enter", "add 5" + LEFT + "\r", Event::Line, "add 5\n", {}},
        {"Ctrl-J", "add 5\n", Event::Line, "add 5\n", {}},
        {"an empty line", "\r", Event::Line, "\n", {}},
        {"Enter in a search takes the line found",
         "add 42\r" + CTRL_R + "4\r",
         Event::Line,
         "add 42\n",
         {}},
        {"Ctrl-D at an empty line", CTRL_D, Event::End, "", {}},
        {"Ctrl-D at a line", "a" + CTRL_D, Event::None, "a", {}},
        {"Ctrl-C", "add 5\x03", Event::Withdrawn, "", {}},
        {"Ctrl-C ignored", "add 5\x03", Event::None, "add 5", {false, false, true, true}},
        {"Ctrl-Z", "ab\x1a", Event::Suspend, "ab", {}},
        {"Ctrl-Z ignored", "ab\x1a", Event::None, "ab", {false, true, false, true}},
        {"Ctrl-Z at an empty line, as at a Windows console",
         "\x1a",
         Event::End,
         "",
         {false, true, false, false, true}},
        {"Ctrl-Z at a line, as at a Windows console",
         "ab\x1a",
         Event::None,
         "ab",
         {false, true, false, false, true}},
        {"Ctrl-Z in a search, as at a Windows console",
         "\x12\x1a",
         Event::None,
         "",
         {false, true, false, false, true}},
        {"Ctrl-backslash", "ab\x1c", Event::Quit, "ab", {}},
        {"Ctrl-backslash ignored", "ab\x1c", Event::None, "ab", {false, true, true, false}},
        {"keys of no command store nothing",
         "a\x1bx\x16\x1d\x1b[2~\x1b[15;5~\x1bOP\x1b[[A\x1b\x1b"
         "b",
         Event::None,
         "ab",
         {}},
        {"a paste is text, a tab in it a space",
         "\x1b[200~add\t2\x1b[201~",
         Event::None,
         "add 2",
         {}},
    };
    for (const EventRow& row : rows) {
        SCOPED_TRACE(row.name);
        Session session({}, nullptr, row.options);
        EXPECT_EQ(session.type(row.keys), row.event);
        // An entered line is read from `line()`, which has a "\n" at its end whichever key entered
        // it: Enter sends "\r", and "add 5" still gives "add 5\n". `type` has not begun another
        // line at this point.
        if (row.event == Event::Line) {
            EXPECT_EQ(session.editor.line(), row.line);
        } else if (row.event != Event::End && row.event != Event::Withdrawn) {
            EXPECT_EQ(session.editor.text(), row.line);
        }
    }
}

// The marks a terminal puts round pasted text in bracketed paste mode; they let the editor tell a
// pasted line end or tab from a key.
const std::string PASTE_START = "\x1b[200~";
const std::string PASTE_END = "\x1b[201~";

std::string pasted(const std::string& text) {
    return PASTE_START + text + PASTE_END;
}

// The lines a run of keys enters, read `size` bytes at a time as the
// terminal gives them: each read is fed up to the key of an event, a line
// begins after it, and the rest of the read goes to that line.
struct Entered {
    std::vector<std::string> lines;  // each without its line end
    std::string text;                // the line after the last key
    std::string out;                 // all that was drawn
};

Entered enter(std::string_view keys, std::size_t size) {
    // No completion and default options; the lines entered depend on neither.
    Editor edit(nullptr, {});
    Entered run;
    edit.begin("set> ", {80, 24}, run.out);
    for (std::size_t at = 0; at < keys.size(); at += size) {
        // The last block may be shorter: `substr` stops at the end of the text.
        std::string_view bytes = keys.substr(at, size);
        while (!bytes.empty()) {
            // `feed` stops after a key that gives an event and tells in `used` how many bytes it
            // took. With "add 1\radd 2\r" in one block the first call takes six, and the other six
            // are fed after a new line is begun. A call that took none would leave this loop
            // running for good.
            std::size_t used = 0;
            const Event event = edit.feed(bytes, run.out, used);
            bytes.remove_prefix(used);
            if (event == Event::Line) {
                // Read before `begin`, which starts another line. The last byte is the "\n" that
                // `line()` adds, hence the size less one.
                const std::string_view line = edit.line();
                run.lines.emplace_back(line.substr(0, line.size() - 1));
            }
            // A line is begun after an event of whatever kind, not only after an entered line.
            if (event != Event::None) {
                edit.begin("set> ", {80, 24}, run.out);
            }
        }
    }
    run.text = edit.text();
    return run;
}

// Lines of `add N` as many as fill `bytes`, with the line end `end`.
std::string addLines(std::size_t bytes, const std::string& end) {
    std::string text;
    // A large step gives numbers of differing sign and length, so line ends fall at varying places
    // in a block of 4096 bytes. The check comes before each line, so the last one is whole and the
    // text may run a little past `bytes`. For 200000 bytes `n` ends near 120 million, well within
    // an `int` of 32 bits.
    for (int n = -67748; text.size() < bytes; n += 7919) {
        text += "add " + std::to_string(n) + end;
    }
    return text;
}

// A paste has the effect of its text typed: each pasted line end is Enter
// (CR and LF together one), and a pasted line that does not fit in the line
// is refused whole, with a note, while the lines around it go in.
TEST(Editor, TakesAPasteAsItsTextTyped) {
    constexpr std::size_t ROOM = editor::Line::LONGEST;
    // Exactly fills the line; `over` is the shortest text that doesn't fit. The two together fix
    // the limit to the byte.
    const std::string full(ROOM, '7');
    const std::string over(ROOM + 1, '7');
    const std::string many = addLines(200000, "\r");
    std::vector<std::string> manyLines;
    // Splits at the "\r" to get the expected lines. `addLines` puts one after the last line too,
    // so `find` does not come back empty-handed; text without it would break the loop.
    for (std::size_t at = 0, end = 0; at < many.size(); at = end + 1) {
        end = many.find('\r', at);
        manyLines.push_back(many.substr(at, end - at));
    }
    struct PasteRow {
        const char* name;
        std::string keys;
        std::vector<std::string> lines;  // entered
        std::string text;                // the line after
        bool refused;                    // the note is drawn
    };
    // In the first row "\r\n" is one Enter, "\n" one, and "\r\r" two, the second of which enters
    // an empty line; "add 4" has no line end and stays in the line. The room counts what was there
    // before: "add " and a paste of full length come to four bytes too many, so the paste is
    // refused as a whole and "add " remains. The refusal lasts until the paste's line ends or a
    // key comes that belongs to no paste.
    const PasteRow rows[] = {
        {"each line end is Enter, CR LF one",
         pasted("add 1\r\nadd 2\nadd 3\r\radd 4"),
         {"add 1", "add 2", "add 3", ""},
         "add 4",
         false},
        {"after the text typed before it",
         "ad" + pasted("d 1\rsh") + "ow",
         {"add 1"},
         "show",
         false},
        {"a line of exactly the room", pasted(full + "\r"), {full}, "", false},
        {"a line end at once after the room", pasted(full + "\r\n"), {full}, "", false},
        {"a line one byte past the room", pasted(over), {}, "", true},
        {"the text typed before stays", "add " + pasted(full), {}, "add ", true},
        {"the lines around an over-long one go in",
         pasted("add 1\r" + over + over + "\radd 2\r"),
         {"add 1", "add 2"},
         "",
         true},
        {"a paste after a refused one goes in", pasted(over) + pasted("add 3"), {}, "add 3", true},
        {"a key typed ends the refusal", pasted(over) + "x", {}, "x", true},
        {"no end mark: a key of no paste ends it", PASTE_START + over + "\x01x", {}, "x", true},
        {"200 KB of lines", pasted(many), manyLines, "", false},
    };
    for (const PasteRow& row : rows) {
        SCOPED_TRACE(row.name);
        // With blocks of one byte each paste mark, and each "\r\n", is split between reads; with
        // 4096 a read may hold many lines. The outcome must be the same for both.
        for (const std::size_t size : {std::size_t{1}, std::size_t{4096}}) {
            SCOPED_TRACE(size);
            const Entered run = enter(row.keys, size);
            EXPECT_EQ(run.lines, row.lines);
            EXPECT_EQ(run.text, row.text);
            // Compares both ways, so a note drawn for a paste that was taken fails just as a
            // missing one does.
            EXPECT_EQ(run.out.find("(paste refused") != std::string::npos, row.refused);
        }
    }
}

// Keys typed past the line's room are dropped, with a bell for each run of them.
TEST(Editor, RingsForKeysTypedPastTheRoom) {
    // One byte short of the room, so a single further key still fits.
    const std::string full(editor::Line::LONGEST - 1, '7');
    Session session;
    // The "8" fills the line; "9" and "0" are dropped as one run, with one bell. Backspace takes
    // the "8" and makes room for "1", which ends that run, and "2" is dropped with a second bell.
    session.type(full + "89" + "0" + BACKSPACE + "12");
    EXPECT_EQ(session.editor.text(), full + "1");
    EXPECT_EQ(std::count(session.out.begin(), session.out.end(), '\a'), 2);
}

// A paste is one change, apart from what is typed and from another paste.
TEST(Editor, UndoesAPasteAsOneChange) {
    // A paste neither joins the run of typing before it nor takes in the typing after it. Typed
    // "ab" and pasted "cd ef" are two changes, so one undo leaves "ab"; without the boundary it
    // would leave nothing.
    const std::vector<Row> rows = {
        {"typed, then pasted", {}, "ab" + pasted("cd ef") + UNDO, "ab|"},
        {"pasted, then typed", {}, pasted("cd ef") + "gh" + UNDO, "cd ef|"},
        {"two pastes", {}, pasted("ab") + pasted("cd") + UNDO, "ab|"},
        {"a paste in a word", {}, "ad" + LEFT + pasted("xy") + UNDO, "a|d"},
    };
    expectLines(rows);
}

// The note of a refused paste is written below the line, and the line is
// drawn again under it as it was before the paste.
TEST(Editor, ShowsAPasteRefused) {
    // Narrow on purpose, so that the note has to wrap. The size must be the one given to `begin`,
    // or the editor and the screen would disagree on where rows end.
    Screen screen(40, 10);
    Editor edit(nullptr, {});
    std::string out;
    edit.begin("set> ", {40, 10}, out);
    for (const char byte : "add " + pasted(std::string(editor::Line::LONGEST, '7'))) {
        edit.feed(static_cast<unsigned char>(byte), out);
    }
    screen.feed(out);
    // The screen model reports output it can't accept; the message says what it was, where the
    // comparisons below would show just a wrong row.
    EXPECT_TRUE(screen.ok()) << screen.fault();
    EXPECT_EQ(screen.row(0), "set> add");
    // The note has 47 characters and the screen 40 columns, so it takes rows 1 and 2 and the line
    // comes back on row 3. The number in it is `Line::LONGEST`: a change of that limit changes
    // this text.
    EXPECT_EQ(screen.text(1, 2), "(paste refused: a line longer than 16384 bytes)");
    EXPECT_EQ(screen.row(3), "set> add");
    EXPECT_EQ(screen.cursorRow(), 3);
    // Five columns of prompt and four of "add ". The space after "add" doesn't show in the row's
    // text, so the column is what proves it is there.
    EXPECT_EQ(screen.cursorColumn(), 9);
}

// The search as readline shows it, in place of the prompt, on a screen.
TEST(Editor, ShowsTheSearchInPlaceOfThePrompt) {
    struct ScreenRow {
        const char* name;
        std::string keys;
        std::string row;  // the row of the line, then, without the spaces at its end
        int column;       // the cursor's column
    };
    // The column is the width of the search prompt plus the cursor's place in the line. For "42"
    // found back, the prompt with its last space is 24 wide and the match is at 6, which makes 30;
    // with "failed " and an "x" more it is 32, hence 38. Once the search has ended the usual
    // prompt counts, 5 wide: Left from 6 gives 5 and 5, column 10.
    const ScreenRow rows[] = {
        {"a search begun", CTRL_R, "(reverse-i-search)`':", 22},
        {"found", CTRL_R + "42", "(reverse-i-search)`42': add 4242", 30},
        {"failed", CTRL_R + "42x", "(failed reverse-i-search)`42x': add 4242", 38},
        {"forward", CTRL_R + "42" + CTRL_R + CTRL_S, "(i-search)`42': add 4242", 20},
        {"failed forward", CTRL_S + "4", "(failed i-search)`4':", 22},
        {"aborted", "ad" + CTRL_R + "42" + CTRL_G, "set> add 4242", 7},  // with the hint after it
        {"ended by a move", CTRL_R + "42" + LEFT, "set> add 4242", 10},
        {"ended by Tab", CTRL_R + "42\t", "set> add 4242", 11},
    };
    for (const ScreenRow& row : rows) {
        SCOPED_TRACE(row.name);
        Screen screen(80, 24);
        Editor edit(nullptr, {});
        std::string out;
        edit.begin("set> ", {80, 24}, out);
        // The two entered lines take rows 0 and 1 of the screen, which puts the line under test on
        // row 2.
        for (const std::string& line : {std::string("add 42\r"), std::string("add 4242\r")}) {
            for (const char byte : line) {
                edit.feed(static_cast<unsigned char>(byte), out);
            }
            edit.begin("set> ", {80, 24}, out);
        }
        for (const char byte : row.keys) {
            EXPECT_EQ(edit.feed(static_cast<unsigned char>(byte), out), Event::None);
        }
        // The screen gets the whole output at the end, so what is checked is the final picture
        // after all the redrawing and not the steps to it.
        screen.feed(out);
        EXPECT_TRUE(screen.ok()) << screen.fault();
        EXPECT_EQ(screen.row(2), row.row);
        EXPECT_EQ(screen.cursorRow(), 2);
        EXPECT_EQ(screen.cursorColumn(), row.column);
    }
}

// Where readline's search differs from a plain one: Backspace looks again
// from the match shown, in either direction; Ctrl-S after Ctrl-R turns on the
// match shown; a line the same as the one found is passed over; the Ctrl-Z
// key stops the program with the search still going, as a stop from outside.
TEST(Editor, SearchesAsReadlineDoes) {
    struct SearchRow {
        const char* name;
        std::vector<std::string> history;
        std::string keys;
        std::string row;   // the row of the line, then, without the spaces at its end
        std::string line;  // the line and its cursor
    };
    // Both lines hold the "4" but only one the "1", so typing the "1" moves the search to the
    // older line and Backspace shows whether it stays there.
    const std::vector<std::string> forties = {"add 41", "add 42"};
    // Two equal lines with another between them, since equal neighbours would be recorded as one
    // entry.
    const std::vector<std::string> twelves = {"12", "5", "12"};
    // From the newer "12" a second Ctrl-R passes over the older copy and fails; Up then reaches
    // "5", which shows that the search stayed on the newer. Ctrl-W in a search lengthens the
    // pattern from the text after the match: "se" in "search 4242 now" becomes "search", and
    // pressed again it adds nothing, as a space comes next. Ctrl-Y takes the rest of the line:
    // "42" matches last at 9, and " now" follows it.
    const SearchRow rows[] = {
        {"Backspace in a forward search", forties,
         "ab" + CTRL_R + "4" + CTRL_R + CTRL_S + "1" + BACKSPACE, "(i-search)`4': add 41",
         "add |41"},
        {"Backspace in a reverse search", forties, "ab" + CTRL_R + "4" + "1" + BACKSPACE,
         "(reverse-i-search)`4': add 41", "add |41"},
        {"Backspace after a failure", forties, CTRL_R + "4x" + BACKSPACE,
         "(reverse-i-search)`4': add 42", "add |42"},
        {"Backspace to nothing: the line as it was", forties, "ab" + CTRL_R + "4" + BACKSPACE,
         "(reverse-i-search)`': ab", "ab|"},
        {"Ctrl-S turns on the match shown", forties, CTRL_R + "4" + CTRL_R + CTRL_S,
         "(i-search)`4': add 41", "add |41"},
        {"a copy of the line found is passed over", twelves, CTRL_R + "1" + CTRL_R,
         "(failed reverse-i-search)`1': 12", "|12"},
        {"and the search stays on the newer", twelves, CTRL_R + "1" + CTRL_R + RIGHT + UP, "set> 5",
         "5|"},
        {"forward too", twelves, FIRST + HOME + CTRL_S + "1" + CTRL_S, "(failed i-search)`1': 12",
         "|12"},
        {"a line that differs is found",
         {"12", "5", "12", "123"},
         CTRL_R + "1" + CTRL_R,
         "(reverse-i-search)`1': 12",
         "|12"},
        // Ctrl-W and Ctrl-Y add to the pattern what follows the match.
        {"Ctrl-W: the rest of the word at the match",
         {"search 4242 now"},
         CTRL_R + "se" + CTRL_W,
         "(reverse-i-search)`search': search 4242 now",
         "|search 4242 now"},
        {"Ctrl-W again: no word starts there",
         {"search 4242 now"},
         CTRL_R + "se" + CTRL_W + CTRL_W,
         "(reverse-i-search)`search': search 4242 now",
         "|search 4242 now"},
        {"Ctrl-W after a space",
         {"search 4242 now"},
         CTRL_R + "search " + CTRL_W,
         "(reverse-i-search)`search 4242': search 4242 now",
         "|search 4242 now"},
        {"Ctrl-Y: the rest of the line",
         {"search 4242 now"},
         CTRL_R + "42" + CTRL_Y,
         "(reverse-i-search)`42 now': search 4242 now",
         "search 42|42 now"},
        {"Ctrl-Y at the line's end",
         {"search 4242 now"},
         CTRL_R + "now" + CTRL_Y,
         "(reverse-i-search)`now': search 4242 now",
         "search 4242 |now"},
        {"with no match yet, from the cursor (the line drawn whole first)",
         {},
         "\x0c"
         "add 77"
             + HOME + CTRL_R + CTRL_W,
         "(reverse-i-search)`add': add 77",
         "|add 77"},
        {"Ctrl-Y after a failure adds nothing, not a piece of a character",
         {},
         "a\u00e9" + HOME + RIGHT + CTRL_S + "a" + CTRL_Y,
         "(failed i-search)`a': a\u00e9",
         "a|\u00e9"},
        {"Ctrl-W, then Ctrl-R for the longer pattern",
         {"add 78", "add 7", "add 78 9"},
         CTRL_R + "7" + CTRL_W + CTRL_R,
         "(reverse-i-search)`78': add 78",
         "add |78"},
    };
    for (const SearchRow& row : rows) {
        SCOPED_TRACE(row.name);
        Session session(row.history);
        Screen screen(80, 24);
        EXPECT_EQ(session.type(row.keys), Event::None);
        screen.feed(session.out);
        EXPECT_TRUE(screen.ok()) << screen.fault();
        // The row is found by the cursor, not by a number: the session cleared what was drawn for
        // the history, so the screen doesn't begin where a terminal would. The drawn row and the
        // line itself are both compared, as either could be right alone.
        EXPECT_EQ(screen.row(screen.cursorRow()), row.row);
        EXPECT_EQ(session.shown(), row.line);
    }
}

TEST(Editor, KeepsTheSearchOverTheCtrlZKey) {
    // "4" finds the newer line and "41" the older, so the key typed after the stop has to move the
    // search to be seen.
    Session session({"add 41", "add 42"});
    EXPECT_EQ(session.type(CTRL_R + "4\x1a"), Event::Suspend);
    // Stands for the program coming back after the stop: the line is drawn again, with no new line
    // begun, so the search is still there to draw.
    session.editor.redraw(session.out);
    // Goes on to the pattern, which becomes "41". Had the search ended, the "1" would go into the
    // line "add 42" instead.
    EXPECT_EQ(session.type("1"), Event::None);
    Screen screen(80, 24);
    screen.feed(session.out);
    EXPECT_EQ(screen.row(screen.cursorRow()), "(reverse-i-search)`41': add 41");
    EXPECT_EQ(session.type("\r"), Event::Line);
    EXPECT_EQ(session.editor.line(), "add 41\n");
}

TEST(Editor, DrawsCtrlCAfterTheLineThenAFreshRow) {
    Session session;
    // Home puts the cursor at the start, so the editor has to deal with a cursor that is not at
    // the end of the text when Ctrl-C comes.
    session.type("add 5" + HOME);
    // Leaves in `out` what Ctrl-C draws and nothing before it.
    session.out.clear();
    EXPECT_EQ(session.type("\x03"), Event::Withdrawn);
    EXPECT_NE(session.out.find("^C"), std::string::npos);
    EXPECT_EQ(session.editor.text(), "");
    // Begun by hand, as `type` begins none after its last key. The line entered next must be "1"
    // alone, with nothing left of "add 5".
    session.editor.begin("set> ", {80, 24}, session.out);
    EXPECT_EQ(session.type("1\r"), Event::Line);
    EXPECT_EQ(session.editor.line(), "1\n");
}

// Tab: the completion callback's matches, inserted or listed.
TEST(Editor, CompletesWithTab) {
    // Written by the callback through a reference, so it is declared before the sessions that hold
    // the callback and outlives them.
    std::size_t limit = 0;
    // Gets the text before the cursor and the most matches that can be listed. The values it
    // returns, in order: how many bytes before the cursor the matches replace, the matches, how
    // many more were left out, and whether a space follows a single one. For "de" the 2 makes
    // "delete" take the place of both letters; for "delete 1" the 1 stands for the digit alone.
    const editor::Complete complete = [&limit](std::string_view before, std::size_t most) {
        limit = most;
        editor::Matches found;
        if (before == "de") {
            found = {2, {"delete"}, 0, true};
        } else if (before == "delete 1") {
            found = {1, {"1234", "1299"}, 0, false};
        } else if (before == "delete 12") {
            found = {2, {"1234", "1299"}, 0, false};
        } else if (before == "delete 7") {
            found = {1, {"71", "72"}, 3, false};  // 7 alone, left out, shares no more
        }
        return found;
    };
    struct TabRow {
        const char* name;
        std::string keys;
        std::string line;
    };
    // "1234" and "1299" share "12", so Tab after "1" adds the "2", and Tab after "12" has nothing
    // to add. With matches left out even a shared start isn't inserted, since those not given
    // might not share it.
    const TabRow rows[] = {
        {"a single match, with a space", "de\t", "delete |"},
        {"before the rest of the line", "dex" + LEFT + "\t", "delete |x"},
        {"a common prefix", "delete 1\t", "delete 12|"},
        {"nothing more in common", "delete 12\t", "delete 12|"},
        {"some left out: nothing inserted", "delete 7\t", "delete 7|"},
        {"no match", "x\t", "x|"},
        {"undone as a step of its own", "de\t" + UNDO, "de|"},
    };
    for (const TabRow& row : rows) {
        SCOPED_TRACE(row.name);
        Session session({}, complete);
        EXPECT_EQ(session.type(row.keys), Event::None);
        EXPECT_EQ(session.shown(), row.line);
    }
    {
        Session session({}, complete);
        session.type("x");
        session.out.clear();
        session.type("\t");
        // With no match Tab rings the bell and draws nothing else, so the line on the screen is
        // left as it is.
        EXPECT_EQ(session.out, "\a");
        EXPECT_EQ(limit, 6u * 22u);  // 80 / 13 columns; 24 rows but the line's and the count's
    }
    {
        Session session({}, complete);
        session.type("delete 12");
        session.out.clear();
        session.type("\t");
        // Columns are 13 wide here: four digits and nine spaces, then the next match. "12" is all
        // the two share, so the first Tab lists them at once.
        EXPECT_NE(session.out.find("1234         1299\r\n"), std::string::npos) << session.out;
        EXPECT_EQ(session.out.find("more"), std::string::npos);
    }
    {
        Session session({}, complete);
        session.type("delete 7");
        session.out.clear();
        session.type("\t");
        // Two matches were given and three left out; the count goes on a row of its own below the
        // list. In the list before this, with none left out, that row must be missing.
        EXPECT_NE(session.out.find("71           72\r\n... and 3 more\r\n"), std::string::npos)
            << session.out;
    }
}

// The painter compares the text from where the line says it first changed
// since it was drawn: that place must never be past a change, whatever the
// keys (a wrong one would leave old text on the screen).
TEST(Line, TellsWhereItFirstChangedSinceItWasDrawn) {
    using editor::Command;
    editor::Line line;
    // A history with wide characters and lines of differing length, so that recalls and searches
    // have something to find and to replace the text with.
    for (const char* entered : {"add 12 日本", "delete 3", "search x"}) {
        line.insert(entered);
        line.enter();
    }
    // Covers characters of one, two and three bytes, a space to end words and a mark that joins
    // the letter before it; changes then start at places that are not simply one byte per key.
    const char32_t codes[] = {U'a', U' ', U'1', U'\u65e5', U'\u0301', U'x'};
    // A copy of the text as it stood at the last drawing, which is what a painter would compare
    // with.
    std::string drawn;
    // A fixed start makes the same 20000 keys on each run, so the step in a failure message can be
    // reached again.
    std::uint32_t seed = 1;
    for (int step = 0; step < 20000; ++step) {
        // Unsigned arithmetic wraps at 32 bits, which is defined; a signed seed would overflow.
        seed = seed * 1103515245U + 12345U;
        // Taken from the high bits, as the low bits of such a generator repeat after a few steps.
        // The range runs from 0 to `Quit`, so `Quit` has to stay the last command and the values
        // have to follow without gaps; a command added after it would go untested.
        const auto command =
            static_cast<Command>((seed >> 16) % (static_cast<std::uint32_t>(Command::Quit) + 1));
        const char32_t code = codes[(seed >> 8) % std::size(codes)];
        // Entering, withdrawing and the end of input are acted on by the line's owner and not by
        // `apply`, so the loop does it here; the three also test that replacing the whole text is
        // reported.
        if (command == Command::Accept) {
            line.enter();
        } else if (command == Command::Interrupt) {
            line.withdraw();
        } else if (line.apply(command, code) == editor::Line::Result::End) {
            line.withdraw();
        }
        const std::string_view text = line.text();
        const std::size_t unchanged = line.unchanged();
        SCOPED_TRACE(step);
        // Checked first, as a place beyond either text would make the comparison of the two
        // beginnings meaningless. A place that is too early is allowed and costs only time; one
        // too late is the error looked for.
        ASSERT_LE(unchanged, std::min(text.size(), drawn.size()));
        ASSERT_EQ(text.substr(0, unchanged), std::string_view(drawn).substr(0, unchanged));
        // Skips the drawing on steps 0, 3, 6 and so on. The place reported must then be the
        // earliest of the changes since the last drawing, not that of the latest one.
        if (step % 3 != 0) {  // sometimes several keys come before a drawing
            // The two lines belong together: the line takes its present text as drawn, and the
            // copy has to be of that same text.
            line.drawn();
            drawn = text;
        }
    }
    // A key that changes one place tells it: a move changes nothing, typing
    // at the end only the end.
    line.withdraw();
    // Six bytes, so 6 below means that the whole of the drawn text still stands.
    line.insert("add 12");
    line.drawn();
    line.apply(Command::Left);
    EXPECT_EQ(line.unchanged(), 6U);
    line.apply(Command::End);
    line.apply(Command::Insert, U'3');
    EXPECT_EQ(line.unchanged(), 6U);
    // Takes the "3" away again. The text is as it was drawn, and the place may not fall below 6,
    // since nothing before it was touched.
    line.apply(Command::DeleteBack);
    EXPECT_EQ(line.unchanged(), 6U);
}

}  // namespace
