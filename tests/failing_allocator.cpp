// A test build's allocator: with INTSET_FAIL_ALLOCATION=k in the environment,
// the k-th allocation (from 1) fails as if memory had run out; with
// INTSET_ALLOCATIONS=FILE, the number of allocations is written to FILE when
// the program ends normally. Linked into intset_failing_allocation only.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

unsigned long allocations = 0;

unsigned long failing() {
    static const unsigned long k = [] {
        const char* text = std::getenv("INTSET_FAIL_ALLOCATION");
        return text == nullptr ? 0UL : std::strtoul(text, nullptr, 10);
    }();
    return k;
}

// Writes the count at the end of a run that was not cut short.
struct Count {
    Count() = default;
    Count(const Count&) = delete;
    Count& operator=(const Count&) = delete;
    ~Count() {
        if (const char* path = std::getenv("INTSET_ALLOCATIONS")) {
            if (std::FILE* file = std::fopen(path, "w")) {
                std::fprintf(file, "%lu\n", allocations);
                std::fclose(file);
            }
        }
    }
} count;

// What a failed allocation does: the new handler, or bad_alloc without one.
void runOut() {
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) {
        throw std::bad_alloc();
    }
    handler();
}

}  // namespace

void* operator new(std::size_t size) {
    if (++allocations == failing()) {
        runOut();
    }
    while (true) {
        if (void* block = std::malloc(size == 0 ? 1 : size)) {
            return block;
        }
        runOut();
    }
}

void* operator new[](std::size_t size) {
    return ::operator new(size);
}

void operator delete(void* block) noexcept {
    std::free(block);
}

void operator delete[](void* block) noexcept {
    std::free(block);
}

void operator delete(void* block, std::size_t /*size*/) noexcept {
    std::free(block);
}

void operator delete[](void* block, std::size_t /*size*/) noexcept {
    std::free(block);
}
