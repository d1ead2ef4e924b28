#include "shell/console.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "system/descriptors.h"
#include "system/write_whole.h"

namespace {

// Whether a call that failed with errno may simply be made again: after an
// interrupted call at once, after a would-block one once `fd` is ready.
bool retry(int fd, descriptors::Ready event) {
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
        return descriptors::wait(fd, event);
    }
    return errno == EINTR;
}

// Reads up to `size` bytes, waiting for at least one. Returns how many were
// read, 0 at the end of the input, or -1 with errno set.
long readSome(int fd, char* buffer, std::size_t size) {
    while (true) {
        const long count = descriptors::read(fd, buffer, size);
        if (count >= 0) {
            return count;
        }
        if (!retry(fd, descriptors::Ready::Read)) {
            return -1;
        }
    }
}

// Writes all of `text` in as few writes as the descriptor takes. Returns 0,
// or the errno of the failure.
int writeAll(int fd, const char* text, std::size_t size) {
    std::string_view whole(text, size);
    return io::writeWhole(
        &whole, 1,
        [fd](const std::string_view* left, std::size_t /*count*/) {
            return descriptors::write(fd, left->data(), left->size());
        },
        [fd] { return descriptors::wait(fd, descriptors::Ready::Write); });
}

}  // namespace

OutputBuffer::OutputBuffer(int descriptor, bool lines, std::span<char> space)
    : fd(descriptor), lineBuffered(lines), buffer(space) {
    start();
}

OutputBuffer::~OutputBuffer() {
    drainAll();
}

bool OutputBuffer::drain(std::size_t count) {
    if (failure == 0) {
        failure = writeAll(fd, pbase(), count);
    }
    if (failure != 0) {
        setp(nullptr, nullptr);  // every later write comes to overflow and fails
        return false;
    }
    const std::size_t kept = static_cast<std::size_t>(pptr() - pbase()) - count;
    std::memmove(buffer.data(), pbase() + count, kept);
    start();
    pbump(static_cast<int>(kept));
    return true;
}

OutputBuffer::int_type OutputBuffer::overflow(int_type c) {
    // Full: everything goes out, the tail of a line too.
    if (!drainAll()) {
        return traits_type::eof();
    }
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

std::streamsize OutputBuffer::xsputn(const char* text, std::streamsize count) {
    std::streamsize done = 0;
    while (done < count) {
        if (pptr() == epptr()
            && traits_type::eq_int_type(overflow(traits_type::eof()), traits_type::eof())) {
            return done;
        }
        const auto room = std::min<std::streamsize>(epptr() - pptr(), count - done);
        std::memcpy(pptr(), text + done, static_cast<std::size_t>(room));
        pbump(static_cast<int>(room));
        done += room;
    }
    // A terminal sees each line as soon as it is complete.
    if (lineBuffered && !drainLines()) {
        return 0;
    }
    return done;
}

int OutputBuffer::sync() {
    return drainAll() ? 0 : -1;
}

bool OutputBuffer::drainLines() {
    const std::string_view written(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    const std::size_t last = written.rfind('\n');
    return last == std::string_view::npos || drain(last + 1);
}

bool OutputBuffer::takePartialLine(std::string_view& tail) {
    if (failure != 0 || !drainLines()) {
        return false;
    }
    tail = std::string_view(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    start();
    return true;
}

InputBuffer::InputBuffer(int descriptor, OutputBuffer& flushed, std::span<char> space)
    : fd(descriptor), output(flushed), buffer(space) {
    setg(buffer.data(), buffer.data(), buffer.data());
}

InputBuffer::~InputBuffer() {
    // Whoever reads this input next (`(intset; cat) < file`) starts right
    // after the last character used.
    windBack();
}

void InputBuffer::windBack() {
    if (!readLine) {
        descriptors::giveBack(fd, static_cast<std::size_t>(egptr() - gptr()));
        setg(eback(), gptr(), gptr());  // what was given back is no longer here
    }
}

InputBuffer::int_type InputBuffer::underflow() {
    if (gptr() == egptr()) {
        const std::size_t size = stopped() == Stop::None ? refill() : 0;
        setg(buffer.data(), buffer.data(), buffer.data() + size);
        if (size == 0) {
            return traits_type::eof();
        }
    }
    return traits_type::to_int_type(*gptr());
}

std::size_t InputBuffer::refill() {
    if (ended) {
        if (readLine) {
            // Ctrl-D came while a command was still open: its error line and
            // the last prompt follow, and the shell's prompt goes below them.
            output.endLine();
        }
        return 0;
    }
    return readLine ? readEdited() : readBlock();
}

std::size_t InputBuffer::readBlock() {
    // Everything written so far goes out before the program can wait; when
    // that fails, nothing more is read.
    if (output.pubsync() != 0) {
        return 0;
    }
    const long size = readSome(fd, buffer.data(), buffer.size());
    if (size > 0) {
        readAny = true;
        return static_cast<std::size_t>(size);
    }
    ended = true;
    // A closed standard input is no input at all, like an empty one; a
    // descriptor that goes bad after a read is a failure like any other.
    if (size < 0 && (errno != EBADF || readAny)) {
        failure = errno;
        halt(Stop::Failed);
    }
    return 0;
}

std::size_t InputBuffer::readEdited() {
    if (line.empty()) {
        // The editor draws the prompt itself, and redraws it as the line
        // changes, so it gets the whole unfinished line; the complete lines
        // before it go out first.
        std::string_view prompt;
        if (!output.takePartialLine(prompt)) {
            return 0;
        }
        switch (readLine(prompt, line)) {
        case LineRead::Line: break;
        case LineRead::Withdrawn: halt(Stop::Withdrawn); return 0;
        case LineRead::Failed:
            failure = errno;
            halt(Stop::Failed);
            [[fallthrough]];
        case LineRead::End: ended = true; return 0;
        }
    }
    const std::size_t size = std::min(line.size(), buffer.size());
    std::memcpy(buffer.data(), line.data(), size);
    line.remove_prefix(size);
    return size;
}

Console::Console(int in, int out, int err, std::size_t inSize, std::size_t outSize)
    : errFd(err),
      outTerminal(descriptors::isTerminal(out)),
      outBuffer(out, outTerminal,
                std::span<char>(outSpace).first(std::clamp<std::size_t>(outSize, 1, SPACE))),
      inBuffer(in, outBuffer,
               std::span<char>(inSpace).first(std::clamp<std::size_t>(inSize, 1, SPACE))),
      output(&outBuffer) {}

void Console::report(std::string_view line) {
    outBuffer.pubsync();
    reportError(errFd, line);
}

void reportError(int fd, std::string_view line) {
    writeAll(fd, line.data(), line.size());
}
