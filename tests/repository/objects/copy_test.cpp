// Copies between two repositories: what each operation writes of every
// property, the flags of the update, the status translation, and the
// failures that must leave the destination as it was.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "repository/objects/two_repositories.h"

namespace {

using objects_test::Uuid;

// Source and destination repositories; the destination's status names are swapped so copies must
// translate status numbers by name.
class Copy : public objects_test::TwoRepositoriesTest {
protected:
    void SetUp() override {
        TwoRepositoriesTest::SetUp();
        // If the base setup failed, the repositories are not there to change.
        if (HasFatalFailure()) return;
        // The destination numbers its statuses differently: "Warning" is 5
        // there (and "Major" 3).
        SwapStatusNames(destination(), 3, 5);
    }

    // Renames go through a temporary name so no two statuses share a name between steps. Example,
    // a = 3 and b = 5: 3's name becomes "swapping", 5 takes 3's old name, and "swapping" takes 5's
    // old name.
    void SwapStatusNames(ZELRV_Repository *repo, int32_t a, int32_t b) {
        const std::string name_a = ZELEx_GetSeverityName(repo, a);
        const std::string name_b = ZELEx_GetSeverityName(repo, b);
        ASSERT_EQ(0, ZELEx_SetILPValue(repo, "StatusName", name_a.c_str(), "name", "swapping"));
        ASSERT_EQ(0, ZELEx_SetILPValue(repo, "StatusName", name_b.c_str(), "name", name_a.c_str()));
        ASSERT_EQ(0, ZELEx_SetILPValue(repo, "StatusName", "swapping", "name", name_b.c_str()));
    }

    // The source object host1 (UUID 1) with a value in every property.
    void MakeSource() {
        // The description carries apostrophes and quotes and must reach the copy unchanged. Status
        // 3 is "Warning" in the source.
        Make(source(), "Host", "host1", 1,
             {{"label", "Host 1"},
              {"alarmset_name", "alarms-src"},
              {"acknowledge", "1"},
              {"DSM_Server", "dsm-src"},
              {"description", "O'Brien's 'box'"},
              {"source_port", "port-src"},
              {"dest_seq", "4"},
              {"status_no", "3"},
              {"severity", "6"},
              {"propagate_status", "0"}});
    }
    // An older copy in the destination, named `name`, with the same UUID.
    void MakeOldCopy(const std::string &name) {
        // Every value differs from the source's, so each property shows whether an operation wrote
        // it.
        Make(destination(), "Host", name, 1,
             {{"label", "old label"},
              {"alarmset_name", "alarms-old"},
              {"acknowledge", "0"},
              {"DSM_Server", "dsm-old"},
              {"description", "old"},
              {"source_port", "port-old"},
              {"dest_seq", "1"},
              {"status_no", "1"},
              {"severity", "1"},
              {"propagate_status", "1"}});
    }

