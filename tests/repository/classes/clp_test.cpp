// Class-level properties through the public interface, on a repository with
// a class that holds a CLP of each data type.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "property_nodes.h"
#include "support/session.h"
#include "trace_capture.h"
#include "zelex.h"

namespace {

using classes_test::Nodes;
using classes_test::RanInTracingChild;
using classes_test::TraceOf;
using Lines = std::vector<std::string>;

// The seven CLPs the schema below gives Device; ReturnCLPs must list each of them next to the
// super_class_name entry.
const char *const kDeviceClps[] = {"vendor", "ports", "weight", "owner", "active", "grade", "notes"};

// The schema declares one CLP of each data type on Device, and the get tests read back its
// defaults. Get wraps ZELEx_GetCLPValue for that class.
class ClpTest : public zelex_test::RepositoryTest {
protected:
    std::string Schema() const override {
        return "class Device : ManagedObject\n"
               "    clp vendor string(64) = \"Acme\"\n"
               "    clp ports long = 24\n"
               "    clp weight double = 2.5\n"
               "    clp owner uuid = \"6f1c2a3b-0d4e-4f50-8a6b-7c8d9e0f1a2b\"\n"
               "    clp active flag = 1\n"
               "    clp grade char = \"A\"\n"
               "    clp notes text(100) = \"hello\"\n"
               "end\n";
    }

