// files.h - small file helpers for tests.
#ifndef ZELEX_TEST_SUPPORT_FILES_H
#define ZELEX_TEST_SUPPORT_FILES_H

#include <filesystem>
#include <string>
#include <string_view>

namespace zelex_test {

// The whole contents of `path`; "" when it cannot be read.
std::string ReadFile(const std::filesystem::path &path);

// Replaces the contents of `path` with `text` (folders are created).
void WriteFile(const std::filesystem::path &path, std::string_view text);

// Writes the per-user settings file below `config_home` (the folder given
// as XDG_CONFIG_HOME) so that libzelex, loaded with it, traces into
// `trace_file`.
void WriteTraceSetting(const std::filesystem::path &config_home, const std::filesystem::path &trace_file);

}  // namespace zelex_test

#endif  // ZELEX_TEST_SUPPORT_FILES_H
