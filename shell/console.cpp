#include "shell/console.h"

#include "shell/input.h"
#include "shell/line_editor.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Waits until `fd` is ready for `events`; a descriptor in non-blocking mode
// would otherwise turn a full pipe or an empty one into an error.
void waitFor(int fd, short events) {
    pollfd entry{fd, events, 0};
    while (poll(&entry, 1, -1) < 0 && errno == EINTR) {
    }
}

// Writes all of `text`, retrying interrupted and would-block writes; returns
// 0, or the errno of the write that failed.
int writeAll(int fd, const char* text, std::size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, text, size);
        if (written >= 0) {
            text += written;
            size -= static_cast<std::size_t>(written);
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            waitFor(fd, POLLOUT);
        } else if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

}  // namespace

OutputBuffer::OutputBuffer(int descriptor, bool lines) : fd(descriptor), lineBuffered(lines) {
    start();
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

InputBuffer::InputBuffer(int descriptor, OutputBuffer& flushed, LineEditor* lineEditor)
    : fd(descriptor), output(flushed), editor(lineEditor) {
    setg(buffer.data(), buffer.data(), buffer.data());
}

InputBuffer::~InputBuffer() {
    // Whoever reads this input next (`(intset; cat) < file`) starts right
    // after the last character used. A pipe cannot go back; nothing to do.
    const off_t unread = egptr() - gptr();
    if (unread > 0 && editor == nullptr) {
        lseek(fd, -unread, SEEK_CUR);
    }
}

InputBuffer::int_type InputBuffer::underflow() {
    if (gptr() == egptr()) {
        const std::size_t size = refill();
        setg(buffer.data(), buffer.data(), buffer.data() + size);
        if (size == 0) {
            return traits_type::eof();
        }
    }
    return traits_type::to_int_type(*gptr());
}

std::size_t InputBuffer::refill() {
    if (ended) {
        if (editor != nullptr) {
            // Ctrl-D came while a command was still open: its error line and
            // the last prompt follow, and the shell's prompt goes below them.
            output.endLine();
        }
        return 0;
    }
    return editor != nullptr ? readEdited() : readBlock();
}

std::size_t InputBuffer::readBlock() {
    // Everything written so far goes out before the program can wait; when
    // that fails, nothing more is read.
    if (output.pubsync() != 0) {
        return 0;
    }
    while (true) {
        const ssize_t size = read(fd, buffer.data(), buffer.size());
        if (size > 0) {
            return static_cast<std::size_t>(size);
        }
        if (size == 0) {
            ended = true;
            return 0;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            waitFor(fd, POLLIN);
        } else if (errno != EINTR) {
            // A closed standard input is no input at all, like an empty one.
            failure = errno == EBADF ? 0 : errno;
            ended = true;
            return 0;
        }
    }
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
        switch (editor->readLine(prompt, line)) {
        case LineEditor::Read::Line: break;
        case LineEditor::Read::Withdrawn: throw CommandWithdrawn{};
        case LineEditor::Read::Failed: failure = errno; [[fallthrough]];
        case LineEditor::Read::End: ended = true; return 0;
        }
    }
    const std::size_t size = std::min(line.size(), buffer.size());
    std::memcpy(buffer.data(), line.data(), size);
    line.remove_prefix(size);
    return size;
}

Console::Console(LineEditor* editor)
    : outBuffer(STDOUT_FILENO, isatty(STDOUT_FILENO) != 0),
      inBuffer(STDIN_FILENO, outBuffer, editor),
      input(&inBuffer),
      output(&outBuffer) {}

void Console::report(std::string_view line) {
    outBuffer.pubsync();
    writeAll(STDERR_FILENO, line.data(), line.size());
}