    // The eleven compared properties of the destination Host with UUID n, read as text.
    std::map<std::string, std::string> CopyOf(unsigned char n) {
        std::map<std::string, std::string> values;
        for (const char *prop : {"name", "label", "alarmset_name", "acknowledge", "DSM_Server", "description",
                                 "source_port", "dest_seq", "status_no", "severity", "propagate_status"}) {
            values[prop] = ValueIn(destination(), "Host", n, prop);
        }
        return values;
    }
};

// Every operation against every property it treats: the destination's
// values afterwards.  "Warning" (3 in the source) is 5 in the destination.
TEST_F(Copy, WhatEachOperationWrites) {
    struct Case {
        const char *operation;
        const char *old_copy;  // the copy that exists beforehand (updates), or null
        std::map<std::string, std::string> expected;
    };
    const Case cases[] = {
        {"CopyObject A_",
         nullptr,
         {{"name", "A_host1"},
          {"label", "A_Host 1"},
          {"alarmset_name", "alarms-src"},
          {"acknowledge", "0"},  // not written: the class default
          {"DSM_Server", ""},    // not written
          {"description", "O'Brien's 'box'"},
          {"source_port", "port-src"},
          {"dest_seq", "4"},
          {"status_no", "5"},
          {"severity", "6"},
          {"propagate_status", "0"}}},
        {"CopyObject",
         nullptr,
         {{"name", "host1"},
          {"label", "Host 1"},
          {"alarmset_name", "alarms-src"},
          {"acknowledge", "0"},
          {"DSM_Server", ""},
          {"description", "O'Brien's 'box'"},
          {"source_port", "port-src"},
          {"dest_seq", "4"},
          {"status_no", "5"},
          {"severity", "6"},
          {"propagate_status", "0"}}},
        {"CopyObjectByUuid",
         nullptr,
         {{"name", "host1"},
          {"label", "Host 1"},
          {"alarmset_name", "alarms-src"},
          {"acknowledge", "1"},
          {"DSM_Server", "dsm-src"},
          {"description", "O'Brien's 'box'"},
          {"source_port", "port-src"},
          {"dest_seq", "4"},
          {"status_no", "5"},
          {"severity", "6"},
          {"propagate_status", "0"}}},
        {"UpdateObjectCopy A_",
         "A_host1",
         {{"name", "A_host1"},
          {"label", "A_Host 1"},
          {"alarmset_name", "alarms-old"},
          {"acknowledge", "0"},
          {"DSM_Server", "dsm-src"},
          {"description", "O'Brien's 'box'"},
          {"source_port", "port-src"},
          {"dest_seq", "4"},
          {"status_no", "5"},
          {"severity", "6"},
          {"propagate_status", "0"}}},
        {"UpdateCopyByUuid",
         "renamed",
         {{"name", "renamed"},
          {"label", "Host 1"},
          {"alarmset_name", "alarms-old"},
          {"acknowledge", "1"},
          {"DSM_Server", "dsm-src"},
          {"description", "O'Brien's 'box'"},
          {"source_port", "port-old"},  // end points are never touched
          {"dest_seq", "1"},
          {"status_no", "5"},
          {"severity", "6"},
          {"propagate_status", "0"}}},
    };
    // One source for every case; only the destination is reset per case.
    MakeSource();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.operation);
        // Each case starts with no Host of UUID 1 in the destination; updates then get a fresh old
        // copy.
        ZELEx_DeleteObjectByUuid(destination(), Uuid(1), "Host");
        if (c.old_copy != nullptr) MakeOldCopy(c.old_copy);
        const std::string op = c.operation;
        int32_t rc = -1;
        if (op == "CopyObject A_") rc = ZELEx_CopyObject(source(), destination(), "Host", "host1", "A_");
        if (op == "CopyObject") rc = ZELEx_CopyObject(source(), destination(), "Host", "host1", nullptr);
        if (op == "CopyObjectByUuid") rc = ZELEx_CopyObjectByUuid(source(), destination(), Uuid(1), "Host");
        if (op == "UpdateObjectCopy A_")
            rc = ZELEx_UpdateObjectCopy(source(), destination(), "Host", "host1", "A_", 1, 0, 0);
        if (op == "UpdateCopyByUuid") rc = ZELEx_UpdateCopyByUuid(source(), destination(), Uuid(1), "Host", 1);
        ASSERT_EQ(0, rc);
        // Exactly one Host afterwards: an update changes the old copy in place, and a copy adds
        // only one.
        EXPECT_EQ(1, CountIn(destination(), "Host"));
        EXPECT_EQ(c.expected, CopyOf(1));
    }
    // The last case left the copy named "renamed" with host1's UUID 1, so the two names match.
    EXPECT_EQ(1, ZELEx_MatchUuidInSourceAndDest(source(), destination(), "host1", "renamed", "Host"));
}

