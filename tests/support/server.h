// server.h - the tests' repositories on a PostgreSQL server.
//
// A test program registered a second time against the throwaway cluster of
// the test run (tests/CMakeLists.txt) finds its conninfo in the environment
// variable ZELEX_TEST_SERVER; the fixtures then make each repository as a
// schema of its own on that server instead of a file, so that the same
// tests run against both backends and in parallel.
#ifndef ZELEX_TEST_SUPPORT_SERVER_H
#define ZELEX_TEST_SUPPORT_SERVER_H

#include <filesystem>
#include <string>

namespace zelex_test {

// The conninfo of the test server (without a schema), "" when the tests
// run on repository files.
const std::string &TestServer();
inline bool OnServer() { return !TestServer().empty(); }

// A repository name for one test: the file `file` when the tests run on
// files, otherwise the test server with a schema no other test uses.  The
// schema goes (with everything in it) when the object does; the file is
// left to its folder's owner.
class TestRepositoryName {
public:
    explicit TestRepositoryName(const std::filesystem::path &file);
    ~TestRepositoryName();
    TestRepositoryName(const TestRepositoryName &) = delete;
    TestRepositoryName &operator=(const TestRepositoryName &) = delete;

    const std::string &str() const { return name_; }
    const char *c_str() const { return name_.c_str(); }

private:
    std::string name_;
};

}  // namespace zelex_test

// Skips a test that reaches repository files by other means than the store
// (SQLite itself, file permissions) when the tests run on a server.
#define ZELEX_SKIP_ON_SERVER()                                                          \
    do {                                                                                \
        if (::zelex_test::OnServer()) GTEST_SKIP() << "works on repository files only"; \
    } while (0)

#endif  // ZELEX_TEST_SUPPORT_SERVER_H
