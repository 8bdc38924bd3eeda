// objects_fixture.h - a repository with one class of every data type, and
// helpers that make objects through the store, for the object and ILP tests.
#ifndef TESTS_REPOSITORY_OBJECTS_FIXTURE_H
#define TESTS_REPOSITORY_OBJECTS_FIXTURE_H

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "support/child.h"
#include "support/files.h"
#include "support/session.h"
#include "support/temp_dir.h"
#include "zelex.h"

namespace objects_test {

// Device carries one ILP of each data type after the inherited ones (uuid,
// name, label, class_name, status_no, severity, propagate_status,
// alarmset_name, acknowledge, DSM_Server, date_ins, date_modify).
inline const char *kSchema = R"(
class Device : ManagedObject
    ilp s_text   string(40)
    ilp t_text   text(60)
    ilp l_long   long = 7
    ilp d_double double
    ilp u_uuid   uuid
    ilp f_flag   flag
    ilp c_char   char
    ilp b_bin    binary(8)
end
class Other : ManagedObject
end
)";

inline ZELEx_UUID Uuid(unsigned char n) {
    ZELEx_UUID u{};
    u.bytes[0] = n;
    u.bytes[15] = 0xA5;
    return u;
}

class ObjectsTest : public zelex_test::RepositoryTest {
protected:
    std::string Schema() const override { return kSchema; }

    void TearDown() override {
        ZELEx_SetSQLErrorRetries(5);
        zelex_test::RepositoryTest::TearDown();
    }

    // Makes an object of `cls` named `name` with UUID Uuid(n) and the given
    // string-typed properties, through the store.
    void Create(const char *cls, const std::string &name, unsigned char n,
                const std::vector<std::pair<std::string, std::string>> &strings = {}) {
        ZELRV_PropertyList *list = nullptr;
        ASSERT_EQ(0, ZELRV_PropertyList_Allocate(&list, 2 + static_cast<int32_t>(strings.size())));
        const ZELEx_UUID uuid = Uuid(n);
        EXPECT_EQ(0, ZELRV_PropertyList_Add(list, "uuid", ZELRV_TYPE_UUID, 16, uuid.bytes, 0));
        EXPECT_EQ(0, ZELRV_PropertyList_Add(list, "name", ZELRV_TYPE_STRING, static_cast<int32_t>(name.size()),
                                            name.c_str(), 0));
        for (const auto &[prop, value] : strings) {
            EXPECT_EQ(0, ZELRV_PropertyList_Add(list, prop.c_str(), ZELRV_TYPE_STRING,
                                                static_cast<int32_t>(value.size()), value.c_str(), 0));
        }
        EXPECT_EQ(0, ZELRV_Object_Create(repository(), cls, list));
        ZELRV_PropertyList_Free(&list);
    }

    // Stores `length` raw bytes of `type` as `prop` of the objects with UUID
    // Uuid(n), through the store.
    void SetRaw(const char *cls, unsigned char n, const char *prop, int32_t type, int32_t length, const void *raw) {
        ZELRV_ObjectCriteria *criteria = nullptr;
        ZELRV_PropertyList *list = nullptr;
        const ZELEx_UUID uuid = Uuid(n);
        ASSERT_EQ(0, ZELRV_ObjectCriteria_Allocate(&criteria, 1));
        EXPECT_EQ(0, ZELRV_ObjectCriteria_Add(criteria, "uuid", ZELRV_TYPE_UUID, 16, uuid.bytes, 0, 1));
        EXPECT_EQ(0, ZELRV_PropertyList_Allocate(&list, 1));
        EXPECT_EQ(0, ZELRV_PropertyList_Add(list, prop, type, length, raw, 0));
        int32_t count = 0;
        EXPECT_EQ(0, ZELRV_Object_Update(repository(), cls, criteria, list, &count));
        EXPECT_EQ(1, count);
        ZELRV_PropertyList_Free(&list);
        ZELRV_ObjectCriteria_Free(&criteria);
    }

    // The value of `prop` of the object with UUID Uuid(n), as text.
    std::string Value(const char *cls, unsigned char n, const char *prop) {
        char buffer[ZELEX_PROPERTY_VALUE_SIZE] = {};
        const ZELEx_UUID uuid = Uuid(n);
        EXPECT_EQ(0, ZELEx_GetILPValueByUuid(repository(), cls, &uuid, prop, buffer, sizeof buffer - 1)) << prop;
        return buffer;
    }
};

// Collects the trace lines written after construction from the file named
// by the child's TRACE_FILE.
class TraceTail {
public:
    TraceTail() : path_(zelex_test::GetEnv("TRACE_FILE")), start_(zelex_test::ReadFile(path_).size()) {}
    std::vector<std::string> Lines() const {
        const std::string text = zelex_test::ReadFile(path_).substr(start_);
        std::vector<std::string> lines;
        std::size_t at = 0;
        while (at < text.size()) {
            std::size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            lines.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        return lines;
    }

private:
    std::string path_;
    std::size_t start_;
};

// In the parent: reruns the test in a child process whose per-user
// settings trace into a file named by the child's TRACE_FILE, and returns
// true.  In the child: returns false and the test body runs.
inline bool RanInTracingChild() {
    if (zelex_test::InChildRun()) return false;
    zelex_test::TempDir dir;
    zelex_test::WriteTraceSetting(dir / "config", dir / "trace.log");
    EXPECT_EQ(0, zelex_test::RerunTestInChild(
                     {{"XDG_CONFIG_HOME", (dir / "config").string()}, {"TRACE_FILE", (dir / "trace.log").string()}}));
    return true;
}

// Trace lines "<op>: <message>" for each message.
inline std::vector<std::string> Prefixed(const char *op, const std::vector<std::string> &messages) {
    std::vector<std::string> lines;
    for (const std::string &m : messages) lines.push_back(std::string(op) + ": " + m);
    return lines;
}

// The parts one after the other.
inline std::vector<std::string> Join(std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (auto &p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

}  // namespace objects_test

#endif  // TESTS_REPOSITORY_OBJECTS_FIXTURE_H
