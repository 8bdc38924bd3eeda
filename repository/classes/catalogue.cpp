// catalogue.cpp - the class catalogue: every class name, the existence of a
// class, the direct subclasses and the whole subtree of a class, and class
// creation under a named superclass.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "classes/name_lists.h"
#include "frame/frame.h"
#include "list_field.h"
#include "zelex.h"

using namespace zelex;

namespace {

constexpr std::string_view kSuperClassName = "super_class_name";
// Buffer of one name fetched by ZELEx_GetClassList, and of the superclass
// name during class creation: 31 characters.
constexpr std::size_t kClassNameSize = 32;
// Buffer of one name fetched by the subclass enumeration.
constexpr std::size_t kSubClassNameSize = 256;
// Room the copying phase of ZELEx_EnumSubClasses needs per subclass.
constexpr std::size_t kSubClassSlot = 257;

// The subclasses found by the last counting phase of ZELEx_EnumSubClasses,
// comma-separated; empty when nothing is held.  The copying phase hands the
// text over and empties it.
std::string g_subclass_list;

std::string_view NodeName(const PropertyStruct *node) { return {node->name, strnlen(node->name, sizeof node->name)}; }

std::string_view NodeValue(const PropertyStruct *node) {
    return {node->value, strnlen(node->value, sizeof node->value)};
}

// Copies text into a property node field of `size` bytes, cutting it.
void PutField(char *field, std::size_t size, std::string_view text) {
    std::size_t length = std::min(text.size(), size - 1);
    std::memcpy(field, text.data(), length);
    field[length] = '\0';
}

int32_t GetClassList(ZELRV_Repository *repository, char *list, std::size_t list_size, int32_t *count) {
    QueryResources res;
    int32_t rc = RetryLoopWithFinal(res, [&](bool &final) -> int32_t {
        int32_t step = ZELRV_ClassCriteria_Allocate(&res.class_criteria);
        if (step != ZELRV_RC_OK) {
            TraceMessage("Error allocating class criteria - rc = <%d>\n", step);
            final = true;
            return step;
        }
        step = ZELRV_ClassCriteria_Clear(res.class_criteria);  // no condition: every class
        if (step != ZELRV_RC_OK) {
            TraceMessage("Error clearing class criteria - rc = <%d>\n", step);
            final = true;
            return step;
        }
        step = ZELRV_ClassNameList_Select(repository, res.class_criteria, &res.class_name_list, 0);
        if (step == ZELRV_RC_DATABASE) return step;
        if (step != ZELRV_RC_OK) {
            TraceMessage("Error selecting classes - rc = <%d>\n", step);
            final = true;
            return step;
        }
        // A fetch failure keeps the names fetched so far, and so does a
        // list that no longer fits the caller's buffer.
        if (count != nullptr) *count = 0;
        BoundedList names(list, list_size);
        char name[kClassNameSize];
        do {
            step = ZELRV_ClassNameList_GetNext(res.class_name_list, name);
            if (step != ZELRV_RC_MORE_DATA && step != ZELRV_RC_OK) break;
            name[sizeof name - 1] = '\0';
            if (!names.Append(name)) {
                step = ZELRV_RC_BUFFER_TOO_SMALL;
                break;
            }
            if (count != nullptr) ++*count;
        } while (step == ZELRV_RC_MORE_DATA);
        final = true;
        return step;
    });
    if (rc == ZELRV_RC_END_OF_DATA) rc = ZELRV_RC_OK;
    res.Release();
    TraceMessage("End, rc = %d", rc);
    return rc;
}

int IfClassExists(ZELRV_Repository *repository, const char *class_name) {
    QueryResources res;
    int32_t rc = ZELRV_ClassCriteria_Allocate(&res.class_criteria);
    if (rc != ZELRV_RC_OK) {
        TraceMessage("ZELRV_ClassCriteria_Allocate failed (%s)\n", ZELEx_PrintError(rc));
    } else {
        rc = ZELRV_ClassCriteria_Set(res.class_criteria, 1, class_name, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr,
                                     0, nullptr);
        if (rc != ZELRV_RC_OK)
            TraceMessage("ZELRV_ClassCriteria_Set failed (%s)\n", ZELEx_PrintError(rc));
        else
            rc = ZELRV_ClassNameList_Select(repository, res.class_criteria, &res.class_name_list, 0);
    }
    res.Release();
    return rc == ZELRV_RC_OK ? 1 : 0;
}

// Copying phase: hands the held subclass list over (an empty list when
// nothing is held).
int32_t CopySubClasses(char *list) {
    std::memcpy(list, g_subclass_list.c_str(), g_subclass_list.size() + 1);
    std::string().swap(g_subclass_list);
    return ZELRV_RC_OK;
}

// Counting phase: selects the direct subclasses of `super_class_name` and
// holds their names for the copying phase.  The held list is replaced, so
// that it always matches the count just reported; after a failed fetch
// nothing is held.
int32_t CountSubClasses(ZELRV_Repository *repository, const char *super_class_name, int32_t *count) {
    std::string().swap(g_subclass_list);
    QueryResources res;
    int32_t rc = ZELRV_ClassCriteria_Allocate(&res.class_criteria);
    if (rc != ZELRV_RC_OK) {
        std::printf("ZELRV_ClassCriteria_Allocate failed (%s)\n", ZELEx_PrintError(rc));
        std::fflush(stdout);
        return rc;
    }
    rc = ZELRV_ClassCriteria_Set(res.class_criteria, 0, nullptr, 1, super_class_name, 0, nullptr, 0, nullptr, 0,
                                 nullptr, 0, nullptr);
    if (rc != ZELRV_RC_OK) {
        TraceMessage("ZELRV_ClassCriteria_Set failed (%s)\n", ZELEx_PrintError(rc));
        return rc;
    }
    rc = ZELRV_ClassNameList_Select(repository, res.class_criteria, &res.class_name_list, 0);
    if (rc == ZELRV_RC_NO_MATCH) {
        if (count != nullptr) *count = 0;
        return ZELRV_RC_OK;
    }
    if (rc != ZELRV_RC_OK) {
        TraceMessage("ZELRV_ClassNameList_Select failed (%s)\n", ZELEx_PrintError(rc));
        return rc;
    }
    std::string names;
    int32_t found = 0;
    char name[kSubClassNameSize];
    for (;;) {
        rc = ZELRV_ClassNameList_GetNext(res.class_name_list, name);
        if (rc != ZELRV_RC_OK && rc != ZELRV_RC_MORE_DATA) break;
        name[sizeof name - 1] = '\0';
        if (found++ > 0) names += ',';
        names += name;
    }
    if (rc != ZELRV_RC_END_OF_DATA) {
        TraceMessage("ZELRV_ClassNameList_GetNext failed (%s)\n", ZELEx_PrintError(rc));
        return rc;
    }
    g_subclass_list = std::move(names);
    if (count != nullptr) *count = found;
    return ZELRV_RC_OK;
}

int32_t EnumSubClasses(ZELRV_Repository *repository, const char *super_class_name, char *list, int32_t *count) {
    SetOperationName("ZELEx_EnumSubClasses");
    TraceMessage("Started...");
    int32_t rc = list != nullptr ? CopySubClasses(list) : CountSubClasses(repository, super_class_name, count);
    TraceMessage("End, rc = %d", rc);
    return rc;
}

// Appends a class name to the caller's subtree result.
int32_t AppendToResult(char **result, const char *class_name) {
    char *grown = AppendToAllocatedList(*result, class_name);
    if (grown == nullptr) return ZELRV_RC_NO_MEMORY;
    *result = grown;
    return ZELRV_RC_OK;
}

// One class of the subtree walk whose subclasses are being visited.
struct SubtreeFrame {
    std::vector<char> subclasses;  // the copied list, kSubClassSlot bytes a name
    int32_t count = 0;
    int32_t next = 1;  // field number of the next subclass to visit
};

// Enters `class_name`: its "Started..." line, its count, its own append and
// the copy of its subclass list.  Sets *frame when there are subclasses to
// visit; the class's own walk ends here otherwise (or on a failure).
int32_t EnterClass(ZELRV_Repository *repository, const char *class_name, char **result, int32_t leaves_only,
                   bool *descend, SubtreeFrame *frame) {
    *descend = false;
    SetOperationName("ZELEx_EnumAllSubClasses");
    TraceMessage("Started...");
    int32_t count = 0;
    int32_t rc = EnumSubClasses(repository, class_name, nullptr, &count);
    if (rc != ZELRV_RC_OK) return rc;
    if (count < 1) return AppendToResult(result, class_name);
    if (leaves_only == 0 && (rc = AppendToResult(result, class_name)) != ZELRV_RC_OK) return rc;
    frame->subclasses.assign(static_cast<std::size_t>(count) * kSubClassSlot, '\0');
    rc = EnumSubClasses(repository, class_name, frame->subclasses.data(), &count);
    if (rc != ZELRV_RC_OK) return rc;
    frame->count = count;
    *descend = true;
    return ZELRV_RC_OK;
}

// Depth first, each class before its subclasses.  The walk keeps its own
// stack rather than recursing, so that a deep chain of classes cannot
// overflow the thread's stack, and it enters a class at most once, so that a
// cycle in a damaged catalogue ends.  Each class still writes its
// "Started..." and "End, rc = %d" lines where a recursive walk would.
int32_t EnumAllSubClasses(ZELRV_Repository *repository, const char *class_name, char **result, int32_t leaves_only) {
    std::unordered_set<std::string> entered{class_name};
    std::vector<SubtreeFrame> stack;
    bool descend = false;
    SubtreeFrame first;
    int32_t rc = EnterClass(repository, class_name, result, leaves_only, &descend, &first);
    if (!descend) {
        TraceMessage("End, rc = %d", rc);
        return rc;
    }
    stack.push_back(std::move(first));
    while (!stack.empty()) {
        SubtreeFrame &top = stack.back();
        if (rc != ZELRV_RC_OK || top.next > top.count) {
            // Every class on the stack ends with the code that ended its last
            // subclass: the first failure, or 0.
            TraceMessage("End, rc = %d", rc);
            stack.pop_back();
            continue;
        }
        char field[kListFieldSize];
        ExtractListField(top.subclasses.data(), top.next++, ',', field);
        if (!entered.insert(field).second) {
            TraceMessage("Class <%s> is reached a second time: the catalogue holds a cycle; not entered again", field);
            continue;
        }
        SubtreeFrame frame;
        rc = EnterClass(repository, field, result, leaves_only, &descend, &frame);
        if (descend)
            stack.push_back(std::move(frame));
        else
            TraceMessage("End, rc = %d", rc);
    }
    return rc;
}

// The steps after a successful build of both property lists: create the
// class, then give it the further CLP values and ILP defaults.  Returns the
// code of the creation, or of the last value set.
int32_t FinishClass(ZELRV_Repository *repository, const char *class_name, ZELRV_ClassPropertyList *clps,
                    ZELRV_InstancePropertyList *ilps, const PropertyStruct *clp_nodes,
                    const PropertyStruct *ilp_nodes) {
    TraceMessage("Success building the inventory level properties");
    TraceMessage("About to create class ... classname=<%s>", class_name);
    int32_t rc = ZELRV_Class_Create(repository, class_name, clps, ilps);
    if (rc != ZELRV_RC_OK) {
        TraceMessage("Error, class create failed - rc = <%d>\n", rc);
        return rc;
    }
    TraceMessage("ClassCreate succeeded");
    for (const PropertyStruct *node = clp_nodes; node != nullptr; node = node->next) {
        if (NodeName(node) == kSuperClassName) continue;
        const std::string name(NodeName(node)), value(NodeValue(node));
        rc = ZELEx_SetCLPValue(repository, class_name, name.c_str(), value.c_str());
        if (rc != ZELRV_RC_OK)
            TraceMessage("Unable to set class level property <%s>=<%s>\n", name.c_str(), value.c_str());
    }
    for (const PropertyStruct *node = ilp_nodes; node != nullptr; node = node->next) {
        const std::string name(NodeName(node)), value(NodeValue(node));
        rc = ZELEx_UpdateILPValue(repository, class_name, name.c_str(), value.c_str());
        if (rc != ZELRV_RC_OK)
            TraceMessage("Unable to set instance level property <%s>=<%s>\n", name.c_str(), value.c_str());
    }
    return rc;
}

// Frees the repository-side lists of class creation on every path.
struct ClassLists {
    ZELRV_ClassPropertyList *clps = nullptr;
    ZELRV_InstancePropertyList *ilps = nullptr;
    ClassLists() = default;
    ClassLists(const ClassLists &) = delete;
    ClassLists &operator=(const ClassLists &) = delete;
    ~ClassLists() {
        ZELRV_ClassPropertyList_Free(&clps);
        ZELRV_InstancePropertyList_Free(&ilps);
    }
};

int32_t CreateClass(ZELRV_Repository *repository, const char *class_name, const PropertyStruct *clp_nodes,
                    const PropertyStruct *ilp_nodes) {
    TraceMessage("Start...");
    TraceMessage("... called with ClassName = <%s>", TraceText(class_name));
    TraceMessage("Build the class level properties first");

    const PropertyStruct *super_node = clp_nodes;
    while (super_node != nullptr && NodeName(super_node) != kSuperClassName) super_node = super_node->next;
    if (super_node == nullptr) {
        TraceMessage("Error - super_class_name not specified\n");
        return ZELRV_RC_SUPERCLASS_MISSING;
    }

    int32_t rc = ZELRV_RC_OK;
    ClassLists lists;
    // A superclass name longer than its 32-byte buffer cannot name a class:
    // refused rather than cut, so that no other class is picked.
    const std::string_view super_name = NodeValue(super_node);
    if (super_name.size() >= kClassNameSize) {
        TraceMessage("Error - super_class_name <%.*s> is longer than %zu characters\n",
                     static_cast<int>(super_name.size()), super_name.data(), kClassNameSize - 1);
        rc = ZELRV_RC_TOO_LONG;
    } else {
        char super_class_name[kClassNameSize];
        PutField(super_class_name, sizeof super_class_name, super_name);
        PropertyStruct clp_node{};
        PutField(clp_node.name, sizeof clp_node.name, kSuperClassName);
        PutField(clp_node.value, sizeof clp_node.value, super_name);

        rc = ZELEx_CreateCLP(&lists.clps, repository, class_name, super_class_name, &clp_node, 1);
        if (rc != ZELRV_RC_OK) {
            TraceMessage("Error, build clp list failed - rc = <%d>\n", rc);
        } else {
            TraceMessage("Success building the class level properties");
            PropertyStruct ilp_node{};
            PutField(ilp_node.name, sizeof ilp_node.name, "class_name");
            PutField(ilp_node.value, sizeof ilp_node.value, class_name != nullptr ? class_name : "");
            rc = ZELEx_CreateILP(&lists.ilps, repository, super_class_name, &ilp_node, 1);
            if (rc != ZELRV_RC_OK)
                TraceMessage("Error, build ilp list failed - rc = <%d>\n", rc);
            else
                rc = FinishClass(repository, class_name, lists.clps, lists.ilps, clp_nodes, ilp_nodes);
        }
    }
    ZELRV_ClassPropertyList_Free(&lists.clps);
    ZELRV_InstancePropertyList_Free(&lists.ilps);
    TraceMessage("End, rc = <%d>", rc);
    return rc;
}

}  // namespace

