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
// One less than the node's value size, as kMaxName is one less than its name size. These two
// limits go into the max_name and max_value fields of the rows for children, create, ilp-default,
// objects and set, the verbs whose words include PROP=VALUE assignments.
constexpr std::size_t kMaxValue = ZELEX_PROPERTY_VALUE_SIZE - 1;
// The most words a verb with PROP=VALUE words takes.
constexpr std::size_t kMaxWords = 64;

// Each option array is handed to one or more rows through .options. In each entry the second field
// is a short spelling such as "-r" or "-o", or nullptr when there is none. The third field is true
// exactly where the usage text shows a value after the option, such as --schema FILE or --to DEST.
// --exist-ok lets init keep a repository that already exists, and --schema names the file of
// classes to load.
constexpr Option kInitOptions[] = {{"--schema", nullptr, true}, {"--exist-ok"}};
// None of these three options takes a value. The subclasses row also lists --all and --leaves in
// .exclusive, so only one of those two may be given.
constexpr Option kSubclassesOptions[] = {{"--all"}, {"--leaves"}, {"--tree"}};
// The objects options are all plain flags. --recursive adds a CLASS column and reaches the classes
// below CLASS. --classes prints only each object's class, and --long puts the UUID beside the
// name.
constexpr Option kObjectsOptions[] = {{"--classes"}, {"--long"}, {"--recursive"}};
// --to DEST is the repository that receives the copy, and --prefix P is put in front of the copy's
// name and label. The recursive flag can also be spelled -r and takes no value.
constexpr Option kCopyOptions[] = {{"--to", nullptr, true}, {"--prefix", nullptr, true}, {"--recursive", "-r"}};
// update-copy shares --to and --prefix with copy. Its other three options are flags, and it has no
// -r, because it brings only the one object's copy up to date.
constexpr Option kUpdateCopyOptions[] = {
    {"--to", nullptr, true}, {"--prefix", nullptr, true}, {"--severity"}, {"--status-only"}, {"--existing-only"}};
// Both the link row and the unlink row use this array. --class takes the link's class, which is
// "Link" when the option is not given.
constexpr Option kLinkOptions[] = {{"--class", nullptr, true}};
// --in REPO2 is where link-check looks for the link's ends, and --class is the link's class.
// --sequence is a flag that changes the test: each end must instead be included somewhere with its
// sequence number.
constexpr Option kLinkCheckOptions[] = {{"--in", nullptr, true}, {"--class", nullptr, true}, {"--sequence"}};
// --dry-run lists what would be deleted, including the indented subtree when -r is given, and
// deletes nothing.
constexpr Option kDeleteOptions[] = {{"--recursive", "-r"}, {"--dry-run"}};
// --fix removes only the dangling inclusions that check has listed. Dangling links are listed but
// kept.
constexpr Option kCheckOptions[] = {{"--fix"}};
// Both children and parents use this array. --long adds a UUID column to the NAME and CLASS
// columns in their table output.
constexpr Option kRelatedOptions[] = {{"--long"}};
// --classes takes a comma-separated list of classes, and --output (or -o) takes the file to write.
// --no-objects is a flag that writes only the class lines.
constexpr Option kExportOptions[] = {{"--classes", nullptr, true}, {"--no-objects"}, {"--output", "-o", true}};
// --on-existing takes one of fail, skip or update, and fail is the default. --batch N commits
// every N objects, so a failed run can be resumed with skip.
constexpr Option kImportOptions[] = {{"--on-existing", nullptr, true}, {"--batch", nullptr, true}};

// What the verbs that write property values accept (values.h).
constexpr const char kValueRules[] =
    "Every VALUE is checked against its property before anything is written, and one bad value\n"
    "refuses the whole command: string/text at most the declared length; long/flag an integer\n"
    "in -2147483648..2147483647; double a number; uuid 8-4-4-4-12 hex digits (or 0); char one\n"
    "character; binary two hex digits a byte.  An empty VALUE clears the property.\n";

// What create accepts.
constexpr const char kCreateRules[] =
    "NAME is the new object's name; the repository makes its UUID.  Each PROP=VALUE sets a\n"
    "property, checked as set checks it (an empty VALUE: no value); the other properties get\n"
    "their defaults.  One bad value creates nothing.\n";

