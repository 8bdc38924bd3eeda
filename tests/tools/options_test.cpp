// The option parser both tools share: how words become options and words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options.h"

namespace {

using tool_options::Option;
using tool_options::Parse;
using tool_options::Parsed;
using tool_options::Repeats;

// Three options: --repo, also -r, takes a value (the third field), while --plain and --all (also
// -a) are flags. A short form is reported under its long name, as the "-r" cases show.
constexpr Option kOptions[] = {{"--repo", "-r", true}, {"--plain"}, {"--all", "-a"}};

// "name=value" for each option given, in order, then "| word" for each word.
std::string Summary(const Parsed &parsed) {
    std::string text;
    // Prints the long name even when the short form was given, and a flag's empty value, so {"-a"}
    // gives "--all= ".
    for (const Parsed::Given &g : parsed.given) text += std::string(g.option->name) + "=" + g.value + " ";
    for (const std::string &w : parsed.words) text += "| " + w + " ";
    return text;
}

// Each case parses its words under a repeats policy and expects either a problem text or, on
// success, a summary. A value is taken from the next word even when that word looks like an
// option: {"-r", "--plain", "-a"} gives --repo=--plain, leaving --all as the only flag. After "--"
// every word is a plain word, and a lone "-" is a word too.
TEST(Options, ParsesWordsLeftToRight) {
    const struct {
        std::vector<std::string> words;
        Repeats repeats;
        std::string problem;
        std::string summary;
    } cases[] = {
        {{"a", "--repo", "x.zrep", "b"}, Repeats::kRefused, "", "--repo=x.zrep | a | b "},
        {{"--repo=x=y", "--plain"}, Repeats::kRefused, "", "--repo=x=y --plain= "},
        {{"--repo="}, Repeats::kRefused, "", "--repo= "},
        {{"-r", "--plain", "-a"}, Repeats::kRefused, "", "--repo=--plain --all= "},  // a value may look like an option
        {{"-", "--", "--plain", "-r"}, Repeats::kRefused, "", "| - | --plain | -r "},
        {{"--repo", "a", "--repo", "b"}, Repeats::kAllowed, "", "--repo=a --repo=b "},
        {{"--repo", "a", "--repo", "b"}, Repeats::kRefused, "option --repo given more than once", ""},
        {{"x", "--repo"}, Repeats::kRefused, "option --repo needs a value", ""},
        {{"-r"}, Repeats::kAllowed, "option --repo needs a value", ""},
        {{"--plain=1"}, Repeats::kRefused, "unknown option --plain=1", ""},  // a flag takes no value
        {{"--repository", "x"}, Repeats::kRefused, "unknown option --repository", ""},
        {{"--rep"}, Repeats::kRefused, "unknown option --rep", ""},
        {{"-5"}, Repeats::kRefused, "unknown option -5", ""},
    };
    for (const auto &c : cases) {
        std::string label;
        for (const std::string &w : c.words) label += w + " ";
        // Labels each failure with the case's words, since the cases have no names.
        SCOPED_TRACE(label);
        Parsed parsed;
        EXPECT_EQ(c.problem, Parse(c.words, kOptions, c.repeats, &parsed));
        // The summary is checked only on success; what Parse leaves in `parsed` after a problem is
        // not checked.
        if (c.problem.empty()) {
            EXPECT_EQ(c.summary, Summary(parsed));
        }
    }
}

// With repeats allowed, "-r b" after "--repo a" wins, so Value gives "b". For an option not given,
// Value returns false and leaves its output as it was.
TEST(Options, ValueIsTheLastGiven) {
    Parsed parsed;
    ASSERT_EQ("",
              Parse(std::vector<std::string>{"--repo", "a", "-r", "b", "--all"}, kOptions, Repeats::kAllowed, &parsed));
    std::string value = "unchanged";
    EXPECT_TRUE(parsed.Value("--repo", &value));
    EXPECT_EQ("b", value);
    EXPECT_TRUE(parsed.Has("--all"));
    EXPECT_FALSE(parsed.Has("--plain"));
    value = "unchanged";
    EXPECT_FALSE(parsed.Value("--plain", &value));
    EXPECT_EQ("unchanged", value);
}

}  // namespace
