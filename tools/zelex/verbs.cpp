// verbs.cpp - the table of the zelex tool's verbs (see verb.h).  A new verb
// is one row here and its handler.
#include <algorithm>
#include <string_view>

#include "verb.h"
#include "zelex.h"

namespace zelex_tool {
namespace {

using tool_options::Option;

// A PROP=VALUE of the object verbs fills one property-list node.
constexpr std::size_t kMaxName = ZELEX_PROPERTY_NAME_SIZE - 1;
constexpr std::size_t kMaxValue = ZELEX_PROPERTY_VALUE_SIZE - 1;
// The most words a verb with PROP=VALUE words takes.
constexpr std::size_t kMaxWords = 64;

constexpr Option kInitOptions[] = {{"--schema", nullptr, true}, {"--exist-ok"}};
constexpr Option kSubclassesOptions[] = {{"--all"}, {"--leaves"}, {"--tree"}};
constexpr Option kObjectsOptions[] = {{"--classes"}, {"--long"}, {"--recursive"}};

// What the verbs that write property values accept (values.h).
constexpr const char kValueRules[] =
    "Every VALUE is checked against its property before anything is written, and one bad value\n"
    "refuses the whole command: string/text at most the declared length; long/flag an integer\n"
    "in -2147483648..2147483647; double a number; uuid 8-4-4-4-12 hex digits (or 0); char one\n"
    "character; binary two hex digits a byte.  An empty VALUE clears the property.\n";

constexpr Verb kVerbs[] = {
    {.name = "classes",
     .summary = "list the classes of a repository and their superclasses",
     .usage = "zelex classes [REPO | --repo REPO] [--plain]",
     .details = "Each class with its superclass (\"-\": none; --plain: an empty field).\n",
     .min_words = 0,
     .max_words = 1,
     .repository = RepositoryFrom::kOptionOrWord,
     .run = RunClasses},
    {.name = "clp-get",
     .summary = "print one class-level property value of a class",
     .usage = "zelex clp-get CLASS PROPERTY [--repo REPO] [--plain]",
     .min_words = 2,
     .max_words = 2,
     .repository = RepositoryFrom::kOption,
     .run = RunClpGet},
    {.name = "clp-set",
     .summary = "change class-level property values of a class",
     .usage = "zelex clp-set CLASS PROP=VALUE... [--repo REPO] [--plain]",
     .min_words = 2,
     .max_words = kMaxWords,
     .repository = RepositoryFrom::kOption,
     .run = RunClpSet,
     .assignments_from = 1},
    {.name = "clps",
     .summary = "list the class-level properties of a class and their values",
     .usage = "zelex clps CLASS [--repo REPO] [--plain]",
     .details = "Columns: NAME, TYPE, LENGTH, VALUE.\n",
     .min_words = 1,
     .max_words = 1,
     .repository = RepositoryFrom::kOption,
     .run = RunClps},
    {.name = "get",
     .summary = "print one property value of an object",
     .usage = "zelex get CLASS (OBJECT | --uuid UUID) PROPERTY [--repo REPO] [--plain]",
     .min_words = 3,
     .max_words = 3,
     .repository = RepositoryFrom::kOption,
     .run = RunGet,
     .object_word = 1},
    {.name = "ilp-default",
     .summary = "change the default values of instance-level properties of a class",
     .usage = "zelex ilp-default CLASS PROP=VALUE... [--repo REPO] [--plain]",
     .details = kValueRules,
     .min_words = 2,
     .max_words = kMaxWords,
     .repository = RepositoryFrom::kOption,
     .run = RunIlpDefault,
     .assignments_from = 1,
     .max_name = kMaxName,
     .max_value = kMaxValue},
    {.name = "ilps",
     .summary = "list the instance-level properties of a class",
     .usage = "zelex ilps CLASS [--repo REPO] [--plain]",
     .details = "Columns: NAME, TYPE, LENGTH, REQUIRED, DEFAULT (\"-\": none; --plain: an empty field).\n",
     .min_words = 1,
     .max_words = 1,
     .repository = RepositoryFrom::kOption,
     .run = RunIlps},
    {.name = "init",
     .summary = "create a repository (with --schema, load a schema file into it)",
     .usage = "zelex init [REPO | --repo REPO] [--schema FILE] [--exist-ok] [--plain]",
     .details = "--schema FILE  load the classes of a schema file; if that fails, nothing is left behind\n"
                "--exist-ok     an existing repository is kept as it is (exit 0) instead of refused\n",
     .options = kInitOptions,
     .min_words = 0,
     .max_words = 1,
     .repository = RepositoryFrom::kCreate,
     .run = RunInit},
    {.name = "objects",
     .summary = "list the objects of a class whose properties equal every PROP=VALUE",
     .usage = "zelex objects CLASS [PROP=VALUE...] [--long] [--recursive] [--classes] [--repo REPO] [--plain]",
     .details = "Each object's name (the UUID in a class without names).  An empty VALUE matches objects\n"
                "without a value.\n"
                "--long       the UUID beside the name\n"
                "--recursive  the objects of CLASS and of every class below it, with a CLASS column\n"
                "--classes    only the class of each object\n",
     .options = kObjectsOptions,
     .min_words = 1,
     .max_words = kMaxWords,
     .repository = RepositoryFrom::kOption,
     .run = RunObjects,
     .assignments_from = 1,
     .max_name = kMaxName,
     .max_value = kMaxValue},
    {.name = "schema",
     .summary = "load the classes of a schema file (docs/schema.md) into a repository",
     .usage = "zelex schema [REPO | --repo REPO] FILE [--plain]",
     .min_words = 1,
     .max_words = 2,
     .repository = RepositoryFrom::kOptionOrWord,
     .run = RunSchema},
    {.name = "set",
     .summary = "change property values of an object (an empty VALUE clears the property)",
     .usage = "zelex set CLASS (OBJECT | --uuid UUID) PROP=VALUE... [--repo REPO] [--plain]",
     .details = kValueRules,
     .min_words = 3,
     .max_words = kMaxWords,
     .repository = RepositoryFrom::kOption,
     .run = RunSet,
     .assignments_from = 2,
     .max_name = kMaxName,
     .max_value = kMaxValue,
     .object_word = 1},
    {.name = "show",
     .summary = "show the properties of an object",
     .usage = "zelex show CLASS (OBJECT | --uuid UUID) [--repo REPO] [--plain]",
     .min_words = 2,
     .max_words = 2,
     .repository = RepositoryFrom::kOption,
     .run = RunShow,
     .object_word = 1},
    {.name = "subclasses",
     .summary = "list the subclasses of a class (--all: the class and its whole subtree, --leaves: the classes "
                "without subclasses, --tree: the subtree indented)",
     .usage = "zelex subclasses CLASS [--all | --leaves | --tree] [--repo REPO] [--plain]",
     .details = "--tree prints CLASS and every class below it, each indented two blanks a level under its\n"
                "superclass (--plain: DEPTH<tab>CLASS records, depth first).\n",
     .options = kSubclassesOptions,
     .min_words = 1,
     .max_words = 1,
     .repository = RepositoryFrom::kOption,
     .run = RunSubclasses,
     .exclusive = {"--all", "--leaves"}},
};

// "zelex --help" lists the verbs in table order.
static_assert(std::is_sorted(std::begin(kVerbs), std::end(kVerbs),
                             [](const Verb &a, const Verb &b) { return std::string_view(a.name) < b.name; }),
              "keep the verbs in name order");

}  // namespace

std::span<const Verb> Verbs() { return kVerbs; }

}  // namespace zelex_tool
