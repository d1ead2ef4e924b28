#include "storage/int_set.h"

#include <sstream>

std::size_t IntSet::hash(std::int32_t value) {
    // Squaring in unsigned arithmetic wraps modulo 2^32 without undefined
    // behaviour; reading the result back as signed gives the two's-complement
    // product.
    const auto bits = static_cast<std::uint32_t>(value);
    const auto square = static_cast<std::int32_t>(bits * bits);
    const int remainder = square % static_cast<int>(BUCKET_COUNT);
    // A negative product leaves a remainder from -6 to -1; shift it into range.
    return static_cast<std::size_t>(remainder < 0 ? remainder + static_cast<int>(BUCKET_COUNT)
                                                  : remainder);
}

bool IntSet::add(std::int32_t value) {
    if (search(value)) {
        return false;
    }
    buckets[hash(value)].add(value);
    return true;
}

bool IntSet::remove(std::int32_t value) {
    if (!search(value)) {
        return false;
    }
    buckets[hash(value)].remove(value);
    return true;
}

bool IntSet::search(std::int32_t value) const {
    return buckets[hash(value)].search(value);
}

std::string IntSet::toString() const {
    std::ostringstream ss;
    ss.exceptions(std::ios::badbit);  // a text cut short by a failed allocation is never returned
    for (std::size_t i = 0; i < BUCKET_COUNT; ++i) {
        ss << '(' << buckets[i].toString() << ')';
        if (i + 1 < BUCKET_COUNT) {
            ss << '-';
        }
    }
    return ss.str();
}
