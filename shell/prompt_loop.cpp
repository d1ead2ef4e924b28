#include "shell/prompt_loop.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "shell/input.h"
#include "storage/int_set.h"

namespace {

// Reads the argument of a numeric command. When it cannot be read, discards
// one character, so that reading can go on past it, and returns false.
bool readArgument(std::streambuf& in, std::int32_t& number) {
    if (readNumber(in, number)) {
        return true;
    }
    discardOne(in);
    return false;
}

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

}  // namespace

LoopEnd runPromptLoop(std::istream& in, std::ostream& out) {
    std::streambuf& input = *in.rdbuf();
    IntSet table;
    // The current command's reply line, empty when it has none. It is kept
    // from pass to pass, so that once grown, replies allocate nothing.
    std::string reply;
    while (true) {
        // A failed write shows here at the latest: an output that cannot
        // take the prompt has failed, and nothing more is read.
        put(out, "set> ");
        if (!out) {
            return LoopEnd::OutputFailed;
        }
        std::string command;
        if (!readWord(input, command) || command == "quit") {
            return finish(out);
        }
        reply.clear();
        std::int32_t number = 0;
        if (command == "add") {
            if (!readArgument(input, number)) {
                reply = "Error! Please enter only a number after 'add'.";
            } else if (!table.add(number)) {
                reply.assign("WARNING: duplicate input: ").append(std::to_string(number));
            }
        } else if (command == "delete") {
            if (!readArgument(input, number)) {
                reply = "Error! Please enter only a number after 'delete'.";
            } else if (!table.remove(number)) {
                reply.assign("WARNING: target value not found: ").append(std::to_string(number));
            }
        } else if (command == "search") {
            if (!readArgument(input, number)) {
                reply = "Error! Please enter only a number after 'search'.";
            } else {
                reply = table.search(number) ? "true" : "false";
            }
        } else if (command == "show") {
            reply += table.toString();  // copied into the kept buffer, not a new one
        }
        if (!reply.empty()) {
            reply.push_back('\n');
            put(out, reply);
        }
    }
}
