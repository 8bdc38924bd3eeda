// verbs_repository.cpp - the verbs that make and fill a repository and list
// its classes:
//
//   zelex init [REPO] [--schema FILE] [--exist-ok]   create a repository
//   zelex schema [REPO] FILE                         load a schema file into it
//   zelex classes [REPO | --repo REPO]               every class and its superclass
//   zelex check [--fix]                              the database's own check and the
//                                                    inclusions whose ends are gone
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "json_values.h"
#include "output.h"
#include "values.h"
#include "verb.h"

namespace zelex_tool {
namespace {

// The verbs here turn repository calls into printed rows, JSON or refusals, and each returns the
// process result. RunInit creates the repository file and, given --schema, opens a Session and
// loads the file through LoadSchema, removing the repository again when either step fails.
// LoadSchema reports its own failure, putting the file name in front unless the error already
// starts with "FILE:". RunClasses collects every class name and frees the list before asking
// SuperClass about each name. RunCheck hands AddFinding and a Findings to the repository check as
// callback and context, then turns the rows and counters into output, a hint and the exit result.
int32_t LoadSchema(ZELRV_Repository *repository, const std::string &file) {
    char error[512] = "";
    const int32_t rc = ZELRV_Schema_LoadFile(repository, file.c_str(), error, sizeof error);
    // A file that cannot be read is named in the error already.
    const std::string_view text = error;
    // For a file "s.txt", the error "bad token" becomes "s.txt: bad token", while "s.txt: cannot
    // open" is kept as it stands.
    if (rc != 0) Fail(rc, text.starts_with(file + ":") ? std::string(text) : file + ": " + error);
    return rc;
}

// Removes a repository file and the database's side files.
void RemoveRepository(const std::string &path) { ZELRV_Repository_Remove(path.c_str()); }

// The value of "super_class_name" of `cls` ("" when it has none).
std::string SuperClass(ZELRV_Repository *repo, const char *cls) {
    ZELRV_ClassPropertyList *defs = nullptr;
    std::string super;
    if (ZELRV_ClassPropertyDefList_Select(repo, cls, "super_class_name", &defs) == 0) {
        ClassPropertyRecord record{};
        record.marker = 1;
        // The buffer is one byte longer than the ZELRV_DATA_MAX passed to the conversion, leaving
        // room for the terminator.
        char text[ZELRV_DATA_MAX + 1];
        // Any failure of the select, get or conversion leaves the result empty, so a failed lookup
        // reads the same as a class with no superclass.
        if (ZELRV_ClassPropertyDef_Get(defs, "super_class_name", &record, 0) == 0 &&
            ZELRV_Data_ToString(&record.value, ZELRV_DATA_MAX, text) == 0)
            super = text;
    }
    // The list is freed whether or not the select succeeded.
    ZELRV_ClassPropertyList_Free(&defs);
    return super;
}

// The text of a UUID an association records ("(none)" when it records none).
std::string EndUuid(const unsigned char uuid[16], int32_t has_uuid) {
    if (has_uuid == 0) return "(none)";
    ZELData value{};
    // The 16 raw bytes are wrapped in a ZELData so RenderValue prints them the way it prints any
    // UUID value.
    ZELRV_Data_Set(&value, ZELRV_TYPE_UUID, 16, uuid);
    return RenderValue(value, ZELRV_TYPE_UUID);
}

// What "check" collects from the findings.
struct Findings {
    // One row per finding, in the order the check reports them.
    std::vector<Row> rows;
    std::size_t removed = 0;              // dangling inclusions removed
    // Kept dangling inclusions; dangling_links and database count kept links and the database's
    // own findings.
    std::size_t dangling_inclusions = 0;  // ... found and still there
    std::size_t dangling_links = 0;
    std::size_t database = 0;
};

// One row of "check" for a finding: PROBLEM, OBJECT, DETAIL.
void AddFinding(const ZELRV_CheckFinding *finding, void *context) {
    auto *found = static_cast<Findings *>(context);
    // Database findings name no object, and RunCheck turns the empty OBJECT into null in JSON.
    if (finding->kind == ZELRV_CHECK_DATABASE) {
        ++found->database;
        found->rows.push_back({"database", "", finding->text});
        return;
    }
    std::vector<std::string> gone;
    // Only missing ends go into the detail, each as role, class and UUID, for example "parent (no
    // class) (none) does not exist".
    for (const ZELRV_CheckEnd &end : finding->ends) {
        if (end.missing == 0) continue;
        gone.push_back(std::string(end.role) + " " + (end.class_name[0] != '\0' ? end.class_name : "(no class)") + " " +
                       EndUuid(end.uuid, end.has_uuid));
    }
    std::string detail = gone.size() == 2 ? gone[0] + " and " + gone[1] + " do not exist" : gone[0] + " does not exist";
    // Every finding raises exactly one counter, so the four counters together equal rows.size().
    if (finding->removed != 0) {
        ++found->removed;
    } else {
        ++(finding->kind == ZELRV_CHECK_DANGLING_LINK ? found->dangling_links : found->dangling_inclusions);
    }
    found->rows.push_back({finding->removed != 0 ? "removed" : "dangling",
                           std::string(finding->class_name) + " " + EndUuid(finding->uuid, 1), detail});
}

}  // namespace

int RunCheck(const Call &call) {
    const bool fix = call.Flag("--fix");
    Findings found;
    int32_t count = 0;
    const int32_t rc =
        ZELRV_Repository_Check(call.repository, fix ? ZELRV_CHECK_REMOVE_DANGLING : 0, AddFinding, &found, &count);
    if (call.json) {
        Json problems = Json::array();
        for (const Row &row : found.rows)
            problems.push_back(
                {{"problem", row[0]}, {"object", row[1].empty() ? Json() : Json(row[1])}, {"detail", row[2]}});
        // JSON is printed only when the check succeeded; a failure is reported by Fail instead.
        if (rc == 0) PrintJson({{"repository", call.repository_path}, {"problems", std::move(problems)}});
    } else if (!found.rows.empty()) {
        PrintRows(call.plain, {"PROBLEM", "OBJECT", "DETAIL"}, found.rows);
    }
    if (rc != 0) return Fail(rc, call.repository_path);
    if (!call.plain && !call.json) {
        if (found.rows.empty()) std::printf("%s: no problems found\n", call.repository_path.c_str());
        if (found.removed > 0) PrintCount(found.removed, "dangling inclusion removed", "dangling inclusions removed");
    }
    // Removed findings are not problems: 3 rows with 2 removed give "1 problem found".
    const std::size_t remaining = found.rows.size() - found.removed;
    if (remaining == 0) return 0;
    std::string message = std::to_string(remaining) + (remaining == 1 ? " problem" : " problems") + " found";
    // Under --fix, an inclusion still counted as dangling means the removal did not happen, and
    // the refusal says so.
    if (fix && found.dangling_inclusions > 0)
        return Refuse(call.verb, message + "; the database's own check failed: nothing was removed");
    std::vector<std::string> hints;
    if (found.dangling_inclusions > 0) hints.emplace_back("--fix removes the dangling inclusions");
    if (found.dangling_links > 0)
        hints.emplace_back(
            "dangling links are kept, their ends may be in another repository: zelex delete CLASS --uuid UUID removes "
            "one");
    // With both hints the message reads "2 problems found (--fix removes ...; dangling links are
    // kept ...)".
    for (std::size_t i = 0; i < hints.size(); ++i) message += (i == 0 ? " (" : "; ") + hints[i];
    if (!hints.empty()) message += ")";
    return Refuse(call.verb, message);
}

int RunInit(const Call &call) {
    std::string schema;
    const bool with_schema = call.Value("--schema", &schema);
    const std::string &repo = call.repository_path;
    // The folder is made before the create, so a path in a new folder works; errno is read right
    // after the failure.
    if (!MakeParentFolder(repo)) {
        return Fail(ZELRV_RC_SYSTEM_ERROR, repo + ": cannot make its folder: " + std::strerror(errno));
    }
    int32_t rc = ZELRV_Repository_Create(repo.c_str());
    // --exist-ok treats an existing repository as success and leaves it untouched, so any --schema
    // is not loaded.
    if (rc == ZELRV_RC_CLASS_EXISTS && call.Flag("--exist-ok")) {
        if (!call.plain) std::printf("%s: repository exists, kept as it is\n", repo.c_str());
        return 0;
    }
    if (rc == ZELRV_RC_CLASS_EXISTS) {
        return Refuse(call.verb, repo + ": a repository exists there already (--exist-ok keeps it)");
    }
    if (rc == ZELRV_RC_INVALID_REPOSITORY) {
        return Refuse(call.verb, repo + ": the file exists and is not a repository");
    }
    if (rc != 0) {
        char reason[512] = "";
        ZELRV_Repository_GetOpenError(reason, sizeof reason);
        // The reason text is added only when the library recorded one.
        return Fail(rc, reason[0] != '\0' ? repo + ": " + reason : repo);
    }
    if (with_schema) {
        // A failed init leaves nothing behind: the repository goes again.
        int32_t loaded = 0;
        {
            Session session;
            loaded = session.Open(repo);
            // An open failure is reported here and LoadSchema reports its own, so the return of 1
            // below prints nothing more.
            if (loaded != 0) Fail(loaded, repo);
            if (loaded == 0) loaded = LoadSchema(session.repository(), schema);
        }
        if (loaded != 0) {
            RemoveRepository(repo);
            return 1;
        }
    }
    if (!call.plain)
        std::printf("%s: repository created%s\n", repo.c_str(), with_schema ? (" with " + schema).c_str() : "");
    return 0;
}

int RunSchema(const Call &call) {
    // words[0] is the schema file; LoadSchema has already printed any error.
    if (LoadSchema(call.repository, call.words[0]) != 0) return 1;
    if (!call.plain) std::printf("%s: loaded %s\n", call.repository_path.c_str(), call.words[0].c_str());
    return 0;
}

int RunClasses(const Call &call) {
    ZELRV_ClassCriteria *criteria = nullptr;
    ZELRV_ClassNameList *list = nullptr;
    std::vector<std::string> names;
    // Each step runs only when the one before returned 0.
    int32_t rc = ZELRV_ClassCriteria_Allocate(&criteria);
    if (rc == 0) rc = ZELRV_ClassNameList_Select(call.repository, criteria, &list, 0);
    char name[ZELRV_NAME_BUFFER_SIZE];
    // GetNext returns ZELRV_RC_MORE_DATA while names follow and 0 with the last name, and both
    // carry a name. ZELRV_RC_END_OF_DATA carries none and counts as success, as for an empty
    // repository.
    while (rc == 0) {
        rc = ZELRV_ClassNameList_GetNext(list, name);
        if (rc == 0 || rc == ZELRV_RC_MORE_DATA) names.push_back(name);
        if (rc == ZELRV_RC_MORE_DATA)
            rc = 0;
        else if (rc == 0)
            break;
    }
    // The list and criteria are freed before any failure return.
    ZELRV_ClassNameList_Free(&list);
    ZELRV_ClassCriteria_Free(&criteria);
    if (rc != 0 && rc != ZELRV_RC_END_OF_DATA) return Fail(rc, call.repository_path);

    std::vector<Row> rows;
    Json classes = Json::array();
    for (const std::string &n : names) {
        const std::string super = SuperClass(call.repository, n.c_str());
        if (call.json)
            classes.push_back({{"class", n}, {"superclass", super.empty() ? Json() : Json(super)}});
        else
            rows.push_back({n, super.empty() && !call.plain ? "-" : super});
    }
    if (call.json)
        PrintJson(classes);
    else
        PrintRows(call.plain, {"CLASS", "SUPERCLASS"}, rows);
    return 0;
}

}  // namespace zelex_tool
