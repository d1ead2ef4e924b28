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

// Writes a prompt or a whole reply line in one piece, and flushes it.
void put(std::ostream& out, std::string_view text) {
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
}

}  // namespace

LoopEnd runPromptLoop(std::istream& in, std::ostream& out) {
    std::streambuf& input = *in.rdbuf();
    IntSet table;
    // The current command's reply line, empty when it has none. It is kept
    // from pass to pass, so that once grown, replies allocate nothing.
    std::string reply;
    while (true) {
        // Every earlier line was flushed, so a failed output shows here, at the
        // latest once the prompt is flushed, and before anything more is read.
        put(out, "set> ");
        if (!out) {
            return LoopEnd::OutputFailed;
        }
        std::string command;
        if (!readWord(input, command) || command == "quit") {
            return LoopEnd::Finished;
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
