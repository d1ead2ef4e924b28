// Fuzz target: the command line. The input is the arguments, separated by
// NUL bytes. They are read here apart from the program, as GNU tools read
// theirs: options wherever they stand before the first "--", the first help,
// version or unknown one deciding; then the operands, of which one "-" is
// taken. Help and version answer on standard output with status 0; a refusal
// has status 2 and two lines on standard error, in which every byte is
// printable ASCII and the refused argument can be read back exactly from its
// escapes.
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

enum class Verdict { Run, Help, Version, UnknownOption, UnexpectedArgument, ExtraOperand };

struct Reading {
    Verdict verdict;
    const std::string* refused;  // the argument a refusal names
};

// What the arguments must give.
Reading read(const std::vector<std::string>& arguments) {
    std::size_t endOfOptions = arguments.size();
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--") {
            endOfOptions = i;
            break;
        }
        if (argument == "--help" || argument == "-h") {
            return {Verdict::Help, nullptr};
        }
        if (argument == "--version" || argument == "-V") {
            return {Verdict::Version, nullptr};
        }
        if (argument.size() >= 2 && argument.front() == '-') {
            return {Verdict::UnknownOption, &argument};
        }
    }
    std::size_t inputs = 0;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i == endOfOptions) {
            continue;
        }
        if (arguments[i] != "-") {
            return {Verdict::UnexpectedArgument, &arguments[i]};
        }
        if (++inputs == 2) {
            return {Verdict::ExtraOperand, &arguments[i]};
        }
    }
    return {Verdict::Run, nullptr};
}

// How the first line of a refusal begins.
std::string_view reasonOf(Verdict verdict) {
    switch (verdict) {
    case Verdict::UnknownOption: return "intset: unknown option '";
    case Verdict::ExtraOperand: return "intset: extra operand '";
    default: return "intset: unexpected argument '";
    }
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
    const Reading expected = read(arguments);
    switch (expected.verdict) {
    case Verdict::Run:
        check(line.run && line.status == 0 && line.out.empty() && line.err.empty(),
              "did not run the console");
        return 0;
    case Verdict::Help:
        check(!line.run && line.status == 0 && line.out.rfind("Usage: intset ", 0) == 0
                  && line.err.empty(),
              "did not answer with the help");
        return 0;
    case Verdict::Version:
        check(!line.run && line.status == 0 && line.out.rfind("intset ", 0) == 0
                  && line.out.find('\n') == line.out.size() - 1 && line.err.empty(),
              "did not answer with the version");
        return 0;
    default: break;
    }
    check(!line.run && line.status == 2 && line.out.empty(), "a refused argument ran or printed");
    for (const char c : line.err) {
        check(c == '\n' || (c >= 0x20 && c < 0x7f), "a byte that is not printable ASCII");
    }
    const std::string_view err = line.err;
    const std::string_view tryHelp = "\nTry 'intset --help'.\n";
    check(err.size() > tryHelp.size() && err.substr(err.size() - tryHelp.size()) == tryHelp,
          "no hint to help");
    const std::string_view reason = reasonOf(expected.verdict);
    check(err.substr(0, reason.size()) == reason, "the wrong reason");
    std::string back;
    const std::size_t end = unescape(err, reason.size(), back);
    check(end < err.size() && back == *expected.refused, "the argument does not read back");
    return 0;
}