int32_t zelex::ListClassNames(ZELRV_Repository *repository, char *list, std::size_t list_size, int32_t *count) {
    SetOperationName("ZELEx_GetClassList");
    TraceMessage("Started...");
    return GetClassList(repository, list, list_size, count);
}

int32_t ZELEx_GetClassList(ZELRV_Repository *repository, char *list, int32_t *count) {
    return Guarded([&] { return ListClassNames(repository, list, kUnboundedBuffer, count); });
}

int ZELEx_IfClassExists(ZELRV_Repository *repository, const char *class_name) {
    int32_t answer = Guarded([&] {
        SetOperationName("ZELEx_IfClassExists");
        TraceMessage("Started...");
        return IfClassExists(repository, class_name);
    });
    return answer == 1 ? 1 : 0;
}

int32_t ZELEx_EnumSubClasses(ZELRV_Repository *repository, const char *super_class_name, char *list, int32_t *count) {
    return Guarded([&] { return EnumSubClasses(repository, super_class_name, list, count); });
}

int32_t ZELEx_EnumAllSubClasses(ZELRV_Repository *repository, const char *class_name, char **result,
                                int32_t leaves_only) {
    return Guarded([&] {
        if (result == nullptr || class_name == nullptr) {
            SetOperationName("ZELEx_EnumAllSubClasses");
            TraceMessage("Started...");
            TraceMessage("End, rc = %d", ZELRV_RC_INVALID_POINTER);
            return static_cast<int32_t>(ZELRV_RC_INVALID_POINTER);
        }
        return EnumAllSubClasses(repository, class_name, result, leaves_only);
    });
}

int32_t ZELEx_CreateClass(ZELRV_Repository *repository, const char *class_name, const PropertyStruct *clps,
                          const PropertyStruct *ilps) {
    return Guarded([&] {
        SetOperationName("ZELEx_CreateClass");
        return CreateClass(repository, class_name, clps, ilps);
    });
}
