// classes.cpp - zelex classes [REPO | --repo REPO]
#include <string>
#include <vector>

#include "output.h"
#include "verb.h"

namespace {

// The value of "super_class_name" of `cls` ("" when it has none).
std::string SuperClass(ZELRV_Repository *repo, const char *cls) {
    ZELRV_ClassPropertyList *defs = nullptr;
    std::string super;
    // When the select fails, or when the definition or its conversion to text does not return 0,
    // the empty string is returned, and the table shows it as "-".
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

int Run(zelex_tool::Args &args) {
    // The repository is named as the other verbs name it (--repo REPO) or
    // by the one word.
    std::string repo;
    const bool named = args.Option("--repo", &repo);
    std::vector<std::string> words;
    // The upper bound passed is 0 when --repo was given and 1 otherwise, which matches the usage
    // "[REPO | --repo REPO]".
    if (!args.Positional(words, 0, named ? 0 : 1)) return zelex_tool::UsageError("classes", args.problem());
    if (!named) repo = words.empty() ? zelex_tool::DefaultRepositoryPath() : words[0];
    zelex_tool::Session session;
    int32_t rc = session.Open(repo);
    if (rc != 0) return zelex_tool::Fail(rc, repo);

    ZELRV_ClassCriteria *criteria = nullptr;
    ZELRV_ClassNameList *list = nullptr;
    std::vector<std::string> names;
    rc = ZELRV_ClassCriteria_Allocate(&criteria);
    if (rc == 0) rc = ZELRV_ClassNameList_Select(session.repository(), criteria, &list, 0);
    char name[ZELRV_NAME_BUFFER_SIZE];
    // GetNext returns ZELRV_RC_MORE_DATA for a name with more to follow and 0 for the last name;
    // both are stored. Any other code ends the loop without storing a name. For three classes,
    // MORE_DATA, MORE_DATA, 0 gives three names and rc 0.
    while (rc == 0) {
        rc = ZELRV_ClassNameList_GetNext(list, name);
        if (rc == 0 || rc == ZELRV_RC_MORE_DATA) names.push_back(name);
        if (rc == ZELRV_RC_MORE_DATA) rc = 0;
        else if (rc == 0) break;
    }
    // Both handles are freed before rc is checked, so they are released on the failure path as
    // well.
    ZELRV_ClassNameList_Free(&list);
    ZELRV_ClassCriteria_Free(&criteria);
    // ZELRV_RC_END_OF_DATA ends the list without counting as a failure, and the names gathered so
    // far are printed.
    if (rc != 0 && rc != ZELRV_RC_END_OF_DATA) return zelex_tool::Fail(rc, repo);

    // With --plain only the names are printed, and no superclass queries are made.
    if (args.plain) {
        zelex_tool::PrintLines(names);
        return 0;
    }
    std::vector<zelex_tool::Row> rows;
    for (const std::string &n : names) {
        // One superclass query is made per class, while the session is still open.
        std::string super = SuperClass(session.repository(), n.c_str());
        rows.push_back({n, super.empty() ? "-" : super});
    }
    zelex_tool::PrintTable({"CLASS", "SUPERCLASS"}, rows);
    return 0;
}

const zelex_tool::VerbRegistrar reg({"classes", "list the classes of a repository and their superclasses",
                                     "zelex classes [REPO | --repo REPO] [--plain]", Run});

}  // namespace
