// verb.h - the verbs of the zelex tool and the helpers they share.
//
// A verb is one source file in tools/zelex that defines a run function and
// registers it at load time:
//
//   namespace {
//   int Run(zelex_tool::Args &args) { ... return 0; }
//   const zelex_tool::VerbRegistrar reg({"init", "create a repository",
//                                        "zelex init [REPO] [--schema FILE]", Run});
//   }
//
// main.cpp finds the verb by name, answers --help from its usage and
// summary, and removes the common flag --plain (args.plain) before run.
// Verbs print what they list through output.h: a table by default, one
// item a line with --plain.
// Exit codes: 0 success, 1 a failed repository call ("error N: text" on
// stderr, see Fail), 2 a usage error (see UsageError).
#ifndef ZELEX_TOOL_VERB_H
#define ZELEX_TOOL_VERB_H

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "moxrvapi.h"

namespace zelex_tool {

// The words after the verb.  Verbs take their options first, then read the
// remaining words with Positional.
class Args {
public:
    explicit Args(std::vector<std::string> words) : words_(std::move(words)) {}

    // True (and removed) when "--name" is present.
    bool Flag(std::string_view name);
    // "--name VALUE" or "--name=VALUE": true (and removed) when present.
    // A missing VALUE is a usage error reported by Positional.
    bool Option(std::string_view name, std::string *value);
    // Moves the remaining words into `out`; false when an option is missing
    // its value, an unknown option remains or the count is outside
    // [min, max] (problem() then says which, for UsageError).
    bool Positional(std::vector<std::string> &out, size_t min, size_t max);
    const std::string &problem() const { return problem_; }

    bool plain = false;  // --plain: bare output for scripts

private:
    std::vector<std::string> words_;
    std::string problem_;
};

struct Verb {
    const char *name;
    const char *summary;
    const char *usage;  // e.g. "zelex init [REPO] [--schema FILE]"
    int (*run)(Args &args);
};

// Registers a verb (construct one at namespace scope in the verb's file).
struct VerbRegistrar {
    explicit VerbRegistrar(const Verb &verb);
};

// Every registered verb, in name order.
std::vector<Verb> Verbs();

// ${XDG_DATA_HOME:-$HOME/.local/share}/zelex/default.zrep
std::string DefaultRepositoryPath();

// The repository named by "--repo REPO" (removed from `args`), or the
// default one.
std::string RepositoryOption(Args &args);

// Splits the PROP=VALUE words of `words` from index `first` on into `out`.
// False (after a usage message for `verb`) for a word without "=" or with
// an empty PROP, or a PROP or VALUE of more than `max_name` / `max_value`
// characters.
bool SplitAssignments(const char *verb, const std::vector<std::string> &words, std::size_t first,
                      std::vector<std::pair<std::string, std::string>> *out,
                      std::size_t max_name = std::string::npos, std::size_t max_value = std::string::npos);

// Makes the folder that will hold `path` (like mkdir -p).  False on failure.
bool MakeParentFolder(const std::string &path);

// Prints "error <code>: <text>" (and ": <detail>" when given) on stderr and
// returns 1, the tool's exit code for a failed call.
int Fail(int32_t code, const std::string &detail = {});

// Prints "zelex <verb>: <message>" and the verb's usage on stderr; returns 2.
int UsageError(const char *verb, const std::string &message);

// A kernel and a repository connection, released on destruction.
class Session {
public:
    Session() = default;
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;
    ~Session();
    // Starts a kernel and connects to `path`.  Returns the client code.
    int32_t Open(const std::string &path);
    ZELRV_Repository *repository() const { return repository_; }

private:
    ZELRV_Kernel *kernel_ = nullptr;
    ZELRV_Repository *repository_ = nullptr;
};

}  // namespace zelex_tool

#endif  // ZELEX_TOOL_VERB_H
