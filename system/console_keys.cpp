// Key events of a Windows console as the bytes of a terminal.
#include "system/console_keys.h"

#include "editor/utf8.h"

namespace editor {
namespace {

// Windows' virtual-key codes of the keys translated by name.
enum : std::uint16_t {
    KEY_BACK = 0x08,
    KEY_TAB = 0x09,
    KEY_ESCAPE = 0x1b,
    KEY_MENU = 0x12,  // Alt
    KEY_PRIOR = 0x21,
    KEY_NEXT = 0x22,
    KEY_END = 0x23,
    KEY_HOME = 0x24,
    KEY_LEFT = 0x25,
    KEY_UP = 0x26,
    KEY_RIGHT = 0x27,
    KEY_DOWN = 0x28,
    KEY_INSERT = 0x2d,
    KEY_DELETE = 0x2e,
    KEY_SPACE = 0x20,
};

// Right Alt with left Ctrl is AltGr, which types a character of the layout.
constexpr std::uint32_t ALT_GR = console::RIGHT_ALT | console::LEFT_CTRL;

bool ctrl(std::uint32_t modifiers) {
    return (modifiers & (console::LEFT_CTRL | console::RIGHT_CTRL)) != 0;
}

bool alt(std::uint32_t modifiers) {
    return (modifiers & (console::LEFT_ALT | console::RIGHT_ALT)) != 0;
}

bool shift(std::uint32_t modifiers) {
    return (modifiers & console::SHIFT) != 0;
}

// xterm's modifier parameter: 1 + Shift 1, Alt 2, Ctrl 4.
char modifierDigit(std::uint32_t modifiers) {
    return static_cast<char>('1' + (shift(modifiers) ? 1 : 0) + (alt(modifiers) ? 2 : 0)
                             + (ctrl(modifiers) ? 4 : 0));
}

// The sequence of an editing key: ESC [ final, or ESC [ 1 ; m final with
// modifiers; for keys of xterm's "ESC [ n ~" form, `number` is n.
void sequence(char number, char final, std::uint32_t modifiers, std::string& out) {
    const bool modified = shift(modifiers) || alt(modifiers) || ctrl(modifiers);
    out += "\x1b[";
    if (number != 0) {
        out += number;
    } else if (modified) {
        out += '1';
    }
    if (modified) {
        out += ';';
        out += modifierDigit(modifiers);
    }
    out += final;
}

// The bytes of a named key, or false for a key that has none here.
bool named(std::uint16_t key, std::uint32_t modifiers, std::string& out) {
    switch (key) {
    case KEY_UP: sequence(0, 'A', modifiers, out); return true;
    case KEY_DOWN: sequence(0, 'B', modifiers, out); return true;
    case KEY_RIGHT: sequence(0, 'C', modifiers, out); return true;
    case KEY_LEFT: sequence(0, 'D', modifiers, out); return true;
    case KEY_HOME: sequence(0, 'H', modifiers, out); return true;
    case KEY_END: sequence(0, 'F', modifiers, out); return true;
    case KEY_INSERT: sequence('2', '~', modifiers, out); return true;
    case KEY_DELETE: sequence('3', '~', modifiers, out); return true;
    case KEY_PRIOR: sequence('5', '~', modifiers, out); return true;
    case KEY_NEXT: sequence('6', '~', modifiers, out); return true;
    case KEY_BACK:
        // DEL, as terminals send Backspace; Ctrl-Backspace is Ctrl-H.
        if (alt(modifiers)) {
            out += '\x1b';
        }
        out += ctrl(modifiers) ? '\x08' : '\x7f';
        return true;
    case KEY_ESCAPE:
        // ESC, whether or not the console gave it as the character.
        out += alt(modifiers) ? "\x1b\x1b" : "\x1b";
        return true;
    case KEY_TAB:
        if (shift(modifiers)) {
            out += "\x1b[Z";  // Back-Tab
            return true;
        }
        return false;
    default: return false;
    }
}

// The unit Ctrl types with a letter or Space where the console gave none
// (Ctrl-Space and Ctrl-2 type NUL), or -1 for none.
int controlUnit(std::uint16_t key) {
    if (key >= 'A' && key <= 'Z') {
        return key - 'A' + 1;
    }
    return key == KEY_SPACE || key == '2' ? 0 : -1;
}

}  // namespace

void ConsoleKeys::translate(const ConsoleKey& key, std::string& out) {
    const std::uint32_t modifiers = key.modifiers;
    if (!key.down) {
        // A character typed as Alt and digits of the keypad comes as Alt is
        // released; every other release is nothing.
        if (key.virtualKey == KEY_MENU && key.unit != 0) {
            typed(key.unit, false, 1, out);
        }
        return;
    }
    if (named(key.virtualKey, modifiers, out)) {
        for (int more = key.repeat; more > 1; --more) {
            named(key.virtualKey, modifiers, out);
        }
        high = 0;
        return;
    }
    const bool altGr = (modifiers & ALT_GR) == ALT_GR && key.unit >= 0x20;
    const bool withAlt = alt(modifiers) && !altGr;
    if (key.unit == 0 && ctrl(modifiers) && !altGr) {
        const int unit = controlUnit(key.virtualKey);
        if (unit >= 0) {
            typed(static_cast<char16_t>(unit), withAlt, key.repeat, out);
        }
        return;
    }
    if (key.unit != 0) {
        typed(key.unit, withAlt, key.repeat, out);
    }
}

void ConsoleKeys::typed(char16_t unit, bool withAlt, int repeat, std::string& out) {
    char32_t code = unit;
    if (unit >= 0xd800 && unit < 0xdc00) {
        high = unit;  // the second half comes with the next event
        return;
    }
    if (unit >= 0xdc00 && unit < 0xe000) {
        if (high == 0) {
            return;
        }
        code = 0x10000 + ((static_cast<char32_t>(high) - 0xd800) << 10) + (unit - 0xdc00);
        repeat = 1;
    }
    high = 0;
    for (; repeat > 0; --repeat) {
        if (withAlt) {
            out += '\x1b';
        }
        appendUtf8(out, code);
    }
}

}  // namespace editor