// Each flag of ZELEx_UpdateObjectCopy on its own and together.
TEST_F(Copy, UpdateFlags) {
    struct Case {
        int severity, status_only;
        std::map<std::string, std::string> changed;  // the values that differ from the old copy
    } cases[] = {
        {0,
         0,
         {{"label", "Host 1"},
          {"DSM_Server", "dsm-src"},
          {"description", "O'Brien's 'box'"},
          {"source_port", "port-src"},
          {"dest_seq", "4"},
          {"status_no", "5"},
          {"propagate_status", "0"}}},
        {1,
         0,
         {{"label", "Host 1"},
          {"DSM_Server", "dsm-src"},
          {"description", "O'Brien's 'box'"},
          {"source_port", "port-src"},
          {"dest_seq", "4"},
          {"status_no", "5"},
          {"severity", "6"},
          {"propagate_status", "0"}}},
        {0, 1, {{"status_no", "5"}, {"propagate_status", "0"}}},
        {1, 1, {{"status_no", "5"}, {"severity", "6"}, {"propagate_status", "0"}}},
    };
    MakeSource();
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "severity " << c.severity << " status-only " << c.status_only);
        ZELEx_DeleteObjectByUuid(destination(), Uuid(1), "Host");
        MakeOldCopy("host1");
        // Starts from the old copy's values and overwrites only the ones the case lists as
        // changed. For example, severity 0 with status-only 1 changes just status_no to 5 and
        // propagate_status to 0; label stays "old label".
        std::map<std::string, std::string> expected = CopyOf(1);
        for (const auto &[prop, value] : c.changed) expected[prop] = value;
        // The existing-only flag is 0 in every case; the source and copy share all properties, so
        // it makes no difference here.
        ASSERT_EQ(0, ZELEx_UpdateObjectCopy(source(), destination(), "Host", "host1", nullptr, c.severity,
                                            c.status_only, 0));
        EXPECT_EQ(expected, CopyOf(1));
    }
}

// The existing-only flag (and always the update by UUID) passes over what
// the copy's class lacks; without it the update fails and changes nothing.
TEST_F(Copy, ExistingOnlyPassesOverWhatTheCopyLacks) {
    // "extra" exists only in the source's Router, so a full update has nowhere to write it.
    Make(source(), "Router", "r1", 2, {{"extra", "x"}, {"kept", "new"}});
    Make(destination(), "Router", "r1", 2, {{"kept", "old"}});
    // Without the flag the update fails, and "kept" keeps its old value.
    EXPECT_EQ(ZELEX_RC_INVALID_PROPERTY,
              ZELEx_UpdateObjectCopy(source(), destination(), "Router", "r1", nullptr, 0, 0, 0));
    EXPECT_EQ("old", ValueIn(destination(), "Router", 2, "kept"));
    // With the flag "extra" is passed over and "kept" is written.
    EXPECT_EQ(0, ZELEx_UpdateObjectCopy(source(), destination(), "Router", "r1", nullptr, 0, 0, 1));
    EXPECT_EQ("new", ValueIn(destination(), "Router", 2, "kept"));
    ZELEx_SetILPValue(source(), "Router", "r1", "kept", "newer");
    // The UUID update passes over "extra" even with 0 as its last argument.
    EXPECT_EQ(0, ZELEx_UpdateCopyByUuid(source(), destination(), Uuid(2), "Router", 0));
    EXPECT_EQ("newer", ValueIn(destination(), "Router", 2, "kept"));
}

TEST_F(Copy, StatusAndPropagationWithoutTranslationOrValue) {
    // No status named 42 anywhere: the copy keeps the number.  No
    // propagation value: the copy propagates.
    Make(source(), "Host", "odd", 3, {{"status_no", "42"}});
    ZELRV_ObjectCriteria *criteria = nullptr;
    ZELRV_PropertyList *list = nullptr;
    const ZELEx_UUID uuid = Uuid(3);
    // Finds the source object by UUID so its flag can be written through the store directly.
    ASSERT_EQ(0, ZELRV_ObjectCriteria_Allocate(&criteria, 1));
    ASSERT_EQ(0, ZELRV_ObjectCriteria_Add(criteria, "uuid", ZELRV_TYPE_UUID, 16, uuid.bytes, 0, 1));
    ASSERT_EQ(0, ZELRV_PropertyList_Allocate(&list, 1));
    // Length 0 and no data: the source holds no value for propagate_status.
    ASSERT_EQ(0, ZELRV_PropertyList_Add(list, "propagate_status", ZELRV_TYPE_FLAG, 0, nullptr, 1));
    ASSERT_EQ(0, ZELRV_Object_Update(source(), "Host", criteria, list, nullptr));
    ZELRV_PropertyList_Free(&list);
    ZELRV_ObjectCriteria_Free(&criteria);

    ASSERT_EQ(0, ZELEx_CopyObject(source(), destination(), "Host", "odd", nullptr));
    // No status named 42 exists, so no translation happens.
    EXPECT_EQ("42", ValueIn(destination(), "Host", 3, "status_no"));
    EXPECT_EQ("1", ValueIn(destination(), "Host", 3, "propagate_status"));
}

