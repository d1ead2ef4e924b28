// The console's input when a person edits lines: a scripted editor in place
// of the terminal, so that Ctrl-C and Ctrl-D, the prompts the editor is
// handed and what the loop awaits at each line are checked in-process.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <string>
#include <vector>

#include "shell/commands.h"
#include "shell/console.h"
#include "shell/prompt_loop.h"

namespace {

// A file standing for standard output; reads back what was written to it.
class OutputFile {
public:
    OutputFile() : file(std::tmpfile()) {}
    ~OutputFile() { std::fclose(file); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    int fd() const { return fileno(file); }
    std::string text() const {
        std::string all(1 << 16, '\0');
        const ssize_t size = pread(fd(), all.data(), all.size(), 0);
        all.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
        return all;
    }

private:
    std::FILE* file;
};

// One thing the person does at a prompt: types a line and Enter, Ctrl-C or Ctrl-D.
struct Typed {
    LineRead read;
    std::string line;
};

// What the editor was handed at each line: the prompt, and what the loop awaited.
struct Seen {
    std::string prompt;
    std::string awaiting;  // the command's word, or "" for a command word
    bool operator==(const Seen&) const = default;
    friend void PrintTo(const Seen& seen, std::ostream* out) {
        *out << "{" << testing::PrintToString(seen.prompt) << ", " << seen.awaiting << "}";
    }
};

struct Session {
    std::string output;  // what went to standard output, the prompts the editor showed aside
    std::vector<Seen> seen;
    std::string stored;  // the set as show renders it
};

Session typeInto(const std::vector<Typed>& script) {
    OutputFile file;
    std::array<char, 64> outSpace{};
    std::array<char, 64> inSpace{};
    Session run;
    IntSet table;
    {
        OutputBuffer output(file.fd(), true, outSpace);
        InputBuffer input(-1, output, inSpace);
        std::size_t next = 0;
        input.edit([&](std::string_view prompt, std::string_view& line) {
            const Command* awaiting = input.awaiting();
            run.seen.push_back(
                {std::string(prompt), awaiting == nullptr ? "" : std::string(awaiting->word)});
            if (next == script.size()) {
                return LineRead::End;
            }
            const Typed& typed = script[next++];
            line = typed.line;
            return typed.read;
        });
        std::ostream out(&output);
        EXPECT_EQ(runPromptLoop(table, input, out), LoopEnd::Finished);
    }
    run.output = file.text();
    run.stored = table.toString();
    return run;
}

const std::string addError = "Error! Please enter only a number after 'add'.\n";

TEST(EditedInput, CtrlCTakesBackTheCommandBeingTypedAndKeepsTheSet) {
    const Session run = typeInto({
        {LineRead::Line, "add 7\n"},
        {LineRead::Withdrawn, ""},  // a half-typed line
        {LineRead::Line, "search\n"},
        {LineRead::Withdrawn, ""},  // while search's number is awaited
        {LineRead::Line, "add 1 add\n"},
        {LineRead::Withdrawn, ""},  // while add's number is awaited, after an add that ran
        {LineRead::Line, "search 7\n"},
    });
    EXPECT_EQ(run.output, "true\n");
    EXPECT_EQ(run.stored, "(7)-(1)-()-()-()-()-()");
    EXPECT_EQ(run.seen, (std::vector<Seen>{{"set> ", ""},
                                           {"set> ", ""},
                                           {"set> ", ""},
                                           {"", "search"},
                                           {"set> ", ""},
                                           {"set> ", "add"},
                                           {"set> ", ""},
                                           {"set> ", ""}}));
}

TEST(EditedInput, CtrlDEndsTheInputAndLeavesTheShellAFreshLine) {
    struct Row {
        const char* name;
        std::vector<Typed> script;
        std::string output;
    };
    const std::vector<Row> rows = {
        {"at the prompt", {{LineRead::Line, "add 5\n"}, {LineRead::End, ""}}, ""},
        {"while a number is awaited: its error line, the prompt, a line end",
         {{LineRead::Line, "add\n"}, {LineRead::End, ""}},
         addError + "set> \n"},
        {"after a reply", {{LineRead::Line, "search 5\n"}, {LineRead::End, ""}}, "false\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(typeInto(row.script).output, row.output);
    }
}

TEST(EditedInput, ALineLongerThanTheBufferIsReadWhole) {
    std::string line;
    for (int i = 0; i < 40; ++i) {
        line += "add " + std::to_string(i * 7) + " ";
    }
    const Session run = typeInto({{LineRead::Line, line + "search 273\n"}});
    // The prompts of the commands on the line go out with the reply.
    std::string prompts;
    for (int i = 0; i < 40; ++i) {
        prompts += "set> ";
    }
    EXPECT_EQ(run.output, prompts + "true\n");
    EXPECT_EQ(run.seen.size(), 2u);  // one line, then the end
}

TEST(OutputBuffer, WritesOutWhatIsLeftWhenItGoes) {
    OutputFile file;
    std::array<char, 64> space{};
    {
        OutputBuffer output(file.fd(), false, space);
        output.sputn("set> ", 5);
        EXPECT_EQ(file.text(), "");  // held while more may come
    }
    EXPECT_EQ(file.text(), "set> ");
}

}  // namespace
