// The trace of one inclusion operation of each kind, line by line.  The
// trace setting is read when the library loads, so each test runs again in
// a child process whose per-user settings name a trace file.
#include <string>
#include <vector>

#include "repository/associations/inclusions_fixture.h"

namespace {

using objects_test::TraceTail;
using objects_test::Uuid;

// Fixture for the trace of inclusion operations. The objects are created only in the process that
// makes the checks.
class Trace : public inclusions_test::InclusionsTest {
protected:
    // True when this process is to stop at once. Otherwise it creates p as Uuid(1) and c1 as
    // Uuid(2) before the traced steps.
    bool RanInChild() {
        if (objects_test::RanInTracingChild()) return true;
        Create("Device", "p", 1);
        Create("Device", "c1", 2);
        return false;
    }
};

using objects_test::Join;
using objects_test::Prefixed;

// Trace lines of one name-to-UUID lookup of a Device, each prefixed with the lookup's name. The
// create and the exist test each make two lookups, one for the parent and one for the child.
std::vector<std::string> UuidLookup(const std::string &object) {
    return Prefixed("ZELEx_GetUuidByClassAndName",
                    {"Start...", "Object name:<" + object + "> Class name:<Device>", "Allocate successful",
                     "Successfully added name to criteria - now get 'list' for object <" + object + "> class <Device>",
                     "1 objects found", "Now get some details", "End, rc = 0"});
}

// Four operations run in a row and are traced as one list. Their return codes are not checked;
// only the trace is compared.
TEST_F(Trace, CreateTestAndDelete) {
    if (RanInChild()) return;
    // Made after the objects, so their creation is not part of the expected trace.
    TraceTail tail;
    // Its trace ends under the lookup's name, with the creation line and rc 0.
    ZELEx_CreateInclusion(repository(), "p", "c1", "Device", "Device");
    ZELEx_IfInclusionExistEx(repository(), nullptr, "p", "c1", "Device", "Device", nullptr);
    // Takes the child's UUID, then the parent's, and removes the inclusion created above, so the
    // Ex delete that follows finds nothing.
    ZELEx_DeleteInclusion(repository(), Uuid(2), Uuid(1));
    // A null class makes it assume Inclusion. With no match it ends with rc = 16, and one of its
    // lines is written without any prefix.
    ZELEx_DeleteInclusionEx(repository(), nullptr, Uuid(2), Uuid(1));
    // Once the lookups have named themselves, the operation's later lines
    // carry their name.
    EXPECT_EQ(
        Join({Prefixed("ZELEx_CreateInclusionEx", {"Started..", "Inclusion class supplied <Inclusion>"}),
              UuidLookup("p"),
              UuidLookup("c1"),
              Prefixed("ZELEx_GetUuidByClassAndName", {"Inclusion Object created successfully", "End, rc = 0"}),
              Prefixed("ZELEx_IfInclusionExistEx", {"Started..", "No inclusion class supplied, assuming <Inclusion>"}),
              UuidLookup("p"),
              UuidLookup("c1"),
              Prefixed("ZELEx_GetUuidByClassAndName",
                       {"Allocate successful", "Successfully added to criteria - now get 'list'", "1 objects found",
                        "End, rc = true"}),
              Prefixed("ZELEx_DeleteInclusionEx", {"Started..", "Inclusion class supplied <Inclusion>", "End, rc = 0",
                                                   "Started..", "No inclusion class supplied, assuming <Inclusion>",
                                                   "No matching inclusion object was found for deletion."}),
              {"Ensure that the child and parent objects are specified correctly"},
              Prefixed("ZELEx_DeleteInclusionEx", {"End, rc = 16"})}),
        tail.Lines());
}

// Counts then copies p's child inclusions, then copies c1's parent inclusions, and checks the
// trace of the three calls.
TEST_F(Trace, CountAndCopy) {
    if (RanInChild()) return;
    // The inclusion is made before the tail starts, so its lines are left out of the expected
    // trace.
    ASSERT_EQ(0, ZELEx_CreateInclusion(repository(), "p", "c1", "Device", "Device"));
    TraceTail tail;
    uint32_t count = 0;
    char names[ZELEX_INCLUSION_NAME_ITEM_SIZE], classes[ZELEX_INCLUSION_CLASS_ITEM_SIZE];
    // With null name and class buffers only the count is written. This is the call that queries
    // the database and looks the objects up.
    ZELEx_EnumChildInclusions(repository(), Uuid(1), "Device", nullptr, &count, nullptr, nullptr);
    // The copying call traces no query of its own: its lines are only Started, Return results and
    // End.
    ZELEx_EnumChildInclusions(repository(), Uuid(1), "Device", nullptr, &count, names, classes);
    // Reuses the count and buffers from the child enumeration. It also traces no query, and ends
    // with rc = 13.
    ZELEx_EnumParentInclusions(repository(), Uuid(2), "Device", nullptr, &count, names, classes);
    // The lookup lines of ZELEx_EnumObjects appear twice in the expected trace, once per found
    // object lookup.
    const std::vector<std::string> lookup = {"Started..", "<uuid><02000000-0000-0000-0000-0000000000a5>",
                                             "Select rc = 0. We have 1 matches"};
    EXPECT_EQ(Join({Prefixed("ZELEx_EnumChildInclusions", {"Started..", "Query the database", "Allocate successful",
                                                           "We have 1 inclusions for class <Device>, 2 properties"}),
                    Prefixed("ZELEx_EnumObjects",
                             Join({lookup,
                                   {"End, rc = 0"},
                                   lookup,
                                   {"Now build the comma separated list", "End, rc = 0", "End, rc = 0"}})),
                    Prefixed("ZELEx_EnumChildInclusions", {"Started..", "Return results", "End, rc = 0"}),
                    Prefixed("ZELEx_EnumParentInclusions", {"Started..", "Return results", "End, rc = 13"})}),
              tail.Lines());
}

}  // namespace
