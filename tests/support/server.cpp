#include "support/server.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <random>

#include "moxrvapi.h"

namespace zelex_test {

const std::string &TestServer() {
    static const std::string server = [] {
        const char *value = std::getenv("ZELEX_TEST_SERVER");
        return std::string(value != nullptr ? value : "");
    }();
    return server;
}

namespace {

// A schema name no other test of this run uses: the process, a number
// counted in it, and a random part (a process number comes back).
std::string UniqueSchema() {
    static std::atomic<unsigned> counter{0};
    static const unsigned salt = std::random_device{}();
    return "t" + std::to_string(::getpid()) + "_" + std::to_string(salt % 1000000) + "_" +
           std::to_string(counter.fetch_add(1));
}

}  // namespace

TestRepositoryName::TestRepositoryName(const std::filesystem::path &file)
    : name_(OnServer() ? TestServer() + " schema=" + UniqueSchema() : file.string()) {}

TestRepositoryName::~TestRepositoryName() {
    if (OnServer()) ZELRV_Repository_Remove(name_.c_str());
}

}  // namespace zelex_test
