// A set of distinct signed 32-bit integers: a hash table with separate
// chaining over a fixed seven buckets. It never resizes and does no I/O.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "storage/bucket_list.h"

class IntSet {
public:
    static constexpr std::size_t BUCKET_COUNT = 7;

    IntSet() = default;
    ~IntSet() = default;  // destroys the seven lists, which release every node

    IntSet(const IntSet&) = delete;
    IntSet& operator=(const IntSet&) = delete;

    // Returns the bucket of the value, 0 to 6: its square, wrapped to 32 bits,
    // modulo 7. It depends on the value alone.
    [[nodiscard]] static std::size_t hash(std::int32_t value);

    // Adds the value unless present; returns whether it did.
    [[nodiscard]] bool add(std::int32_t value);

    // Removes the value if present; returns whether it did.
    [[nodiscard]] bool remove(std::int32_t value);

    // Returns whether the value is in the set.
    [[nodiscard]] bool search(std::int32_t value) const;

    // Returns the seven buckets in order, each in parentheses, joined by
    // dashes: "(7)-(1,6)-(3,4)-()-(2,5)-()-()".
    [[nodiscard]] std::string toString() const;

    // Calls `visit` with every value, bucket by bucket in the order of
    // toString; changes nothing.
    template <typename Visit>
    void forEach(Visit&& visit) const {
        for (const BucketList& bucket : buckets) {
            bucket.forEach(visit);
        }
    }

private:
    std::array<BucketList, BUCKET_COUNT> buckets;  // a value lives only in buckets[hash(value)]
};
