// The class catalogue through the public interface, on a repository holding
// the tree A (subclasses B and C) and B (subclass D) below ManagedObject.
#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "property_nodes.h"
#include "support/session.h"
#include "support/sql.h"
#include "trace_capture.h"
#include "zelex.h"

namespace {

using classes_test::Nodes;
using classes_test::RanInTracingChild;
using classes_test::TraceOf;

// An empty string gives no items, but empty items between commas are kept. For "A,,B": the first
// comma at 1 gives "A", start becomes 2, the comma at 2 gives "", and the tail from 3 gives "B".
std::vector<std::string> Split(const std::string &list) {
    std::vector<std::string> items;
    if (list.empty()) return items;
    std::size_t start = 0;
    for (std::size_t comma; (comma = list.find(',', start)) != std::string::npos; start = comma + 1)
        items.push_back(list.substr(start, comma - start));
    items.push_back(list.substr(start));
    return items;
}

// Fixture over a repository whose schema holds exactly the A, B, C, D tree below ManagedObject.
class CatalogueTest : public zelex_test::RepositoryTest {
protected:
    // Replaces the base schema rather than extending it. Each block names its superclass after the
    // colon.
    std::string Schema() const override {
        return "class A : ManagedObject\nend\n"
               "class B : A\nend\n"
               "class C : A\nend\n"
               "class D : B\nend\n";
    }

    // The subtree result of ZELEx_EnumAllSubClasses, released here.
    std::string Subtree(const char *class_name, int32_t leaves_only, int32_t *rc) {
        // Must start null: ZELEx_EnumAllSubClasses appends to an existing result, as a later test
        // shows.
        char *result = nullptr;
        *rc = ZELEx_EnumAllSubClasses(repository(), class_name, &result, leaves_only);
        // A null result, as left by a failed call, becomes the empty string.
        std::string text = result != nullptr ? result : "";
        ZELEx_Free(result);
        return text;
    }

    // Counting then copying phase of ZELEx_EnumSubClasses.
    std::string DirectSubclasses(const char *class_name, int32_t *count) {
        *count = -1;
        // Counting phase: with a null buffer only the number of direct subclasses is written.
        EXPECT_EQ(0, ZELEx_EnumSubClasses(repository(), class_name, nullptr, count));
        // Room for count names of up to 256 characters plus a separator each, and one terminator.
        // For count 2 that is 2 * 257 + 1 = 515 bytes. The '#' fill would show an unterminated
        // copy, and max keeps a negative count to a single byte.
        std::vector<char> buffer(static_cast<std::size_t>(std::max(*count, 0)) * 257 + 1, '#');
        // Copying phase: the null count pointer makes it copy the list the counting call left.
        EXPECT_EQ(0, ZELEx_EnumSubClasses(repository(), class_name, buffer.data(), nullptr));
        return buffer.data();
    }
};

// Depth-first, each class before its subclasses: from A the result is A, then B's subtree B,D,
// then C. leaves_only keeps only classes with no subclass, and any nonzero flag counts, as 7
// shows.
TEST_F(CatalogueTest, SubtreeDepthFirstAndLeaves) {
    struct Case {
        const char *start;
        int32_t leaves_only;
        const char *expected;
    } cases[] = {
        {"A", 0, "A,B,D,C"}, {"A", 1, "D,C"}, {"B", 0, "B,D"},
        {"B", 1, "D"},       {"D", 0, "D"},   {"D", 1, "D"},  // no subclass: the class itself, flag or not
        {"C", 7, "C"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.start) + " leaves_only=" + std::to_string(c.leaves_only));
        int32_t rc = -1;
        EXPECT_EQ(Subtree(c.start, c.leaves_only, &rc), c.expected);
        EXPECT_EQ(rc, 0);
    }
}