    // Returns the text read into a buffer of length + 1 bytes, or an empty string when rc is not
    // zero. Callers must check rc to tell an empty value from a failure.
    std::string Get(const char *property, int32_t *rc, int32_t length = 255) {
        // The buffer is filled with '#' rather than zeros, so any terminator in the result was
        // written by the call. The extra byte holds that terminator when the value fills all
        // length characters.
        std::vector<char> value(static_cast<std::size_t>(length) + 1, '#');
        *rc = ZELEx_GetCLPValue(repository(), "Device", property, value.data(), length);
        // Reads up to the first NUL. The failure branch ignores the buffer, which may still hold
        // only '#'.
        return *rc == 0 ? std::string(value.data()) : std::string();
    }
};

TEST_F(ClpTest, ReturnCLPsCountsWithNullBufferAndLists) {
    int32_t counted = -1;
    // A null list buffer asks for the count alone; the call with a buffer below must report the
    // same count.
    ASSERT_EQ(0, ZELEx_ReturnCLPs(repository(), "Device", nullptr, &counted));
    char list[1024];
    // Pre-filled with '#' so the string built below ends at a terminator the call wrote.
    std::memset(list, '#', sizeof list);
    int32_t count = -1;
    ASSERT_EQ(0, ZELEx_ReturnCLPs(repository(), "Device", list, &count));
    EXPECT_EQ(count, counted);
    std::string text = list;
    // The list is comma-separated, so n names carry n - 1 commas and the comma count plus one must
    // equal the count.
    EXPECT_EQ(static_cast<int32_t>(std::count(text.begin(), text.end(), ',')) + 1, count);
    for (const char *name : kDeviceClps) EXPECT_NE(text.find(name), std::string::npos) << name;
    // super_class_name is reported as a CLP although the schema gives it through the class line,
    // not through a clp entry.
    EXPECT_NE(text.find("super_class_name"), std::string::npos);
}

TEST_F(ClpTest, ReturnCLPsOfAnUnknownClass) {
    char list[64] = "stale";
    int32_t count = -1;
    // An unknown class gives 10. The count is still reset to zero and the caller's buffer emptied,
    // unlike GetCLPValue, which leaves its buffer alone.
    EXPECT_EQ(10, ZELEx_ReturnCLPs(repository(), "Nowhere", list, &count));
    EXPECT_EQ(count, 0);
    EXPECT_STREQ(list, "");
}

// Each type is rendered as text: the double with six decimals (2.5 becomes "2.500000"), the flag
// as its number and the char as one character.
TEST_F(ClpTest, GetRendersEachTypeAsText) {
    const struct {
        const char *property;
        const char *text;
    } cases[] = {
        {"vendor", "Acme"}, {"ports", "24"}, {"weight", "2.500000"}, {"owner", "6f1c2a3b-0d4e-4f50-8a6b-7c8d9e0f1a2b"},
        {"active", "1"},    {"grade", "A"},  {"notes", "hello"},     {"super_class_name", "ManagedObject"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.property);
        int32_t rc = -1;
        EXPECT_EQ(Get(c.property, &rc), c.text);
        EXPECT_EQ(rc, 0);
    }
}

TEST_F(ClpTest, GetFailures) {
    int32_t rc = -1;
    // A property Device lacks yields 16, the code the trace test shows for a failed definition
    // select.
    Get("nothing", &rc);
    EXPECT_EQ(rc, 16);
    // "keep" shows that the buffer is not written when the class lookup fails with 10.
    char value[8] = "keep";
    EXPECT_EQ(10, ZELEx_GetCLPValue(repository(), "Nowhere", "vendor", value, 7));
    EXPECT_STREQ(value, "keep");
    // A length below 1 is refused before the repository is asked.
    for (int32_t length : {0, -3}) {
        // Clearing resets the call counters, so the zero below counts only the selects of this
        // call.
        ZELRV_Test_ClearFaults();
        EXPECT_EQ(67, ZELEx_GetCLPValue(repository(), "Device", "vendor", value, length));
        EXPECT_EQ(0, ZELRV_Test_CallCount("ZELRV_ClassPropertyDefList_Select"));
    }
    // A null buffer with a valid length is refused with 11.
    EXPECT_EQ(11, ZELEx_GetCLPValue(repository(), "Device", "vendor", nullptr, 7));
}

TEST_F(ClpTest, GetCutsTheValueToTheLength) {
    char value[6];
    std::memset(value, '#', sizeof value);
    // With length 2, "Acme" is cut to "Ac" and the terminator lands at index 2.
    ASSERT_EQ(0, ZELEx_GetCLPValue(repository(), "Device", "vendor", value, 2));
    EXPECT_STREQ(value, "Ac");
    EXPECT_EQ(value[3], '#');  // the buffer holds length + 1 bytes: nothing beyond
}

TEST_F(ClpTest, SetConvertsByTheDeclaredType) {
    const struct {
        const char *property;
        const char *text;
        int32_t rc;
        const char *stored;  // what a read gives afterwards
    } cases[] = {
        {"vendor", "Globex", 0, "Globex"},
        {"vendor", "", 0, ""},
        {"ports", "12abc", 0, "12"},
        {"ports", "-42", 0, "-42"},
        {"ports", "none", 0, "0"},
        {"weight", "0.25", 0, "0.250000"},
        {"owner", "0", 0, "00000000-0000-0000-0000-000000000000"},
        {"owner", "not a uuid", 33, "00000000-0000-0000-0000-000000000000"},
        {"active", "0", 0, "0"},
        {"grade", "Zeta", 0, "Z"},
        {"notes", "a longer note", 0, "a longer note"},
        {"nothing", "1", 16, nullptr},
    };
    // Rows run in order on the same repository. The "not a uuid" row expects the value the row
    // before stored, because a refused set keeps it. Conversions follow the declared type: "12abc"
    // keeps its leading 12, "none" becomes 0 and "Zeta" keeps only "Z".
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.property) + "=" + c.text);
        // Clearing before each row makes the allocate count below cover this row alone.
        ZELRV_Test_ClearFaults();
        EXPECT_EQ(ZELEx_SetCLPValue(repository(), "Device", c.property, c.text), c.rc);
        // This applies to the 33 row (malformed UUID) and the 16 row (unknown property).
        if (c.rc != 0) {
            // Refused in the lookup or the conversion: no list was allocated.
            EXPECT_EQ(0, ZELRV_Test_CallCount("ZELRV_ClassPropertyList_Allocate"));
        }
        // A null stored value skips the read-back, since an undefined property has nothing to
        // read.
        if (c.stored != nullptr) {
            int32_t rc = -1;
            EXPECT_EQ(Get(c.property, &rc), c.stored);
        }
    }
}

