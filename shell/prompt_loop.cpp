#include "shell/prompt_loop.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "shell/commands.h"
#include "shell/input.h"

namespace {

// Writes a prompt or a whole reply line in one piece. When it goes out is the
// output's own rule: the console's sends everything before it reads.
void put(std::ostream& out, std::string_view text) {
    // Straight to the buffer: a stream's write would build a sentry, which
    // checks a tie this output never has, once per prompt.
    const auto size = static_cast<std::streamsize>(text.size());
    if (out && out.rdbuf()->sputn(text.data(), size) != size) {
        out.setstate(std::ios::badbit);
    }
}

// Flushes what is left at the end of the run; returns how the run ended.
LoopEnd finish(std::ostream& out) {
    out.flush();
    return out ? LoopEnd::Finished : LoopEnd::OutputFailed;
}

// Reads the command's number and runs it, or, when no number can be read,
// discards one character, so that reading can go on past it, and gives the
// command's error line. The reply goes into `reply`, without its line end.
void runCommand(const Command& command, IntSet& table, std::streambuf& input, std::string& reply) {
    std::int32_t number = 0;
    if (command.takesNumber && !readNumber(input, number)) {
        discardOne(input);
        reply.append("Error! Please enter only a number after '").append(command.word).append("'.");
        return;
    }
    command.run(table, number, reply);
}

}  // namespace

LoopEnd runPromptLoop(IntSet& table, std::istream& in, std::ostream& out) {
    std::streambuf& input = *in.rdbuf();
    // The current command's word and reply line. They are kept from pass to
    // pass, so that once grown, reading and replying allocate nothing.
    std::string word;
    std::string reply;
    while (true) {
        // A failed write shows here at the latest: an output that cannot
        // take the prompt has failed, and nothing more is read.
        put(out, "set> ");
        if (!out) {
            return LoopEnd::OutputFailed;
        }
        reply.clear();
        try {
            if (!readWord(input, word)) {
                return finish(out);
            }
            const Command* command = findCommand(word);
            if (command == nullptr) {
                continue;  // not a command word: skipped
            }
            if (command->run == nullptr) {
                return finish(out);
            }
            runCommand(*command, table, input, reply);
        } catch (const CommandWithdrawn&) {
            continue;  // taken back as it was typed: no reply, the set as it was
        }
        if (!reply.empty()) {
            reply.push_back('\n');
            put(out, reply);
        }
    }
}

LoopEnd runPromptLoop(std::istream& in, std::ostream& out) {
    IntSet table;
    return runPromptLoop(table, in, out);
}
