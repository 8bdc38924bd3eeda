// verb.cpp - the verb registry and the helpers shared by the verbs.
#include "verb.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace zelex_tool {

namespace {

std::vector<Verb> &Registry() {
    static std::vector<Verb> verbs;
    return verbs;
}

}  // namespace

VerbRegistrar::VerbRegistrar(const Verb &verb) { Registry().push_back(verb); }

std::vector<Verb> Verbs() {
    std::vector<Verb> verbs = Registry();
    std::sort(verbs.begin(), verbs.end(),
              [](const Verb &a, const Verb &b) { return std::strcmp(a.name, b.name) < 0; });
    return verbs;
}

bool Args::Flag(std::string_view name) {
    for (auto it = words_.begin(); it != words_.end(); ++it) {
        if (*it == name) {
            words_.erase(it);
            return true;
        }
    }
    return false;
}

bool Args::Option(std::string_view name, std::string *value) {
    for (size_t i = 0; i < words_.size(); ++i) {
        const std::string &w = words_[i];
        if (w == name) {
            if (i + 1 >= words_.size()) {
                problem_ = "option " + std::string(name) + " needs a value";
                words_.erase(words_.begin() + static_cast<std::ptrdiff_t>(i));
                return false;
            }
            *value = words_[i + 1];
            words_.erase(words_.begin() + static_cast<std::ptrdiff_t>(i),
                         words_.begin() + static_cast<std::ptrdiff_t>(i + 2));
            return true;
        }
        if (w.size() > name.size() && w.compare(0, name.size(), name) == 0 && w[name.size()] == '=') {
            *value = w.substr(name.size() + 1);
            words_.erase(words_.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    return false;
}

bool Args::Positional(std::vector<std::string> &out, size_t min, size_t max) {
    if (!problem_.empty()) return false;
    for (const std::string &w : words_) {
        if (w.size() > 1 && w[0] == '-' && w != "-") {
            problem_ = "unknown option " + w;
            return false;
        }
    }
    if (words_.size() < min || words_.size() > max) {
        problem_ = "wrong number of arguments";
        return false;
    }
    out = words_;
    return true;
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

std::string RepositoryOption(Args &args) {
    std::string repo;
    if (!args.Option("--repo", &repo)) repo = DefaultRepositoryPath();
    return repo;
}

bool SplitAssignments(const char *verb, const std::vector<std::string> &words, std::size_t first,
                      std::vector<std::pair<std::string, std::string>> *out, std::size_t max_name,
                      std::size_t max_value) {
    for (std::size_t i = first; i < words.size(); ++i) {
        const std::size_t eq = words[i].find('=');
        if (eq == std::string::npos || eq == 0) {
            UsageError(verb, "expected PROP=VALUE, got \"" + words[i] + "\"");
            return false;
        }
        std::string name = words[i].substr(0, eq), value = words[i].substr(eq + 1);
        if (name.size() > max_name || value.size() > max_value) {
            UsageError(verb, "property name or value too long in \"" + words[i] + "\"");
            return false;
        }
        out->emplace_back(std::move(name), std::move(value));
    }
    return true;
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

int UsageError(const char *verb, const std::string &message) {
    for (const Verb &v : Verbs()) {
        if (std::strcmp(v.name, verb) == 0) {
            if (!message.empty()) std::fprintf(stderr, "zelex %s: %s\n", verb, message.c_str());
            std::fprintf(stderr, "usage: %s\n", v.usage);
            break;
        }
    }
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