TEST_F(Copy, NotFound) {
    MakeSource();
    // An unknown name and an unknown UUID both give NO_MATCH.
    EXPECT_EQ(ZELEX_RC_NO_MATCH, ZELEx_CopyObject(source(), destination(), "Host", "nobody", nullptr));
    EXPECT_EQ(ZELEX_RC_NO_MATCH, ZELEx_CopyObjectByUuid(source(), destination(), Uuid(9), "Host"));
    // No copy in the destination yet.
    EXPECT_EQ(ZELEX_RC_NO_MATCH, ZELEx_UpdateObjectCopy(source(), destination(), "Host", "host1", nullptr, 1, 0, 0));
    EXPECT_EQ(ZELEX_RC_NO_MATCH, ZELEx_UpdateCopyByUuid(source(), destination(), Uuid(1), "Host", 1));
    // None of the four calls created anything.
    EXPECT_EQ(0, CountIn(destination(), "Host"));
    // No Host named host1 in the destination yet.
    EXPECT_EQ(0, ZELEx_MatchUuidInSourceAndDest(source(), destination(), "host1", "host1", "Host"));
    MakeOldCopy("other");
    EXPECT_EQ(0, ZELEx_MatchUuidInSourceAndDest(source(), destination(), "host1", "nobody", "Host"));
    // "other" shares UUID 1 with host1, so the names match.
    EXPECT_EQ(1, ZELEx_MatchUuidInSourceAndDest(source(), destination(), "host1", "other", "Host"));
    // A different UUID (7), so it does not match host1.
    Make(destination(), "Host", "stranger", 7);
    EXPECT_EQ(0, ZELEx_MatchUuidInSourceAndDest(source(), destination(), "host1", "stranger", "Host"));
}

