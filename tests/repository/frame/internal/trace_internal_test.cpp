// Tests of the trace writer.  Each case runs in a child process whose
// per-user setting names a trace file, so that the frame opens it at load.
#include <gtest/gtest.h>

#include <string>

#include "frame/frame.h"
#include "support/child.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "zelex.h"

namespace {

using zelex_test::GetEnv;
using zelex_test::InChildRun;
using zelex_test::ReadFile;
using zelex_test::RerunTestInChild;
using zelex_test::TempDir;
using zelex_test::WriteTraceSetting;

// Runs the current test's child part with tracing into a new file and
// returns the file's contents.
std::string TraceOfChild() {
    TempDir dir;
    WriteTraceSetting(dir / "config", dir / "trace.log");
    EXPECT_EQ(0, RerunTestInChild({{"XDG_CONFIG_HOME", (dir / "config").string()}}));
    return ReadFile(dir / "trace.log");
}

TEST(TraceMessage, LineEndRuleAndPrefix) {
    if (!InChildRun()) {
        EXPECT_EQ(
            "(null): before any operation named itself\n"
            "ZELEx_GetClassList: Started...\n"
            "ZELEx_BuildObjectStructure: Unable to select object - rc = 16, number = 0\n"
            "ZELEx_BuildObjectStructure: \n"
            "ZELEx_BuildObjectStructure: first\nsecond\n"
            "ZELEx_BuildObjectStructure: \n"
            "op: text without line end\n"
            "op: text with line endop: (null)\n",
            TraceOfChild());
        return;
    }
    EXPECT_EQ(nullptr, zelex::CurrentOperationName());
    EXPECT_EQ(0, zelex::TraceMessage("before any operation named itself"));
    zelex::SetOperationName("ZELEx_GetClassList");
    zelex::TraceMessage("Started...");
    zelex::SetOperationName("ZELEx_BuildObjectStructure");
    zelex::TraceMessage("Unable to select object - rc = %d, number = %d\n", 16, 0);
    zelex::TraceMessage("%s", "");  // an empty message still gives a line
    zelex::TraceMessage("first\nsecond");
    zelex::TraceMessage("\n");
    zelex::TraceWriteLine("op", "text without line end", 1);
    zelex::TraceWriteLine("op", "text with line end", 0);
    zelex::TraceWriteLine("op", nullptr, 1);
}

TEST(TraceMessage, LongMessagesAreCutAt4095Characters) {
    if (!InChildRun()) {
        std::string trace = TraceOfChild();
        std::string expected = "n: " + std::string(4095, 'a') + "\n" +  //
                               "n: " + std::string(4095, 'b') + "\n" +  //
                               "n: " + std::string(4094, 'c') + "\n" +  //
                               "n: " + std::string(4094, 'd') + "\n";
        EXPECT_EQ(expected, trace);
        return;
    }
    zelex::SetOperationName("n");
    zelex::TraceMessage("%s", std::string(10000, 'a').c_str());
    zelex::TraceMessage("%s", std::string(4096, 'b').c_str());
    // 4094 characters and a line feed fit: the message's own line end.
    zelex::TraceMessage("%s\n", std::string(4094, 'c').c_str());
    // 4095 characters and a line feed do not: cut, and a line end is added.
    zelex::TraceMessage("%s\n", std::string(4094, 'd').c_str());
}

TEST(TraceMessage, TracingOffFormatsNothing) {
    // In this process no setting was read (or the user's own may be): run
    // in a child whose settings folder is empty.
    if (!InChildRun()) {
        TempDir dir;
        EXPECT_EQ(0, RerunTestInChild({{"XDG_CONFIG_HOME", dir.path().string()}}));
        return;
    }
    ASSERT_EQ(nullptr, zelex::g_trace_file);
    // An argument that would fault if it were formatted.
    const char *bad = reinterpret_cast<const char *>(16);
    EXPECT_EQ(0, zelex::TraceMessage("%s", bad));
    zelex::TraceWriteLine("op", bad, 1);
}

TEST(CheckSQLError, OnlyCode29IsAnSQLErrorAndTracedOnce) {
    if (!InChildRun()) {
        EXPECT_EQ("retry: SQL Error Encountered...\n", TraceOfChild());
        return;
    }
    zelex::SetOperationName("retry");
    for (int32_t rc : {0, 3, 14, 15, 16, 28, 30, -29}) EXPECT_EQ(0, zelex::CheckSQLError(rc)) << rc;
    EXPECT_EQ(1, zelex::CheckSQLError(29));
}

}  // namespace
