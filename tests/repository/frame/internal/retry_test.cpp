// Tests of the SQL-error retry loop and the common release of handles,
// against the store's fault injection.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "frame/frame.h"
#include "support/child.h"
#include "support/files.h"
#include "support/repository.h"
#include "support/temp_dir.h"

namespace {

using zelex_test::InChildRun;
using zelex_test::TempDir;

// A connection to a fresh repository made through the store directly.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, zelex_test::CreateRepository(dir_ / "repository.db"));
        ASSERT_EQ(0, ZELRV_Kernel_Start("retry-test", &kernel_, 0));
        ASSERT_EQ(0, ZELRV_Repository_Connect(kernel_, (dir_ / "repository.db").c_str(), &repository_, "", ""));
        ZELRV_Test_ClearFaults();
        handles_ = ZELRV_Test_OpenHandles();
        saved_retries_ = zelex::g_sql_error_retries;
    }
    void TearDown() override {
        zelex::g_sql_error_retries = saved_retries_;
        ZELRV_Test_ClearFaults();
        EXPECT_EQ(handles_, ZELRV_Test_OpenHandles()) << "handles left open";
        ZELRV_Repository_Disconnect(&repository_);
        ZELRV_Kernel_Stop(&kernel_);
    }

    TempDir dir_;
    ZELRV_Kernel *kernel_ = nullptr;
    ZELRV_Repository *repository_ = nullptr;
    int32_t handles_ = 0;
    int32_t saved_retries_ = 5;
};

// One retry loop shaped like an operation's: each attempt allocates class
// criteria and selects the class names; the select is what faults.
struct LoopResult {
    int32_t rc;
    int32_t attempts;
};

LoopResult RunLoop(ZELRV_Repository *repository, int32_t handles_before,
                   const std::function<void(int32_t attempt)> &hook = {}) {
    zelex::QueryResources res;
    int32_t attempts = 0;
    int32_t selects = 0;
    int32_t rc = zelex::RetryLoop(res, [&]() -> int32_t {
        // Everything the previous attempt allocated has been released.
        EXPECT_EQ(handles_before, ZELRV_Test_OpenHandles()) << "attempt " << attempts;
        if (hook) hook(attempts);
        ++attempts;
        int32_t alloc_rc = ZELRV_ClassCriteria_Allocate(&res.class_criteria);
        if (alloc_rc != 0) return alloc_rc;
        ++selects;
        return ZELRV_ClassNameList_Select(repository, res.class_criteria, &res.class_name_list, 0);
    });
    res.Release();
    EXPECT_EQ(selects, ZELRV_Test_CallCount("ZELRV_ClassNameList_Select"));
    return {rc, attempts};
}

TEST_F(StoreTest, RetryLoop) {
    struct Case {
        int32_t retries;
        int32_t faults;  // leading 29s of the select
        bool succeeds;   // the store's own answer (0, or 16 without classes) ends the loop
        int32_t attempts;
    } cases[] = {
        {5, 3, true, 4},   // 29 three times, then the real answer on the fourth attempt
        {5, 0, true, 1},   //
        {1, 1, false, 1},  // a single attempt: 29 at once
        {5, 5, false, 5},  // every attempt fails
        {5, 9, false, 5},  //
        {2, 1, true, 2},   //
        {0, 1, false, 0},  // no attempt at all: kNoAttemptCode
        {-1, 0, false, 0},
    };
    if (!InChildRun()) {
        zelex_test::TempDir trace_dir;
        zelex_test::WriteTraceSetting(trace_dir / "config", trace_dir / "trace.log");
        ASSERT_EQ(0, zelex_test::RerunTestInChild({{"XDG_CONFIG_HOME", (trace_dir / "config").string()}}));
        // One "SQL Error Encountered..." line per failed attempt, under the
        // operation's name.
        std::string expected;
        for (size_t i = 0; i < std::size(cases); ++i) {
            int32_t failed = cases[i].succeeds ? cases[i].attempts - 1 : cases[i].attempts;
            for (int32_t n = 0; n < failed; ++n)
                expected += "case" + std::to_string(i) + ": SQL Error Encountered...\n";
        }
        EXPECT_EQ(expected, zelex_test::ReadFile(trace_dir / "trace.log"));
        return;
    }
    static std::string names[std::size(cases)];
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE("case " + std::to_string(i));
        names[i] = "case" + std::to_string(i);
        zelex::SetOperationName(names[i].c_str());
        ZELRV_Test_ClearFaults();
        if (c.faults) {
            ASSERT_EQ(0, ZELRV_Test_InjectFault("ZELRV_ClassNameList_Select", c.faults, 29));
        }
        zelex::g_sql_error_retries = c.retries;
        LoopResult r = RunLoop(repository_, handles_);
        EXPECT_EQ(c.attempts, r.attempts);
        if (c.succeeds) {
            EXPECT_NE(29, r.rc);
        } else {
            EXPECT_EQ(29, r.rc);
        }
        EXPECT_EQ(handles_, ZELRV_Test_OpenHandles());
    }
    EXPECT_EQ(29, zelex::kNoAttemptCode);
}

