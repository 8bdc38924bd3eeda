// inclusions_fixture.h - a repository of Device and Other objects, and the
// two-call enumeration of children and parents with buffers sized exactly
// as the header asks (so that a list one byte longer shows under ASan).
#ifndef TESTS_REPOSITORY_ASSOCIATIONS_INCLUSIONS_FIXTURE_H
#define TESTS_REPOSITORY_ASSOCIATIONS_INCLUSIONS_FIXTURE_H

#include <memory>
#include <string>

#include "repository/objects/objects_fixture.h"

namespace inclusions_test {

// The result of a counting call followed by a copying call.
struct Listing {
    int32_t count_rc = -1;
    uint32_t count = 0;
    int32_t copy_rc = -1;
    std::string names;
    std::string classes;
};

enum class Direction { kChildren, kParents };

class InclusionsTest : public objects_test::ObjectsTest {
protected:
    // Counts, then copies into buffers of exactly count x item size.
    Listing Enum(Direction direction, unsigned char n, const char *cls = "Device", PropertyStruct *criteria = nullptr) {
        auto call = direction == Direction::kChildren ? ZELEx_EnumChildInclusions : ZELEx_EnumParentInclusions;
        Listing out;
        out.count_rc = call(repository(), objects_test::Uuid(n), cls, criteria, &out.count, nullptr, nullptr);
        const std::size_t items = out.count > 0 ? out.count : 1;
        auto names = std::make_unique<char[]>(items * ZELEX_INCLUSION_NAME_ITEM_SIZE);
        auto classes = std::make_unique<char[]>(items * ZELEX_INCLUSION_CLASS_ITEM_SIZE);
        names[0] = classes[0] = '\0';
        uint32_t copied = 0;
        out.copy_rc = call(repository(), objects_test::Uuid(n), cls, criteria, &copied, names.get(), classes.get());
        EXPECT_EQ(out.count, copied);
        out.names = names.get();
        out.classes = classes.get();
        return out;
    }
    Listing Children(unsigned char n, const char *cls = "Device", PropertyStruct *criteria = nullptr) {
        return Enum(Direction::kChildren, n, cls, criteria);
    }
    Listing Parents(unsigned char n, const char *cls = "Device", PropertyStruct *criteria = nullptr) {
        return Enum(Direction::kParents, n, cls, criteria);
    }

    // The number of objects of `cls`.
    int32_t CountObjects(const char *cls) {
        int32_t count = -1;
        ZELRV_ObjectList *list = nullptr;
        EXPECT_EQ(0, ZELRV_ObjectList_Select(repository(), cls, nullptr, "uuid", 0, &list, &count, 0, nullptr));
        ZELRV_ObjectList_Free(&list);
        return count;
    }

    // Deletes the objects with UUID Uuid(n) of `cls` through the store.
    void Remove(const char *cls, unsigned char n) {
        ZELRV_ObjectCriteria *criteria = nullptr;
        const ZELEx_UUID uuid = objects_test::Uuid(n);
        ASSERT_EQ(0, ZELRV_ObjectCriteria_Allocate(&criteria, 1));
        EXPECT_EQ(0, ZELRV_ObjectCriteria_Add(criteria, "uuid", ZELRV_TYPE_UUID, 16, uuid.bytes, 0, 1));
        int32_t deleted = 0;
        EXPECT_EQ(0, ZELRV_Object_Delete(repository(), cls, criteria, &deleted));
        ZELRV_ObjectCriteria_Free(&criteria);
    }
};

}  // namespace inclusions_test

#endif  // TESTS_REPOSITORY_ASSOCIATIONS_INCLUSIONS_FIXTURE_H
