// deletion.cpp - deleting one object (by class and name, or by UUID), and
// an object with everything included below it, depth first.
#include <memory>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "associations/inclusions.h"
#include "frame/frame.h"
#include "zelex.h"

namespace zelex {
namespace {

// Deletes the objects of `class_name` whose UUID is `uuid`, tracing under
// the current name.
int32_t DeleteByUuid(ZELRV_Repository *repository, const ZELEx_UUID &uuid, const char *class_name) {
    // The criteria are built once and kept over every attempt.
    QueryResources criteria;
    int32_t rc = ZELRV_ObjectCriteria_Allocate(&criteria.object_criteria, 1);
    if (rc != 0) {
        TraceMessage("Unable to allocate list for object criteria");
    } else {
        TraceMessage("Allocate successful");
        rc = ZELRV_ObjectCriteria_Add(criteria.object_criteria, "uuid", ZELRV_TYPE_UUID, 16, uuid.bytes, 0, 1);
        if (rc != 0) {
            TraceMessage("Error creating criteria - %d", rc);
        } else {
            TraceMessage("Successfully added uuid to criteria");
        }
    }
    if (rc == 0) {
        int32_t deleted = 0;
        QueryResources nothing_held;
        rc = RetryLoop(nothing_held, [&] {
            deleted = 0;
            return ZELRV_Object_Delete(repository, class_name, criteria.object_criteria, &deleted);
        });
        if (rc == 0) {
            TraceMessage("%d objects deleted", deleted);  // none is not an error
        } else if (rc != ZELRV_RC_DATABASE) {
            TraceMessage("Error deleting objects - %d\n", rc);
        }
    }
    criteria.Release();
    TraceMessage("End, rc = %d", rc);
    return rc;
}

int32_t DeleteObject(ZELRV_Repository *repository, const char *object_name, const char *class_name) {
    SetOperationName("ZELEx_DeleteObject");
    TraceMessage("Started..");
    ZELEx_UUID uuid{};
    const int32_t rc = ZELEx_GetUuidByClassAndName(repository, class_name, object_name, &uuid);
    if (rc != 0) {
        TraceMessage("Error getting uuid for object <%s> class <%s> - error %d\n", TraceText(object_name),
                     TraceText(class_name), rc);
        TraceMessage("End, rc = %d", rc);
        return rc;
    }
    return DeleteByUuid(repository, uuid, class_name);
}

// One object of a recursive deletion: its children, listed when it is
// first reached, and how far the walk over them has come.
struct PendingObject {
    explicit PendingObject(RelatedObject o) : object(std::move(o)) {}
    RelatedObject object;
    bool listed = false;
    std::vector<RelatedObject> children;
    std::size_t next = 0;
};

// Lists the children of `pending` as the two-call enumeration hands them
// over.  Returns 0 or the code that ends the deletion.
int32_t ListChildren(ZELRV_Repository *repository, PendingObject &pending) {
    const char *class_name = pending.object.class_name.c_str();
    ZELEx_UUID uuid{};
    int32_t rc = ZELEx_GetUuidByClassAndName(repository, class_name, pending.object.name.c_str(), &uuid);
    if (rc != 0) return rc;
    uint32_t count = 0;
    rc = EnumInclusions(repository, uuid, class_name, nullptr, &count, nullptr, nullptr, InclusionDirection::kChildren,
                        &pending.children);
    if (rc != 0 || count == 0) return rc;
    // The copying call hands the lists over (and empties the process-wide
    // store); the walk itself uses the children as the counting call found
    // them, so that a name holding "," is never split.
    std::unique_ptr<char[]> names, classes;
    try {
        names = std::make_unique<char[]>(std::size_t{count} * kInclusionNameItemSize);
        classes = std::make_unique<char[]>(std::size_t{count} * kInclusionClassItemSize);
    } catch (const std::bad_alloc &) {
        return ZELEX_RC_NO_MEMORY;
    }
    HandOverInclusions(InclusionDirection::kChildren, &count, names.get(), std::size_t{count} * kInclusionNameItemSize,
                       classes.get(), std::size_t{count} * kInclusionClassItemSize);
    return 0;
}

// Deletes the object and everything included below it, each included
// object (and everything below it) before the object that includes it.
// The walk keeps its own stack, so the depth of the tree is not bounded by
// the thread's stack.  An object whose deletion is already under way (a
// cycle of inclusions) is not entered again: it is deleted when its own
// turn ends; one listed again after it was deleted (identical inclusions)
// is passed over.  The first failure ends the deletion with its code, and every
// object that includes the failed one stays: a repeated call finishes the
// job.
int32_t DeleteRecursively(ZELRV_Repository *repository, const char *object_name, const char *class_name) {
    if (object_name == nullptr || class_name == nullptr) return DeleteObject(repository, object_name, class_name);
    using Key = std::pair<std::string, std::string>;  // class, name
    std::vector<PendingObject> stack;
    std::set<Key> under_way;
    std::set<Key> deleted;  // listed twice (identical inclusions): deleted once
    stack.emplace_back(RelatedObject{object_name, class_name});
    under_way.emplace(stack.back().object.class_name, stack.back().object.name);
    while (!stack.empty()) {
        PendingObject &top = stack.back();
        if (!top.listed) {
            top.listed = true;
            const int32_t rc = ListChildren(repository, top);
            if (rc != 0) return rc;
            continue;
        }
        if (top.next < top.children.size()) {
            RelatedObject child = top.children[top.next++];
            if (deleted.count(Key{child.class_name, child.name}) != 0) continue;
            if (!under_way.emplace(child.class_name, child.name).second) continue;
            stack.emplace_back(std::move(child));
            continue;
        }
        const int32_t rc = DeleteObject(repository, top.object.name.c_str(), top.object.class_name.c_str());
        if (rc != 0) return rc;
        Key done{top.object.class_name, top.object.name};
        under_way.erase(done);
        deleted.insert(std::move(done));
        stack.pop_back();
    }
    return 0;
}

}  // namespace
}  // namespace zelex

using zelex::Guarded;

extern "C" {

int32_t ZELEx_DeleteObject(ZELRV_Repository *repository, const char *object_name, const char *class_name) {
    return Guarded([&] { return zelex::DeleteObject(repository, object_name, class_name); });
}

int32_t ZELEx_DeleteObjectByUuid(ZELRV_Repository *repository, ZELEx_UUID uuid, const char *class_name) {
    return Guarded([&] { return zelex::DeleteByUuid(repository, uuid, class_name); });
}

int32_t ZELEx_DeleteObjectEx(ZELRV_Repository *repository, const char *object_name, const char *class_name,
                             int recursive) {
    return Guarded([&] {
        if (recursive == 0) return zelex::DeleteObject(repository, object_name, class_name);
        return zelex::DeleteRecursively(repository, object_name, class_name);
    });
}

}  // extern "C"
