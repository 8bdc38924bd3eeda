// The event library: the log directory and the operator's event console.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "moxevt.h"

namespace {

// Sets (or unsets) an environment variable for the life of the object.
class EnvVar {
public:
    // Remembers the variable's current value before changing it, so the destructor can put it
    // back; a std::nullopt value removes the variable for the object's life.
    EnvVar(const char *name, const std::optional<std::string> &value) : name_(name) {
        // The text getenv points at may not survive the setenv below, so it is copied into old_
        // first.
        if (const char *old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    // Puts back the value seen at construction, or removes the variable if there was none. Nested
    // objects for one name therefore unwind like a stack, the innermost restoring first.
    ~EnvVar() {
        if (old_)
            setenv(name_.c_str(), old_->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    // Copying is deleted so two objects can never restore the same variable twice.
    EnvVar(const EnvVar &) = delete;
    EnvVar &operator=(const EnvVar &) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// Each test gets a fresh directory of its own that MOXEVT_LOGDIR points to, so console.log starts
// absent and no test sees another's lines.
class Moxevt : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the trailing XXXXXX in place, which is why the template is held in a
        // writable std::string.
        std::string templ = (std::filesystem::temp_directory_path() / "moxevt-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        dir_ = templ;
        logdir_.emplace("MOXEVT_LOGDIR", dir_);
    }
    void TearDown() override {
        // The variable is restored before the directory goes, so it never names a removed folder.
        logdir_.reset();
        std::filesystem::remove_all(dir_);
    }

    // A missing console.log leaves the stream failed, so the loop never runs and the result is
    // empty; getline strips each newline.
    std::vector<std::string> ConsoleLines() const {
        std::ifstream in(dir_ + "/console.log");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // The memset zeroes every field the helper does not set. The record only points at module and
    // message, so those strings must outlive it.
    static EmEvt_Record Record(char severity, const char *module, const char *message) {
        EmEvt_Record record;
        std::memset(&record, 0, sizeof record);
        record.severity = severity;
        record.module = module;
        record.message = message;
        return record;
    }

    std::string dir_;
    std::optional<EnvVar> logdir_;
};

TEST_F(Moxevt, LogDirFromTheEnvironment) {
    char dir[MOXEVT_PATH_MAX];
    EXPECT_EQ(EmEvt_logDir("node", dir), 0);
    EXPECT_EQ(std::string(dir), dir_);
    EXPECT_EQ(EmEvt_logDir(nullptr, dir), 0);
    EXPECT_EQ(std::string(dir), dir_);

    // Trailing slashes are dropped: dir_ + "//" still reads back as dir_. This object shadows the
    // fixture's and is undone first.
    EnvVar slash("MOXEVT_LOGDIR", dir_ + "//");
    EXPECT_EQ(EmEvt_logDir(nullptr, dir), 0);
    EXPECT_EQ(std::string(dir), dir_);
}

TEST_F(Moxevt, LogDirTooLongLeavesAnEmptyBuffer) {
    // "/" plus MOXEVT_PATH_MAX - 1 characters is MOXEVT_PATH_MAX characters; with its terminator
    // it needs one byte more than the buffer the call may fill.
    EnvVar longdir("MOXEVT_LOGDIR", "/" + std::string(MOXEVT_PATH_MAX - 1, 'd'));
    char dir[MOXEVT_PATH_MAX + 8];
    // The 'z' fill beyond MOXEVT_PATH_MAX shows any write past the declared buffer.
    std::memset(dir, 'z', sizeof dir);
    EXPECT_EQ(EmEvt_logDir(nullptr, dir), -1);
    EXPECT_EQ(dir[0], '\0');
    EXPECT_EQ(dir[MOXEVT_PATH_MAX], 'z');  // nothing written past the buffer

    // One character shorter, MOXEVT_PATH_MAX - 1 characters plus the terminator exactly fill the
    // buffer.
    EnvVar fits("MOXEVT_LOGDIR", "/" + std::string(MOXEVT_PATH_MAX - 2, 'd'));
    EXPECT_EQ(EmEvt_logDir(nullptr, dir), 0);
    EXPECT_EQ(std::strlen(dir), static_cast<std::size_t>(MOXEVT_PATH_MAX - 1));
    EXPECT_EQ(EmEvt_logDir(nullptr, nullptr), -1);
}

TEST_F(Moxevt, DefaultLogDirIsCreatedUnderTheStateHome) {
    EnvVar unset("MOXEVT_LOGDIR", std::nullopt);
    EnvVar state("XDG_STATE_HOME", dir_ + "/state");
    char dir[MOXEVT_PATH_MAX];
    EXPECT_EQ(EmEvt_logDir(nullptr, dir), 0);
    EXPECT_EQ(std::string(dir), dir_ + "/state/moxevt");
    EXPECT_TRUE(std::filesystem::is_directory(dir));
    EXPECT_EQ(access(dir, W_OK), 0);

    // No usable state home: the temporary folder.
    EnvVar blocked("XDG_STATE_HOME", dir_ + "/file");
    // A regular file where the state home should be makes it unusable. With HOME removed, the
    // directory falls to TMPDIR, here dir_ itself.
    std::ofstream(dir_ + "/file") << "not a folder";
    EnvVar home("HOME", std::nullopt);
    EnvVar tmp("TMPDIR", dir_);
    EXPECT_EQ(EmEvt_logDir(nullptr, dir), 0);
    EXPECT_EQ(std::string(dir), dir_);
}

TEST_F(Moxevt, ConsoleLineFields) {
    EnvVar node("COMPUTERNAME", "node one");
    // Both trailing newlines must vanish, and the space in the node name becomes an underscore.
    const EmEvt_Record record = Record('E', "tavik.dll", "TAVIK_ERROR: boom\n\n");
    ASSERT_EQ(EmEvt_wto(MOXEVT_ROUTE_CONSOLE, &record), 0);
    const std::vector<std::string> lines = ConsoleLines();
    ASSERT_EQ(lines.size(), 1u);
    // Expected form: date and time to milliseconds with a numeric offset, then node, severity,
    // module and message, each one space apart.
    const std::regex format(
        R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d{4} node_one E tavik\.dll TAVIK_ERROR: boom)");
    EXPECT_TRUE(std::regex_match(lines[0], format)) << lines[0];
}

// What becomes of the record's texts on its one line.
TEST_F(Moxevt, ConsoleTextsFolded) {
    EnvVar node("COMPUTERNAME", "n");
    struct Case {
        char severity;
        const char *module;
        const char *message;
        std::string line;  // without the time stamp
    };
    // Trailing line ends are dropped. Inner ones, with CRLF counted as one, become the two
    // characters backslash and n. A tab stays, other control bytes become '?', and a missing or
    // empty module or severity shows as '-'.
    const std::vector<Case> cases = {
        {'E', "m", "plain", "n E m plain"},
        {'W', "m", "trailing\r\n", "n W m trailing"},
        {'I', "m", "two\nlines\r\nthree\n", "n I m two\\nlines\\nthree"},
        {'E', "m",
         "tab\tand\x01"
         "bell",
         "n E m tab\tand?bell"},
        {'E', nullptr, nullptr, "n E - "},
        {0, "", "no severity", "n - - no severity"},
    };
    for (const Case &c : cases) {
        const EmEvt_Record record = Record(c.severity, c.module, c.message);
        // Route 0 also lands in console.log, as ConsoleLines shows below.
        EXPECT_EQ(EmEvt_wto(0, &record), 0);
    }
    const std::vector<std::string> lines = ConsoleLines();
    ASSERT_EQ(lines.size(), cases.size());
    // The time stamp holds no space, so everything after the first space is the part compared.
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(lines[i].substr(lines[i].find(' ') + 1), cases[i].line);
}

TEST_F(Moxevt, NodeNameFallsBackToTheHostName) {
    EnvVar node("COMPUTERNAME", std::nullopt);
    char host[256] = {};
    // One byte is held back so the zeroed buffer always keeps a terminator, even if the name is
    // cut.
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    const EmEvt_Record record = Record('E', "m", "x");
    ASSERT_EQ(EmEvt_wto(0, &record), 0);
    const std::vector<std::string> lines = ConsoleLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(lines[0].find(' ') + 1), std::string(host) + " E m x");
}

TEST_F(Moxevt, RejectedRecords) {
    const EmEvt_Record record = Record('E', "m", "x");
    // Route 1 and a null record are refused. A log directory that does not exist fails without
    // creating console.log in dir_.
    EXPECT_EQ(EmEvt_wto(1, &record), -1);
    EXPECT_EQ(EmEvt_wto(0, nullptr), -1);
    EnvVar missing("MOXEVT_LOGDIR", dir_ + "/no/such/folder");
    EXPECT_EQ(EmEvt_wto(0, &record), -1);
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/console.log"));
}

// 4 threads of 50 writes give 200 lines of over 3000 bytes each; every one must arrive whole,
// never interleaved with another.
TEST_F(Moxevt, ConcurrentWritersKeepWholeLines) {
    EnvVar node("COMPUTERNAME", "n");
    const std::string text(3000, 'q');
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            const EmEvt_Record record = Record('I', "m", text.c_str());
            for (int i = 0; i < 50; ++i) EmEvt_wto(0, &record);
        });
    for (std::thread &thread : threads) thread.join();
    const std::vector<std::string> lines = ConsoleLines();
    ASSERT_EQ(lines.size(), 200u);
    for (const std::string &line : lines) EXPECT_EQ(line.substr(line.find(' ') + 1), "n I m " + text);
}

}  // namespace

namespace {

// Mirror callback: context is the vector handed to EmEvt_setConsoleMirror, and each line is
// appended to it.
void Collect(const char *line, void *context) { static_cast<std::vector<std::string> *>(context)->push_back(line); }

}  // namespace

// The mirror sees the console line as written (without its newline), also
// when the console cannot be written; NULL stops it; a new one replaces it.
TEST_F(Moxevt, ConsoleMirror) {
    EnvVar node("COMPUTERNAME", "n");
    std::vector<std::string> seen, other;
    EmEvt_setConsoleMirror(Collect, &seen);
    const EmEvt_Record first = Record('E', "m", "one\ntwo\n");
    ASSERT_EQ(EmEvt_wto(0, &first), 0);
    {
        EnvVar missing("MOXEVT_LOGDIR", dir_ + "/no/such/folder");
        const EmEvt_Record lost = Record('W', "m", "lost");
        EXPECT_EQ(EmEvt_wto(0, &lost), -1);
        // errno is read straight after the failing call, before anything else can change it.
        EXPECT_EQ(errno, ENOENT);  // the console's error survives the mirror
    }
    EmEvt_setConsoleMirror(Collect, &other);
    const EmEvt_Record second = Record('I', "m", "three");
    ASSERT_EQ(EmEvt_wto(0, &second), 0);
    EmEvt_setConsoleMirror(nullptr, nullptr);
    ASSERT_EQ(EmEvt_wto(0, &second), 0);

    const std::vector<std::string> lines = ConsoleLines();
    // The file has three lines: the first write, then the second record twice. The lost record
    // reached only the mirror. seen holds the first and the lost one, and other holds the one
    // write made while it was set.
    ASSERT_EQ(lines.size(), 3u);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], lines[0]);
    EXPECT_EQ(seen[0].substr(seen[0].find(' ') + 1), "n E m one\\ntwo");
    EXPECT_EQ(seen[1].substr(seen[1].find(' ') + 1), "n W m lost");
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(other[0], lines[1]);
}
