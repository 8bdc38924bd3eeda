// The two-pass enumerations of the Visual Basic-style interface when the
// repository changes between the counting and the copying call.  This
// program defines the store's select functions itself: the dynamic linker
// binds libzelex's calls to them (they are exported: -rdynamic, default
// visibility), and they forward to libmoxrvapi after running the test's
// change at the chosen call.  A copying call that wrote
// past the buffer sized by the counting call shows under ASan.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "repository/objects/objects_fixture.h"
#include "repository/vb/vb_support.h"
#include "vbzelex.h"

namespace {

// The change to make just before the `call`-th select (counted from 1) of
// the function it is armed for.
struct Interlude {
    int call = 0;
    int seen = 0;
    std::function<void()> change;

    void Arm(int at, std::function<void()> what) {
        call = at;
        seen = 0;
        change = std::move(what);
    }
    void BeforeSelect() {
        if (++seen == call && change) {
            auto what = std::move(change);
            change = nullptr;
            what();
        }
    }
};

Interlude g_object_select;
Interlude g_class_select;

template <class Fn>
Fn Next(const char *name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t ZELRV_ObjectList_Select(
    ZELRV_Repository *repository, const char *class_name, ZELRV_ObjectCriteria *criteria, const char *property_names,
    int32_t rows, ZELRV_ObjectList **list, int32_t *object_count, int32_t reserved, int32_t *property_count) {
    static const auto next = Next<decltype(&ZELRV_ObjectList_Select)>("ZELRV_ObjectList_Select");
    g_object_select.BeforeSelect();
    return next(repository, class_name, criteria, property_names, rows, list, object_count, reserved, property_count);
}

extern "C" __attribute__((visibility("default"))) int32_t ZELRV_ClassNameList_Select(ZELRV_Repository *repository,
                                                                                     ZELRV_ClassCriteria *criteria,
                                                                                     ZELRV_ClassNameList **list,
                                                                                     int32_t reserved) {
    static const auto next = Next<decltype(&ZELRV_ClassNameList_Select)>("ZELRV_ClassNameList_Select");
    g_class_select.BeforeSelect();
    return next(repository, criteria, list, reserved);
}

namespace {

using vb_test::ArrayVar;

class BetweenCalls : public objects_test::ObjectsTest {
protected:
    void SetUp() override {
        ObjectsTest::SetUp();
        Create("Other", "a", 1);
        Create("Other", "b", 2);
        Create("Other", "c", 3);
    }
    void TearDown() override {
        g_object_select.Arm(0, nullptr);
        g_class_select.Arm(0, nullptr);
        ObjectsTest::TearDown();
    }
    intptr_t repo() const { return reinterpret_cast<intptr_t>(repository()); }

    vb_test::NoLeaks no_leaks_;
};

// The names the plain enumeration gives now.
std::vector<std::string> PlainNames(ZELRV_Repository *repository) {
    int32_t count = 0;
    EXPECT_EQ(0, ZELEx_EnumObjects(repository, "Other", nullptr, &count, nullptr, 1));
    std::vector<char> buffer(static_cast<std::size_t>(count) * 257 + 1);
    EXPECT_EQ(0, ZELEx_EnumObjects(repository, "Other", nullptr, &count, buffer.data(), 1));
    std::vector<std::string> names;
    std::string list(buffer.data());
    for (std::size_t at = 0, comma = 0; !list.empty() && comma != std::string::npos; at = comma + 1) {
        comma = list.find(',', at);
        names.push_back(list.substr(at, comma - at));
    }
    return names;
}

TEST_F(BetweenCalls, ObjectsAddedOrRemovedBeforeTheCopyingCall) {
    struct Case {
        const char *what;
        std::function<void()> change;
        int32_t rc;
    } cases[] = {
        // Still fits the 257 bytes a counted name: the array has as many
        // elements as the copying call found.
        {"a short name added", [this] { Create("Other", "d", 4); }, 0},
        {"one removed", [this] { ZELEx_DeleteObject(repository(), "b", "Other"); }, 0},
        // Three names of 255 characters more than were counted: 26, never a
        // write past the buffer.
        {"long names added",
         [this] {
             for (char c : {'k', 'l', 'm'}) Create("Other", std::string(255, c), static_cast<unsigned char>(c));
         },
         ZELEX_RC_BUFFER_TOO_SMALL},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Counting call: the first select; copying call: the second.
        g_object_select.Arm(2, c.change);
        ArrayVar result;
        EXPECT_EQ(c.rc, VBZELEx_EnumObjects(repo(), "Other", nullptr, &result.array, 1));
        EXPECT_EQ(nullptr, g_object_select.change) << "the change did not run";
        if (c.rc == 0) {
            EXPECT_EQ(PlainNames(repository()), vb_test::ReadStrings(result.array));
        }
    }
}

TEST_F(BetweenCalls, ClassesCreatedBeforeTheCopyingCall) {
    // Each counted class name has 32 bytes; names of 30 characters use 31 of
    // them with the separator, so enough new ones overflow the slack that
    // the short names leave.
    std::string schema;
    for (int i = 0; i < 40; ++i) {
        char name[31];
        std::snprintf(name, sizeof name, "LongClassName%017d", i);
        schema += std::string("class ") + name + " : ManagedObject\nend\n";
    }
    g_class_select.Arm(2, [&] {
        char error[256] = "";
        ASSERT_EQ(0, ZELRV_Schema_LoadText(repository(), schema.c_str(), error, sizeof error)) << error;
    });
    ArrayVar result;
    EXPECT_EQ(ZELEX_RC_BUFFER_TOO_SMALL, VBZELEx_EnumClasses(repo(), &result.array));
    EXPECT_EQ(nullptr, g_class_select.change) << "the change did not run";
    // Asked again, every class arrives.
    ASSERT_EQ(0, VBZELEx_EnumClasses(repo(), &result.array));
    const std::vector<std::string> classes = vb_test::ReadStrings(result.array);
    EXPECT_NE(classes.end(), std::find(classes.begin(), classes.end(), "LongClassName00000000000000039"));
}

}  // namespace