// Texts that the by-name operations cannot hold are refused whole, before
// anything is written; the by-UUID copy hands them over unchanged.
TEST_F(Copy, TooLongRefusedWith41) {
    const std::string long_prefix(250, 'p');
    const std::string long_text(260, 't');
    // The label is 254 characters: one more prefix character still fits in 255, two do not.
    Make(source(), "Host", "host1", 1, {{"label", std::string(254, 'l')}});
    Make(source(), "Host", "wordy", 2);
    ASSERT_EQ(0, ZELEx_SetILPValue(source(), "Host", "wordy", "long_text", long_text.c_str()));

    // The 250-character prefix alone would make the label 504 characters.
    EXPECT_EQ(ZELEX_RC_TOO_LONG, ZELEx_CopyObject(source(), destination(), "Host", "host1", long_prefix.c_str()));
    EXPECT_EQ(ZELEX_RC_TOO_LONG, ZELEx_CopyObject(source(), destination(), "Host", "host1", "AB"));  // the label
    // No prefix, but the 260-character long_text is too long for a copy by name.
    EXPECT_EQ(ZELEX_RC_TOO_LONG, ZELEx_CopyObject(source(), destination(), "Host", "wordy", nullptr));
    EXPECT_EQ(0, CountIn(destination(), "Host"));

    // "A" plus 254 gives exactly 255, the longest accepted.
    ASSERT_EQ(0, ZELEx_CopyObject(source(), destination(), "Host", "host1", "A"));  // 255 characters fit
    EXPECT_EQ(std::string("A") + std::string(254, 'l'), ValueIn(destination(), "Host", 1, "label"));
    const std::string name(251, 'n');
    // No object has this name, yet the answer is TOO_LONG and not NO_MATCH: the 256-character
    // result is refused before any lookup.
    EXPECT_EQ(ZELEX_RC_TOO_LONG,
              ZELEx_UpdateObjectCopy(source(), destination(), "Host", name.c_str(), "AAAAA", 0, 0, 0));

    // The copy by UUID carries the 260-character text whole.
    ASSERT_EQ(0, ZELEx_CopyObjectByUuid(source(), destination(), Uuid(2), "Host"));
    // The update by name then refuses the same text in the existing copy.
    EXPECT_EQ(ZELEX_RC_TOO_LONG, ZELEx_UpdateObjectCopy(source(), destination(), "Host", "wordy", nullptr, 0, 0, 0));
    char text[300] = {};
    ZELRV_ObjectList *list = nullptr;
    int32_t count = 0;
    ZELRV_ObjectCriteria *criteria = nullptr;
    ASSERT_EQ(0, ZELRV_ObjectCriteria_Allocate(&criteria, 1));
    // 5 is the length of "wordy".
    ASSERT_EQ(0, ZELRV_ObjectCriteria_Add(criteria, "name", ZELRV_TYPE_STRING, 5, "wordy", 0, 1));
    ASSERT_EQ(0, ZELRV_ObjectList_Select(destination(), "Host", criteria, "long_text", 0, &list, &count, 0, nullptr));
    ZELRV_Object *object = nullptr;
    ASSERT_EQ(0, ZELRV_Object_GetNext(list, &object, nullptr));
    // Read back through the store with room for 290 characters: the full 260 are still there, so
    // the refused update wrote nothing.
    EXPECT_EQ(0, ZELRV_ObjectProperty_CopyText(object, "long_text", 290, text));
    EXPECT_EQ(long_text, text);
    ZELRV_ObjectList_Free(&list);
    ZELRV_ObjectCriteria_Free(&criteria);
}

// The first entry that cannot be added ends the operation with its code;
// nothing is created or updated.
TEST_F(Copy, FailedAddWritesNothing) {
    MakeSource();
    MakeOldCopy("host1");
    struct Case {
        const char *operation;
        // Capture-free lambdas convert to this plain function pointer.
        int32_t (*run)(ZELRV_Repository *, ZELRV_Repository *);
    } cases[] = {
        {"CopyObject",
         [](ZELRV_Repository *s, ZELRV_Repository *d) { return ZELEx_CopyObject(s, d, "Host", "host1", "B_"); }},
        {"CopyObjectByUuid",
         [](ZELRV_Repository *s, ZELRV_Repository *d) { return ZELEx_CopyObjectByUuid(s, d, Uuid(1), "Host"); }},
        {"UpdateObjectCopy",
         [](ZELRV_Repository *s, ZELRV_Repository *d) {
             return ZELEx_UpdateObjectCopy(s, d, "Host", "host1", nullptr, 1, 0, 0);
         }},
        {"UpdateCopyByUuid",
         [](ZELRV_Repository *s, ZELRV_Repository *d) { return ZELEx_UpdateCopyByUuid(s, d, Uuid(1), "Host", 1); }},
    };
    // The old copy before any attempt; every case must leave it exactly so.
    const auto before = CopyOf(1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.operation);
        ZELRV_Test_ClearFaults();
        // The first property added fails.
        ASSERT_EQ(0, ZELRV_Test_InjectFault("ZELRV_PropertyList_Add", 1, ZELEX_RC_DATATYPE_MISMATCH));
        EXPECT_EQ(ZELEX_RC_DATATYPE_MISMATCH, c.run(source(), destination()));
        // Neither a create nor an update is reached.
        EXPECT_EQ(0, ZELRV_Test_CallCount("ZELRV_Object_Create"));
        EXPECT_EQ(0, ZELRV_Test_CallCount("ZELRV_Object_Update"));
        EXPECT_EQ(1, CountIn(destination(), "Host"));
        EXPECT_EQ(before, CopyOf(1));
    }
}

