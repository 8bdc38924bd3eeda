// trace_capture.h - running a test with tracing on and reading the lines
// that one operation wrote.
#ifndef ZELEX_TESTS_CLASSES_TRACE_CAPTURE_H
#define ZELEX_TESTS_CLASSES_TRACE_CAPTURE_H

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/child.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace classes_test {

// The trace setting is read when libzelex loads, so a traced test runs again
// in a child process that has the setting.  In the parent this reruns the
// test there and returns true (the parent's part is done); in the child it
// returns false and the test goes on with tracing into TraceFile().
inline bool RanInTracingChild() {
    if (zelex_test::InChildRun()) return false;
    zelex_test::TempDir dir;
    zelex_test::WriteTraceSetting(dir / "config", dir / "trace.log");
    EXPECT_EQ(0, zelex_test::RerunTestInChild(
                     {{"XDG_CONFIG_HOME", (dir / "config").string()}, {"TEST_DIR", dir.path().string()}}));
    return true;
}

inline std::filesystem::path TraceFile() { return std::filesystem::path(zelex_test::GetEnv("TEST_DIR")) / "trace.log"; }

// The trace lines that `op` wrote.
template <class Op>
std::vector<std::string> TraceOf(Op &&op) {
    const std::size_t before = zelex_test::ReadFile(TraceFile()).size();
    op();
    std::istringstream text(zelex_test::ReadFile(TraceFile()).substr(before));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}

}  // namespace classes_test

#endif  // ZELEX_TESTS_CLASSES_TRACE_CAPTURE_H
