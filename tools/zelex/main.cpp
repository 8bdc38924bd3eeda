// main.cpp - zelex [--repo REPO] [--plain | --json] VERB [ARGS...]: finds the verb in
// the table (verbs.cpp) and runs it.  Options given before the verb are
// the verb's own, as if given after it; "help [VERB]", --help and
// --version are answered here.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "verb.h"

namespace {

void PrintVerbs(std::FILE *out) {
    std::fprintf(out,
                 "usage: zelex [--repo REPO] [--plain | --json] VERB [ARGS...]\n"
                 "       zelex help [VERB] | --help | --version\n\n"
                 "Creates object repositories, loads schemas, and browses and changes classes, properties\n"
                 "and objects.\n\nverbs:\n");
    // Pads each verb name to 12 columns so that the summaries line up.
    for (const zelex_tool::Verb &v : zelex_tool::Verbs()) std::fprintf(out, "  %-12s %s\n", v.name, v.summary);
    std::fprintf(out,
                 "\noptions (before or after the verb, each at most once):\n"
                 "  --repo REPO  the repository file (default: ${XDG_DATA_HOME:-~/.local/share}/zelex/default.zrep)\n"
                 "  --plain      one record a line, fields tab-separated, tab, newline and backslash\n"
                 "               written \\t, \\n and \\\\; no header (for scripts)\n"
                 "  --json       what a listing or showing verb prints, as one JSON document\n"
                 "  --help       the verb's help; --version: the version\n"
                 "  --           ends the options (for a word that begins with \"-\")\n"
                 "An option's value may also be written --repo=REPO.\n\n"
                 "exit status: 0 success; 1 a failure (\"error N: text\" for a failed repository call,\n"
                 "\"zelex VERB: text\" for a check of the tool's own); 2 a usage error.\n");
}

int UnknownVerb(std::string_view name) {
    std::fprintf(stderr, "zelex: unknown verb \"%.*s\"\n", static_cast<int>(name.size()), name.data());
    PrintVerbs(stderr);
    return 2;
}

}  // namespace

int main(int argc, char **argv) {
    // argv[0], the program name, is dropped.
    const std::vector<std::string> args(argv + 1, argv + argc);
    // The options before the verb: handed on to the verb in front of its words.
    std::vector<std::string> leading;
    std::size_t i = 0;
    // The scan stops at the first word that does not begin with '-', or that is exactly "-"; that
    // word is taken as the verb.
    for (; i < args.size() && args[i].size() > 1 && args[i][0] == '-'; ++i) {
        const std::string &word = args[i];
        // --help and --version are answered at once, even after other leading options and before
        // any verb is looked up.
        if (word == "--help" || word == "-h") {
            PrintVerbs(stdout);
            return 0;
        }
        if (word == "--version") {
            std::printf("zelex %s\n", ZELEX_VERSION);
            return 0;
        }
        // rfind with position 0 is a prefix test, so "--repo=REPO" is kept whole.
        if (word == "--plain" || word == "--json" || word.rfind("--repo=", 0) == 0) {
            leading.push_back(word);
        } else if (word == "--repo" && i + 1 < args.size()) {
            leading.push_back(word);
            leading.push_back(args[++i]);
        } else {
            // "--repo" as the last word gets its own message; any other unknown word starting with
            // '-' is named in the error.
            std::fprintf(stderr, "zelex: %s\n",
                         word == "--repo" ? "option --repo needs a value" : ("unknown option " + word).c_str());
            PrintVerbs(stderr);
            return 2;
        }
    }
    // Options alone, with no verb: the usage goes to stderr with status 2.
    if (i >= args.size()) {
        PrintVerbs(stderr);
        return 2;
    }
    const std::string &name = args[i];
    // "help" is not in the verb table. "help VERB" prints that verb's help, and any words after
    // VERB are ignored.
    if (name == "help") {
        if (i + 1 >= args.size()) {
            PrintVerbs(stdout);
            return 0;
        }
        const zelex_tool::Verb *verb = zelex_tool::FindVerb(args[i + 1]);
        if (verb == nullptr) return UnknownVerb(args[i + 1]);
        zelex_tool::PrintVerbHelp(*verb, stdout);
        return 0;
    }
    const zelex_tool::Verb *verb = zelex_tool::FindVerb(name);
    if (verb == nullptr) return UnknownVerb(name);
    // The leading options go before the verb's own words, so RunVerb parses them as if they
    // followed the verb: "zelex --json list X" runs list with ["--json", "X"].
    leading.insert(leading.end(), args.begin() + static_cast<std::ptrdiff_t>(i + 1), args.end());
    return zelex_tool::RunVerb(*verb, leading);
}
