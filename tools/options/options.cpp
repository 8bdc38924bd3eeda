// options.cpp - the tools' option parser (see options.h).
#include "options.h"

namespace tool_options {
namespace {

// A word of at least two characters that begins with '-' is treated as an option, so "-" alone
// stays a plain word.
bool LooksLikeOption(std::string_view word) { return word.size() > 1 && word[0] == '-'; }

}  // namespace

bool Parsed::Has(std::string_view name) const {
    for (const Given &g : given) {
        if (name == g.option->name) return true;
    }
    return false;
}

// Every entry is scanned and the loop does not stop at the first match, so with "--x a --x b" the
// value left in *value is "b". When false is returned, *value is untouched.
bool Parsed::Value(std::string_view name, std::string *value) const {
    bool found = false;
    for (const Given &g : given) {
        if (name == g.option->name) {
            *value = g.value;
            found = true;
        }
    }
    return found;
}

std::string Parse(std::span<const std::string> words, std::span<const Option> options, Repeats repeats, Parsed *out) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string_view word = words[i];
        // After "--", every remaining word is copied to words, even one that begins with '-', and
        // parsing ends.
        if (word == "--") {
            out->words.insert(out->words.end(), words.begin() + static_cast<std::ptrdiff_t>(i + 1), words.end());
            break;
        }
        if (!LooksLikeOption(word)) {
            out->words.emplace_back(word);
            continue;
        }
        const Option *option = nullptr;
        bool inline_value = false;
        for (const Option &o : options) {
            const std::string_view name = o.name;
            // The alias matches only as a whole word, and the "=VALUE" form is recognised only
            // after the long name, so "-s=x" is reported as an unknown option.
            if (word == name || (o.alias != nullptr && word == o.alias)) {
                option = &o;
            } else if (o.takes_value && word.size() > name.size() && word.starts_with(name) &&
                       word[name.size()] == '=') {
                option = &o;
                inline_value = true;
            }
            if (option != nullptr) break;
        }
        if (option == nullptr) return "unknown option " + std::string(word);
        if (repeats == Repeats::kRefused && out->Has(option->name)) {
            return "option " + std::string(option->name) + " given more than once";
        }
        Parsed::Given given{option, {}};
        if (inline_value) {
            // This skips the name and the '=': "--schema=a.xml" yields "a.xml", and "--schema="
            // yields an empty value.
            given.value = word.substr(std::string_view(option->name).size() + 1);
        } else if (option->takes_value) {
            if (i + 1 >= words.size()) return "option " + std::string(option->name) + " needs a value";
            // The next word is taken as the value whatever it looks like, so "--schema --plain"
            // gives the value "--plain".
            given.value = words[++i];
        }
        out->given.push_back(std::move(given));
    }
    return {};
}

}  // namespace tool_options
