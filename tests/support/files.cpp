/*
 * Reads and writes whole files in binary mode, and writes the per-user environment file that sets
 * libzelex's trace file.
 */
#include "support/files.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace zelex_test {

std::string ReadFile(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    // Reads up to end of file; a file that cannot be opened yields an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::filesystem::path &path, std::string_view text) {
    // Creates missing parent folders first; a bare file name has no parent to create.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Checked after the write, so a failure either to open or to write throws.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

void WriteTraceSetting(const std::filesystem::path &config_home, const std::filesystem::path &trace_file) {
    // Example: trace file /t/trace.log gives the single line ZELEX_DEBUG_FILE=/t/trace.log in
    // <config_home>/zelex/environment.
    WriteFile(config_home / "zelex" / "environment", "ZELEX_DEBUG_FILE=" + trace_file.string() + "\n");
}

}  // namespace zelex_test