// Runs `body` on a thread of its own with a stack of `stack_size` bytes.
void OnSmallStack(std::size_t stack_size, std::function<void()> body) {
    // An ASSERT failing in this void function returns before the thread is started.
    pthread_attr_t attr;
    ASSERT_EQ(0, pthread_attr_init(&attr));
    ASSERT_EQ(0, pthread_attr_setstacksize(&attr, stack_size));
    pthread_t thread;
    // A captureless lambda converts to the plain function pointer pthread_create needs. Its
    // argument is the std::function passed by address.
    auto run = [](void *arg) -> void * {
        (*static_cast<std::function<void()> *>(arg))();
        return nullptr;
    };
    ASSERT_EQ(0, pthread_create(&thread, &attr, run, &body));
    // Joining before returning keeps body, and what it captures by reference, alive for the whole
    // run of the thread.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

// A chain 5,000 classes deep is walked on a thread with a 1 MiB stack. The test passes only if
// both walks fit in that stack.
TEST_F(CatalogueTest, SubtreeOfALongChainOnASmallStack) {
    ZELEX_SKIP_ON_SERVER();
    // 5,000 classes, each derived from the one before, below D.
    constexpr int kChain = 5000;
    ASSERT_TRUE(zelex_test::AddClassChain(repository_path(), "D", "Chain", kChain));
    std::string all, leaves;
    int32_t all_rc = -1, leaves_rc = -1;
    OnSmallStack(1 << 20, [&] {
        all = Subtree("B", 0, &all_rc);
        leaves = Subtree("B", 1, &leaves_rc);
    });
    EXPECT_EQ(all_rc, 0);
    EXPECT_EQ(leaves_rc, 0);
    const std::vector<std::string> names = Split(all);
    // B, D and the 5,000 chain classes make 5,002 names. Chain1 derives from D, and the last chain
    // class is the only leaf below B.
    ASSERT_EQ(names.size(), kChain + 2u);
    EXPECT_EQ(names[0], "B");
    EXPECT_EQ(names[1], "D");
    EXPECT_EQ(names[2], "Chain1");
    EXPECT_EQ(names.back(), "Chain" + std::to_string(kChain));
    EXPECT_EQ(leaves, "Chain" + std::to_string(kChain));
}

// With A below D, the walk stops at a class already listed. From A: A, B, D, then D's subclass A
// is already seen, then C. D is no longer a leaf, so only C remains as a leaf.
TEST_F(CatalogueTest, SubtreeEndsAtACycleOfADamagedCatalogue) {
    ZELEX_SKIP_ON_SERVER();
    // A made a subclass of its own descendant D: A -> B -> D -> A.
    ASSERT_EQ("", zelex_test::SqlValue(repository_path(),
                                       "UPDATE class SET super_id = (SELECT id FROM class WHERE name = 'D') "
                                       "WHERE name = 'A'; UPDATE repository_info SET value = value + 1 "
                                       "WHERE key = 'generation'"));
    // From D: D, then A, B (B's subclass D already seen), then C. The leaves from B give C,
    // through D and A.
    const struct {
        const char *start;
        int32_t leaves_only;
        const char *expected;
    } cases[] = {{"A", 0, "A,B,D,C"}, {"A", 1, "C"}, {"D", 0, "D,A,B,C"}, {"B", 1, "C"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.start) + " leaves_only=" + std::to_string(c.leaves_only));
        int32_t rc = -1;
        EXPECT_EQ(Subtree(c.start, c.leaves_only, &rc), c.expected);
        EXPECT_EQ(rc, 0);
    }
}

// The second call appends ",C" to the "D" the first call left in result.
TEST_F(CatalogueTest, SubtreeAppendsToAnEarlierResult) {
    char *result = nullptr;
    ASSERT_EQ(0, ZELEx_EnumAllSubClasses(repository(), "D", &result, 0));
    ASSERT_EQ(0, ZELEx_EnumAllSubClasses(repository(), "C", &result, 0));
    EXPECT_STREQ(result, "D,C");
    ZELEx_Free(result);
}