// A database error repeats the whole attempt from the source select.
TEST_F(Copy, DatabaseErrorRepeatsFromTheSourceSelect) {
    MakeSource();
    ZELRV_Test_ClearFaults();
    // The first two creates fail and the third succeeds: three attempts, each starting again from
    // the source select.
    ASSERT_EQ(0, ZELRV_Test_InjectFault("ZELRV_Object_Create", 2, ZELEX_RC_DATABASE));
    EXPECT_EQ(0, ZELEx_CopyObject(source(), destination(), "Host", "host1", nullptr));
    EXPECT_EQ(3, ZELRV_Test_CallCount("ZELRV_Object_Create"));
    EXPECT_EQ(3, ZELRV_Test_CallCount("ZELRV_ObjectList_Select"));  // one source select per attempt
    EXPECT_EQ(1, CountIn(destination(), "Host"));

    ZELRV_Test_ClearFaults();
    // One failed update gives two attempts, each selecting both the source and the copy: 4
    // selects.
    ASSERT_EQ(0, ZELRV_Test_InjectFault("ZELRV_Object_Update", 1, ZELEX_RC_DATABASE));
    EXPECT_EQ(0, ZELEx_UpdateCopyByUuid(source(), destination(), Uuid(1), "Host", 1));
    EXPECT_EQ(4, ZELRV_Test_CallCount("ZELRV_ObjectList_Select"));  // source and copy, twice

    // A single attempt: 29 comes back at once.
    ZELEx_DeleteObjectByUuid(destination(), Uuid(1), "Host");
    ZELRV_Test_ClearFaults();
    ASSERT_EQ(0, ZELRV_Test_InjectFault("ZELRV_Object_Create", 1, ZELEX_RC_DATABASE));
    // The copy by UUID makes one attempt and returns the error at once.
    EXPECT_EQ(ZELEX_RC_DATABASE, ZELEx_CopyObjectByUuid(source(), destination(), Uuid(1), "Host"));
    EXPECT_EQ(1, ZELRV_Test_CallCount("ZELRV_Object_Create"));

    // With the limit set to 2 and two failing selects, the call gives up after the second select
    // and creates nothing.
    ZELEx_SetSQLErrorRetries(2);
    ZELRV_Test_ClearFaults();
    ASSERT_EQ(0, ZELRV_Test_InjectFault("ZELRV_ObjectList_Select", 2, ZELEX_RC_DATABASE));
    EXPECT_EQ(ZELEX_RC_DATABASE, ZELEx_CopyObject(source(), destination(), "Host", "host1", nullptr));
    EXPECT_EQ(2, ZELRV_Test_CallCount("ZELRV_ObjectList_Select"));
    EXPECT_EQ(0, CountIn(destination(), "Host"));
}

// Into a repository without the class: 10 and the two lines naming it.
class CopyTrace : public objects_test::TwoRepositoriesTest {
protected:
    // The destination uses the base schema, which has no Host class.
    std::string DestinationSchema() const override { return objects_test::kSchema; }
};

TEST_F(CopyTrace, DestinationWithoutTheClass) {
    if (objects_test::RanInTracingChild()) return;
    Make(source(), "Host", "host1", 1);
    objects_test::TraceTail tail;
    EXPECT_EQ(ZELEX_RC_INVALID_CLASS, ZELEx_CopyObject(source(), destination(), "Host", "host1", nullptr));
    const auto lines = tail.Lines();
    // At least the start line and the two lines naming the class.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ("ZELEx_CopyObject: Started...", lines.front());
    // The last lines are written under the name of the conversion the copy
    // made last (the propagation flag's), as every line after a call that
    // names itself.
    const std::vector<std::string> expected = {"Destination repository does not contain definition for class [Host]",
                                               " - Recommend use of ZEL Repository Import Export(KAVO) tool"};
    for (std::size_t i = 0; i < 2; ++i) {
        const std::string &line = lines[lines.size() - 2 + i];
        // Drops everything up to the first ": ", the name the line was written under. "X:
        // Destination …" gives "Destination …", and "X:  - Recommend …" gives " - Recommend …".
        EXPECT_EQ(expected[i], line.substr(line.find(": ") + 2));
    }
}

}  // namespace
