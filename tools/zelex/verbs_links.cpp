// verbs_links.cpp - links between objects:
//
//   zelex link SRC_CLASS SRC DEST_CLASS DEST [--class C]    make a link
//   zelex unlink SRC_CLASS SRC DEST_CLASS DEST [--class C]  remove the links
//   zelex links CLASS OBJECT                                the object's links
//   zelex link-check LINK_UUID [--in REPO] [--class C] [--sequence]
//
// A link is an object of the class "Link" (or of a class below it) whose
// properties name its source and destination by class and UUID.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "json_values.h"
#include "lookups.h"
#include "output.h"
#include "values.h"
#include "verb.h"
#include "zelex.h"

namespace zelex_tool {
namespace {

// The link class of --class ("Link" without it).  Returns 0, or the exit
// code after refusing a class that is not a link class.
int LinkClass(const Call &call, std::string *cls) {
    // Without --class the link class is "Link"; ZELEx_IsLinkClass must return exactly 1, so any
    // other result, an error code included, refuses the class.
    if (!call.Value("--class", cls)) *cls = "Link";
    if (ZELEx_IsLinkClass(call.repository, cls->c_str()) != 1)
        return Refuse(call.verb, "\"" + *cls + "\" is not a link class (\"Link\" or a class derived from it)");
    return 0;
}

// The two ends named by the words SRC_CLASS SRC DEST_CLASS DEST, each the
// only object of its class with its name.  Returns 0 or the exit code.
int Ends(const Call &call, Item *source, Item *dest) {
    // The array lets one loop fill both ends: i = 0 reads words 0 and 1 (SRC_CLASS SRC), and i = 1
    // reads words 2 and 3 (DEST_CLASS DEST).
    Item *ends[] = {source, dest};
    for (int i = 0; i < 2; ++i) {
        ends[i]->cls = call.words[static_cast<std::size_t>(2 * i)];
        ends[i]->name = call.words[static_cast<std::size_t>(2 * i + 1)];
        int32_t count = 0;
        // FindByName counts the objects of the class that carry the name and fills in the UUID; a
        // failed lookup is reported against the class.
        const int32_t rc = FindByName(call.repository, ends[i]->cls, ends[i]->name, &count, &ends[i]->uuid);
        if (rc != 0) return Fail(rc, ends[i]->cls);
        // A count of zero means no object has that name, so the end's label is reported as an
        // invalid object.
        if (count == 0) return Fail(ZELRV_RC_INVALID_OBJECT, Label(*ends[i]));
        // Two or more matches are refused because the link calls below name each end by class and
        // name alone, which would not pick out one object.
        if (count > 1)
            return Refuse(call.verb, std::to_string(count) + " " + ends[i]->cls + " objects are named \"" +
                                         ends[i]->name + "\"; a link needs ends whose names are their own");
    }
    return 0;
}

// "SRC -> DEST" in the form of Label, used for every message about a pair of ends.
std::string Arrow(const Item &source, const Item &dest) { return Label(source) + " -> " + Label(dest); }

}  // namespace

int RunLink(const Call &call) {
    std::string cls;
    Item source, dest;
    // The class is checked before the ends, so a bad --class is refused without any name lookups.
    if (const int code = LinkClass(call, &cls); code != 0) return code;
    if (const int code = Ends(call, &source, &dest); code != 0) return code;
    ZELEx_UUID link{};
    const int32_t rc = ZELEx_CreateLinkEx(call.repository, cls.c_str(), source.name.c_str(), dest.name.c_str(),
                                          source.cls.c_str(), dest.cls.c_str(), &link);
    if (rc != 0) return Fail(rc, Arrow(source, dest));
    // --plain prints only the new link's UUID as a single record.
    if (call.plain)
        PrintRows(true, {}, {{UuidText(link)}});
    else
        std::printf("linked %s (%s %s)\n", Arrow(source, dest).c_str(), cls.c_str(), UuidText(link).c_str());
    return 0;
}

int RunUnlink(const Call &call) {
    std::string cls;
    Item source, dest;
    if (const int code = LinkClass(call, &cls); code != 0) return code;
    if (const int code = Ends(call, &source, &dest); code != 0) return code;
    const int32_t rc = ZELEx_DeleteLinkEx(call.repository, cls.c_str(), source.name.c_str(), dest.name.c_str(),
                                          source.cls.c_str(), dest.cls.c_str());
    // ZELRV_RC_NO_MATCH means no link of this class joins the two ends; it is refused with a
    // message rather than reported as a failure.
    if (rc == ZELRV_RC_NO_MATCH) return Refuse(call.verb, "no " + cls + " link " + Arrow(source, dest));
    if (rc != 0) return Fail(rc, Arrow(source, dest));
    // On success --plain prints nothing.
    if (!call.plain) std::printf("unlinked %s\n", Arrow(source, dest).c_str());
    return 0;
}

int RunLinks(const Call &call) {
    // Links name their ends by UUID, so the object must have been found through its "uuid"
    // property; only then does call.object.value hold the 16 UUID bytes copied below.
    if (call.object.property != "uuid")
        return Refuse(call.verb, call.object.cls + " objects have no UUID: no link can name them");
    ZELEx_UUID uuid{};
    std::memcpy(uuid.bytes, call.object.value.data, 16);
    std::vector<std::string> classes;
    // The classes to search are the subtree of "Link", so links of derived classes are listed too.
    int32_t rc = Subtree(call.repository, "Link", 0, &classes);
    if (rc != 0) return Fail(rc, "Link");

    std::vector<Row> rows;
    Json links = Json::array();
    struct Direction {
        const char *here;   // the end that is this object
        const char *other;  // the other end
        const char *word;
    } directions[] = {{"source", "dest", "to"}, {"dest", "source", "from"}};
    for (const std::string &link_class : classes) {
        for (const Direction &d : directions) {
            const std::string here = d.here;
            const std::string other = d.other;
            // Selects links whose source_uuid or dest_uuid equals this object's UUID.
            Equality criteria((here + "_uuid").c_str(), ZELRV_TYPE_UUID, 16, uuid.bytes);
            SelectedObjects found;
            rc = ZELRV_ObjectList_Select(call.repository, link_class.c_str(), criteria.criteria, nullptr, 0,
                                         &found.list, &found.count, 0, nullptr);
            if (rc != 0) return Fail(rc, link_class);
            for (int32_t i = 0; i < found.count; ++i) {
                ZELRV_Object *link = nullptr;
                rc = ZELRV_Object_GetNext(found.list, &link, nullptr);
                // GetNext returns ZELRV_RC_MORE_DATA while objects remain and 0 for the last one;
                // any other code aborts the listing.
                if (rc != 0 && rc != ZELRV_RC_MORE_DATA) return Fail(rc, link_class);
                // A matching UUID is not enough: the link's class for this end must also equal the
                // object's class, or the UUID belongs to another class's object.
                if (TextOf(link, (here + "_class").c_str()) != call.object.cls) continue;  // another object's UUID
                Item end;
                ZELEx_UUID link_uuid{};
                UuidOf(link, "uuid", &link_uuid);
                end.cls = TextOf(link, (other + "_class").c_str());
                UuidOf(link, (other + "_uuid").c_str(), &end.uuid);
                int32_t count = 0;
                const int32_t looked = FindByUuid(call.repository, end.cls, end.uuid, &count, &end.name);
                // If the lookup fails or finds nothing, the other end's name shows as "(missing)"
                // (null in JSON), so links to ends that no longer exist are still listed.
                const std::string name = looked == 0 && count > 0 ? end.name : "(missing)";
                if (call.json) {
                    links.push_back({{"direction", d.word},
                                     {"class", end.cls},
                                     {"name", looked == 0 && count > 0 ? JsonText(end.name) : Json()},
                                     {"uuid", UuidText(end.uuid)},
                                     {"link_class", link_class},
                                     {"link", UuidText(link_uuid)}});
                }
                // Rows are built in JSON mode too, but they are printed only when JSON is not
                // asked for.
                rows.push_back({d.word, end.cls, name, UuidText(end.uuid), link_class, UuidText(link_uuid)});
            }
        }
    }
    if (call.json) {
        PrintJson(links);
        return 0;
    }
    PrintRows(call.plain, {"DIRECTION", "CLASS", "NAME", "UUID", "LINK_CLASS", "LINK"}, rows);
    if (!call.plain) PrintCount(rows.size(), "link", "links");
    return 0;
}

int RunLinkCheck(const Call &call) {
    ZELEx_UUID link{};
    // The UUID is parsed before the class or repository is touched, so a malformed argument is a
    // usage error.
    if (!ParseUuid(call.words[0], link.bytes))
        return UsageError(call.verb, "\"" + call.words[0] + "\" is not a UUID (8-4-4-4-12 hex digits)");
    std::string cls;
    if (const int code = LinkClass(call, &cls); code != 0) return code;
    int32_t count = 0;
    if (const int32_t rc = FindByUuid(call.repository, cls, link, &count, nullptr); rc != 0) return Fail(rc, cls);
    // The link must be the only one of its class with this UUID in the current repository; zero or
    // duplicates are refused, and the count is shown.
    if (count != 1)
        return Refuse(call.verb, std::to_string(count) + " " + cls + " links have the UUID " + call.words[0] + " in " +
                                     call.repository_path);

    // Only with --in does `other` open a second repository, which it holds until the call returns;
    // otherwise the ends are checked in the same repository that holds the link.
    Session other;
    std::string in_path = call.repository_path;
    ZELRV_Repository *check = call.repository;
    if (call.Value("--in", &in_path)) {
        if (const int32_t rc = other.Open(in_path); rc != 0) return ReportOpenFailure(rc, in_path);
        check = other.repository();
    }
    const bool by_sequence = call.Flag("--sequence");
    // The link is read from call.repository and its ends are checked in `check`; --sequence
    // chooses the Ex variant, which the refusal text below describes as also matching each end's
    // sequence number.
    const int valid = by_sequence ? ZELEx_IfLinkIsValidEx(call.repository, check, link, cls.c_str())
                                  : ZELEx_IfLinkIsValid(call.repository, check, link, cls.c_str());
    // Any result other than 1, an error code included, is reported as an invalid link.
    if (valid != 1) {
        return Refuse(call.verb, "link " + call.words[0] + " is not valid in " + in_path +
                                     (by_sequence ? ": an end is not included there with its sequence number"
                                                  : ": an end does not exist there"));
    }
    if (call.plain)
        PrintRows(true, {}, {{"valid"}});
    else
        std::printf("link %s is valid in %s\n", call.words[0].c_str(), in_path.c_str());
    return 0;
}

}  // namespace zelex_tool