// Both a null result pointer and a null class name give 11, and result is not written.
TEST_F(CatalogueTest, SubtreeRefusesNullArguments) {
    char *result = nullptr;
    EXPECT_EQ(11, ZELEx_EnumAllSubClasses(repository(), "A", nullptr, 0));
    EXPECT_EQ(11, ZELEx_EnumAllSubClasses(repository(), nullptr, &result, 0));
    EXPECT_EQ(result, nullptr);
}

// Each call runs both phases. For D the select finds nothing, and the one-byte buffer receives the
// empty string.
TEST_F(CatalogueTest, DirectSubclassesCountThenCopy) {
    int32_t count = 0;
    EXPECT_EQ(DirectSubclasses("A", &count), "B,C");
    EXPECT_EQ(count, 2);
    EXPECT_EQ(DirectSubclasses("D", &count), "");  // select finds nothing: 0, count 0
    EXPECT_EQ(count, 0);
}

// No counting call has run, so nothing is held and the copy writes only a terminator over the '#'
// fill.
TEST_F(CatalogueTest, CopyingWithNothingHeldGivesAnEmptyList) {
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(0, ZELEx_EnumSubClasses(repository(), "A", buffer, nullptr));
    EXPECT_STREQ(buffer, "");
}

TEST_F(CatalogueTest, CountingReplacesWhatAnEarlierCountLeft) {
    // A counted but never copied, then D counted: the copy holds only what
    // the last count reported, so a buffer sized from it is enough.
    int32_t count = 0;
    ASSERT_EQ(0, ZELEx_EnumSubClasses(repository(), "A", nullptr, &count));
    // B's count replaces the two names held from A with B's one name.
    ASSERT_EQ(0, ZELEx_EnumSubClasses(repository(), "B", nullptr, &count));
    ASSERT_EQ(count, 1);
    std::vector<char> buffer(257, '#');
    ASSERT_EQ(0, ZELEx_EnumSubClasses(repository(), "B", buffer.data(), nullptr));
    EXPECT_STREQ(buffer.data(), "D");
}

// The list held from A is replaced as soon as a new count starts, even when that count fails
// partway.
TEST_F(CatalogueTest, FailedFetchDropsThePartialList) {
    int32_t count = 0;
    ASSERT_EQ(0, ZELEx_EnumSubClasses(repository(), "A", nullptr, &count));  // holds B,C
    // The first ZELRV_ClassNameList_GetNext of the next count fails with 29.
    ASSERT_EQ(0, ZELRV_Test_InjectFault("ZELRV_ClassNameList_GetNext", 1, 29));
    count = -5;
    EXPECT_EQ(29, ZELEx_EnumSubClasses(repository(), "A", nullptr, &count));
    EXPECT_EQ(count, -5);  // not written on failure
    char buffer[8];
    // Neither the earlier B,C nor the partial list survives, so the copy is empty.
    ASSERT_EQ(0, ZELEx_EnumSubClasses(repository(), "A", buffer, nullptr));
    EXPECT_STREQ(buffer, "");
}

