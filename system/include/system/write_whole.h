// Writing a buffer whole over a call that may take less of it than it is
// given: the one loop the console and the terminal layer both write with.
// It knows no descriptor and no system: the call and the wait are given.
#pragma once

#include <cerrno>
#include <cstddef>
#include <string_view>

namespace io {

// Writes all of the `count` pieces, in order, through `write(pieces, count)`,
// which takes what it can of the pieces left and returns how many bytes it
// took, or -1 with errno set. An interrupted write is made again; one that
// would block (EAGAIN) is made again once `wait()` returns true, and given up
// when it returns false, errno telling why. Returns 0, or the errno of the
// failure: EIO for a write that takes nothing and gives no reason, which
// trying again would only repeat. The pieces are used up as they go out.
// Allocates nothing and touches nothing but errno: safe in a signal handler.
template <class Write, class Wait>
int writeWhole(std::string_view* pieces, std::size_t count, Write write, Wait wait) {
    while (true) {
        while (count > 0 && pieces->empty()) {
            ++pieces;
            --count;
        }
        if (count == 0) {
            return 0;
        }
        const long written = write(static_cast<const std::string_view*>(pieces), count);
        if (written < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                if (!wait()) {
                    return errno;
                }
            } else if (errno != EINTR) {
                return errno;
            }
            continue;
        }
        if (written == 0) {
            return EIO;
        }
        auto left = static_cast<std::size_t>(written);
        while (left > 0 && left >= pieces->size()) {
            left -= pieces->size();
            ++pieces;
            --count;
        }
        if (left > 0) {
            pieces->remove_prefix(left);
        }
    }
}

}  // namespace io
