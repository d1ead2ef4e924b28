// One bucket of the integer set: a singly linked chain of distinct values,
// kept in the order in which they were added.
#pragma once

#include <cstdint>
#include <string>

// One stored value; created as Node{value}, with a null `next`.
struct Node {
    std::int32_t value;
    Node* next = nullptr;  // the following node of the same list; null on the last
};

class BucketList {
public:
    BucketList() = default;
    ~BucketList();

    BucketList(const BucketList&) = delete;
    BucketList& operator=(const BucketList&) = delete;

    // Appends the value at the end unless it is already present; then nothing changes.
    void add(std::int32_t value);

    // Unlinks and releases the node holding the value; nothing changes if there is none.
    void remove(std::int32_t value);

    // Returns whether some node holds the value.
    [[nodiscard]] bool search(std::int32_t value) const;

    // Returns the values from head to end joined by single commas ("3,-4,5");
    // the empty text for an empty list.
    [[nodiscard]] std::string toString() const;

    // Calls `visit` with each value from head to end; changes nothing.
    template <typename Visit>
    void forEach(Visit&& visit) const {
        for (const Node* node = head; node != nullptr; node = node->next) {
            visit(node->value);
        }
    }

private:
    Node* head = nullptr;  // owns the chain; null when the list is empty
};
