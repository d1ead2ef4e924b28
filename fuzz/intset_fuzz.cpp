// libFuzzer target. Each input is used twice:
//  - as console input to the prompt loop, whose output must be a sequence of
//    prompts and the program's fixed replies, every "show" line holding seven
//    groups of distinct values, each in its own bucket;
//  - decoded as operations on an IntSet, checked after every step against a
//    plain model: a std::set for membership and per-bucket insertion order.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "shell/prompt_loop.h"
#include "storage/int_set.h"

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

// The bucket of a value, computed apart from the set: the low 32 bits of the
// exact 64-bit square, read as signed, remainder by 7 with negatives moved up.
std::size_t bucketOf(std::int32_t value) {
    const std::int64_t square = std::int64_t{value} * value;
    const auto low = static_cast<std::uint32_t>(square);
    const std::int64_t wrapped = low >= 0x80000000u ? std::int64_t{low} - 0x100000000 : low;
    const std::int64_t remainder = wrapped % 7;
    return static_cast<std::size_t>(remainder < 0 ? remainder + 7 : remainder);
}

// Takes a value in canonical decimal (no plus sign, no leading zero, no "-0")
// from the front of `text`; returns false when there is none.
bool takeValue(std::string_view& text, std::int32_t& value) {
    std::size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
    const std::size_t first = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - first < 11) {
        ++i;
    }
    const std::string_view digits = text.substr(first, i - first);
    if (digits.empty() || (digits[0] == '0' && (digits.size() > 1 || first == 1))) {
        return false;
    }
    std::int64_t parsed = 0;
    std::from_chars(text.data(), text.data() + i, parsed);
    if (parsed < INT32_MIN || parsed > INT32_MAX) {
        return false;
    }
    value = static_cast<std::int32_t>(parsed);
    text.remove_prefix(i);
    return true;
}

bool takeLiteral(std::string_view& text, std::string_view literal) {
    if (text.substr(0, literal.size()) != literal) {
        return false;
    }
    text.remove_prefix(literal.size());
    return true;
}

// A rendered set: seven parenthesised groups joined by dashes, each value
// canonical, in its own bucket, and present only once.
bool isShowLine(std::string_view line) {
    std::set<std::int32_t> seen;
    for (std::size_t bucket = 0; bucket < IntSet::BUCKET_COUNT; ++bucket) {
        if (bucket > 0 && !takeLiteral(line, "-")) {
            return false;
        }
        if (!takeLiteral(line, "(")) {
            return false;
        }
        bool first = true;
        while (!takeLiteral(line, ")")) {
            std::int32_t value = 0;
            if ((!first && !takeLiteral(line, ",")) || !takeValue(line, value)
                || bucketOf(value) != bucket || !seen.insert(value).second) {
                return false;
            }
            first = false;
        }
    }
    return line.empty();
}

bool isReplyLine(std::string_view line) {
    static const std::string_view fixed[] = {
        "true",
        "false",
        "Error! Please enter only a number after 'add'.",
        "Error! Please enter only a number after 'delete'.",
        "Error! Please enter only a number after 'search'.",
    };
    for (const std::string_view reply : fixed) {
        if (line == reply) {
            return true;
        }
    }
    for (const std::string_view warning :
         {"WARNING: duplicate input: ", "WARNING: target value not found: "}) {
        std::string_view rest = line;
        std::int32_t value = 0;
        if (takeLiteral(rest, warning) && takeValue(rest, value) && rest.empty()) {
            return true;
        }
    }
    return isShowLine(line);
}

void checkConsole(std::string_view input) {
    std::istringstream in{std::string(input)};
    std::ostringstream out;
    check(runPromptLoop(in, out) == LoopEnd::Finished, "the loop finishes on string streams");
    const std::string written = out.str();
    std::string_view text = written;
    // Prompts, each followed by at most one reply line; a prompt comes last.
    check(takeLiteral(text, "set> "), "output starts with a prompt");
    while (!text.empty()) {
        if (takeLiteral(text, "set> ")) {
            continue;
        }
        const std::size_t end = text.find('\n');
        check(end != std::string_view::npos, "every reply ends with a line end");
        check(isReplyLine(text.substr(0, end)), "every line is a known reply");
        text.remove_prefix(end + 1);
        check(takeLiteral(text, "set> "), "a prompt follows every reply");
    }
}

// The model of the set: members, and each bucket's values in insertion order.
struct Model {
    std::set<std::int32_t> members;
    std::array<std::vector<std::int32_t>, IntSet::BUCKET_COUNT> buckets;

    std::string render() const {
        std::string text;
        for (std::size_t i = 0; i < buckets.size(); ++i) {
            text += i == 0 ? "(" : "-(";
            for (std::size_t j = 0; j < buckets[i].size(); ++j) {
                text += (j == 0 ? "" : ",") + std::to_string(buckets[i][j]);
            }
            text += ")";
        }
        return text;
    }
};

// Values that matter most: bounds, wrapping squares, negative remainders.
// clang-format off
constexpr std::int32_t special[] = {
    0, 1, -1, 7, -7, 46340, 46341, -46341, 65535, 65536, 65537, -65537, 50000,
    80265, 80269, 100000, 103628, INT32_MAX, INT32_MIN, INT32_MAX - 1, INT32_MIN + 1,
};
// clang-format on

void checkOperations(const std::uint8_t* data, std::size_t size) {
    IntSet table;
    Model model;
    std::size_t i = 0;
    auto next = [&] { return i < size ? data[i++] : std::uint8_t{0}; };
    while (i < size) {
        const std::uint8_t op = next();
        std::int32_t value = 0;
        switch ((op >> 2) & 3) {
        case 0: value = static_cast<std::int8_t>(next()); break;
        case 1: value = special[next() % std::size(special)]; break;
        case 2: value = static_cast<std::int32_t>(next()) * 65537; break;
        default: {
            std::uint32_t bits = 0;
            for (int byte = 0; byte < 4; ++byte) {
                bits = bits << 8 | next();
            }
            value = static_cast<std::int32_t>(bits);
        }
        }
        const bool present = model.members.count(value) > 0;
        std::vector<std::int32_t>& bucket = model.buckets[bucketOf(value)];
        switch (op & 3) {
        case 0:
            check(table.add(value) == !present, "add answers whether the value was absent");
            if (!present) {
                model.members.insert(value);
                bucket.push_back(value);
            }
            break;
        case 1:
            check(table.remove(value) == present, "remove answers whether the value was present");
            if (present) {
                model.members.erase(value);
                bucket.erase(std::find(bucket.begin(), bucket.end(), value));
            }
            break;
        case 2: check(table.search(value) == present, "search answers membership"); break;
        default:
            check(table.toString() == model.render(), "toString renders every bucket in order");
        }
        check(table.search(value) == (model.members.count(value) > 0), "membership after the step");
    }
    check(table.toString() == model.render(), "the final rendering");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    checkConsole(std::string_view(reinterpret_cast<const char*>(data), size));
    checkOperations(data, size);
    return 0;
}
