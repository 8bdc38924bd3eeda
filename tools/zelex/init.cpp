// init.cpp - zelex init [REPO] [--schema FILE] [--exist-ok]
#include <cstdio>

#include "verb.h"

namespace {

int LoadSchema(const std::string &repo, const std::string &file) {
    zelex_tool::Session session;
    int32_t rc = session.Open(repo);
    if (rc != 0) return zelex_tool::Fail(rc, repo);
    // The buffer starts empty, so the message reads "FILE: " when the loader writes nothing into
    // it.
    char error[512] = "";
    rc = ZELRV_Schema_LoadFile(session.repository(), file.c_str(), error, sizeof error);
    if (rc != 0) return zelex_tool::Fail(rc, file + ": " + error);
    return 0;
}

int Run(zelex_tool::Args &args) {
    std::string schema;
    bool with_schema = args.Option("--schema", &schema);
    bool exist_ok = args.Flag("--exist-ok");
    std::vector<std::string> words;
    if (!args.Positional(words, 0, 1)) return zelex_tool::UsageError("init", args.problem());
    std::string repo = words.empty() ? zelex_tool::DefaultRepositoryPath() : words[0];
    // Only the default path gets its parent folder made. A REPO given on the command line is
    // passed to ZELRV_Repository_Create as it stands.
    if (words.empty() && !zelex_tool::MakeParentFolder(repo)) return zelex_tool::Fail(ZELRV_RC_SYSTEM_ERROR, repo);
    int32_t rc = ZELRV_Repository_Create(repo.c_str());
    // With --exist-ok, an existing repository counts as success, and --schema is not loaded into
    // it.
    if (rc == ZELRV_RC_CLASS_EXISTS && exist_ok) {
        if (!args.plain) std::printf("%s: repository exists, kept as it is\n", repo.c_str());
        return 0;
    }
    if (rc == ZELRV_RC_CLASS_EXISTS) return zelex_tool::Fail(rc, repo + " is already a repository");
    if (rc != 0) return zelex_tool::Fail(rc, repo);
    // The schema is loaded through a separate session opened on the new repository, and a nonzero
    // status from it becomes the verb's result.
    if (with_schema) {
        int status = LoadSchema(repo, schema);
        if (status != 0) return status;
    }
    if (!args.plain)
        std::printf("%s: repository created%s\n", repo.c_str(), with_schema ? (" with " + schema).c_str() : "");
    return 0;
}

const zelex_tool::VerbRegistrar reg({"init",
                                     "create a repository (with --schema, load a schema file into it)",
                                     "zelex init [REPO] [--schema FILE] [--exist-ok] [--plain]", Run});

}  // namespace
