// repository.h - repository files for tests, made through the store.
#ifndef ZELEX_TEST_SUPPORT_REPOSITORY_H
#define ZELEX_TEST_SUPPORT_REPOSITORY_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace zelex_test {

// Creates the repository file `path` (ZELRV_Repository_Create) and loads the
// classes of `schema` into it (ZELRV_Schema_LoadText; the text format is
// described in docs/schema.md; an empty text loads nothing).  Returns 0 or
// the first failing code, with the loader's message in *error (may be null).
int32_t CreateRepository(const std::filesystem::path &path, std::string_view schema = {}, std::string *error = nullptr);

}  // namespace zelex_test

#endif  // ZELEX_TEST_SUPPORT_REPOSITORY_H
