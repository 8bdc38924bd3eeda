// fixture.h - temporary repositories for the store's tests.
#ifndef TESTS_MOXRVAPI_FIXTURE_H
#define TESTS_MOXRVAPI_FIXTURE_H

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "moxrvapi.h"
#include "support/server.h"

namespace moxrv_test {

// A temporary folder, removed with its contents.
class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "moxrvapi-XXXXXX").string();
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data()) != nullptr) path_ = buf.data();
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    std::string File(const std::string &name) const { return path_ + "/" + name; }
    const std::string &path() const { return path_; }

private:
    std::string path_;
};

// A sample schema used across the tests: a small network.
inline const char *kNetworkSchema = R"(
class Device : ManagedObject
    clp vendor      string(64) = "Acme"
    clp max_ports   long = 48
    ilp ip_address  string(15) required
    ilp port_count  long = 24
    ilp load        double
    ilp owner_uuid  uuid
    ilp managed     flag = 1
    ilp grade       char
    ilp secret      binary(8)
    ilp notes       text(200)
end
class Router : Device
    ilp routing     string(16) = "ospf"
end
class Switch : Device
end
)";

// A repository file created in a temporary folder (or, against a test
// server, a schema of its own: support/server.h), connected, with the
// sample schema loaded.
class RepositoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        name_.emplace(dir_.File("test.zrep"));
        path_ = name_->str();
        ASSERT_EQ(0, ZELRV_Repository_Create(path_.c_str()));
        ASSERT_EQ(0, ZELRV_Kernel_Start("tests", &kernel_, 0));
        ASSERT_EQ(0, ZELRV_Repository_Connect(kernel_, path_.c_str(), &repo_, nullptr, nullptr));
        char error[256];
        ASSERT_EQ(0, ZELRV_Schema_LoadText(repo_, kNetworkSchema, error, sizeof error)) << error;
        handles_at_start_ = ZELRV_Test_OpenHandles();
    }
    void TearDown() override {
        EXPECT_EQ(handles_at_start_, ZELRV_Test_OpenHandles()) << "a handle was not freed";
        ZELRV_Repository_Disconnect(&repo_);
        ZELRV_Kernel_Stop(&kernel_);
    }

    // Creates an object of `cls` named `name` with the uuid {n,0,...}
    // through `repo` (this test's connection by default).
    int32_t CreateNamed(const char *cls, const std::string &name, unsigned char n, const char *ip = "10.0.0.1",
                        ZELRV_Repository *repo = nullptr) {
        ZELRV_PropertyList *list = nullptr;
        EXPECT_EQ(0, ZELRV_PropertyList_Allocate(&list, 3));
        unsigned char uuid[16] = {n};
        ZELRV_PropertyList_Add(list, "uuid", ZELRV_TYPE_UUID, 16, uuid, 0);
        ZELRV_PropertyList_Add(list, "name", ZELRV_TYPE_STRING, static_cast<int32_t>(name.size()), name.c_str(), 0);
        if (ip != nullptr)
            ZELRV_PropertyList_Add(list, "ip_address", ZELRV_TYPE_STRING, static_cast<int32_t>(std::strlen(ip)), ip, 0);
        int32_t rc = ZELRV_Object_Create(repo != nullptr ? repo : repo_, cls, list);
        ZELRV_PropertyList_Free(&list);
        return rc;
    }

    // Number of objects of `cls` whose `prop` equals the text `value`, read
    // through `repo` (this test's connection by default).
    int32_t CountByText(const char *cls, const char *prop, const std::string &value, ZELRV_Repository *repo = nullptr) {
        ZELRV_ObjectCriteria *crit = nullptr;
        ZELRV_ObjectCriteria_Allocate(&crit, 1);
        ZELRV_ObjectCriteria_Add(crit, prop, ZELRV_TYPE_STRING, static_cast<int32_t>(value.size()), value.c_str(), 0,
                                 1);
        ZELRV_ObjectList *list = nullptr;
        int32_t count = -1;
        int32_t rc =
            ZELRV_ObjectList_Select(repo != nullptr ? repo : repo_, cls, crit, "name", 0, &list, &count, 0, nullptr);
        ZELRV_ObjectList_Free(&list);
        ZELRV_ObjectCriteria_Free(&crit);
        return rc == 0 ? count : -rc;
    }

    TempDir dir_;
    std::optional<zelex_test::TestRepositoryName> name_;
    std::string path_;
    ZELRV_Kernel *kernel_ = nullptr;
    ZELRV_Repository *repo_ = nullptr;
    int32_t handles_at_start_ = 0;
};

}  // namespace moxrv_test

#endif  // TESTS_MOXRVAPI_FIXTURE_H
