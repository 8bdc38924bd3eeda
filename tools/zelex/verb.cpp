// verb.cpp - the setup every verb shares, and the helpers of the handlers.
#include "verb.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "values.h"

namespace zelex_tool {
namespace {

// Splits the PROP=VALUE words of `call` from index `first` on into
// call.assignments.  Returns "" or the usage problem: a word without "="
// or with an empty PROP, or a PROP or VALUE longer than the verb allows.
std::string SplitAssignments(Call &call, std::size_t first) {
    // Splits at the first '=', so "a=b=c" gives PROP "a" and VALUE "b=c", and "a=" gives an empty
    // VALUE. Stops at the first bad word; assignments already appended remain.
    for (std::size_t i = first; i < call.words.size(); ++i) {
        const std::string &word = call.words[i];
        const std::size_t eq = word.find('=');
        if (eq == std::string::npos || eq == 0) return "expected PROP=VALUE, got \"" + word + "\"";
        std::string name = word.substr(0, eq), value = word.substr(eq + 1);
        // The limits come from the verb's row. The default npos lets any size through.
        if (name.size() > call.verb.max_name || value.size() > call.verb.max_value) {
            return "property name or value too long in \"" + word + "\"";
        }
        call.assignments.emplace_back(std::move(name), std::move(value));
    }
    return {};
}

}  // namespace

// The OBJECT/--uuid note appears only for verbs with an object word, and the --json note only for
// verbs with json set. These match the options RunVerb adds.
void PrintVerbHelp(const Verb &verb, std::FILE *out) {
    std::fprintf(out, "usage: %s\n\n%s\n", verb.usage, verb.summary);
    if (verb.details != nullptr) std::fprintf(out, "\n%s", verb.details);
    if (verb.object_word != kNoObject) {
        std::fprintf(out,
                     "\nOBJECT is the object's name; --uuid UUID names it by its UUID instead (needed when\n"
                     "several objects share the name; \"zelex objects CLASS --long\" shows the UUIDs).\n");
    }
    if (verb.json) {
        std::fprintf(out,
                     "\n--json prints the same as one JSON document (values typed: numbers as numbers, no\n"
                     "value as null), for scripts and jq.\n");
    }
}

// Searches linearly and returns the first row whose name matches exactly.
const Verb *FindVerb(std::string_view name) {
    for (const Verb &v : Verbs())
        if (name == v.name) return &v;
    return nullptr;
}

namespace {

// Reports a repository that cannot be opened: the code's text, the path,
// and the reason the system or the database gave, or how to make one.
int OpenFailure(int32_t rc, const std::string &path) {
    // The "create it with init" hint is given only for ZELRV_RC_INVALID_REPOSITORY on a local path
    // that does not exist. The error_code form of exists does not throw; an error counts as not
    // existing.
    std::error_code ec;
    int32_t on_server = 0;
    ZELRV_Repository_OnServer(path.c_str(), &on_server);
    if (rc == ZELRV_RC_INVALID_REPOSITORY && on_server == 0 && !std::filesystem::exists(path, ec)) {
        // The hint leaves out the path when it is the default, since "zelex init" without REPO
        // uses the default.
        const bool default_path = path == DefaultRepositoryPath();
        return Fail(rc, path + ": no such file; create a repository with \"zelex init" +
                            (default_path ? std::string() : " " + path) + "\"");
    }
    // In every other case the library's open error text follows the path when it is non-empty;
    // otherwise the path alone is reported.
    char reason[512] = "";
    ZELRV_Repository_GetOpenError(reason, sizeof reason);
    return Fail(rc, reason[0] != '\0' ? path + ": " + reason : path);
}

}  // namespace

int FindObject(const Call &call, const std::string &cls, bool by_uuid, const std::string &name_or_uuid,
               ObjectKey *key) {
    *key = ObjectKey{};
    key->cls = cls;
    std::vector<PropertyDef> defs;
    // The class's ILPs decide whether the object can be named by UUID, by name, or both. Both
    // checks require the property to be present, and the UUID check also requires the UUID type.
    if (const int32_t rc = LoadIlps(call.repository, cls, &defs); rc != 0) return Fail(rc, cls);
    const PropertyDef *uuid = FindDef(defs, "uuid");
    const bool has_uuid = uuid != nullptr && uuid->type == ZELRV_TYPE_UUID;
    const bool has_name = FindDef(defs, "name") != nullptr;
    if (by_uuid && !has_uuid) return Refuse(call.verb, cls + " objects have no UUID: name the object instead");
    if (!by_uuid && !has_name) return Refuse(call.verb, cls + " objects have no name: give --uuid UUID instead");

    // The key is checked through ParseValue, so the criteria get the raw form: 16 bytes for a
    // UUID, or the name's bytes.
    PropertyDef key_def{by_uuid ? "uuid" : "name", by_uuid ? ZELRV_TYPE_UUID : ZELRV_TYPE_STRING, ZELRV_DATA_MAX};
    ZELData value{};
    if (!ParseValue(key_def, name_or_uuid, &value).empty()) {
        return UsageError(call.verb, "--uuid: \"" + name_or_uuid + "\" is not a UUID (8-4-4-4-12 hex digits)");
    }
    key->property = key_def.name;
    key->value = value;
    key->label = cls + " " + name_or_uuid;

    KeyCriteria criteria(*key);
    ZELRV_ObjectList *list = nullptr;
    int32_t count = 0;
    int32_t rc = ZELRV_ObjectList_Select(call.repository, cls.c_str(), criteria.criteria, has_uuid ? "uuid" : "name", 0,
                                         &list, &count, 0, nullptr);
    // Only when a name matched exactly one object in a class with UUIDs is the key switched to
    // that object's UUID. Later lookups by the key then match by UUID, not by name.
    if (rc == 0 && count == 1 && has_uuid && !by_uuid) {
        // The name names one object: from here on it is known by its UUID.
        ZELRV_Object *object = nullptr;
        const ZELData *found = nullptr;
        rc = ZELRV_Object_GetNext(list, &object, nullptr);
        if (rc == 0) rc = ZELRV_ObjectProperty_GetByName(object, "uuid", nullptr, nullptr, &found, nullptr);
        if (rc == 0 && found != nullptr) {
            key->property = "uuid";
            key->value = *found;
        }
    }
    ZELRV_ObjectList_Free(&list);
    // A failed select or UUID read is reported before the count is judged. Zero matches are
    // reported as ZELRV_RC_INVALID_OBJECT.
    if (rc != 0) return Fail(rc, key->label);
    if (count == 0) return Fail(ZELRV_RC_INVALID_OBJECT, key->label);
    const std::string shared = std::to_string(count) + " " + cls + " objects are named \"" + name_or_uuid + "\"";
    // Example: 3 Routers named "core-1" produce the --uuid hint for a verb with an OBJECT word,
    // and the one-object message for other callers. A class without UUIDs cannot tell them apart
    // at all.
    if (count > 1 && has_uuid && call.verb.object_word != kNoObject) {
        return Refuse(call.verb,
                      shared + "; name one with --uuid UUID (\"zelex objects " + cls + " --long\" shows their UUIDs)");
    }
    if (count > 1 && has_uuid) return Refuse(call.verb, shared + "; " + call.verb.name + " needs a name of one object");
    if (count > 1) return Refuse(call.verb, shared + " and " + cls + " objects have no UUID to tell them apart");
    return 0;
}

bool KeptByStore(std::string_view name) { return name == "class_name" || name == "date_ins" || name == "date_modify"; }

std::string NoProperty(const std::string &cls, const std::string &name) {
    return cls + " has no property \"" + name + "\"";
}

// An empty text skips ParseValue and keeps length 0 with the property's type, which means "no
// value". Stops at the first unknown property or bad value; entries already appended remain. The
// stored pointers point into defs.
std::string CheckAssignments(const std::vector<std::pair<std::string, std::string>> &assignments,
                             const std::string &cls, const std::vector<PropertyDef> &defs, CheckedValues *out) {
    for (const auto &[name, text] : assignments) {
        const PropertyDef *def = FindDef(defs, name);
        if (def == nullptr) return NoProperty(cls, name);
        ZELData value{};
        value.type = def->type;
        if (!text.empty()) {
            const std::string problem = ParseValue(*def, text, &value);
            if (!problem.empty()) return name + ": " + problem + " (" + TypeName(def->type) + ")";
        }
        out->emplace_back(def, value);
    }
    return {};
}

// If allocation fails, no condition is added. The destructor still calls the free function.
KeyCriteria::KeyCriteria(const ObjectKey &object) {
    if (ZELRV_ObjectCriteria_Allocate(&criteria, 1) != 0) return;
    const ZELData &v = object.value;
    ZELRV_ObjectCriteria_Add(criteria, object.property.c_str(), v.type, v.length, v.data, 0, 1);
}

// --help is looked for before any parsing, so help works even with words that would not parse. The
// scan stops at "--", so a "--help" after it is an ordinary word.
int RunVerb(const Verb &verb, std::span<const std::string> words) {
    for (const std::string &word : words) {
        if (word == "--") break;
        if (word == "--help" || word == "-h") {
            PrintVerbHelp(verb, stdout);
            return 0;
        }
    }

    // The shared options follow the verb's own: --plain, --repo with a value, --json for json
    // verbs, and --uuid with a value for verbs that name an object.
    std::vector<tool_options::Option> options(verb.options.begin(), verb.options.end());
    options.push_back({"--plain"});
    if (verb.json) options.push_back({"--json"});
    options.push_back({"--repo", nullptr, true});
    const bool names_object = verb.object_word != kNoObject;
    if (names_object) options.push_back({"--uuid", nullptr, true});
    Call call{.verb = verb};
    const std::string problem = tool_options::Parse(words, options, tool_options::Repeats::kRefused, &call.options);
    if (!problem.empty()) return UsageError(verb, problem);
    call.plain = call.options.Has("--plain");
    call.json = call.options.Has("--json");
    if (call.plain && call.json) return UsageError(verb, "--plain and --json exclude each other");
    call.words = std::move(call.options.words);

    const bool repository_named = call.options.Value("--repo", &call.repository_path);
    if (repository_named && call.repository_path.empty()) return UsageError(verb, "--repo needs a file name");
    std::string uuid;
    const bool by_uuid = names_object && call.options.Value("--uuid", &uuid);
    // --uuid stands for the OBJECT word; a repository named by --repo
    // leaves no room for a REPO word.
    const bool optional_word =
        verb.repository == RepositoryFrom::kOptionOrWord || verb.repository == RepositoryFrom::kCreate;
    // Example: a kOptionOrWord verb with min 3 and max 5 words, given --uuid and --repo, accepts
    // from 2 to 3 words.
    const std::size_t min_words = verb.min_words - (by_uuid ? 1 : 0);
    const std::size_t max_words = verb.max_words - (by_uuid ? 1 : 0) - (optional_word && repository_named ? 1 : 0);
    if (call.words.size() < min_words || call.words.size() > max_words) {
        return UsageError(verb, "wrong number of arguments");
    }
    if (verb.exclusive[0] != nullptr && call.Flag(verb.exclusive[0]) && call.Flag(verb.exclusive[1])) {
        return UsageError(verb, std::string(verb.exclusive[0]) + " and " + verb.exclusive[1] + " exclude each other");
    }

    // An optional REPO word is there when every word is given.
    const bool repository_word = verb.repository == RepositoryFrom::kFirstWord ||
                                 (optional_word && !repository_named && call.words.size() > min_words);
    // Example: an optional-REPO verb with min_words 2 and three words takes the first word as
    // REPO. With two words it uses the default path.
    if (repository_word) {
        call.repository_path = call.words.front();
        call.words.erase(call.words.begin());
    } else if (!repository_named) {
        call.repository_path = DefaultRepositoryPath();
    }

    std::string object_name;
    if (names_object && !by_uuid) {
        // The OBJECT word is taken out, so the handler's words keep the class but not the name.
        // With --uuid there is no such word to remove.
        object_name = call.words[verb.object_word];
        call.words.erase(call.words.begin() + static_cast<std::ptrdiff_t>(verb.object_word));
    }
    if (verb.assignments_from != kNoAssignments) {
        // The handler's words lack the OBJECT word.
        const std::size_t first = verb.assignments_from - (names_object ? 1 : 0);
        const std::string assignment_problem = SplitAssignments(call, first);
        if (!assignment_problem.empty()) return UsageError(verb, assignment_problem);
    }

    // The Session lives until RunVerb returns, so the connection stays open through the handler
    // and is released on every return path.
    Session session;
    // kNone and kCreate verbs get no connection; call.repository stays null.
    if (verb.repository != RepositoryFrom::kNone && verb.repository != RepositoryFrom::kCreate) {
        const int32_t rc = session.Open(call.repository_path);
        if (rc != 0) return OpenFailure(rc, call.repository_path);
        call.repository = session.repository();
    }
    if (names_object) {
        // The class is the word before object_word. This index is the same with or without --uuid,
        // because the OBJECT word is the last one taken out, or was never given.
        const std::string cls = call.words[verb.object_word - 1];
        if (const int code = FindObject(call, cls, by_uuid, by_uuid ? uuid : object_name, &call.object); code != 0)
            return code;
    }
    return verb.run(call);
}

// XDG_DATA_HOME is used only when it is absolute. Otherwise the base is $HOME/.local/share, or
// ./.local/share when HOME is unset or empty. Example: HOME=/home/u gives
// /home/u/.local/share/zelex/default.zrep.
std::string DefaultRepositoryPath() {
    const char *data = std::getenv("XDG_DATA_HOME");
    std::string base;
    if (data != nullptr && data[0] == '/') {
        base = data;
    } else {
        const char *home = std::getenv("HOME");
        base = std::string(home != nullptr && home[0] != '\0' ? home : ".") + "/.local/share";
    }
    return base + "/zelex/default.zrep";
}

// A repository on a server needs no local folder. A bare file name has an empty parent and needs
// none either. A parent folder that already exists leaves ec clear, so the result is true.
bool MakeParentFolder(const std::string &path) {
    int32_t on_server = 0;
    if (ZELRV_Repository_OnServer(path.c_str(), &on_server) == 0 && on_server != 0) return true;
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (parent.empty()) return true;
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    return !ec;
}

// Returns 1 whether or not a detail is given. UsageError returns 2, which keeps failures and usage
// errors apart in the exit code.
int Fail(int32_t code, const std::string &detail) {
    if (detail.empty())
        std::fprintf(stderr, "error %d: %s\n", code, ZELRV_ReturnCode_Text(code));
    else
        std::fprintf(stderr, "error %d: %s: %s\n", code, ZELRV_ReturnCode_Text(code), detail.c_str());
    return 1;
}

int Refuse(const Verb &verb, const std::string &message) {
    std::fprintf(stderr, "zelex %s: %s\n", verb.name, message.c_str());
    return 1;
}

// With an empty message only the usage line is printed.
int UsageError(const Verb &verb, const std::string &message) {
    if (!message.empty()) std::fprintf(stderr, "zelex %s: %s\n", verb.name, message.c_str());
    std::fprintf(stderr, "usage: %s\n", verb.usage);
    return 2;
}

// Disconnects the repository first, then stops the kernel. Both calls are made even when Open
// failed or was never called.
Session::~Session() {
    ZELRV_Repository_Disconnect(&repository_);
    ZELRV_Kernel_Stop(&kernel_);
}

// Makes the file-local OpenFailure callable from outside this file.
int ReportOpenFailure(int32_t rc, const std::string &path) { return OpenFailure(rc, path); }

// If the kernel fails to start, no connection is tried. A kernel that started before a failed
// connect is still stopped by the destructor.
int32_t Session::Open(const std::string &path) {
    int32_t rc = ZELRV_Kernel_Start("zelex", &kernel_, 0);
    if (rc != 0) return rc;
    return ZELRV_Repository_Connect(kernel_, path.c_str(), &repository_, nullptr, nullptr);
}

}  // namespace zelex_tool
