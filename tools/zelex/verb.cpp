// verb.cpp - the setup every verb shares, and the helpers of the handlers.
#include "verb.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace zelex_tool {
namespace {

bool TakesRepositoryOption(RepositoryFrom from) {
    return from == RepositoryFrom::kOption || from == RepositoryFrom::kOptionOrWord;
}

// Splits the PROP=VALUE words of `call` from index `first` on into
// call.assignments.  Returns "" or the usage problem: a word without "="
// or with an empty PROP, or a PROP or VALUE longer than the verb allows.
std::string SplitAssignments(Call &call, std::size_t first) {
    for (std::size_t i = first; i < call.words.size(); ++i) {
        const std::string &word = call.words[i];
        const std::size_t eq = word.find('=');
        if (eq == std::string::npos || eq == 0) return "expected PROP=VALUE, got \"" + word + "\"";
        std::string name = word.substr(0, eq), value = word.substr(eq + 1);
        if (name.size() > call.verb.max_name || value.size() > call.verb.max_value) {
            return "property name or value too long in \"" + word + "\"";
        }
        call.assignments.emplace_back(std::move(name), std::move(value));
    }
    return {};
}

}  // namespace

int RunVerb(const Verb &verb, std::span<const std::string> words) {
    for (const std::string &word : words) {
        if (word == "--help" || word == "-h") {
            std::printf("usage: %s\n\n%s\n", verb.usage, verb.summary);
            return 0;
        }
    }

    std::vector<tool_options::Option> options(verb.options.begin(), verb.options.end());
    options.push_back({"--plain"});
    const bool repository_option = TakesRepositoryOption(verb.repository);
    if (repository_option) options.push_back({"--repo", nullptr, true});
    Call call{.verb = verb};
    const std::string problem = tool_options::Parse(words, options, tool_options::Repeats::kRefused, &call.options);
    if (!problem.empty()) return UsageError(verb, problem);
    call.plain = call.options.Has("--plain");
    call.words = std::move(call.options.words);

    const bool repository_named = repository_option && call.options.Value("--repo", &call.repository_path);
    // A repository named by --repo leaves no room for a REPO word.
    const std::size_t max_words =
        verb.repository == RepositoryFrom::kOptionOrWord && repository_named ? verb.max_words - 1 : verb.max_words;
    if (call.words.size() < verb.min_words || call.words.size() > max_words) {
        return UsageError(verb, "wrong number of arguments");
    }
    if (verb.exclusive[0] != nullptr && call.Flag(verb.exclusive[0]) && call.Flag(verb.exclusive[1])) {
        return UsageError(verb, std::string(verb.exclusive[0]) + " and " + verb.exclusive[1] + " exclude each other");
    }

    const bool repository_word = verb.repository == RepositoryFrom::kFirstWord ||
                                 (verb.repository == RepositoryFrom::kOptionOrWord && !call.words.empty());
    if (repository_word) {
        call.repository_path = call.words.front();
        call.words.erase(call.words.begin());
    } else if (repository_option && !repository_named) {
        call.repository_path = DefaultRepositoryPath();
    }

    if (verb.assignments_from != kNoAssignments) {
        const std::string assignment_problem = SplitAssignments(call, verb.assignments_from);
        if (!assignment_problem.empty()) return UsageError(verb, assignment_problem);
    }

    Session session;
    if (verb.repository != RepositoryFrom::kNone) {
        const int32_t rc = session.Open(call.repository_path);
        if (rc != 0) return Fail(rc, call.repository_path);
        call.repository = session.repository();
    }
    return verb.run(call);
}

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

bool MakeParentFolder(const std::string &path) {
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (parent.empty()) return true;
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    return !ec;
}

int Fail(int32_t code, const std::string &detail) {
    if (detail.empty())
        std::fprintf(stderr, "error %d: %s\n", code, ZELRV_ReturnCode_Text(code));
    else
        std::fprintf(stderr, "error %d: %s: %s\n", code, ZELRV_ReturnCode_Text(code), detail.c_str());
    return 1;
}

int UsageError(const Verb &verb, const std::string &message) {
    if (!message.empty()) std::fprintf(stderr, "zelex %s: %s\n", verb.name, message.c_str());
    std::fprintf(stderr, "usage: %s\n", verb.usage);
    return 2;
}

Session::~Session() {
    ZELRV_Repository_Disconnect(&repository_);
    ZELRV_Kernel_Stop(&kernel_);
}

int32_t Session::Open(const std::string &path) {
    int32_t rc = ZELRV_Kernel_Start("zelex", &kernel_, 0);
    if (rc != 0) return rc;
    return ZELRV_Repository_Connect(kernel_, path.c_str(), &repository_, nullptr, nullptr);
}

}  // namespace zelex_tool
