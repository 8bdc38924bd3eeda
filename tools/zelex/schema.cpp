// schema.cpp - zelex schema REPO FILE
#include <cstdio>

#include "verb.h"

namespace {

int Run(zelex_tool::Args &args) {
    std::vector<std::string> words;
    // Exactly two positional words are required: REPO, then FILE.
    if (!args.Positional(words, 2, 2)) return zelex_tool::UsageError("schema", args.problem());
    zelex_tool::Session session;
    int32_t rc = session.Open(words[0]);
    if (rc != 0) return zelex_tool::Fail(rc, words[0]);
    // The load call writes its message here. The buffer starts empty, so a failure that writes
    // nothing gives "FILE: ".
    char error[512] = "";
    rc = ZELRV_Schema_LoadFile(session.repository(), words[1].c_str(), error, sizeof error);
    if (rc != 0) return zelex_tool::Fail(rc, words[1] + ": " + error);
    // --plain suppresses the confirmation line.
    if (!args.plain) std::printf("%s: loaded %s\n", words[0].c_str(), words[1].c_str());
    return 0;
}

// A namespace-scope object, constructed during static initialisation, which adds the verb to the
// table.
const zelex_tool::VerbRegistrar reg({"schema", "load the classes of a schema file (docs/schema.md) into a repository",
                                     "zelex schema REPO FILE [--plain]", Run});

}  // namespace
