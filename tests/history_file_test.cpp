// The history's file over files in memory (system/memory_history.h): where
// the environment puts it, which lines it gives back, what it costs to read,
// runs writing at once, the bound on disk, and files that cannot be read or
// written, with every call failing in turn.
#include "system/history_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "system/memory_history.h"

namespace {

#ifdef _WIN32
const std::string BASE = "C:\\Users\\u\\AppData\\Local";
const std::string FOLDER = BASE + "\\intset";
const std::string FILE_PATH = FOLDER + "\\history";
#else
const std::string BASE = "/home/u";
const std::string FOLDER = BASE + "/.local/state/intset";
const std::string FILE_PATH = FOLDER + "/history";
#endif

// The lines `count` lines from `first` on, each with its line end.
std::string lines(int first, int count) {
    std::string text;
    for (int i = first; i < first + count; ++i) {
        text += "add " + std::to_string(i) + "\n";
    }
    return text;
}

std::vector<std::string> listOf(const std::string& text) {
    std::vector<std::string> all;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        all.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return all;
}

// A user with a home folder and nothing in it, or the folder the file is in
// when `made`.
class HistoryFileTest : public ::testing::Test {
protected:
    void SetUp() override { fresh(); }

    static void fresh() {
        memory_history::reset();
#ifdef _WIN32
        memory_history::addFolder("C:\\Users");
        memory_history::addFolder("C:\\Users\\u");
        memory_history::addFolder("C:\\Users\\u\\AppData");
        memory_history::addFolder(BASE);
        memory_history::setVariable("LOCALAPPDATA", BASE);
#else
        memory_history::addFolder("/home", 0755);
        memory_history::addFolder(BASE);
        memory_history::setVariable("HOME", BASE);
#endif
    }

    static void made() {
#ifndef _WIN32
        memory_history::addFolder(BASE + "/.local");
        memory_history::addFolder(BASE + "/.local/state");
#endif
        memory_history::addFolder(FOLDER);
    }

    // What a run reads, after which it appends `entered`.
    static std::vector<std::string> run(const std::vector<std::string>& entered = {}) {
        HistoryFile file(historyPlace());
        std::vector<std::string> read = file.read();
        for (const std::string& line : entered) {
            file.append(line);
        }
        return read;
    }

