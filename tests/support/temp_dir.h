// temp_dir.h - a temporary folder that lives as long as the object.
#ifndef ZELEX_TEST_SUPPORT_TEMP_DIR_H
#define ZELEX_TEST_SUPPORT_TEMP_DIR_H

#include <filesystem>
#include <string_view>

namespace zelex_test {

// Creates a fresh folder under $TMPDIR (or /tmp) and removes it with all its
// contents on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::filesystem::path &path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

}  // namespace zelex_test

#endif  // ZELEX_TEST_SUPPORT_TEMP_DIR_H
