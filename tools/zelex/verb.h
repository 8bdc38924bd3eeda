// verb.h - the verbs of the zelex tool, described as data, and the helpers
// their handlers share.
//
// Every verb is one row of the table in verbs.cpp: its name, a summary and
// usage line for --help, its own options, how many words it takes, where
// its repository comes from, which word names one object, which words are
// PROP=VALUE assignments, and the handler that does the work.  RunVerb runs
// the row: it answers --help, parses the words (tools/options), checks
// their number and the assignments, opens the repository, finds the one
// object the verb names, and only then calls the handler with a Call
// holding all of that.  Handlers are grouped by subject in
// verbs_repository.cpp, verbs_classes.cpp, verbs_objects.cpp,
// verbs_lifecycle.cpp and verbs_associations.cpp.
//
// Every verb takes --plain (Call::plain: one record a line, tab-separated,
// escaped by values.h's Escape, for scripts) and --repo REPO; the verbs that
// list or show something also --json (Verb::json, Call::json: one JSON
// document, json_values.h).  A verb that
// names one object (Verb::object_word) takes --uuid UUID in place of the
// OBJECT word, and refuses a name that several objects of the class share.
// Exit codes: 0 success, 1 a failure: a failed repository call ("error N:
// text" on stderr, see Fail) or a check of the tool's own ("zelex VERB:
// text", see Refuse), 2 a usage error (see UsageError).
#ifndef ZELEX_TOOL_VERB_H
#define ZELEX_TOOL_VERB_H

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "moxrvapi.h"
#include "options.h"
#include "values.h"

namespace zelex_tool {

struct Call;

// Where a verb's repository comes from.  Every verb with a repository has
// it open before its handler runs; a failure to open it is reported as
// "error N: text: REPO".
enum class RepositoryFrom {
    kNone,          // the verb opens nothing (or creates the repository itself)
    kOption,        // --repo REPO, or the default repository
    kOptionOrWord,  // --repo REPO, or an optional first word REPO, or the default
    kFirstWord,     // the first word (required)
    kCreate,        // as kOptionOrWord, but not opened: the verb creates it
};

// Marks a verb that names no object.
constexpr std::size_t kNoObject = static_cast<std::size_t>(-1);

// Marks a verb without PROP=VALUE words.
constexpr std::size_t kNoAssignments = static_cast<std::size_t>(-1);

struct Verb {
    const char *name;
    const char *summary;
    const char *usage;  // e.g. "zelex init [REPO] [--schema FILE] [--exist-ok] [--plain]"
    // More text for --help (and the manual page) after the summary, or null.
    const char *details = nullptr;
    std::span<const tool_options::Option> options{};  // the verb's own options
    std::size_t min_words;                            // the number of words, a REPO word included
    std::size_t max_words;
    RepositoryFrom repository;
    int (*run)(const Call &call);
    // Words from this index on are PROP=VALUE (after the REPO word is
    // taken out), each PROP at most max_name and each VALUE at most
    // max_value characters.
    std::size_t assignments_from = kNoAssignments;
    std::size_t max_name = std::string::npos;
    std::size_t max_value = std::string::npos;
    // Two options of the verb that exclude each other, or nulls.
    const char *exclusive[2] = {nullptr, nullptr};
    // The index of the OBJECT word (after the REPO word is taken out; the
    // class is the word before it), or kNoObject.  Such a verb takes
    // --uuid UUID in place of that word, and its handler gets the object
    // in Call::object.
    std::size_t object_word = kNoObject;
    // The verb takes --json: what it lists or shows as one JSON document
    // on stdout (Call::json).
    bool json = false;
};

// The one object a verb names: the property that tells it from every other
// object of its class ("uuid", or "name" in a class without UUIDs) and its
// value.
struct ObjectKey {
    std::string cls;
    std::string property;
    ZELData value{};
    std::string label;  // how messages name it: "Router core-1" or "Router <uuid>"
};

// Everything a handler needs, prepared by main.cpp.
struct Call {
    const Verb &verb;
    tool_options::Parsed options{};                                  // the verb's options as given
    std::vector<std::string> words{};                                // the words, without the REPO word
    std::vector<std::pair<std::string, std::string>> assignments{};  // the PROP=VALUE words
    bool plain = false;                                              // --plain: bare output for scripts
    bool json = false;                                               // --json: one JSON document
    std::string repository_path{};                                   // the repository's file (verbs with a repository)
    ZELRV_Repository *repository = nullptr;                          // open (verbs with a repository)
    ObjectKey object{};                                              // the object named (verbs with an object word)