    static std::string onDisk() {
        return memory_history::contents(FILE_PATH).value_or("(none)");
    }
};

TEST(HistoryPlace, FromTheEnvironment) {
    using Environment = std::map<std::string, std::string>;
    struct Row {
        const char* name;
        Environment variables;
        std::string file;
        std::vector<std::string> folders;
    };
    const Row rows[] = {
#ifdef _WIN32
        {"local application data",
         {{"LOCALAPPDATA", "C:\\Users\\u\\AppData\\Local"}},
         "C:\\Users\\u\\AppData\\Local\\intset\\history",
         {"C:\\Users\\u\\AppData\\Local\\intset"}},
        {"a base that ends with its separator",
         {{"LOCALAPPDATA", "D:\\"}},
         "D:\\intset\\history",
         {"D:\\intset"}},
        {"XDG_STATE_HOME is not Windows'", {{"XDG_STATE_HOME", "C:\\s"}}, "", {}},
        {"a relative base", {{"LOCALAPPDATA", "Local"}}, "", {}},
        {"named", {{"INTSET_HISTORY", "D:\\h"}, {"LOCALAPPDATA", "C:\\l"}}, "D:\\h", {}},
#else
        {"the state home",
         {{"XDG_STATE_HOME", "/s"}, {"HOME", "/h"}},
         "/s/intset/history",
         {"/s", "/s/intset"}},
        {"in the home folder",
         {{"HOME", "/h"}},
         "/h/.local/state/intset/history",
         {"/h/.local", "/h/.local/state", "/h/.local/state/intset"}},
        {"an empty state home",
         {{"XDG_STATE_HOME", ""}, {"HOME", "/h"}},
         "/h/.local/state/intset/history",
         {"/h/.local", "/h/.local/state", "/h/.local/state/intset"}},
        {"a relative state home is no state home",
         {{"XDG_STATE_HOME", "s"}, {"HOME", "/h"}},
         "/h/.local/state/intset/history",
         {"/h/.local", "/h/.local/state", "/h/.local/state/intset"}},
        {"the root as home",
         {{"HOME", "/"}},
         "/.local/state/intset/history",
         {"/.local", "/.local/state", "/.local/state/intset"}},
        {"a base that ends with a slash",
         {{"XDG_STATE_HOME", "/s/"}},
         "/s/intset/history",
         {"/s/", "/s/intset"}},
        {"taken as it is, never expanded",
         {{"XDG_STATE_HOME", "/$(rm x)/~/*"}},
         "/$(rm x)/~/*/intset/history",
         {"/$(rm x)/~/*", "/$(rm x)/~/*/intset"}},
        {"no home", {}, "", {}},
        {"a relative home", {{"HOME", "h"}}, "", {}},
        {"an empty home", {{"HOME", ""}}, "", {}},
        {"named", {{"INTSET_HISTORY", "/elsewhere/h"}, {"HOME", "/h"}}, "/elsewhere/h", {}},
        {"named relative", {{"INTSET_HISTORY", "h"}}, "h", {}},
#endif
        {"named empty: none",
         {{"INTSET_HISTORY", ""}, {"HOME", "/h"}, {"LOCALAPPDATA", "C:\\l"}},
         "",
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const HistoryPlace place =
            historyPlace([&row](const char* name) -> std::optional<std::string> {
                const auto found = row.variables.find(name);
                if (found == row.variables.end()) {
                    return std::nullopt;
                }
                return found->second;
            });
        EXPECT_EQ(place.file, row.file);
        EXPECT_EQ(place.folders, row.folders);
    }
}

TEST(HistoryKeeps, LinesThatCanBeGivenBack) {
    const struct {
        std::string line;
        bool kept;
    } rows[] = {
        {"add 5", true},
        {"search 12 é 漢字 👩‍👩‍👧", true},
        {"", false},
        {"   ", false},
        {"add\t5", false},
        {std::string("add\0"
                     "5",
                     5),
         false},
        {"\x1b[2J\x07", false},
        {"add 5\r", false},
        {"\x7f", false},
        {"a\xc2\x9b"
         "31m",
         false},             // the upper half's CSI
        {"\xc2\xa0", true},  // a no-break space is something
        {"add \xff", false},
        {"\xc0\xaf", false},      // an overlong form
        {"\xed\xa0\x80", false},  // a surrogate
        {"\xe6\xbc", false},      // cut short
        {std::string(16384, 'x'), true},
        {std::string(16385, 'x'), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line.substr(0, 20));
        EXPECT_EQ(historyKeeps(row.line), row.kept);
    }
}

TEST_F(HistoryFileTest, AFreshFileIsMadeForTheUserAlone) {
    EXPECT_EQ(run({"add 1", "search 1"}), std::vector<std::string>{});
    EXPECT_EQ(onDisk(), "add 1\nsearch 1\n");
    EXPECT_EQ(memory_history::mode(FILE_PATH), 0600U);
    EXPECT_EQ(memory_history::mode(FOLDER), 0700U);
#ifndef _WIN32
    EXPECT_EQ(memory_history::mode(BASE + "/.local"), 0700U);
    EXPECT_EQ(memory_history::mode(BASE + "/.local/state"), 0700U);
#endif
    // The next run reads them back, and adds its own after them.
    EXPECT_EQ(run({"show"}), (std::vector<std::string>{"add 1", "search 1"}));
    EXPECT_EQ(onDisk(), "add 1\nsearch 1\nshow\n");
}

TEST_F(HistoryFileTest, TwoRunsAtOnceKeepAllTheirLines) {
    made();
    HistoryFile first(historyPlace());
    HistoryFile second(historyPlace());
    EXPECT_TRUE(first.read().empty());
    EXPECT_TRUE(second.read().empty());
    first.append("add 1");
    second.append("add 2");
    first.append("add 3");
    EXPECT_EQ(onDisk(), "add 1\nadd 2\nadd 3\n");
    // The first brings the file to its bound, a new file renamed over the
    // old; the second writes to the new one.
    for (int i = 0; i <= static_cast<int>(HistoryFile::LINES); ++i) {
        first.append("search " + std::to_string(i));
    }
    second.append("show");
    ASSERT_EQ(listOf(onDisk()).front(), "add 3");  // brought back to the bound once
    EXPECT_EQ(listOf(onDisk()).back(), "show");
    // The second waits for the lock while the first renames a new file over
    // the one it opened: it leaves for the new one.
    memory_history::holdLock(FILE_PATH, 1);
    memory_history::duringPause([&first] {
        memory_history::holdLock(FILE_PATH, 0);
        for (int i = 0; i <= static_cast<int>(HistoryFile::LINES); ++i) {
            first.append("delete " + std::to_string(i));
        }
    });
    second.append("search 5");
    const std::vector<std::string> kept = listOf(onDisk());
    ASSERT_LE(kept.size(), HistoryFile::LINES + 4);
    EXPECT_EQ(kept.back(), "search 5");
    EXPECT_EQ(kept[kept.size() - 2], "delete " + std::to_string(HistoryFile::LINES));
}

TEST_F(HistoryFileTest, ALockHeldByAnotherRunIsWaitedForAWhile) {
    made();
    memory_history::addFile(FILE_PATH, "add 1\n");
    HistoryFile file(historyPlace());
    memory_history::holdLock(FILE_PATH, 5);
    file.append("add 2");
    EXPECT_EQ(onDisk(), "add 1\nadd 2\n");
    EXPECT_EQ(memory_history::pauses(), 5U);
    // Held past the wait: the line waits for the next, and goes with it.
    memory_history::holdLock(FILE_PATH, 1000);
    file.append("add 3");
    EXPECT_EQ(onDisk(), "add 1\nadd 2\n");
    EXPECT_LT(memory_history::pauses(), 60U);
    memory_history::holdLock(FILE_PATH, 0);
    file.append("add 4");
    EXPECT_EQ(onDisk(), "add 1\nadd 2\nadd 3\nadd 4\n");
}

TEST_F(HistoryFileTest, AWriteThatCannotBeMadeWholeIsTakenBack) {
    made();
    memory_history::addFile(FILE_PATH, "add 1\n");
    {
        HistoryFile file(historyPlace());
        memory_history::setRoom(9);  // "add 1\n" and three bytes
        file.append("add 2");
        EXPECT_EQ(onDisk(), "add 1\n");
        memory_history::setRoom(1000);
        file.append("add 3");
        EXPECT_EQ(onDisk(), "add 1\nadd 2\nadd 3\n");
        memory_history::setRoom(20);
        file.append("add 4");
        EXPECT_EQ(onDisk(), "add 1\nadd 2\nadd 3\n");
        memory_history::setRoom(1000);
    }
    // What could not be written is written at the end.
    EXPECT_EQ(onDisk(), "add 1\nadd 2\nadd 3\nadd 4\n");
}

TEST_F(HistoryFileTest, LinesNotForNowGoWithTheNextOrAtTheEnd) {
    made();
    {
        HistoryFile file(historyPlace());
        file.append("add 1", false);
        file.append("add 2", false);
        EXPECT_EQ(onDisk(), "");
        const std::size_t calls = memory_history::calls();
        file.append("add 3");
        EXPECT_EQ(onDisk(), "add 1\nadd 2\nadd 3\n");
        EXPECT_LT(memory_history::calls() - calls, 10U);  // one write for the three
        file.append("add 4", false);
    }
    EXPECT_EQ(onDisk(), "add 1\nadd 2\nadd 3\nadd 4\n");
}

TEST_F(HistoryFileTest, ALineLeftWithoutItsLineEndGetsOneBeforeTheNext) {
    made();
    memory_history::addFile(FILE_PATH, "add 1\nadd 2\nsea");  // a run stopped as it wrote
    EXPECT_EQ(run({"show"}), (std::vector<std::string>{"add 1", "add 2", "sea"}));
    EXPECT_EQ(onDisk(), "add 1\nadd 2\nsea\nshow\n");
}

TEST_F(HistoryFileTest, LinesThatCannotBeGivenBackAreSkipped) {
    made();
    const std::string text = "add 1\n\x1b]0;pwned\x07\nadd 2\n\xff\xfe\nadd 3"
                             + std::string(1, '\0') + "ab\n\n   \nadd 4\n";
    memory_history::addFile(FILE_PATH, text);
    EXPECT_EQ(run({"\x1b[2J", "add\t5"}), (std::vector<std::string>{"add 1", "add 2", "add 4"}));
    EXPECT_EQ(onDisk(), text);  // and none is written
}

TEST_F(HistoryFileTest, ReadingCostsTheBoundWhateverTheFileSize) {
    made();
    // 30 MB of noise, then lines.
    std::mt19937 random(30);
    std::string noise;
    noise.resize(std::size_t{30} << 20);
    for (char& byte : noise) {
        byte = static_cast<char>(random());
    }
    memory_history::addFile(FILE_PATH, noise + "\n" + lines(0, 10));
    {
        HistoryFile file(historyPlace());
        const std::vector<std::string> read = file.read();
        ASSERT_GE(read.size(), 10U);
        EXPECT_EQ(std::vector<std::string>(read.end() - 10, read.end()), listOf(lines(0, 10)));
        EXPECT_LE(memory_history::bytesRead(), HistoryFile::BYTES);
    }
    // A file of lines is read only as far back as the newest LINES lines.
    fresh();
    made();
    memory_history::addFile(FILE_PATH, lines(0, 2'000'000));
    HistoryFile file(historyPlace());
    const std::vector<std::string> newest = file.read();
    EXPECT_EQ(newest.size(), HistoryFile::LINES);
    EXPECT_EQ(newest.back(), "add 1999999");
    EXPECT_LE(memory_history::bytesRead(), 2 * 64 * 1024U);
}

TEST_F(HistoryFileTest, TheBoundOnDisk) {
    made();
    // Lines past the bound, in one run: the file is brought back to the
    // newest, as often as the run has written the bound's worth of lines.
    {
        HistoryFile file(historyPlace());
        for (int i = 0; i < 2500; ++i) {
            file.append("add " + std::to_string(i));
            ASSERT_LE(listOf(onDisk()).size(), 2 * HistoryFile::LINES + 1);
        }
    }
    EXPECT_EQ(onDisk(), lines(1500, 1000));
    // A file past the bound in bytes, found so: brought back at the run's
    // end, to the newest lines, none cut.
    const std::string line(10000, 'x');
    std::string text;
    for (int i = 0; i < 200; ++i) {
        text += std::to_string(i) + line + "\n";
    }
    memory_history::addFile(FILE_PATH, text);
    const std::vector<std::string> read = run();
    const std::string kept = onDisk();
    EXPECT_LE(kept.size(), HistoryFile::BYTES);
    EXPECT_EQ(listOf(kept), read);
    EXPECT_EQ(read.back(), "199" + line);
    EXPECT_TRUE(text.ends_with(kept));
    EXPECT_FALSE(memory_history::contents(FILE_PATH + ".new"));
}

TEST_F(HistoryFileTest, AFileThatCannotBeUsedChangesNothingElse) {
    struct Row {
        const char* name;
        void (*prepare)();
    };
    const Row rows[] = {
        {"a folder in its place",
         [] {
             made();
             memory_history::addFolder(FILE_PATH);
         }},
        {"a folder that is no folder",
         [] {
             made();
             memory_history::addFile(FOLDER, "add 1\n");
         }},
        {"no permission in its folder", [] { memory_history::addFolder(BASE, 0500); }},
        {"no permission on it",
         [] {
             made();
             memory_history::addFile(FILE_PATH, "add 1\n", 0400);
         }},
        {"named empty", [] { memory_history::setVariable("INTSET_HISTORY", ""); }},
        {"no room",
         [] {
             made();
             memory_history::setRoom(0);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fresh();
        row.prepare();
        const std::vector<std::string> before = memory_history::paths();
        std::vector<std::optional<std::string>> contents;
        contents.reserve(before.size());
        for (const std::string& path : before) {
            contents.push_back(memory_history::contents(path));
        }
        EXPECT_EQ(run({"add 1", "show"}), std::vector<std::string>{});
        const bool made = memory_history::paths() != before;
        if (made) {
            // Only folders it had room to make, and an empty file.
            EXPECT_EQ(onDisk(), "");
        }
        for (std::size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(memory_history::contents(before[i]), contents[i]) << before[i];
        }
    }
}

TEST_F(HistoryFileTest, NamedElsewhere) {
    memory_history::setVariable("INTSET_HISTORY", "/tmp/h");
    memory_history::addFolder("/tmp");
    memory_history::addFile("/tmp/h", "add 7\n");
    EXPECT_EQ(run({"show"}), std::vector<std::string>{"add 7"});
    EXPECT_EQ(memory_history::contents("/tmp/h"), "add 7\nshow\n");
    EXPECT_FALSE(memory_history::mode(FOLDER));
    // Its folders are not made.
    memory_history::setVariable("INTSET_HISTORY", "/tmp/no/h");
    EXPECT_EQ(run({"show"}), std::vector<std::string>{});
    EXPECT_FALSE(memory_history::mode("/tmp/no"));
}

TEST_F(HistoryFileTest, EveryCallFailingInTurnLeavesWholeLines) {
    // A run that reads a file past its bound, appends, and brings it back.
    const std::string start = lines(0, 1100);
    const auto scenario = [&start] {
        fresh();
        made();
        memory_history::addFile(FILE_PATH, start);
        return run({"show", "search 5"});
    };
    scenario();
    const std::size_t calls = memory_history::calls();
    const std::string whole = onDisk();
    ASSERT_EQ(whole, lines(102, 998) + "show\nsearch 5\n");
    for (const int error : {EIO, ENOSPC, EACCES}) {
        for (std::size_t k = 0; k < calls; ++k) {
            SCOPED_TRACE("call " + std::to_string(k) + ", errno " + std::to_string(error));
            fresh();
            made();
            memory_history::addFile(FILE_PATH, start);
            memory_history::failCall(k, error);
            const std::vector<std::string> read = run({"show", "search 5"});
            // What was read is the file's newest lines, or nothing.
            if (!read.empty()) {
                EXPECT_EQ(read, listOf(lines(100, 1000)));
            }
            // The file is the old one with whole lines after it, or the new.
            const std::string now = onDisk();
            EXPECT_TRUE(now.empty() || now.back() == '\n');
            EXPECT_TRUE(now == start || now == start + "show\n" || now == start + "show\nsearch 5\n"
                        || now == whole)
                << now.substr(now.size() > 40 ? now.size() - 40 : 0);
        }
    }
}

}  // namespace
