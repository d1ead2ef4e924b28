// An input that the descriptors and the terminal in memory hand out as a
// pipe or a terminal would: in pieces of the sizes a test gives, taken in
// turn and again from the first, a read taking no more than the rest of the
// piece now arriving; with no sizes given, all of it at once.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>

namespace io {

class Pieces {
public:
    Pieces() = default;
    explicit Pieces(std::span<const std::size_t> given) : sizes(given) {}

    // How many of the `left` bytes still to come one read may take now.
    [[nodiscard]] std::size_t atHand(std::size_t left) {
        if (sizes.empty()) {
            return left;
        }
        if (rest == 0) {
            rest = sizes[next % sizes.size()];
            ++next;
        }
        return std::min(left, rest);
    }

    // A read took `count` bytes of the piece now arriving.
    void took(std::size_t count) { rest -= std::min(rest, count); }

private:
    std::span<const std::size_t> sizes;
    std::size_t next = 0;  // the piece that arrives after this one
    std::size_t rest = 0;  // what is left of this one
};

}  // namespace io
