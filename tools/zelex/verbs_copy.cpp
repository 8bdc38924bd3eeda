// verbs_copy.cpp - copying objects into another repository and keeping
// the copies up to date:
//
//   zelex copy CLASS OBJECT --to DEST [--prefix P] [-r]
//   zelex update-copy CLASS OBJECT --to DEST [--prefix P] [--severity]
//                     [--status-only] [--existing-only]
//
// The source is --repo (or the default repository).  A copy keeps its
// source's UUID, so the tool recognises an object that already has a copy
// in DEST and refuses to copy it again (update-copy brings it up to date).
// copy -r also copies everything included below the object, and the
// inclusions, all in one batch of the destination: all or nothing.
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "lookups.h"
#include "output.h"
#include "values.h"
#include "verb.h"
#include "zelex.h"

namespace zelex_tool {
namespace {

// The object the verb names, as an item (a class with UUIDs only).
int ItemOf(const Call &call, Item *item) {
    if (call.object.property != "uuid")
        return Refuse(call.verb, call.object.cls + " objects have no UUID: a copy could not be told from them");
    item->cls = call.object.cls;
    std::memcpy(item->uuid.bytes, call.object.value.data, 16);
    int32_t count = 0;
    if (const int32_t rc = FindByUuid(call.repository, item->cls, item->uuid, &count, &item->name); rc != 0)
        return Fail(rc, call.object.label);
    return 0;
}

// Opens the destination named by --to.
int OpenDestination(const Call &call, Session *session, std::string *path) {
    if (!call.Value("--to", path)) return UsageError(call.verb, "--to DEST is required");
    if (path->empty()) return UsageError(call.verb, "--to needs a repository file");
    if (const int32_t rc = session->Open(*path); rc != 0) return ReportOpenFailure(rc, *path);
    return 0;
}

// Everything below `top` through the inclusions of the class "Inclusion"
// (each object once, however often it is included), and those inclusions.
int32_t CollectTree(ZELRV_Repository *repository, const Item &top, std::vector<Item> *objects,
                    std::vector<ZELEx_UUID> *inclusions) {
    std::set<std::pair<std::string, std::string>> seen = {{top.cls, UuidText(top.uuid)}};
    objects->push_back(top);
    for (std::size_t next = 0; next < objects->size(); ++next) {
        const ZELEx_UUID parent = (*objects)[next].uuid;
        const std::string parent_class = (*objects)[next].cls;
        Equality criteria("parent_uuid", ZELRV_TYPE_UUID, 16, parent.bytes);
        SelectedObjects found;
        int32_t rc = ZELRV_ObjectList_Select(repository, "Inclusion", criteria.criteria,
                                             "uuid,parent_class,child_class,child_uuid", 0, &found.list, &found.count,
                                             0, nullptr);
        if (rc != 0) return rc;
        for (int32_t i = 0; i < found.count; ++i) {
            ZELRV_Object *inclusion = nullptr;
            rc = ZELRV_Object_GetNext(found.list, &inclusion, nullptr);
            if (rc != 0 && rc != ZELRV_RC_MORE_DATA) return rc;
            Item child;
            ZELEx_UUID inclusion_uuid{};
            child.cls = TextOf(inclusion, "child_class");
            if (TextOf(inclusion, "parent_class") != parent_class || !UuidOf(inclusion, "child_uuid", &child.uuid) ||
                !UuidOf(inclusion, "uuid", &inclusion_uuid))
                continue;
            // An inclusion whose child no longer exists is left behind.
            int32_t count = 0;
            rc = FindByUuid(repository, child.cls, child.uuid, &count, &child.name);
            if (rc == ZELRV_RC_INVALID_CLASS || (rc == 0 && count == 0)) continue;
            if (rc != 0) return rc;
            inclusions->push_back(inclusion_uuid);
            if (seen.insert({child.cls, UuidText(child.uuid)}).second) objects->push_back(std::move(child));
        }
    }
    return 0;
}

}  // namespace

int RunCopy(const Call &call) {
    Item top;
    if (const int code = ItemOf(call, &top); code != 0) return code;
    std::string prefix;
    const bool prefixed = call.Value("--prefix", &prefix) && !prefix.empty();
    if (prefixed) {
        // The prefixed copy is made by name: the name must be the object's own.
        int32_t count = 0;
        if (const int32_t rc = FindByName(call.repository, top.cls, top.name, &count, nullptr); rc != 0)
            return Fail(rc, Label(top));
        if (count != 1)
            return Refuse(call.verb, "--prefix needs a name that only this object has; " + std::to_string(count) + " " +
                                         top.cls + " objects are named \"" + top.name + "\"");
    }
    Session destination;
    std::string dest_path;
    if (const int code = OpenDestination(call, &destination, &dest_path); code != 0) return code;
    ZELRV_Repository *dest = destination.repository();

    std::vector<Item> objects;
    std::vector<ZELEx_UUID> inclusions;
    if (call.Flag("--recursive")) {
        if (const int32_t rc = CollectTree(call.repository, top, &objects, &inclusions); rc != 0)
            return Fail(rc, Label(top));
    } else {
        objects.push_back(top);
    }
    // Nothing is copied when any object already has a copy there.
    for (const Item &item : objects) {
        int32_t count = 0;
        const int32_t rc = FindByUuid(dest, item.cls, item.uuid, &count, nullptr);
        if (rc == ZELRV_RC_INVALID_CLASS) return Fail(rc, dest_path + " has no class " + item.cls);
        if (rc != 0) return Fail(rc, dest_path);
        if (count > 0)
            return Refuse(call.verb, Label(item) + " already has a copy in " + dest_path +
                                         " (the same UUID); bring it up to date with \"zelex update-copy\"");
    }

    // One batch: every copy is committed together, or none.
    if (const int32_t rc = ZELRV_Repository_BeginBatch(dest); rc != 0) return Fail(rc, dest_path);
    std::size_t inclusions_copied = 0;
    int32_t rc = 0;
    std::string failed;
    for (std::size_t i = 0; rc == 0 && i < objects.size(); ++i) {
        const Item &item = objects[i];
        rc = i == 0 && prefixed
                 ? ZELEx_CopyObject(call.repository, dest, item.cls.c_str(), item.name.c_str(), prefix.c_str())
                 : ZELEx_CopyObjectByUuid(call.repository, dest, item.uuid, item.cls.c_str());
        if (rc != 0) failed = Label(item);
    }
    for (std::size_t i = 0; rc == 0 && i < inclusions.size(); ++i) {
        // An inclusion copied earlier (with another tree) is not made twice.
        int32_t count = 0;
        rc = FindByUuid(dest, "Inclusion", inclusions[i], &count, nullptr);
        if (rc == 0 && count == 0) {
            rc = ZELEx_CopyObjectByUuid(call.repository, dest, inclusions[i], "Inclusion");
            inclusions_copied += rc == 0 ? 1 : 0;
        }
        if (rc != 0) failed = "Inclusion " + UuidText(inclusions[i]);
    }
    const int32_t end = ZELRV_Repository_EndBatch(dest, rc == 0 ? 1 : 0);
    if (rc != 0) return Fail(rc, failed + " (nothing was copied)");
    if (end != 0) return Fail(end, dest_path + " (nothing was copied)");
    if (call.plain) {
        PrintRows(true, {}, {{std::to_string(objects.size()), std::to_string(inclusions_copied)}});
    } else {
        std::printf("copied %s to %s: %zu object%s, %zu inclusion%s\n", Label(top).c_str(), dest_path.c_str(),
                    objects.size(), objects.size() == 1 ? "" : "s", inclusions_copied,
                    inclusions_copied == 1 ? "" : "s");
    }
    return 0;
}

int RunUpdateCopy(const Call &call) {
    Item top;
    if (const int code = ItemOf(call, &top); code != 0) return code;
    std::string prefix;
    call.Value("--prefix", &prefix);
    // The copy is found by name: the source's name must be its own.
    int32_t count = 0;
    if (const int32_t rc = FindByName(call.repository, top.cls, top.name, &count, nullptr); rc != 0)
        return Fail(rc, Label(top));
    if (count != 1)
        return Refuse(call.verb, std::to_string(count) + " " + top.cls + " objects are named \"" + top.name +
                                     "\"; the copy is found by the name, which must be the object's own");
    Session destination;
    std::string dest_path;
    if (const int code = OpenDestination(call, &destination, &dest_path); code != 0) return code;
    const std::string copy_name = prefix + top.name;
    int32_t rc = FindByName(destination.repository(), top.cls, copy_name, &count, nullptr);
    if (rc != 0) return Fail(rc, dest_path);
    if (count == 0)
        return Refuse(call.verb, dest_path + " has no " + top.cls + " named \"" + copy_name +
                                     "\"; make the copy with \"zelex copy\"");
    if (count > 1)
        return Refuse(call.verb, std::to_string(count) + " " + top.cls + " objects are named \"" + copy_name +
                                     "\" in " + dest_path + ": the update would change them all");
    // And it must be a copy of this object: the same UUID.
    std::string found_name;
    rc = FindByUuid(destination.repository(), top.cls, top.uuid, &count, &found_name);
    if (rc != 0) return Fail(rc, dest_path);
    if (count != 1 || found_name != copy_name)
        return Refuse(call.verb, top.cls + " " + copy_name + " in " + dest_path + " is not a copy of " + Label(top) +
                                     " (another UUID)");
    rc = ZELEx_UpdateObjectCopy(call.repository, destination.repository(), top.cls.c_str(), top.name.c_str(),
                                prefix.c_str(), call.Flag("--severity") ? 1 : 0, call.Flag("--status-only") ? 1 : 0,
                                call.Flag("--existing-only") ? 1 : 0);
    if (rc != 0) return Fail(rc, Label(top) + " -> " + dest_path);
    if (!call.plain) std::printf("updated %s %s in %s\n", top.cls.c_str(), copy_name.c_str(), dest_path.c_str());
    return 0;
}

}  // namespace zelex_tool
