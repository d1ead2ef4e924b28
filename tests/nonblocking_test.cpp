// The program over a real non-blocking pipe, fed one command at a time by a
// writer that waits for each answer before it sends the next: the program
// must wait for input to arrive, not for anything else, and answer each
// command while the writer is still there.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "shell/program.h"

namespace {

// Reads `from` until what was read ends with `wanted`; false after 30 s.
bool awaitText(int from, std::string& seen, const std::string& wanted) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!seen.ends_with(wanted)) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        pollfd entry{from, POLLIN, 0};
        if (poll(&entry, 1, 1000) > 0) {
            char chunk[256];
            const ssize_t count = read(from, chunk, sizeof chunk);
            if (count <= 0) {
                return false;
            }
            seen.append(chunk, static_cast<std::size_t>(count));
        }
    }
    return true;
}

TEST(NonBlockingInput, EachCommandIsAnsweredBeforeTheWriterCloses) {
    int input[2];
    int output[2];
    int errors[2];
    ASSERT_EQ(pipe(input), 0);
    ASSERT_EQ(pipe(output), 0);
    ASSERT_EQ(pipe(errors), 0);
    ASSERT_EQ(fcntl(input[0], F_SETFL, fcntl(input[0], F_GETFL) | O_NONBLOCK), 0);
    int status = -1;
    ProgramSetup setup;
    setup.in = input[0];
    setup.out = output[1];
    setup.err = errors[1];
    std::thread program([&] { status = runProgram({}, setup); });

    std::string seen;
    const struct {
        std::string command;
        std::string answer;
    } steps[] = {{"add 5\n", "set> set> "}, {"search 5\n", "true\nset> "}, {"show\n", ")\nset> "}};
    ASSERT_TRUE(awaitText(output[0], seen, "set> ")) << "waiting for the first prompt";
    for (const auto& step : steps) {
        ASSERT_EQ(write(input[1], step.command.data(), step.command.size()),
                  static_cast<ssize_t>(step.command.size()));
        const bool answered = awaitText(output[0], seen, step.answer);
        if (!answered) {
            close(input[1]);  // lets a program that waits for the wrong thing go on
            program.join();
            FAIL() << "waiting for the answer to " << step.command << "; seen: " << seen;
        }
    }
    close(input[1]);
    program.join();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(seen, "set> set> true\nset> ()-()-()-()-(5)-()-()\nset> ");
    for (const int fd : {input[0], output[0], output[1], errors[0], errors[1]}) {
        close(fd);
    }
}

}  // namespace
