/*
 * Runs the prompt loop over input held in strings and compares the complete output, prompts
 * included. Most tests are tables of input and expected output that `expectSessions` plays row by
 * row, each in a new session that starts with an empty set and must end as finished. The last test
 * works without these helpers: it gives the loop an output that fills up after a set number of
 * characters, and then reads from the same input object what the loop left there.
 */
#include "shell/prompt_loop.h"

#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

struct Session {
    std::string output;
    LoopEnd end;
};

Session run(const std::string& input) {
    TextInput in(input);
    std::ostringstream out;
    const LoopEnd end = runPromptLoop(in, out);
    return {out.str(), end};
}

struct Row {
    std::string input;
    std::string output;
};

void expectSessions(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        // `PrintToString` escapes line ends and zero characters, so a failing row can be told from
        // its label.
        SCOPED_TRACE(testing::PrintToString(row.input));
        const Session session = run(row.input);
        EXPECT_EQ(session.output, row.output);
        EXPECT_EQ(session.end, LoopEnd::Finished);
    }
}

// A set with no numbers still shows its seven lists.
const std::string empty = "()-()-()-()-()-()-()";
const std::string addError = "Error! Please enter only a number after 'add'.\n";
const std::string deleteError = "Error! Please enter only a number after 'delete'.\n";
const std::string searchError = "Error! Please enter only a number after 'search'.\n";

TEST(PromptLoop, AnswersTheDocumentedConsoleExamples) {
    // After a bad number one character is dropped and reading goes on right behind it. "add abc"
    // therefore prints the error, drops the "a" and takes "bc" as an unknown word, which costs one
    // more prompt, while "add xshow" drops the "x" and runs `show`. Unknown words are passed over
    // without a message. Numbers in the same list appear in ascending order, as -3 and 3 do.
    expectSessions({
        {"show\n", "set> " + empty + "\nset> "},
        {"add 5\nadd 5\n", "set> set> WARNING: duplicate input: 5\nset> "},
        {"delete 9\n", "set> WARNING: target value not found: 9\nset> "},
        {"add 5\nsearch 5\ndelete 5\nsearch 5\n", "set> set> true\nset> set> false\nset> "},
        {"add abc\n", "set> " + addError + "set> set> "},
        {"add x\n", "set> " + addError + "set> "},
        {"add xshow\n", "set> " + addError + "set> " + empty + "\nset> "},
        {"delete abc\n", "set> " + deleteError + "set> set> "},
        {"search x\n", "set> " + searchError + "set> "},
        {"add 12abc\n", "set> set> set> "},
        {"add 5 6\n", "set> set> set> "},
        {"ADD 5\n", "set> set> set> "},
        {"add\n7\n", "set> set> "},
        {"add 1 add 2 show\n", "set> set> set> ()-(1)-()-()-(2)-()-()\nset> "},
        {"add -3\nadd 3\nshow\n", "set> set> set> ()-()-(-3,3)-()-()-()-()\nset> "},
        {"add 5\nquit\n", "set> set> "},
    });
}

TEST(PromptLoop, ReadsNumbersInDecimalWithAnOptionalSign) {
    // A number ends at the first character that is not a digit, and the rest is read as a new
    // word: "0x10" adds 0 and leaves "x10". The values far out of range are chosen to look valid
    // if they wrapped: 18446744073709551621 is 2^64 + 5 and would become 5, and the low 32 bits of
    // -21474836480 are all zero.
    expectSessions({
        {"add +7 show", "set> set> (7)-()-()-()-()-()-()\nset> "},
        {"add -0 show", "set> set> (0)-()-()-()-()-()-()\nset> "},
        {"add 007 show", "set> set> (7)-()-()-()-()-()-()\nset> "},
        {"add 0x10 show", "set> set> set> (0)-()-()-()-()-()-()\nset> "},
        {"add 2147483647 add -2147483648 show",
         "set> set> set> (-2147483648)-(2147483647)-()-()-()-()-()\nset> "},
        {"search -2147483648 search 2147483647", "set> false\nset> false\nset> "},
        {"add 2147483648\n", "set> " + addError + "set> "},
        {"delete -2147483649\n", "set> " + deleteError + "set> "},
        {"search 99999999999999999999\n", "set> " + searchError + "set> "},
        // The discarded character is what follows the digits, here the "s".
        {"add 2147483648show\n", "set> " + addError + "set> set> "},
        {"add 2147483648 show\n", "set> " + addError + "set> " + empty + "\nset> "},
        {"add -\n", "set> " + addError + "set> "},
        {"add - 5\n", "set> " + addError + "set> set> "},
        {"add +-5\n", "set> " + addError + "set> set> "},
        {"add\t\r\n5\r\nsearch\t5\r\n", "set> set> true\nset> "},
        {"delete 5x", "set> WARNING: target value not found: 5\nset> set> "},
        {"add -5 add -5", "set> set> WARNING: duplicate input: -5\nset> "},
        // Far beyond the range: an error, never a wrapped or clamped value.
        {"add 18446744073709551621 show", "set> " + addError + "set> " + empty + "\nset> "},
        {"add -21474836480 show", "set> " + addError + "set> " + empty + "\nset> "},
    });
}

