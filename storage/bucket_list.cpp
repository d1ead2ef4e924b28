#include "storage/bucket_list.h"

#include <sstream>

BucketList::~BucketList() {
    // A loop, not recursion: a chain of millions of nodes must not exhaust the stack.
    while (head != nullptr) {
        Node* next = head->next;
        delete head;
        head = next;
    }
}

void BucketList::add(std::int32_t value) {
    // One walk both rules out a duplicate and finds the last node.
    Node* last = nullptr;
    for (Node* node = head; node != nullptr; node = node->next) {
        if (node->value == value) {
            return;
        }
        last = node;
    }
    Node* node = new Node{value};
    if (last == nullptr) {
        head = node;
    } else {
        last->next = node;
    }
}

void BucketList::remove(std::int32_t value) {
    Node* previous = nullptr;
    for (Node* node = head; node != nullptr; previous = node, node = node->next) {
        if (node->value == value) {
            if (previous == nullptr) {
                head = node->next;
            } else {
                previous->next = node->next;
            }
            delete node;
            return;
        }
    }
}

bool BucketList::search(std::int32_t value) const {
    for (const Node* node = head; node != nullptr; node = node->next) {
        if (node->value == value) {
            return true;
        }
    }
    return false;
}

std::string BucketList::toString() const {
    std::ostringstream ss;
    ss.exceptions(std::ios::badbit);  // a text cut short by a failed allocation is never returned
    for (const Node* node = head; node != nullptr; node = node->next) {
        ss << node->value;
        if (node->next != nullptr) {
            ss << ',';
        }
    }
    return ss.str();
}
