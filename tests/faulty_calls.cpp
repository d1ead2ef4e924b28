// Loaded into the program with LD_PRELOAD by system_call_test.py: makes one
// read of standard input, or one write to standard output, go wrong.
//   INTSET_FAULT="read K WHAT" or "write K WHAT": the K-th such call (from 1)
//   is interrupted (EINTR), would block (EAGAIN), takes half of what it is
//   given (short), or fails with WHAT (EIO, ENOSPC, EPIPE).
//   INTSET_CALLS=FILE: how many of each there were, written at the end.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Fault {
    int fd = -1;  // 0 for reads, 1 for writes; -1: none
    unsigned long k = 0;
    int error = 0;  // the errno to fail with; 0: a short count
};

Fault planned() {
    Fault fault;
    const char* text = std::getenv("INTSET_FAULT");
    char call[8] = {};
    char what[16] = {};
    if (text == nullptr || std::sscanf(text, "%7s %lu %15s", call, &fault.k, what) != 3) {
        return fault;
    }
    fault.fd = std::strcmp(call, "read") == 0 ? 0 : 1;
    const struct {
        const char* name;
        int error;
    } errors[] = {{"EINTR", EINTR},   {"EAGAIN", EAGAIN}, {"EIO", EIO},
                  {"ENOSPC", ENOSPC}, {"EPIPE", EPIPE},   {"short", 0}};
    for (const auto& each : errors) {
        if (std::strcmp(what, each.name) == 0) {
            fault.error = each.error;
        }
    }
    return fault;
}

const Fault fault = planned();
unsigned long calls[2] = {0, 0};

// Counts a call on `fd`; when it is the one to go wrong, returns false with
// errno set for a failure, or halves `size` for a short count.
bool proceed(int fd, size_t& size) {
    if ((fd != 0 && fd != 1) || ++calls[fd] != fault.k || fd != fault.fd) {
        return true;
    }
    if (fault.error != 0) {
        errno = fault.error;
        return false;
    }
    size = size > 1 ? size / 2 : size;
    return true;
}

struct Count {
    Count() = default;
    Count(const Count&) = delete;
    Count& operator=(const Count&) = delete;
    ~Count() {
        if (const char* path = std::getenv("INTSET_CALLS")) {
            if (std::FILE* file = std::fopen(path, "w")) {
                std::fprintf(file, "%lu %lu\n", calls[0], calls[1]);
                std::fclose(file);
            }
        }
    }
} count;

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t size) {
    static const auto real =
        reinterpret_cast<ssize_t (*)(int, void*, size_t)>(dlsym(RTLD_NEXT, "read"));
    return proceed(fd, size) ? real(fd, buffer, size) : -1;
}

extern "C" ssize_t write(int fd, const void* buffer, size_t size) {
    static const auto real =
        reinterpret_cast<ssize_t (*)(int, const void*, size_t)>(dlsym(RTLD_NEXT, "write"));
    return proceed(fd, size) ? real(fd, buffer, size) : -1;
}