TEST(PromptLoop, MatchesCommandWordsExactly) {
    // The `s` suffix is needed for the row with a zero character: as a plain literal it would end
    // there and the row would test an empty input. In "deletedelete 1 searchsearch 1" none of the
    // four words is a command, so each of them brings one prompt after the first.
    expectSessions({
        {"Show showx shoW sho show\n", "set> set> set> set> set> " + empty + "\nset> "},
        {"Quit QUIT quit!\n", "set> set> set> set> "},
        {"adds 5\n", "set> set> set> "},
        {"add5\n", "set> set> "},
        {"\x00show \xffshow\n"s, "set> set> set> "},
        {"deletedelete 1 searchsearch 1\n", "set> set> set> set> set> "},
        // One character past a command word is another word.
        {"deletex 1 searchx 1 add1 quitx show\n",
         "set> set> set> set> set> set> set> " + empty + "\nset> "},
    });
}

TEST(PromptLoop, StopsAtEndOfInputAsIfQuitWereRead) {
    // Blanks and line ends are skipped in the search for a number, so "search \n\n" reaches the
    // end still without one and prints the error.
    expectSessions({
        {"", "set> "},
        {"  \n\t", "set> "},
        {"show", "set> " + empty + "\nset> "},
        {"add 5", "set> set> "},
        {"add 5\nadd 5", "set> set> WARNING: duplicate input: 5\nset> "},
        {"sho", "set> set> "},
        // A numeric command cut off by the end still takes its error path.
        {"add", "set> " + addError + "set> "},
        {"delete\n", "set> " + deleteError + "set> "},
        {"search \n\n", "set> " + searchError + "set> "},
        {"add -", "set> " + addError + "set> "},
        {"add 99999999999", "set> " + addError + "set> "},
    });
}

TEST(PromptLoop, WritesNothingAfterQuit) {
    // The second prompt in the last row belongs to the finished `add`; `quit` itself adds none.
    expectSessions({
        {"quit", "set> "},
        {"quit\nshow\nadd x\n", "set> "},
        {"add 1\nquit show", "set> set> "},
    });
}

// An output device with room for a fixed number of characters, then full.
class FullDevice : public std::streambuf {
public:
    explicit FullDevice(std::size_t capacity) : room(capacity) {}
    std::string text;

private:
    // The device sets up no buffer of its own, so each character written arrives here and the room
    // is counted exactly. Returning end of file makes the stream over it fail.
    int_type overflow(int_type c) override {
        if (room == 0 || traits_type::eq_int_type(c, traits_type::eof())) {
            return traits_type::eof();
        }
        --room;
        text.push_back(traits_type::to_char_type(c));
        return c;
    }

    std::size_t room;
};

TEST(PromptLoop, StopsReadingOnceOutputFails) {
    struct Case {
        const char* name;
        std::size_t room;
        std::string unread;  // the input the loop must leave alone
    };
    const std::string input = "add 5\nadd 5\nshow\nshow\n";
    // The room is a sum of whole outputs plus a part of the next. For the warning, two prompts
    // take 10 and 8 more end inside the line. For the show line, 47 covers two prompts (10), the
    // warning with its line end (28), the third prompt (5) and 4 characters of the lists.
    const std::vector<Case> cases = {
        {"first prompt", 0, input},
        {"inside the first prompt", 3, input},
        {"second prompt", 5, "\nadd 5\nshow\nshow\n"},
        {"warning line", 10 + 8, "\nshow\nshow\n"},
        {"show line", 10 + 27 + 5 + 5, "\nshow\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextInput in(input);
        FullDevice device(c.room);
        std::ostream out(&device);
        EXPECT_EQ(runPromptLoop(in, out), LoopEnd::OutputFailed);
        EXPECT_EQ(device.text.size(), c.room);
        // The line end that closed the last command is still unread, so after "add 5" the rest
        // starts with "\n". With no room beyond the first prompt, not one character of input may
        // be taken.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(&in), {}), c.unread);
    }
}

}  // namespace