constexpr Verb kVerbs[] = {
    {.name = "check",
     .summary = "check a repository: the database's own integrity check, and inclusions and links whose ends no "
                "longer exist",
     .usage = "zelex check [REPO | --repo REPO] [--fix] [--plain | --json]",
     .details = "Each problem is one row: PROBLEM (database, dangling, removed), OBJECT, DETAIL.  Exit 0\n"
                "when nothing is wrong (or --fix removed everything found), 1 otherwise.\n"
                "--fix  remove the dangling inclusions (only those, in one transaction) after listing them;\n"
                "       a file that fails the database's own check is not changed.  Dangling links are\n"
                "       listed and kept: a link's ends may be checked in another repository (link-check)\n",
     .options = kCheckOptions,
     .min_words = 0,
     .max_words = 1,
     .repository = RepositoryFrom::kOptionOrWord,
     .run = RunCheck,
     .json = true},
    {.name = "children",
     .summary = "list the objects that an object includes (whose properties equal every PROP=VALUE)",
     .usage = "zelex children CLASS (OBJECT | --uuid UUID) [PROP=VALUE...] [--long] [--repo REPO] [--plain | --json]",
     .details = "Columns: NAME, CLASS (--long: and UUID), in the order the inclusions were made.  Objects\n"
                "that no longer exist are left out (\"zelex check\" lists their inclusions).  Each PROP must\n"
                "be a property of some child's class; children of classes without it are left out.\n",
     .options = kRelatedOptions,
     .min_words = 2,
     .max_words = kMaxWords,
     .repository = RepositoryFrom::kOption,
     .run = RunChildren,
     .assignments_from = 2,
     .max_name = kMaxName,
     .max_value = kMaxValue,
     .object_word = 1,
     .json = true},
    {.name = "classes",
     .summary = "list the classes of a repository and their superclasses",
     .usage = "zelex classes [REPO | --repo REPO] [--plain | --json]",
     .details = "Each class with its superclass (\"-\": none; --plain: an empty field).\n",
     .min_words = 0,
     .max_words = 1,
     .repository = RepositoryFrom::kOptionOrWord,
     .run = RunClasses,
     .json = true},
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
     .usage = "zelex clps CLASS [--repo REPO] [--plain | --json]",
     .details = "Columns: NAME, TYPE, LENGTH, VALUE.\n",
     .min_words = 1,
     .max_words = 1,
     .repository = RepositoryFrom::kOption,
     .run = RunClps,
     .json = true},
    {.name = "copy",
     .summary = "copy an object (-r: with everything included below it) into another repository",
     .usage = "zelex copy CLASS (OBJECT | --uuid UUID) --to DEST [--prefix P] [-r] [--repo REPO] [--plain]",
     .details = "The source is --repo (or the default repository).  The copy keeps the object's UUID and every\n"
                "property but the insertion and modification dates; its status number is translated to the\n"
                "number of the same status name in DEST.  An object that already has a copy in DEST (the\n"
                "same UUID) is refused: \"zelex update-copy\" brings a copy up to date.\n"
                "--prefix P        put P in front of the copy's name and label (the object's name must be\n"
                "                  its own; with -r the prefix goes to this object only)\n"
                "-r, --recursive   also copy every object included below it, and those inclusions; all\n"
                "                  are copied in one transaction, or none\n"
                "Prints the numbers of objects and inclusions copied (--plain: OBJECTS<tab>INCLUSIONS).\n",
     .options = kCopyOptions,
     .min_words = 2,
     .max_words = 2,
     .repository = RepositoryFrom::kOption,
     .run = RunCopy,
     .object_word = 1},
    {.name = "create",
     .summary = "create an object and print its UUID",
     .usage = "zelex create CLASS NAME [PROP=VALUE...] [--repo REPO] [--plain]",
     .details = kCreateRules,
     .min_words = 2,
     .max_words = kMaxWords,
     .repository = RepositoryFrom::kOption,
     .run = RunCreate,
     .assignments_from = 2,
     .max_name = kMaxName,
     .max_value = kMaxValue},
    {.name = "delete",
     .summary = "delete an object (with -r: and every object included below it)",
     .usage = "zelex delete CLASS (OBJECT | --uuid UUID) [-r | --recursive] [--dry-run] [--repo REPO] [--plain]",
     .details = "-r, --recursive  also delete every object included below it, depth first (each object's\n"
                "                 children before the object)\n"
                "--dry-run       list what would be deleted and delete nothing: with -r the object and\n"
                "                 every object below it, each indented two blanks under the object that\n"
                "                 includes it (--plain: DEPTH<tab>CLASS<tab>NAME records)\n"
                "The inclusions that name a deleted object go with it.  Everything happens in one\n"
                "transaction: on any failure nothing is deleted.  Links stay (\"zelex check\" lists the\n"
                "ones whose ends are gone).\n",
     .options = kDeleteOptions,
     .min_words = 2,
     .max_words = 2,
     .repository = RepositoryFrom::kOption,
     .run = RunDelete,
     .object_word = 1},
    {.name = "exclude",
     .summary = "delete the inclusion of one object in another",
     .usage = "zelex exclude PARENT_CLASS PARENT CHILD_CLASS CHILD [--repo REPO] [--plain]",
     .min_words = 4,
     .max_words = 4,
     .repository = RepositoryFrom::kOption,
     .run = RunExclude},
    {.name = "export",
     .summary = "write the repository's classes and objects as JSON Lines (docs/export.md)",
     .usage = "zelex export [--classes CLASS,...] [--no-objects] [-o FILE] [--repo REPO] [--plain]",
     .details = "Lines: a header, the user classes (superclass first, every CLP with its value, every ILP),\n"
                "the objects of every class with every property (inclusions and links last), and an end\n"
                "line with the numbers written.  The output is streamed: memory does not grow with the\n"
                "repository.  A run longer than a second shows its progress when stderr is a terminal.\n"
                "--classes C,...  only the objects of these classes, and the lines of these classes and\n"
                "                 of the classes above them\n"
                "--no-objects     only the classes\n"
                "-o, --output F   write F (complete, or not at all) instead of standard output\n",
     .options = kExportOptions,
     .min_words = 0,
     .max_words = 0,
     .repository = RepositoryFrom::kOption,
     .run = RunExport},
    {.name = "get",
     .summary = "print one property value of an object",
     .usage = "zelex get CLASS (OBJECT | --uuid UUID) PROPERTY [--repo REPO] [--plain | --json]",
     .min_words = 3,
     .max_words = 3,
     .repository = RepositoryFrom::kOption,
     .run = RunGet,
     .object_word = 1,
     .json = true},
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
     .usage = "zelex ilps CLASS [--repo REPO] [--plain | --json]",
     .details = "Columns: NAME, TYPE, LENGTH, REQUIRED, DEFAULT (\"-\": none; --plain: an empty field).\n",
     .min_words = 1,
     .max_words = 1,
     .repository = RepositoryFrom::kOption,
     .run = RunIlps,
     .json = true},
    {.name = "import",
     .summary = "restore classes and objects from a file that export wrote (FILE, or - for standard input)",
     .usage = "zelex import (FILE | -) [--on-existing fail|skip|update] [--batch N] [--repo REPO] [--plain]",
     .details = "Classes that are missing are created; one that exists with the same definition is\n"
                "accepted, one that differs is refused.  Objects are restored with their UUIDs and dates.\n"
                "An object that exists (the same UUID in its class) with the same values is accepted;\n"
                "otherwise --on-existing decides: fail (the default) refuses it, skip leaves it as it is,\n"
                "update writes the file's values over it.  A UUID twice in the file is refused.\n"
                "The whole import is one transaction: a bad line names its number and changes nothing.\n"
                "--batch N  commit every N objects; a failure then tells which lines were committed,\n"
                "           and a run with --on-existing skip goes on from there\n",
     .options = kImportOptions,
     .min_words = 1,
     .max_words = 1,
     .repository = RepositoryFrom::kOption,
     .run = RunImport},
    {.name = "include",
     .summary = "include one object in another (PARENT contains CHILD) and print the inclusion's UUID",
     .usage = "zelex include PARENT_CLASS PARENT CHILD_CLASS CHILD [--repo REPO] [--plain]",
     .details = "PARENT and CHILD are names of objects; an inclusion that exists already is refused.\n",
     .min_words = 4,
     .max_words = 4,
     .repository = RepositoryFrom::kOption,
     .run = RunInclude},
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
    {.name = "link",
     .summary = "link an object (the source) to another (the destination)",
     .usage = "zelex link SRC_CLASS SRC DEST_CLASS DEST [--class C] [--repo REPO] [--plain]",
     .details = "--class C  the link's class: \"Link\" (the default) or a class derived from it\n"
                "Prints the new link's UUID (--plain: the UUID alone).\n",
     .options = kLinkOptions,
     .min_words = 4,
     .max_words = 4,
     .repository = RepositoryFrom::kOption,
     .run = RunLink},
    {.name = "link-check",
     .summary = "check that both ends of a link exist, in its own repository or in another one",
     .usage = "zelex link-check LINK_UUID [--in REPO2] [--class C] [--sequence] [--repo REPO] [--plain]",
     .details = "The link is looked for in --repo (or the default repository), of the class C (\"Link\" by\n"
                "default); its ends are looked for in REPO2 (default: the same repository).\n"
                "--sequence  each end must instead be included somewhere with the end's sequence number\n"
                "Exit status 0 when the link is valid, 1 when it is not.\n",
     .options = kLinkCheckOptions,
     .min_words = 1,
     .max_words = 1,
     .repository = RepositoryFrom::kOption,
     .run = RunLinkCheck},
    {.name = "links",
     .summary = "list the links that start or end at an object, with their other end",
     .usage = "zelex links CLASS (OBJECT | --uuid UUID) [--repo REPO] [--plain | --json]",
     .details = "Columns: DIRECTION (to: the object is the source; from: the destination), the other end's\n"
                "CLASS, NAME (\"(missing)\" when it no longer exists) and UUID, LINK_CLASS, LINK (its UUID).\n",
     .min_words = 2,
     .max_words = 2,
     .repository = RepositoryFrom::kOption,
     .run = RunLinks,
     .object_word = 1,
     .json = true},
    {.name = "objects",
     .summary = "list the objects of a class whose properties equal every PROP=VALUE",
     .usage = "zelex objects CLASS [PROP=VALUE...] [--long] [--recursive] [--classes] [--repo REPO] [--plain | --json]",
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
     .max_value = kMaxValue,
     .json = true},
    {.name = "parents",
     .summary = "list the objects that include an object",
     .usage = "zelex parents CLASS (OBJECT | --uuid UUID) [--long] [--repo REPO] [--plain | --json]",
     .details = "Columns: NAME, CLASS (--long: and UUID), in the order the inclusions were made.\n",
     .options = kRelatedOptions,
     .min_words = 2,
     .max_words = 2,
     .repository = RepositoryFrom::kOption,
     .run = RunParents,
     .object_word = 1,
     .json = true},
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
    {.name = "severity",
     .summary = "print the severity of an object: its number and name",
     .usage = "zelex severity CLASS (OBJECT | --uuid UUID) [--repo REPO] [--plain]",
     .min_words = 2,
     .max_words = 2,
     .repository = RepositoryFrom::kOption,
     .run = RunSeverity,
     .object_word = 1},
    {.name = "show",
     .summary = "show the properties of an object",
     .usage = "zelex show CLASS (OBJECT | --uuid UUID) [--repo REPO] [--plain | --json]",
     .min_words = 2,
     .max_words = 2,
     .repository = RepositoryFrom::kOption,
     .run = RunShow,
     .object_word = 1,
     .json = true},
    {.name = "status",
     .summary = "print the status of an object: its number and name",
     .usage = "zelex status CLASS (OBJECT | --uuid UUID) [--repo REPO] [--plain]",
     .min_words = 2,
     .max_words = 2,
     .repository = RepositoryFrom::kOption,
     .run = RunStatus,
     .object_word = 1},
    {.name = "subclasses",
     .summary = "list the subclasses of a class (--all: the class and its whole subtree, --leaves: the classes "
                "without subclasses, --tree: the subtree indented)",
     .usage = "zelex subclasses CLASS [--all | --leaves | --tree] [--repo REPO] [--plain | --json]",
     .details = "--tree prints CLASS and every class below it, each indented two blanks a level under its\n"
                "superclass (--plain: DEPTH<tab>CLASS records, depth first).\n",
     .options = kSubclassesOptions,
     .min_words = 1,
     .max_words = 1,
     .repository = RepositoryFrom::kOption,
     .run = RunSubclasses,
     .exclusive = {"--all", "--leaves"},
     .json = true},
    {.name = "unlink",
     .summary = "remove the links from one object to another",
     .usage = "zelex unlink SRC_CLASS SRC DEST_CLASS DEST [--class C] [--repo REPO] [--plain]",
     .details = "Every link of the class C (\"Link\" by default) from SRC to DEST goes.\n",
     .options = kLinkOptions,
     .min_words = 4,
     .max_words = 4,
     .repository = RepositoryFrom::kOption,
     .run = RunUnlink},
    {.name = "update-copy",
     .summary = "bring the copy of an object in another repository up to date",
     .usage = "zelex update-copy CLASS (OBJECT | --uuid UUID) --to DEST [--prefix P] [--severity] [--status-only]\n"
              "                   [--existing-only] [--repo REPO] [--plain]",
     .details = "The copy is the object named P + OBJECT in DEST, with the object's UUID; its name is left\n"
                "alone, its label gets the prefix.\n"
                "--severity       also write the severity\n"
                "--status-only    write only the status number (translated), the propagation flag and,\n"
                "                 with --severity, the severity\n"
                "--existing-only  pass over the properties the copy's class does not have\n",
     .options = kUpdateCopyOptions,
     .min_words = 2,
     .max_words = 2,
     .repository = RepositoryFrom::kOption,
     .run = RunUpdateCopy,
     .object_word = 1},
};

// "zelex --help" lists the verbs in table order.
static_assert(std::is_sorted(std::begin(kVerbs), std::end(kVerbs),
                             [](const Verb &a, const Verb &b) { return std::string_view(a.name) < b.name; }),
              "keep the verbs in name order");

}  // namespace

// The span views the static table itself rather than a copy, so it stays valid for the whole run.
// Its order is the name order that the static_assert above checks at compile time.
std::span<const Verb> Verbs() { return kVerbs; }

}  // namespace zelex_tool