TEST_F(StoreTest, RetryCountIsReadBeforeEveryAttempt) {
    ASSERT_EQ(0, ZELRV_Test_InjectFault("ZELRV_ClassNameList_Select", 10, 29));
    zelex::g_sql_error_retries = 5;
    // The count drops to 2 during the first attempt: the loop stops after
    // the second.
    LoopResult r = RunLoop(repository_, handles_, [](int32_t attempt) {
        if (attempt == 0) zelex::g_sql_error_retries = 2;
    });
    EXPECT_EQ(29, r.rc);
    EXPECT_EQ(2, r.attempts);
}

TEST_F(StoreTest, FreeQueryResources) {
    const char *free_functions[] = {"ZELRV_PropertyList_Free",        "ZELRV_ObjectList_Free",
                                    "ZELRV_ObjectCriteria_Free",      "ZELRV_ClassCriteria_Free",
                                    "ZELRV_ClassNameList_Free",       "ZELRV_ClassPropertyList_Free",
                                    "ZELRV_InstancePropertyList_Free"};
    zelex::QueryResources res;
    res.Release();  // all null: no call
    zelex::FreeQueryResources(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    for (const char *f : free_functions) EXPECT_EQ(0, ZELRV_Test_CallCount(f)) << f;

    ASSERT_EQ(0, ZELRV_PropertyList_Allocate(&res.property_list, 2));
    ASSERT_EQ(0, ZELRV_ObjectCriteria_Allocate(&res.object_criteria, 1));
    ASSERT_EQ(0, ZELRV_ClassCriteria_Allocate(&res.class_criteria));
    ASSERT_EQ(0, ZELRV_ClassPropertyList_Allocate(&res.clp_list, 1));
    ASSERT_EQ(0, ZELRV_InstancePropertyList_Allocate(&res.ilp_list, 1));
    EXPECT_EQ(handles_ + 5, ZELRV_Test_OpenHandles());
    zelex::FreeQueryResources(&res.property_list, &res.object_list, &res.object_criteria, &res.class_criteria,
                              &res.class_name_list, &res.clp_list, &res.ilp_list);
    EXPECT_EQ(handles_, ZELRV_Test_OpenHandles());
    EXPECT_EQ(nullptr, res.property_list);
    EXPECT_EQ(nullptr, res.object_criteria);
    EXPECT_EQ(nullptr, res.class_criteria);
    EXPECT_EQ(nullptr, res.clp_list);
    EXPECT_EQ(nullptr, res.ilp_list);
    int32_t calls = 0;
    for (const char *f : free_functions) calls += ZELRV_Test_CallCount(f);
    EXPECT_EQ(5, calls);
    res.Release();  // a second release frees nothing
    int32_t calls_after = 0;
    for (const char *f : free_functions) calls_after += ZELRV_Test_CallCount(f);
    EXPECT_EQ(calls, calls_after);
}

// An allocation that fails is not retried: the loop ends with its code.
TEST_F(StoreTest, AllocationFailureIsNotRetried) {
    ASSERT_EQ(0, ZELRV_Test_InjectFault("ZELRV_ClassCriteria_Allocate", 1, 18));
    LoopResult r = RunLoop(repository_, handles_);
    EXPECT_EQ(18, r.rc);
    EXPECT_EQ(1, r.attempts);
}

}  // namespace
