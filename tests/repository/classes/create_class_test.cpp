// Class creation past the instance-level list build.  The library's
// ZELEx_CreateILP is a placeholder that always fails, so this test program
// defines its own (exported from the program, it takes the library's place)
// to reach the steps that follow: the class is created, then given the
// further CLP values and the ILP defaults.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "property_nodes.h"
#include "support/session.h"
#include "zelex.h"

extern "C" __attribute__((visibility("default"))) int32_t ZELEx_CreateILP(ZELRV_InstancePropertyList **ilp_list,
                                                                          ZELRV_Repository *, const char *,
                                                                          PropertyStruct *, int32_t) {
    return ZELRV_InstancePropertyList_Allocate(ilp_list, 1);  // no new ILP
}

namespace {

using classes_test::Nodes;

class CreateClassTest : public zelex_test::RepositoryTest {
protected:
    std::string Schema() const override {
        return "class Device : ManagedObject\n"
               "    clp vendor string(64) = \"Acme\"\n"
               "    clp ports long = 24\n"
               "end\n";
    }
    std::string Clp(const char *cls, const char *property) {
        char value[256] = "";
        EXPECT_EQ(0, ZELEx_GetCLPValue(repository(), cls, property, value, 255)) << property;
        return value;
    }
};

TEST_F(CreateClassTest, CreatesTheClassAndSetsItsValues) {
    Nodes clps(Nodes::Pairs{{"vendor", "Globex"}, {"super_class_name", "Device"}, {"ports", "48"}});
    Nodes ilps(Nodes::Pairs{{"label", "new gadget"}});
    EXPECT_EQ(0, ZELEx_CreateClass(repository(), "Gadget", clps.get(), ilps.get()));
    EXPECT_EQ(1, ZELEx_IfClassExists(repository(), "Gadget"));
    EXPECT_EQ(Clp("Gadget", "super_class_name"), "Device");
    EXPECT_EQ(Clp("Gadget", "vendor"), "Globex");
    EXPECT_EQ(Clp("Gadget", "ports"), "48");
    EXPECT_EQ(Clp("Device", "vendor"), "Acme");
    InstancePropertyRecord label{};
    ASSERT_EQ(0, ZELEx_GetILPDataType(repository(), "Gadget", "label", &label));
    char text[256] = "";
    ASSERT_EQ(0, ZELEx_ZELDataToString(&label.value, label.type, label.value.length, text, 255));
    EXPECT_STREQ(text, "new gadget");
    char subclasses[512] = "";
    int32_t count = 0;
    ASSERT_EQ(0, ZELEx_EnumSubClasses(repository(), "Device", nullptr, &count));
    ASSERT_EQ(0, ZELEx_EnumSubClasses(repository(), "Device", subclasses, &count));
    EXPECT_STREQ(subclasses, "Gadget");
}

TEST_F(CreateClassTest, ResultIsTheLastValueSet) {
    // A failing CLP value does not stop the others; the last call's code is
    // the result.
    Nodes failing_last(Nodes::Pairs{{"super_class_name", "Device"}, {"vendor", "Globex"}, {"nothing", "1"}});
    EXPECT_EQ(16, ZELEx_CreateClass(repository(), "Gadget", failing_last.get(), nullptr));
    EXPECT_EQ(1, ZELEx_IfClassExists(repository(), "Gadget"));
    EXPECT_EQ(Clp("Gadget", "vendor"), "Globex");

    Nodes failing_first(Nodes::Pairs{{"super_class_name", "Device"}, {"nothing", "1"}, {"vendor", "Initech"}});
    EXPECT_EQ(0, ZELEx_CreateClass(repository(), "Widget", failing_first.get(), nullptr));
    EXPECT_EQ(Clp("Widget", "vendor"), "Initech");

    // Creating a class that exists fails in the creation itself.
    EXPECT_EQ(42, ZELEx_CreateClass(repository(), "Widget", failing_first.get(), nullptr));
}

}  // namespace
