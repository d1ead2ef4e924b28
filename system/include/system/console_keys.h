// Key events of a Windows console (ReadConsoleInputW) turned into the bytes
// a terminal sends for the same keys, which the key reader (keys.h) knows:
// xterm's sequences for the editing keys with their modifiers, ESC before a
// key with Alt, control bytes for Ctrl with a letter, and UTF-8 for
// characters, the two UTF-16 halves of one outside the BMP joined. Free of
// any platform, so that it is tested everywhere.
#pragma once

#include <cstdint>
#include <string>

namespace editor {

// One key event as the console reports it.
struct ConsoleKey {
    bool down = true;              // pressed, not released
    std::uint16_t repeat = 1;      // how many times, when the key is held
    std::uint16_t virtualKey = 0;  // the key (Windows' VK_ codes)
    char16_t unit = 0;             // the UTF-16 unit it types, or 0
    std::uint32_t modifiers = 0;   // the state of Ctrl, Alt and Shift, as below
};

// The bits of ConsoleKey::modifiers, as Windows defines them.
namespace console {
constexpr std::uint32_t RIGHT_ALT = 0x0001;
constexpr std::uint32_t LEFT_ALT = 0x0002;
constexpr std::uint32_t RIGHT_CTRL = 0x0004;
constexpr std::uint32_t LEFT_CTRL = 0x0008;
constexpr std::uint32_t SHIFT = 0x0010;
}  // namespace console

class ConsoleKeys {
public:
    // Appends the bytes of `key` to `out`: none for a release, a modifier
    // alone, a key of no editing use, or the first half of a surrogate pair
    // (kept for the second; a half without its other is dropped).
    void translate(const ConsoleKey& key, std::string& out);

private:
    // Appends the character of `unit`, `repeat` times, after ESC each time
    // `withAlt`; joins the halves of a surrogate pair.
    void typed(char16_t unit, bool withAlt, int repeat, std::string& out);

    char16_t high = 0;  // a first half waiting for the second
};

}  // namespace editor
