// verbs_repository.cpp - the verbs that make and fill a repository and list
// its classes:
//
//   zelex init [REPO] [--schema FILE] [--exist-ok]   create a repository
//   zelex schema REPO FILE                           load a schema file into it
//   zelex classes [REPO | --repo REPO]               every class and its superclass
#include <cstdio>
#include <string>
#include <vector>

#include "output.h"
#include "verb.h"

namespace zelex_tool {
namespace {

int32_t LoadSchema(ZELRV_Repository *repository, const std::string &file) {
    char error[512] = "";
    const int32_t rc = ZELRV_Schema_LoadFile(repository, file.c_str(), error, sizeof error);
    if (rc != 0) Fail(rc, file + ": " + error);
    return rc;
}

// The value of "super_class_name" of `cls` ("" when it has none).
std::string SuperClass(ZELRV_Repository *repo, const char *cls) {
    ZELRV_ClassPropertyList *defs = nullptr;
    std::string super;
    if (ZELRV_ClassPropertyDefList_Select(repo, cls, "super_class_name", &defs) == 0) {
        ClassPropertyRecord record{};
        record.marker = 1;
        char text[ZELRV_DATA_MAX + 1];
        if (ZELRV_ClassPropertyDef_Get(defs, "super_class_name", &record, 0) == 0 &&
            ZELRV_Data_ToString(&record.value, ZELRV_DATA_MAX, text) == 0)
            super = text;
    }
    ZELRV_ClassPropertyList_Free(&defs);
    return super;
}

}  // namespace

int RunInit(const Call &call) {
    std::string schema;
    const bool with_schema = call.Value("--schema", &schema);
    const std::string repo = call.words.empty() ? DefaultRepositoryPath() : call.words[0];
    if (call.words.empty() && !MakeParentFolder(repo)) return Fail(ZELRV_RC_SYSTEM_ERROR, repo);
    int32_t rc = ZELRV_Repository_Create(repo.c_str());
    if (rc == ZELRV_RC_CLASS_EXISTS && call.Flag("--exist-ok")) {
        if (!call.plain) std::printf("%s: repository exists, kept as it is\n", repo.c_str());
        return 0;
    }
    if (rc == ZELRV_RC_CLASS_EXISTS) return Fail(rc, repo + " is already a repository");
    if (rc != 0) return Fail(rc, repo);
    if (with_schema) {
        Session session;
        rc = session.Open(repo);
        if (rc != 0) return Fail(rc, repo);
        if (LoadSchema(session.repository(), schema) != 0) return 1;
    }
    if (!call.plain)
        std::printf("%s: repository created%s\n", repo.c_str(), with_schema ? (" with " + schema).c_str() : "");
    return 0;
}

int RunSchema(const Call &call) {
    if (LoadSchema(call.repository, call.words[0]) != 0) return 1;
    if (!call.plain) std::printf("%s: loaded %s\n", call.repository_path.c_str(), call.words[0].c_str());
    return 0;
}

int RunClasses(const Call &call) {
    ZELRV_ClassCriteria *criteria = nullptr;
    ZELRV_ClassNameList *list = nullptr;
    std::vector<std::string> names;
    int32_t rc = ZELRV_ClassCriteria_Allocate(&criteria);
    if (rc == 0) rc = ZELRV_ClassNameList_Select(call.repository, criteria, &list, 0);
    char name[ZELRV_NAME_BUFFER_SIZE];
    while (rc == 0) {
        rc = ZELRV_ClassNameList_GetNext(list, name);
        if (rc == 0 || rc == ZELRV_RC_MORE_DATA) names.push_back(name);
        if (rc == ZELRV_RC_MORE_DATA) rc = 0;
        else if (rc == 0) break;
    }
    ZELRV_ClassNameList_Free(&list);
    ZELRV_ClassCriteria_Free(&criteria);
    if (rc != 0 && rc != ZELRV_RC_END_OF_DATA) return Fail(rc, call.repository_path);

    if (call.plain) {
        PrintLines(names);
        return 0;
    }
    std::vector<Row> rows;
    for (const std::string &n : names) {
        std::string super = SuperClass(call.repository, n.c_str());
        rows.push_back({n, super.empty() ? "-" : super});
    }
    PrintTable({"CLASS", "SUPERCLASS"}, rows);
    return 0;
}

}  // namespace zelex_tool
