#include "shell/prompt_loop.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "shell/commands.h"

namespace {

using Stop = LoopInput::Stop;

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

// Reads one command and runs it, its reply line going into `reply` without
// the line end. Returns false where the loop ends: at "quit", at the end of
// the input, and where the input stopped short (the input tells which).
bool runNext(IntSet& table, LoopInput& in, std::string& word, std::string& reply) {
    in.await(nullptr);
    if (!readWord(in, word) || in.stopped() != Stop::None) {
        return false;
    }
    const Command* command = findCommand(word);
    if (command == nullptr) {
        return true;  // not a command word: skipped
    }
    if (command->run == nullptr) {
        return false;
    }
    std::int32_t number = 0;
    if (command->takesNumber) {
        in.await(command);
        const bool read = readNumber(in, number);
        if (in.stopped() != Stop::None) {
            return false;  // a number cut short is no number
        }
        if (!read) {
            // One character goes, so that reading can go on past it.
            discardOne(in);
            reply.append("Error! Please enter only a number after '")
                .append(command->word)
                .append("'.");
            return true;
        }
    }
    command->run(table, number, reply);
    return true;
}

}  // namespace

LoopEnd runPromptLoop(IntSet& table, LoopInput& in, std::ostream& out) {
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
        const bool more = runNext(table, in, word, reply);
        if (in.stopped() == Stop::Withdrawn) {
            in.resume();  // taken back as it was typed: no reply, the set as it was
            continue;
        }
        if (!more) {
            return finish(out);
        }
        if (!reply.empty()) {
            reply.push_back('\n');
            put(out, reply);
        }
    }
}

LoopEnd runPromptLoop(LoopInput& in, std::ostream& out) {
    IntSet table;
    return runPromptLoop(table, in, out);
}
