// two_repositories.h - a source repository (the fixture's own) and a
// destination repository with a session each, for the operations that
// read from one and write into the other.
#ifndef TESTS_REPOSITORY_OBJECTS_TWO_REPOSITORIES_H
#define TESTS_REPOSITORY_OBJECTS_TWO_REPOSITORIES_H

#include <cstring>
#include <optional>
#include <string>

#include "repository/objects/objects_fixture.h"

namespace objects_test {

// Host is the same in both repositories; Router lacks "extra" in the
// destination.
inline const char *kCopySchema = R"(
class Host : ManagedObject
    ilp description string(255)
    ilp long_text   string(280)
    ilp source_port string(64)
    ilp dest_seq    long
end
)";
inline const char *kRouterSource =
    "class Router : ManagedObject\n    ilp extra string(20)\n    ilp kept string(20)\nend\n";
inline const char *kRouterDestination = "class Router : ManagedObject\n    ilp kept string(20)\nend\n";

class TwoRepositoriesTest : public ObjectsTest {
protected:
    std::string Schema() const override { return std::string(kSchema) + kCopySchema + kRouterSource; }
    virtual std::string DestinationSchema() const { return std::string(kSchema) + kCopySchema + kRouterDestination; }

    void SetUp() override {
        ObjectsTest::SetUp();
        if (HasFatalFailure()) return;
        std::string error;
        destination_name_.emplace(dir() / "destination.db");
        ASSERT_EQ(0, zelex_test::CreateRepository(destination_name_->str(), DestinationSchema(), &error)) << error;
        destination_.emplace(destination_name_->str());
        ASSERT_EQ(0, destination_->rc());
    }
    void TearDown() override {
        destination_.reset();
        ObjectsTest::TearDown();
    }

    ZELRV_Repository *source() const { return repository(); }
    ZELRV_Repository *destination() const { return destination_->repository(); }

    // Makes, in `repo`, an object of `cls` named `name` with UUID Uuid(n)
    // and the given properties (texts converted by the class, as
    // ZELEx_CreateObject does), then gives it that UUID.
    void Make(ZELRV_Repository *repo, const char *cls, const std::string &name, unsigned char n,
              const std::vector<std::pair<std::string, std::string>> &properties = {}) {
        PropertyStruct *list = nullptr;
        if (!properties.empty()) {
            list = ZELEx_AllocPropertyStruct(static_cast<int32_t>(properties.size()));
            PropertyStruct *node = list;
            for (const auto &[prop, value] : properties) {
                std::strcpy(node->name, prop.c_str());
                std::strcpy(node->value, value.c_str());
                node = node->next;
            }
        }
        ASSERT_EQ(0, ZELEx_CreateObject(repo, cls, name.c_str(), list));
        ZELEx_FreePropertyStruct(list);
        ZELEx_UUID made{};
        ASSERT_EQ(0, ZELEx_GetUuidByClassAndName(repo, cls, name.c_str(), &made));
        ASSERT_EQ(0, ZELEx_SetILPValueByUuid(repo, cls, made, "uuid", UuidText(n).c_str()));
    }

    // The value of `prop` of the object with UUID Uuid(n) in `repo`, as text
    // ("<none>" when there is no such object).
    std::string ValueIn(ZELRV_Repository *repo, const char *cls, unsigned char n, const char *prop) {
        char buffer[ZELEX_PROPERTY_VALUE_SIZE] = {};
        const ZELEx_UUID uuid = Uuid(n);
        if (ZELEx_GetILPValueByUuid(repo, cls, &uuid, prop, buffer, sizeof buffer - 1) != 0) return "<none>";
        return buffer;
    }

    // The number of objects of `cls` in `repo`.
    int32_t CountIn(ZELRV_Repository *repo, const char *cls) {
        int32_t count = -1;
        ZELRV_ObjectList *list = nullptr;
        EXPECT_EQ(0, ZELRV_ObjectList_Select(repo, cls, nullptr, "uuid", 0, &list, &count, 0, nullptr));
        ZELRV_ObjectList_Free(&list);
        return count;
    }

    static std::string UuidText(unsigned char n) {
        const ZELEx_UUID uuid = Uuid(n);
        char text[40];
        std::snprintf(text, sizeof text, "%02x000000-0000-0000-0000-0000000000a5", uuid.bytes[0]);
        return text;
    }

private:
    std::optional<zelex_test::TestRepositoryName> destination_name_;
    std::optional<zelex_test::Session> destination_;
};

}  // namespace objects_test

#endif  // TESTS_REPOSITORY_OBJECTS_TWO_REPOSITORIES_H