TEST_F(ClpTest, SetFailures) {
    // An unknown class gives 10, and a null text on a known property gives 11.
    EXPECT_EQ(10, ZELEx_SetCLPValue(repository(), "Nowhere", "vendor", "x"));
    EXPECT_EQ(11, ZELEx_SetCLPValue(repository(), "Device", "vendor", nullptr));
    // Sixty-five characters is one past vendor's declared string(64), so the set is refused with
    // 41.
    const std::string too_long(65, 'v');
    EXPECT_EQ(41, ZELEx_SetCLPValue(repository(), "Device", "vendor", too_long.c_str()));
    // A failed add stops before the update.
    ZELRV_Test_ClearFaults();
    // Only the first Add call fails, with code 26.
    ASSERT_EQ(0, ZELRV_Test_InjectFault("ZELRV_ClassPropertyList_Add", 1, 26));
    EXPECT_EQ(26, ZELEx_SetCLPValue(repository(), "Device", "vendor", "Initech"));
    EXPECT_EQ(0, ZELRV_Test_CallCount("ZELRV_ClassPropertyList_Update"));
    int32_t rc = -1;
    // The stored default survives, because no update ran after the failed add.
    EXPECT_EQ(Get("vendor", &rc), "Acme");
}

// ---- ZELEx_CreateCLP ------------------------------------------------------------------------

// Runs ZELEx_CreateCLP for a class "Gadget" below `super_default`.
struct CreateResult {
    // The code ZELEx_CreateCLP returned.
    int32_t rc;
    // Whether the handle is non-null after the call; the handle starts non-null, so false means
    // the call cleared it.
    bool has_list;
    // The buffer's text after the call; a super_class_name node may replace the default given.
    std::string super_class_name;
};

// count is passed through unchanged, so a row can give a count that differs from the number of
// nodes.
CreateResult CreateClp(ZELRV_Repository *repository, const Nodes &nodes, int32_t count,
                       const char *super_default = "") {
    char super_class_name[32];
    // snprintf truncates super_default to 31 characters and always terminates the buffer.
    std::snprintf(super_class_name, sizeof super_class_name, "%s", super_default);
    // The handle starts pointing at this local buffer, so a failure that leaves the handle alone
    // still reads as has_list.
    ZELRV_ClassPropertyList *list = reinterpret_cast<ZELRV_ClassPropertyList *>(&super_class_name);  // junk
    CreateResult result{};
    result.rc = ZELEx_CreateCLP(&list, repository, "Gadget", super_class_name, nodes.get(), count);
    result.has_list = list != nullptr;
    result.super_class_name = super_class_name;
    // Frees only a list CreateCLP produced. The starting value points at stack memory and is
    // skipped.
    if (list != nullptr && list != reinterpret_cast<ZELRV_ClassPropertyList *>(&super_class_name))
        ZELRV_ClassPropertyList_Free(&list);
    return result;
}

TEST_F(ClpTest, CreateCLPBuildsTheValueList) {
    Nodes nodes(Nodes::Pairs{{"super_class_name", "Device"}, {"vendor", "Gizmo Inc"}});
    // Two nodes with count 2 give one Add per node, and the superclass node's value "Device" is
    // copied into the caller's buffer.
    CreateResult r = CreateClp(repository(), nodes, 2);
    EXPECT_EQ(r.rc, 0);
    EXPECT_TRUE(r.has_list);
    EXPECT_EQ(r.super_class_name, "Device");
    EXPECT_EQ(2, ZELRV_Test_CallCount("ZELRV_ClassPropertyList_Add"));
}

