// Fuzz target: the command line. The input is the arguments, separated by
// NUL bytes. Help and version answer on standard output with status 0;
// anything else is refused with status 2 and two lines on standard error, in
// which every byte is printable ASCII and the refused argument can be read
// back exactly from its escapes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "shell/command_line.h"

namespace {

void check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "command line: %s\n", what);
        std::abort();
    }
}

// Reads an argument back from its shown form, up to the closing quote;
// returns where the form ends.
std::size_t unescape(std::string_view text, std::size_t at, std::string& argument) {
    auto hex = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    while (at < text.size() && text[at] != '\'') {
        if (text[at] == '\\') {
            check(at + 1 < text.size(), "a lone backslash");
            if (text[at + 1] == '\\') {
                argument += '\\';
                at += 2;
                continue;
            }
            check(text[at + 1] == 'x' && at + 3 < text.size(), "an unknown escape");
            argument += static_cast<char>(hex(text[at + 2]) * 16 + hex(text[at + 3]));
            at += 4;
        } else {
            argument += text[at++];
        }
    }
    return at;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> arguments;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (std::size_t at = 0; at <= bytes.size() && size > 0;) {
        const std::size_t end = std::min(bytes.find('\0', at), bytes.size());
        arguments.emplace_back(bytes.substr(at, end - at));
        at = end + 1;
    }
    const CommandLine line = readCommandLine(arguments);
    check(line.run == arguments.empty(), "runs with arguments, or not without");
    if (line.run) {
        return 0;
    }
    const std::string* refused = nullptr;
    for (const std::string& argument : arguments) {
        if (argument != "--help" && argument != "-h" && argument != "--version"
            && argument != "-V") {
            refused = &argument;
            break;
        }
    }
    if (refused == nullptr) {
        check(line.status == 0 && !line.out.empty() && line.err.empty(), "help or version failed");
        return 0;
    }
    check(line.status == 2 && line.out.empty(), "a refused argument ran or printed");
    for (const char c : line.err) {
        check(c == '\n' || (c >= 0x20 && c < 0x7f), "a byte that is not printable ASCII");
    }
    const std::string_view err = line.err;
    const std::string_view tryHelp = "\nTry 'intset --help'.\n";
    check(err.size() > tryHelp.size() && err.substr(err.size() - tryHelp.size()) == tryHelp,
          "no hint to help");
    const std::size_t quote = err.find('\'');
    check(quote != std::string_view::npos, "the argument is not quoted");
    std::string back;
    const std::size_t end = unescape(err, quote + 1, back);
    check(end < err.size() && back == *refused, "the argument does not read back");
    return 0;
}
