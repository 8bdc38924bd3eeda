// options.h - the command-line option parser of the project's tools
// (zelex, tavik-run).
//
// A program describes the options it accepts in a table and hands its
// words to Parse, which reads them left to right:
//
//   --name VALUE, --name=VALUE   an option that takes a value
//   -n VALUE                     the same through the option's alias
//   --name, -n                   a flag
//   --                           ends the options: every later word is a word
//   -x, --xyz                    an unknown option (a usage error)
//   anything else                a word, kept in order ("-" alone included)
#ifndef TOOLS_OPTIONS_OPTIONS_H
#define TOOLS_OPTIONS_OPTIONS_H

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tool_options {

// One option a program accepts.
struct Option {
    const char *name;             // "--schema"
    const char *alias = nullptr;  // "-s", or null
    bool takes_value = false;     // false: a flag
};

// What Parse found.
struct Parsed {
    struct Given {
        const Option *option;  // an entry of the table given to Parse
        std::string value;     // "" for a flag
    };
    std::vector<Given> given;        // the options, in the order given
    std::vector<std::string> words;  // the other words, in order

    // True when the option named `name` was given.
    bool Has(std::string_view name) const;
    // The value of the last occurrence of `name`; false when not given.
    bool Value(std::string_view name, std::string *value) const;
};

// How Parse treats an option given more than once.
enum class Repeats { kAllowed, kRefused };

// Parses `words` against `options`.  Returns "" on success, or the problem:
// "unknown option X", "option X needs a value" (X: the option's name) or,
// with Repeats::kRefused, "option X given more than once".
std::string Parse(std::span<const std::string> words, std::span<const Option> options, Repeats repeats, Parsed *out);

}  // namespace tool_options

#endif  // TOOLS_OPTIONS_OPTIONS_H