    bool Flag(std::string_view name) const { return options.Has(name); }
    bool Value(std::string_view name, std::string *value) const { return options.Value(name, value); }
};

// The table of verbs, in name order.
std::span<const Verb> Verbs();

// ${XDG_DATA_HOME:-$HOME/.local/share}/zelex/default.zrep
std::string DefaultRepositoryPath();

// Makes the folder that will hold `path` (like mkdir -p).  False on failure.
bool MakeParentFolder(const std::string &path);

// Prints "error <code>: <text>" (and ": <detail>" when given) on stderr and
// returns 1, the tool's exit code for a failed call.
int Fail(int32_t code, const std::string &detail = {});

// Reports a repository `path` that could not be opened (the client code
// `rc`): the code's text, the path and the system's or database's reason,
// or how to make a missing one.  Returns 1.
int ReportOpenFailure(int32_t rc, const std::string &path);

// Prints "zelex <verb>: <message>" and the verb's usage on stderr; returns 2.
int UsageError(const Verb &verb, const std::string &message);

// Prints "zelex <verb>: <message>" on stderr and returns 1: a failure the
// tool itself found (an ambiguous name, a value that does not fit).
int Refuse(const Verb &verb, const std::string &message);

// Prints the verb's help (usage, summary, details) on `out`.
void PrintVerbHelp(const Verb &verb, std::FILE *out);

// The verb named `name`, or null.
const Verb *FindVerb(std::string_view name);

// Runs the verb on the words after its name (main.cpp): the shared setup,
// then the handler.  Returns the exit code.
int RunVerb(const Verb &verb, std::span<const std::string> words);

// Finds the one object of class `cls` named `name_or_uuid` (by its UUID
// with `by_uuid`) and fills *key; in a class with UUIDs the key is the
// object's UUID.  Refuses a name that several objects share, saying how
// many.  Returns 0 or the exit code of the failure it reported.
int FindObject(const Call &call, const std::string &cls, bool by_uuid, const std::string &name_or_uuid, ObjectKey *key);

// An object at the other end of an inclusion.
struct Related {
    std::string cls;
    std::string name;  // "" in a class without names
    ZELData uuid{};
};

enum class Direction { kChildren, kParents };

// The objects that the object with the UUID `uuid` includes (kChildren) or
// that include it (kParents), through the inclusions of the class
// "Inclusion", in the order the inclusions were made, as libzelex's
// enumeration finds them: an object that no longer exists, or whose UUID
// several objects of its class carry, is left out.  With `match` (PROP,
// VALUE pairs), only the objects whose class has every PROP and whose
// values equal every VALUE (an empty VALUE: no value).  Returns the client
// code; *problem says why a match was refused (a value that does not fit
// a related object's property, a PROP that no related object's class has).
int32_t RelatedObjects(ZELRV_Repository *repository, const ZELData &uuid, Direction direction,
                       const std::vector<std::pair<std::string, std::string>> &match, std::vector<Related> *out,
                       std::string *problem);

// Object criteria holding the key of `object` (an equality on its
// property); released on destruction.
struct KeyCriteria {
    ZELRV_ObjectCriteria *criteria = nullptr;
    explicit KeyCriteria(const ObjectKey &object);
    ~KeyCriteria() { ZELRV_ObjectCriteria_Free(&criteria); }
    KeyCriteria(const KeyCriteria &) = delete;
    KeyCriteria &operator=(const KeyCriteria &) = delete;
};

// An object list released on destruction.
struct ObjectList {
    ZELRV_ObjectList *list = nullptr;
    int32_t count = 0;
    ObjectList() = default;
    ObjectList(const ObjectList &) = delete;
    ObjectList &operator=(const ObjectList &) = delete;
    ~ObjectList() { ZELRV_ObjectList_Free(&list); }
};

// The properties the store keeps itself ("class_name", "date_ins",
// "date_modify"): given values would be ignored.
bool KeptByStore(std::string_view name);

// The message for a property the class `cls` does not have.
std::string NoProperty(const std::string &cls, const std::string &name);

// PROP=VALUE words checked against a class's definitions: each definition
// with the value's raw form (length 0: no value).
using CheckedValues = std::vector<std::pair<const PropertyDef *, ZELData>>;

// Checks `assignments` against `defs`, the ILPs of `cls`, and appends one
// checked value each to *out.  Returns "" or the problem (naming the
// property).
std::string CheckAssignments(const std::vector<std::pair<std::string, std::string>> &assignments,
                             const std::string &cls, const std::vector<PropertyDef> &defs, CheckedValues *out);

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

// The class and every class below it (leaves_only: only those without
// subclasses), or the direct subclasses.  Return the client code.
int32_t Subtree(ZELRV_Repository *repository, const std::string &cls, int32_t leaves_only,
                std::vector<std::string> *out);
int32_t DirectSubclasses(ZELRV_Repository *repository, const std::string &cls, std::vector<std::string> *out);

// ---- Handlers (one for each row of the table) ----------------------------------
int RunInit(const Call &call);
int RunSchema(const Call &call);
int RunClasses(const Call &call);
int RunSubclasses(const Call &call);
int RunClps(const Call &call);
int RunClpGet(const Call &call);
int RunClpSet(const Call &call);
int RunObjects(const Call &call);
int RunShow(const Call &call);
int RunGet(const Call &call);
int RunSet(const Call &call);
int RunIlps(const Call &call);
int RunIlpDefault(const Call &call);
int RunCopy(const Call &call);
int RunUpdateCopy(const Call &call);
int RunLink(const Call &call);
int RunUnlink(const Call &call);
int RunLinks(const Call &call);
int RunLinkCheck(const Call &call);
int RunCreate(const Call &call);
int RunDelete(const Call &call);
int RunStatus(const Call &call);
int RunSeverity(const Call &call);
int RunInclude(const Call &call);
int RunExclude(const Call &call);
int RunChildren(const Call &call);
int RunParents(const Call &call);
int RunCheck(const Call &call);
int RunExport(const Call &call);
int RunImport(const Call &call);

}  // namespace zelex_tool

#endif  // ZELEX_TOOL_VERB_H