TEST_F(ClpTest, CreateCLPFailures) {
    // Forty characters is past the 31 that the superclass buffer holds.
    const std::string long_name(40, 'n');
    std::vector<std::string> many(12, std::string(90, 'p'));
    // Twelve names of 90 'p' plus the index: ten are 91 characters and two are 92, which makes
    // 1094 in all and is past the 999-character limit the case below names.
    for (std::size_t i = 0; i < many.size(); ++i) many[i] += std::to_string(i);
    Nodes::Pairs many_pairs{{"super_class_name", "Device"}};
    for (const std::string &name : many) many_pairs.emplace_back(name.c_str(), "v");
    const struct {
        const char *name;
        Nodes::Pairs nodes;
        int32_t count;
        // The expected code of ZELEx_CreateCLP.
        int32_t rc;
        int32_t selects;  // definition selects made
        int32_t adds;     // entries added before the outcome
    } cases[] = {
        // The lookup's failure for a name the superclass lacks stays the result.
        {"name the superclass lacks", {{"super_class_name", "Device"}, {"bogus", "1"}}, 2, 16, 1, 1},
        // A later success replaces an earlier failure.
        {"failure then success", {{"bogus", "1"}, {"super_class_name", "Device"}}, 2, 0, 1, 1},
        {"more nodes than the list holds", {{"super_class_name", "Device"}, {"vendor", "x"}}, 1, 26, 1, 2},
        {"unknown superclass", {{"super_class_name", "Nowhere"}}, 1, 10, 1, 0},
        {"superclass name over 31 characters", {{"super_class_name", long_name.c_str()}}, 1, 41, 0, 0},
        {"names beyond 999 characters", many_pairs, 13, 41, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ZELRV_Test_ClearFaults();
        Nodes nodes(c.nodes);
        // The superclass buffer starts empty, so only a super_class_name node supplies it.
        CreateResult r = CreateClp(repository(), nodes, c.count);
        EXPECT_EQ(r.rc, c.rc);
        EXPECT_FALSE(r.has_list && r.rc != 0) << "a failed build hands no list over";
        // Zero selects in the two length rows show that the lengths are checked before the
        // repository is asked.
        EXPECT_EQ(ZELRV_Test_CallCount("ZELRV_ClassPropertyDefList_Select"), c.selects);
        EXPECT_EQ(ZELRV_Test_CallCount("ZELRV_ClassPropertyList_Add"), c.adds);
    }
}

TEST_F(ClpTest, CreateCLPWithoutPropertiesSaysSoOnStdout) {
    testing::internal::CaptureStdout();
    // With no nodes, the call prints to stdout and returns 38 before any select.
    CreateResult r = CreateClp(repository(), Nodes(Nodes::Pairs{}), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Invalid call - must specify at least super_class_name\n");
    EXPECT_EQ(r.rc, 38);
    EXPECT_FALSE(r.has_list) << "the caller's handle is set to NULL";
    EXPECT_EQ(0, ZELRV_Test_CallCount("ZELRV_ClassPropertyDefList_Select"));
}

TEST_F(ClpTest, CreateCLPTerminatesAnUnterminatedSuperclassBuffer) {
    char super_class_name[32];
    // Thirty-two 'x' and no terminator; the call is expected to put a NUL at index 31.
    std::memset(super_class_name, 'x', sizeof super_class_name);
    Nodes nodes(Nodes::Pairs{{"vendor", "v"}});  // no superclass node: the buffer is used as given
    ZELRV_ClassPropertyList *list = nullptr;
    // With no superclass node, the buffer itself is the superclass name and the call fails.
    EXPECT_NE(0, ZELEx_CreateCLP(&list, repository(), "Gadget", super_class_name, nodes.get(), 1));
    EXPECT_EQ(super_class_name[31], '\0');
    EXPECT_EQ(list, nullptr);
}

// ---- Retry on SQL errors -------------------------------------------------------------------

TEST_F(ClpTest, EveryAttemptLoopRetries) {
    // Buffers shared by the lambdas below; each lambda calls one entry point that selects
    // definitions.
    char list[1024];
    char value[64];
    int32_t count = 0;
    Nodes nodes(Nodes::Pairs{{"super_class_name", "Device"}});
    const struct {
        const char *name;
        std::function<int32_t()> op;
    } ops[] = {
        {"ReturnCLPs", [&] { return ZELEx_ReturnCLPs(repository(), "Device", list, &count); }},
        {"GetCLPValue", [&] { return ZELEx_GetCLPValue(repository(), "Device", "vendor", value, 63); }},
        {"SetCLPValue", [&] { return ZELEx_SetCLPValue(repository(), "Device", "ports", "7"); }},
        {"CreateCLP", [&] { return CreateClp(repository(), nodes, 1).rc; }},
    };
    const struct {
        int32_t faults, retries, rc, calls;
    } runs[] = {{1, 5, 0, 2}, {4, 5, 0, 5}, {100, 5, 29, 5}, {100, 1, 29, 1}, {100, 0, 29, 0}};
    for (const auto &op : ops) {
        for (const auto &run : runs) {
            SCOPED_TRACE(std::string(op.name) + " faults=" + std::to_string(run.faults) +
                         " retries=" + std::to_string(run.retries));
            ZELRV_Test_ClearFaults();
            // The limit is a process-wide setting, so it is set for each run before the fault is
            // injected.
            ZELEx_SetSQLErrorRetries(run.retries);
            ASSERT_EQ(0, ZELRV_Test_InjectFault("ZELRV_ClassPropertyDefList_Select", run.faults, 29));
            EXPECT_EQ(op.op(), run.rc);
            EXPECT_EQ(ZELRV_Test_CallCount("ZELRV_ClassPropertyDefList_Select"), run.calls);
        }
    }
    // Restores the limit of 5 that the other tests here expect, such as the five update calls
    // counted below.
    ZELEx_SetSQLErrorRetries(5);
}

TEST_F(ClpTest, SetRepeatsTheWholeSequenceAfterAFailedUpdate) {
    ASSERT_EQ(0, ZELRV_Test_InjectFault("ZELRV_ClassPropertyList_Update", 1, 29));
    // One failed update repeats the whole sequence, select included, so the select and the update
    // are each called twice and the value is still set.
    EXPECT_EQ(0, ZELEx_SetCLPValue(repository(), "Device", "ports", "7"));
    EXPECT_EQ(2, ZELRV_Test_CallCount("ZELRV_ClassPropertyDefList_Select"));
    EXPECT_EQ(2, ZELRV_Test_CallCount("ZELRV_ClassPropertyList_Update"));
    int32_t rc = -1;
    EXPECT_EQ(Get("ports", &rc), "7");

    ZELRV_Test_ClearFaults();
    ASSERT_EQ(0, ZELRV_Test_InjectFault("ZELRV_ClassPropertyList_Update", 100, 29));
    EXPECT_EQ(29, ZELEx_SetCLPValue(repository(), "Device", "ports", "8"));
    // When every update fails, the sequence stops after five tries under the limit of 5. It
    // returns 29 and the earlier 7 stays.
    EXPECT_EQ(5, ZELRV_Test_CallCount("ZELRV_ClassPropertyList_Update"));
    EXPECT_EQ(Get("ports", &rc), "7");

    // A 29 from a step that is not the select or the update is not repeated.
    ZELRV_Test_ClearFaults();
    ASSERT_EQ(0, ZELRV_Test_InjectFault("ZELRV_ClassPropertyDef_Get", 100, 29));
    EXPECT_EQ(29, ZELEx_SetCLPValue(repository(), "Device", "ports", "9"));
    // A single select shows the sequence ran once.
    EXPECT_EQ(1, ZELRV_Test_CallCount("ZELRV_ClassPropertyDefList_Select"));
}

// ---- Trace lines ----------------------------------------------------------------------------

TEST_F(ClpTest, TraceOfGet) {
    // Returns early when RanInTracingChild reports true; the trace checks run only otherwise.
    if (RanInTracingChild()) return;
    // The value buffer is traced before it is filled: an unterminated buffer
    // is traced up to its length only.
    std::vector<char> value(8, 'x');
    // Eight 'x' with no terminator and length 7 make the argument line show seven x's. The
    // ZELDataToString End line appears twice.
    EXPECT_EQ(TraceOf([&] { ZELEx_GetCLPValue(repository(), "Device", "vendor", value.data(), 7); }),
              (Lines{"ZELEx_GetCLPValue: Start...",
                     "ZELEx_GetCLPValue: Class:<Device>, property:<vendor>, value <xxxxxxx>",
                     "ZELEx_GetCLPValue: Issued the select", "ZELEx_ZELDataToString: Started...",
                     "ZELEx_ZELDataToString: End, rc = 0", "ZELEx_ZELDataToString: End, rc = 0"}));
    // A zero length ends with 67 before the arguments are traced.
    EXPECT_EQ(TraceOf([&] { ZELEx_GetCLPValue(repository(), "Device", "vendor", value.data(), 0); }),
              (Lines{"ZELEx_GetCLPValue: Start...", "ZELEx_GetCLPValue: End, rc = 67"}));
    // The buffer still holds "Acme" from the first call, so the argument line shows that text,
    // traced before the select fails.
    EXPECT_EQ(TraceOf([&] { ZELEx_GetCLPValue(repository(), "Device", "nothing", value.data(), 7); }),
              (Lines{"ZELEx_GetCLPValue: Start...",
                     "ZELEx_GetCLPValue: Class:<Device>, property:<nothing>, value <Acme>",
                     "ZELEx_GetCLPValue: Unable to select class level property definitions - rc 16",
                     "ZELEx_GetCLPValue: End, rc = 16"}));
}

TEST_F(ClpTest, TraceOfSet) {
    if (RanInTracingChild()) return;
    // Only the first update fails, with code 29.
    ASSERT_EQ(0, ZELRV_Test_InjectFault("ZELRV_ClassPropertyList_Update", 1, 29));
    // After the SQL error line, the select, the conversion, the allocation and the add appear a
    // second time for the repeated sequence.
    EXPECT_EQ(TraceOf([&] { ZELEx_SetCLPValue(repository(), "Device", "ports", "7"); }),
              (Lines{"ZELEx_SetCLPValue: Start...",
                     "ZELEx_SetCLPValue: Class:<Device>, property:<ports>, new value <7>",
                     "ZELEx_SetCLPValue: Issued the select", "ZELEx_StringToZELData: Started...",
                     "ZELEx_StringToZELData: End, rc = 0", "ZELEx_StringToZELData: Allocated class level property list",
                     "ZELEx_StringToZELData: Added entry to class level property list",
                     "ZELEx_StringToZELData: SQL Error Encountered...", "ZELEx_StringToZELData: Issued the select",
                     "ZELEx_StringToZELData: Started...", "ZELEx_StringToZELData: End, rc = 0",
                     "ZELEx_StringToZELData: Allocated class level property list",
                     "ZELEx_StringToZELData: Added entry to class level property list",
                     "ZELEx_StringToZELData: End, rc = 0"}));
}

TEST_F(ClpTest, TraceOfReturnCLPs) {
    if (RanInTracingChild()) return;
    int32_t count = 0;
    // Counting with a null buffer traces nothing between Start and End.
    EXPECT_EQ(TraceOf([&] { ZELEx_ReturnCLPs(repository(), "Device", nullptr, &count); }),
              (Lines{"ZELEx_ReturnCLPs: Start...", "ZELEx_ReturnCLPs: End, rc = 0"}));
}

TEST_F(ClpTest, TraceOfCreateCLP) {
    if (RanInTracingChild()) return;
    Nodes nodes(Nodes::Pairs{{"super_class_name", "Device"}, {"bogus", "1"}});
    // Processing stops at the bogus node with 16. The call line shows an empty superclass because
    // CreateClp's default is empty.
    EXPECT_EQ(TraceOf([&] { CreateClp(repository(), nodes, 2); }),
              (Lines{"ZELEx_CreateCLP: Start...",
                     "ZELEx_CreateCLP: ... called with ClassName=<Gadget>, super_class_name=<> and "
                     "NumberOfClassProperties=2",
                     "ZELEx_CreateCLP: We now have the following class properies to add for classname <Device> ... "
                     "<super_class_name,bogus>",
                     "ZELEx_CreateCLP: Select passed", "ZELEx_CreateCLP: Property list allocate worked ok",
                     "ZELEx_CreateCLP: Geting data for property <super_class_name> = <Device>",
                     "ZELEx_CreateCLP: Adding property super_class_name = <super_class_name>",
                     "ZELEx_CreateCLP: Added property super_class_name",
                     "ZELEx_CreateCLP: Geting data for property <bogus> = <1>",
                     "ZELEx_CreateCLP: Error - property <bogus> doesn't exist - 16", "ZELEx_CreateCLP: End, rc = 16"}));
    // Even with "Device" already in the buffer, no nodes gives 38.
    EXPECT_EQ(TraceOf([&] { CreateClp(repository(), Nodes(Nodes::Pairs{}), 1, "Device"); }),
              (Lines{"ZELEx_CreateCLP: Start...",
                     "ZELEx_CreateCLP: ... called with ClassName=<Gadget>, super_class_name=<Device> and "
                     "NumberOfClassProperties=1",
                     "ZELEx_CreateCLP: End, rc = 38"}));
}

}  // namespace
