#include "shell/prompt_loop.h"

#include <cstdint>
#include <string>

#include "shell/input.h"
#include "storage/int_set.h"

namespace {

// Reads the argument of a numeric command. When it cannot be read, discards
// one character, writes the command's error line and returns false.
bool readArgument(std::streambuf& in, std::ostream& out, const char* command,
                  std::int32_t& number) {
    if (readNumber(in, number)) {
        return true;
    }
    discardOne(in);
    out << "Error! Please enter only a number after '" << command << "'." << std::endl;
    return false;
}

}  // namespace

LoopEnd runPromptLoop(std::istream& in, std::ostream& out) {
    std::streambuf& input = *in.rdbuf();
    IntSet table;
    while (true) {
        // Every earlier line was flushed, so a failed output shows here, at the
        // latest once the prompt is flushed, and before anything more is read.
        out << "set> " << std::flush;
        if (!out) {
            return LoopEnd::OutputFailed;
        }
        std::string command;
        if (!readWord(input, command) || command == "quit") {
            return LoopEnd::Finished;
        }
        std::int32_t number = 0;
        if (command == "add") {
            if (readArgument(input, out, "add", number) && !table.add(number)) {
                out << "WARNING: duplicate input: " << number << std::endl;
            }
        } else if (command == "delete") {
            if (readArgument(input, out, "delete", number) && !table.remove(number)) {
                out << "WARNING: target value not found: " << number << std::endl;
            }
        } else if (command == "search") {
            if (readArgument(input, out, "search", number)) {
                out << (table.search(number) ? "true" : "false") << std::endl;
            }
        } else if (command == "show") {
            out << table.toString() << std::endl;
        }
    }
}