// With a null buffer only the count is written. The second call writes the list and the count
// again, and the two counts must agree.
TEST_F(CatalogueTest, ClassListCountsWithNullBufferAndMatchesTheList) {
    int32_t counted = -1;
    ASSERT_EQ(0, ZELEx_GetClassList(repository(), nullptr, &counted));
    ASSERT_GT(counted, 4);
    // Allows 32 bytes a name.
    std::vector<char> list(static_cast<std::size_t>(counted) * 32, '#');
    int32_t count = -1;
    ASSERT_EQ(0, ZELEx_GetClassList(repository(), list.data(), &count));
    EXPECT_EQ(count, counted);
    std::vector<std::string> names = Split(list.data());
    EXPECT_EQ(static_cast<int32_t>(names.size()), count);
    for (const char *name : {"A", "B", "C", "D", "ManagedObject"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
}

// Names compare exactly: "b" does not match B, and ManagedObject counts as a class.
TEST_F(CatalogueTest, ClassExists) {
    EXPECT_EQ(1, ZELEx_IfClassExists(repository(), "B"));
    EXPECT_EQ(1, ZELEx_IfClassExists(repository(), "ManagedObject"));
    EXPECT_EQ(0, ZELEx_IfClassExists(repository(), "Nowhere"));
    EXPECT_EQ(0, ZELEx_IfClassExists(repository(), "b"));
}

// ---- Retry on SQL errors: only ZELEx_GetClassList repeats -------------------------------

struct RetryCase {
    const char *name;
    const char *function;  // where the fault is injected
    int32_t faults;        // how many calls fail with 29
    int32_t retries;       // ZELEx_SetSQLErrorRetries
    int32_t rc;            // expected result
    int32_t calls;         // expected calls of `function`
};

// The retry setting is the number of select attempts. One fault with 5 attempts gives 2 calls and
// rc 0; four faults succeed on the fifth call; persistent faults stop after 5 calls with 29; 0
// attempts never selects, yet still gives 29. Faults in any other step are not repeated.
TEST_F(CatalogueTest, ClassListRetriesTheSelectOnly) {
    const RetryCase cases[] = {
        {"29 then success", "ZELRV_ClassNameList_Select", 1, 5, 0, 2},
        {"29 four times", "ZELRV_ClassNameList_Select", 4, 5, 0, 5},
        {"persistent 29", "ZELRV_ClassNameList_Select", 100, 5, 29, 5},
        {"one attempt", "ZELRV_ClassNameList_Select", 100, 1, 29, 1},
        {"no attempt", "ZELRV_ClassNameList_Select", 100, 0, 29, 0},
        {"criteria allocation not retried", "ZELRV_ClassCriteria_Allocate", 100, 5, 29, 1},
        {"criteria clearing not retried", "ZELRV_ClassCriteria_Clear", 100, 5, 29, 1},
        {"fetch not retried", "ZELRV_ClassNameList_GetNext", 100, 5, 29, 1},
    };
    for (const RetryCase &c : cases) {
        SCOPED_TRACE(c.name);
        ZELRV_Test_ClearFaults();
        // A global setting, so it is restored to 5 once the loop ends.
        ZELEx_SetSQLErrorRetries(c.retries);
        ASSERT_EQ(0, ZELRV_Test_InjectFault(c.function, c.faults, 29));
        int32_t count = -1;
        char list[4096];
        EXPECT_EQ(ZELEx_GetClassList(repository(), list, &count), c.rc);
        EXPECT_EQ(ZELRV_Test_CallCount(c.function), c.calls);
        if (c.rc == 0) {
            EXPECT_GT(count, 4);
        }
    }
    ZELEx_SetSQLErrorRetries(5);
}

// Each operation gets one failing select and must give 29 after exactly one select call.
TEST_F(CatalogueTest, SingleAttemptOperationsDoNotRetry) {
    const std::function<int32_t()> ops[] = {
        [&] { return ZELEx_IfClassExists(repository(), "A") == 0 ? 29 : 0; },
        [&] {
            int32_t count = 0;
            return ZELEx_EnumSubClasses(repository(), "A", nullptr, &count);
        },
        [&] {
            int32_t rc = 0;
            // The subtree call's rc, not its text, is what this case checks.
            Subtree("A", 0, &rc);
            return rc;
        },
    };
    for (const auto &op : ops) {
        ZELRV_Test_ClearFaults();
        ASSERT_EQ(0, ZELRV_Test_InjectFault("ZELRV_ClassNameList_Select", 1, 29));
        EXPECT_EQ(op(), 29);
        EXPECT_EQ(ZELRV_Test_CallCount("ZELRV_ClassNameList_Select"), 1);
    }
}

// The allocation fails with 18. The walk stops with that code and leaves result null.
TEST_F(CatalogueTest, SubtreeStopsAtAFailingClass) {
    char *result = nullptr;
    testing::internal::CaptureStdout();
    ASSERT_EQ(0, ZELRV_Test_InjectFault("ZELRV_ClassCriteria_Allocate", 1, 18));
    EXPECT_EQ(18, ZELEx_EnumAllSubClasses(repository(), "A", &result, 0));
    // That one failure goes to the standard output, not to the trace.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ZELRV_ClassCriteria_Allocate failed (Not enough memory to complete the operation)\n");
    EXPECT_EQ(result, nullptr);
}

// ---- Class creation -----------------------------------------------------------------------

TEST_F(CatalogueTest, CreateClass) {
    // 40 characters: this case fails with 41 before any property definition is looked up.
    const std::string long_name(40, 'S');
    struct Case {
        const char *name;
        Nodes::Pairs clps;
        int32_t rc;
        int32_t clp_selects;  // CLP definition lookups made
    } cases[] = {
        {"superclass in the third node", {{"label", "x"}, {"Super_Class_Name", "B"}, {"super_class_name", "A"}}, -1, 1},
        {"superclass alone", {{"super_class_name", "D"}}, -1, 1},
        {"no superclass node", {{"label", "x"}, {"description", "y"}}, 38, 0},
        {"empty list", {}, 38, 0},
        {"unknown superclass", {{"super_class_name", "Nowhere"}}, 10, 1},
        {"superclass name too long", {{"super_class_name", long_name.c_str()}}, 41, 0},
    };
    // Every case leaves the class uncreated. Class creation is never reached, and E never exists.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ZELRV_Test_ClearFaults();
        Nodes clps(c.clps);
        // The superclass node is searched through the whole list, not only its first node, and the
        // lookup is case-sensitive. A known superclass still gives -1, which comes from the
        // instance-level builder, as the trace test below shows.
        EXPECT_EQ(ZELEx_CreateClass(repository(), "E", clps.get(), nullptr), c.rc);
        EXPECT_EQ(ZELRV_Test_CallCount("ZELRV_ClassPropertyDefList_Select"), c.clp_selects);
        EXPECT_EQ(ZELRV_Test_CallCount("ZELRV_Class_Create"), 0);
        EXPECT_EQ(0, ZELEx_IfClassExists(repository(), "E"));
    }
}

// ---- Trace lines ----------------------------------------------------------------------------

using Lines = std::vector<std::string>;

TEST_F(CatalogueTest, TraceOfClassList) {
    if (RanInTracingChild()) return;
    // The select fails once and is retried. The trace reports the SQL error, yet the call ends
    // with rc 0.
    ASSERT_EQ(0, ZELRV_Test_InjectFault("ZELRV_ClassNameList_Select", 1, 29));
    int32_t count = 0;
    EXPECT_EQ(TraceOf([&] { ZELEx_GetClassList(repository(), nullptr, &count); }),
              (Lines{"ZELEx_GetClassList: Started...", "ZELEx_GetClassList: SQL Error Encountered...",
                     "ZELEx_GetClassList: End, rc = 0"}));
    // A clearing fault is not retried: the call ends with the injected 13.
    ASSERT_EQ(0, ZELRV_Test_InjectFault("ZELRV_ClassCriteria_Clear", 1, 13));
    EXPECT_EQ(TraceOf([&] { ZELEx_GetClassList(repository(), nullptr, &count); }),
              (Lines{"ZELEx_GetClassList: Started...", "ZELEx_GetClassList: Error clearing class criteria - rc = <13>",
                     "ZELEx_GetClassList: End, rc = 13"}));
}

TEST_F(CatalogueTest, TraceOfClassExists) {
    if (RanInTracingChild()) return;
    // A successful check traces only its Started line, with no End line.
    EXPECT_EQ(TraceOf([&] { ZELEx_IfClassExists(repository(), "A"); }), (Lines{"ZELEx_IfClassExists: Started..."}));
    ASSERT_EQ(0, ZELRV_Test_InjectFault("ZELRV_ClassCriteria_Set", 1, 4));
    EXPECT_EQ(TraceOf([&] { ZELEx_IfClassExists(repository(), "A"); }),
              (Lines{"ZELEx_IfClassExists: Started...",
                     "ZELEx_IfClassExists: ZELRV_ClassCriteria_Set failed (Function not implemented yet)"}));
}

TEST_F(CatalogueTest, TraceOfSubtree) {
    if (RanInTracingChild()) return;
    int32_t rc = -1;
    // Every line after the first counting phase carries the name of the
    // operation that named itself last.
    EXPECT_EQ(TraceOf([&] { Subtree("B", 0, &rc); }),
              (Lines{"ZELEx_EnumAllSubClasses: Started...", "ZELEx_EnumSubClasses: Started...",
                     "ZELEx_EnumSubClasses: End, rc = 0", "ZELEx_EnumSubClasses: Started...",
                     "ZELEx_EnumSubClasses: End, rc = 0", "ZELEx_EnumAllSubClasses: Started...",
                     "ZELEx_EnumSubClasses: Started...", "ZELEx_EnumSubClasses: End, rc = 0",
                     "ZELEx_EnumSubClasses: End, rc = 0", "ZELEx_EnumSubClasses: End, rc = 0"}));
    // The select's failure text is traced under the operation's name, and the call ends with the
    // injected 7.
    ASSERT_EQ(0, ZELRV_Test_InjectFault("ZELRV_ClassNameList_Select", 1, 7));
    int32_t count = 0;
    EXPECT_EQ(TraceOf([&] { ZELEx_EnumSubClasses(repository(), "A", nullptr, &count); }),
              (Lines{"ZELEx_EnumSubClasses: Started...",
                     "ZELEx_EnumSubClasses: ZELRV_ClassNameList_Select failed (Invalid repository)",
                     "ZELEx_EnumSubClasses: End, rc = 7"}));
}

// The class-level builder runs first and succeeds. The instance-level builder then fails with -1,
// and that is the result of the whole call.
TEST_F(CatalogueTest, TraceOfCreateClass) {
    if (RanInTracingChild()) return;
    Nodes clps(Nodes::Pairs{{"label", "x"}, {"super_class_name", "A"}});
    const Lines lines = TraceOf([&] { EXPECT_EQ(-1, ZELEx_CreateClass(repository(), "E", clps.get(), nullptr)); });
    const Lines expected_head{
        "ZELEx_CreateClass: Start...",
        "ZELEx_CreateClass: ... called with ClassName = <E>",
        "ZELEx_CreateClass: Build the class level properties first",
        "ZELEx_CreateCLP: Start...",
        "ZELEx_CreateCLP: ... called with ClassName=<E>, super_class_name=<A> and NumberOfClassProperties=1",
        "ZELEx_CreateCLP: We now have the following class properies to add for classname <A> ... <super_class_name>",
        "ZELEx_CreateCLP: Select passed",
        "ZELEx_CreateCLP: Property list allocate worked ok",
        "ZELEx_CreateCLP: Geting data for property <super_class_name> = <A>",
        "ZELEx_CreateCLP: Adding property super_class_name = <super_class_name>",
        "ZELEx_CreateCLP: Added property super_class_name",
        "ZELEx_CreateCLP: End, rc = 0",
        "ZELEx_CreateCLP: Success building the class level properties",
    };
    // The head plus at least the two closing lines of the instance-level builder.
    ASSERT_GE(lines.size(), expected_head.size() + 2);
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + static_cast<long>(expected_head.size())), expected_head);
    // Then the instance-level builder's own lines, under its name, and ours.
    EXPECT_EQ(lines[lines.size() - 2], "ZELEx_CreateILP: Error, build ilp list failed - rc = <-1>");
    EXPECT_EQ(lines.back(), "ZELEx_CreateILP: End, rc = <-1>");

    // With no superclass node the call stops right after its error line, before any builder runs.
    Nodes no_super(Nodes::Pairs{{"label", "x"}});
    EXPECT_EQ(TraceOf([&] { ZELEx_CreateClass(repository(), "E", no_super.get(), nullptr); }),
              (Lines{"ZELEx_CreateClass: Start...", "ZELEx_CreateClass: ... called with ClassName = <E>",
                     "ZELEx_CreateClass: Build the class level properties first",
                     "ZELEx_CreateClass: Error - super_class_name not specified"}));
}

}  // namespace
