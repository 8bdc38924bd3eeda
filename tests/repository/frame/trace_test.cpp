// Tests of the trace file through traced operations of libzelex.  The trace
// setting is read when the library loads, so each case runs in a child
// process whose XDG_CONFIG_HOME holds the setting.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/child.h"
#include "support/files.h"
#include "support/repository.h"
#include "support/temp_dir.h"
#include "zelex.h"

namespace {

namespace fs = std::filesystem;
using zelex_test::Environment;
using zelex_test::GetEnv;
using zelex_test::InChildRun;
using zelex_test::ReadFile;
using zelex_test::RerunTestInChild;
using zelex_test::TempDir;
using zelex_test::WriteFile;
using zelex_test::WriteTraceSetting;

// The environment of a child that reads its settings below `dir`/config and
// knows `dir` as TEST_DIR.
Environment ChildEnvironment(const TempDir &dir) {
    return {{"XDG_CONFIG_HOME", (dir / "config").string()}, {"TEST_DIR", dir.path().string()}};
}

fs::path TestDir() { return GetEnv("TEST_DIR"); }

// The lines of a failed start-up on a missing repository file.
std::string FailedStartUpLines(const fs::path &repository) {
    return "ZELEx_StartUp: Start...\n"
           "ZELEx_StartUp: Starting the Kernel ...\n"
           "ZELEx_StartUp: Started\n"
           "ZELEx_StartUp: Connecting to repository " +
           repository.string() +
           " ...\n"
           "ZELEx_StartUp: Error connecting to repository - 7\n"
           "ZELEx_StartUp: End, rc = 7\n";
}

TEST(TraceFile, LinesOfTracedOperations) {
    if (!InChildRun()) {
        TempDir dir;
        ASSERT_EQ(0, zelex_test::CreateRepository(dir / "repository.db"));
        WriteTraceSetting(dir / "config", dir / "trace.log");
        WriteFile(dir / "trace.log", "earlier content\n");
        ASSERT_EQ(0, RerunTestInChild(ChildEnvironment(dir)));
        EXPECT_EQ("earlier content\n" + FailedStartUpLines(dir / "missing.db") +
                      "ZELEx_StartUp: Start...\n"
                      "ZELEx_StartUp: Starting the Kernel ...\n"
                      "ZELEx_StartUp: Error starting kernel - 18\n"
                      "ZELEx_StartUp: End, rc = 18\n"
                      "ZELEx_StartUp: Start...\n"
                      "ZELEx_StartUp: Starting the Kernel ...\n"
                      "ZELEx_StartUp: Started\n"
                      "ZELEx_StartUp: Connecting to repository " +
                      (dir / "repository.db").string() +
                      " ...\n"
                      "ZELEx_StartUp: connected\n"
                      "ZELEx_StartUp: End, rc = 0\n"
                      "ZELEx_Shutdown: Start...\n"
                      "ZELEx_Shutdown: ERROR! - Unable to disconnect from ZEL Repository, error 7\n"
                      "ZELEx_Shutdown: WARNING! - Unable to stop ZEL Kernel cleanly\n"
                      "ZELEx_Shutdown: End, rc = 7\n"
                      "ZELEx_Shutdown: Start...\n"
                      "ZELEx_Shutdown: End, rc = 0\n"
                      "ZELEx_ZELDataToString: Started...\n"
                      "ZELEx_ZELDataToString: Unknown ZEL data type 13\n"
                      "ZELEx_ZELDataToString: End, rc = 33\n"
                      "ZELEx_StringToZELData: Started...\n"
                      "ZELEx_StringToZELData: Unknown ZEL data type 2\n"
                      "ZELEx_StringToZELData: End, rc = 33\n",
                  ReadFile(dir / "trace.log"));
        EXPECT_FALSE(fs::exists(dir / "elsewhere.log"));
        return;
    }
    ZELRV_Repository *repository = nullptr;
    ZELRV_Kernel *kernel = nullptr;
    EXPECT_EQ(7, ZELEx_StartUp((TestDir() / "missing.db").c_str(), "client", &repository, &kernel, "", ""));
    ZELRV_Test_InjectFault("ZELRV_Kernel_Start", 1, 18);
    EXPECT_EQ(18, ZELEx_StartUp((TestDir() / "missing.db").c_str(), "client", &repository, &kernel, "", ""));
    ASSERT_EQ(0, ZELEx_StartUp((TestDir() / "repository.db").c_str(), "client", &repository, &kernel, "", ""));
    ZELRV_Test_InjectFault("ZELRV_Repository_Disconnect", 1, 7);
    ZELRV_Test_InjectFault("ZELRV_Kernel_Stop", 1, 5);
    EXPECT_EQ(7, ZELEx_ShutDown(repository, kernel));
    ZELRV_Repository_Disconnect(&repository);
    ZELRV_Kernel_Stop(&kernel);
    EXPECT_EQ(0, ZELEx_ShutDown(nullptr, nullptr));
    // Neither the error texts nor the debug-file call trace or move the trace.
    EXPECT_EQ(0, ZELEx_SetDebugFile((TestDir() / "elsewhere.log").c_str()));
    ZELEx_PrintError(5);
    ZELData value{};
    char text[8];
    EXPECT_EQ(33, ZELEx_ZELDataToString(&value, 13, 4, text, 7));
    EXPECT_EQ(33, ZELEx_StringToZELData("1", &value, 2, 4));
}

TEST(TraceFile, AppendsAcrossTwoProcesses) {
    if (!InChildRun()) {
        TempDir dir;
        WriteTraceSetting(dir / "config", dir / "trace.log");
        ASSERT_EQ(0, RerunTestInChild(ChildEnvironment(dir)));
        ASSERT_EQ(0, RerunTestInChild(ChildEnvironment(dir)));
        std::string once = FailedStartUpLines(dir / "missing.db");
        EXPECT_EQ(once + once, ReadFile(dir / "trace.log"));
        return;
    }
    ZELRV_Repository *repository = nullptr;
    ZELRV_Kernel *kernel = nullptr;
    EXPECT_EQ(7, ZELEx_StartUp((TestDir() / "missing.db").c_str(), "client", &repository, &kernel, "", ""));
}

TEST(TraceFile, AppendsAcrossTwoLoadsInOneProcess) {
    TempDir dir;
    WriteTraceSetting(dir / "config", dir / "trace.log");
    // The probe loads, uses and unloads libzelex twice, and fails (5) when
    // the library is still mapped after dlclose.
    EXPECT_EQ(0, zelex_test::RunProgram(DLOPEN_PROBE, {ZELEX_LIBRARY_FILE, (dir / "missing.db").string(), "2"},
                                        ChildEnvironment(dir)));
    std::string once = FailedStartUpLines(dir / "missing.db");
    EXPECT_EQ(once + once, ReadFile(dir / "trace.log"));
}

// Runs in a child with the settings file holding `setting` and reports
// whether a trace was written to TEST_DIR/trace.log.
class TraceSetting : public ::testing::Test {
protected:
    // Runs this test's child part with the given settings file contents and
    // returns the files that appeared in the test folder.
    void RunChild(const std::string &environment_file) {
        WriteFile(dir_ / "config" / "zelex" / "environment", environment_file);
        ASSERT_EQ(0, RerunTestInChild(ChildEnvironment(dir_)));
    }
    static void TracedCall() {
        ZELRV_Repository *repository = nullptr;
        ZELRV_Kernel *kernel = nullptr;
        EXPECT_EQ(7, ZELEx_StartUp((TestDir() / "missing.db").c_str(), "client", &repository, &kernel, "", ""));
    }
    bool Traced(const fs::path &trace) const {
        return ReadFile(trace).find("ZELEx_StartUp: End, rc = 7\n") != std::string::npos;
    }
    TempDir dir_;
};

TEST_F(TraceSetting, AbsentOrEmptySettingWritesNoFile) {
    if (InChildRun()) return TracedCall();
    const std::string path = (dir_ / "x.log").string();
    const std::string files[] = {"",
                                 "OTHER=" + path + "\n",
                                 "ZELEX_DEBUG_FILE=\n",
                                 "ZELEX_DEBUG_FILE\n",
                                 "zelex_debug_file=" + path + "\n",
                                 " ZELEX_DEBUG_FILE=" + path + "\n",
                                 "# ZELEX_DEBUG_FILE=" + path + "\n",
                                 "ZELEX_DEBUG_FILE_2=" + path + "\n"};
    for (const auto &file : files) {
        RunChild(file);
        // Only the settings folder exists: no trace file was created.
        std::vector<fs::path> entries;
        for (const auto &e : fs::directory_iterator(dir_.path())) entries.push_back(e.path().filename());
        EXPECT_EQ(std::vector<fs::path>{"config"}, entries) << file;
    }
    // Without any settings file.
    fs::remove_all(dir_ / "config");
    ASSERT_EQ(0, RerunTestInChild(ChildEnvironment(dir_)));
    EXPECT_TRUE(fs::is_empty(dir_.path()));
}

TEST_F(TraceSetting, SettingFileFormat) {
    if (InChildRun()) return TracedCall();
    const std::string a = (dir_ / "a.log").string();
    const std::string b = (dir_ / "b.log").string();
    RunChild("# trace\nOTHER=1\nZELEX_DEBUG_FILE=" + a + "\r\n");
    EXPECT_TRUE(Traced(a)) << "CRLF line end";
    fs::remove(a);
    RunChild("ZELEX_DEBUG_FILE=" + a + "\nZELEX_DEBUG_FILE=" + b);
    EXPECT_FALSE(fs::exists(a)) << "the last line counts";
    EXPECT_TRUE(Traced(b)) << "no final line end";
    fs::remove(b);
    RunChild("ZELEX_DEBUG_FILE=" + (dir_ / "no-such-folder" / "t.log").string() + "\n");
    EXPECT_FALSE(fs::exists(dir_ / "no-such-folder"));
}

// The setting is read into 1024 bytes with its terminator: a path of 1023
// characters is used, one of 1024 leaves tracing off.
TEST_F(TraceSetting, ValueThatDoesNotFit1024BytesLeavesTracingOff) {
    if (InChildRun()) return TracedCall();
    for (size_t length : {size_t{1023}, size_t{1024}}) {
        // Folders of at most 200 characters make up a path of the length.
        fs::path path = dir_.path();
        while (path.string().size() + 1 + 200 + 1 + 10 < length) path /= std::string(200, 'd');
        size_t rest = length - path.string().size() - 1;
        fs::create_directories(path);
        path /= std::string(rest, 'f');
        ASSERT_EQ(length, path.string().size());
        RunChild("ZELEX_DEBUG_FILE=" + path.string() + "\n");
        EXPECT_EQ(length == 1023, Traced(path)) << length;
    }
}

TEST_F(TraceSetting, RelativeXdgConfigHomeFallsBackToHome) {
    if (InChildRun()) return TracedCall();
    WriteTraceSetting(dir_ / "home" / ".config", dir_ / "home.log");
    WriteTraceSetting(dir_ / "config", dir_ / "xdg.log");
    ASSERT_EQ(0, RerunTestInChild({{"XDG_CONFIG_HOME", "config"},
                                   {"HOME", (dir_ / "home").string()},
                                   {"TEST_DIR", dir_.path().string()}}));
    EXPECT_TRUE(Traced(dir_ / "home.log"));
    EXPECT_FALSE(fs::exists(dir_ / "xdg.log"));
}

}  // namespace
