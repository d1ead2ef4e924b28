// The intset console: the process's arguments and its standard input,
// output and error, handed to the program.
#include <span>

#include "shell/program.h"

#ifdef _WIN32

#include <windows.h>

#include <cstdlib>
#include <cstring>

// Windows gives the arguments as UTF-16 (wmain, linked with -municode); the
// program reads them as UTF-8, as Linux gives them, so that an option is the
// exact word and a refused argument is shown as its UTF-8 bytes, never folded
// into a look-alike of the ANSI code page. A lone surrogate becomes U+FFFD.
// The texts are kept in one block from malloc, outside the program's own
// allocations; when it cannot be had, the program ends as out of memory.
int wmain(int argc, wchar_t** argv) {
    const int count = argc > 0 ? argc - 1 : 0;
    wchar_t** const words = argv + (argc > 0 ? 1 : 0);
    std::size_t bytes = 0;
    for (int i = 0; i < count; ++i) {
        bytes += static_cast<std::size_t>(
            WideCharToMultiByte(CP_UTF8, 0, words[i], -1, nullptr, 0, nullptr, nullptr));
    }
    const std::size_t pointers = static_cast<std::size_t>(count) * sizeof(const char*);
    void* block = std::malloc(pointers + bytes + 1);
    if (block == nullptr) {
        static constexpr char OUT_OF_MEMORY[] = "intset: out of memory\r\n";
        DWORD written = 0;
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), OUT_OF_MEMORY, sizeof OUT_OF_MEMORY - 1, &written,
                  nullptr);
        return 1;
    }
    auto* const arguments = static_cast<const char**>(block);
    char* text = static_cast<char*>(block) + pointers;
    std::size_t left = bytes;
    for (int i = 0; i < count; ++i) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, words[i], -1, text, static_cast<int>(left),
                                             nullptr, nullptr);
        if (size <= 0) {  // not after the first pass measured the same text
            arguments[i] = "";
            continue;
        }
        arguments[i] = text;
        text += size;
        left -= static_cast<std::size_t>(size);
    }
    const int status = runProgram(std::span<const char* const>(arguments, arguments + count));
    std::free(block);
    return status;
}

#else

int main(int argc, char** argv) {
    return runProgram(std::span<const char* const>(argv + (argc > 0 ? 1 : 0), argv + argc));
}

#endif
