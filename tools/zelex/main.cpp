// main.cpp - zelex VERB [ARGS...]: finds the verb in the table (verbs.cpp)
// and runs it.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "verb.h"

namespace {

void PrintVerbs(std::FILE *out) {
    std::fprintf(out, "usage: zelex VERB [ARGS...]   (zelex VERB --help for one verb)\n\nverbs:\n");
    for (const zelex_tool::Verb &v : zelex_tool::Verbs()) std::fprintf(out, "  %-12s %s\n", v.name, v.summary);
    std::fprintf(out, "\nWithout REPO a verb uses %s.\n", zelex_tool::DefaultRepositoryPath().c_str());
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        PrintVerbs(stderr);
        return 2;
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 ||
        std::strcmp(argv[1], "help") == 0) {
        PrintVerbs(stdout);
        return 0;
    }
    for (const zelex_tool::Verb &v : zelex_tool::Verbs()) {
        if (std::strcmp(v.name, argv[1]) == 0) {
            return zelex_tool::RunVerb(v, std::vector<std::string>(argv + 2, argv + argc));
        }
    }
    std::fprintf(stderr, "zelex: unknown verb \"%s\"\n", argv[1]);
    PrintVerbs(stderr);
    return 2;
}
