// version.cpp - the product version of libzelex and of any ELF file.
//
// The version is carried in a note section (see version.h).  The reader
// parses the ELF header and section headers itself, checking every offset
// and size against the file, so that a truncated or damaged file yields
// "no version" and never a read outside what was loaded.
#include "frame/version.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "frame/library.h"
#include "zelex.h"

#ifndef ZELEX_PRODUCT_VERSION
#define ZELEX_PRODUCT_VERSION "1.4.10"
#endif

// libzelex's own version note.
asm(R"(
    .pushsection .note.zelex.version, "a", @note
    .balign 4
    .long 12
    .long .Lzelex_version_end - .Lzelex_version_begin
    .long 1
    .asciz "VERSIONINFO"
    .balign 4
.Lzelex_version_begin:
    .asciz "\\StringFileInfo\\080904B0\\ProductVersion"
    .asciz ")" ZELEX_PRODUCT_VERSION R"("
.Lzelex_version_end:
    .balign 4
    .popsection
)");

namespace zelex {

namespace {

constexpr uint32_t kSectionTypeNote = 7;
// Bounds on what is read from a file: no real version note section is
// anywhere near these sizes.
constexpr uint64_t kMaxSectionHeaderBytes = 64ull << 20;
constexpr uint64_t kMaxNoteSectionBytes = 16ull << 20;

// An open file descriptor, closed on every path.  Opened without blocking:
// opening a FIFO or a device must not wait for a writer or a line; anything
// but a regular file is then refused by RegularSize.
class File {
public:
    explicit File(const char *path) : fd_(::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)) {}
    ~File() {
        if (fd_ >= 0) ::close(fd_);
    }
    File(const File &) = delete;
    File &operator=(const File &) = delete;

    bool ok() const { return fd_ >= 0; }
    // Size of a regular file, or nothing.
    std::optional<uint64_t> RegularSize() const {
        struct stat st;
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return std::nullopt;
        return static_cast<uint64_t>(st.st_size);
    }
    // Reads exactly `size` bytes at `offset`.
    bool ReadAt(uint64_t offset, void *out, size_t size) const {
        auto *p = static_cast<unsigned char *>(out);
        while (size > 0) {
            ssize_t n = ::pread(fd_, p, size, static_cast<off_t>(offset));
            if (n <= 0) return false;
            p += n;
            offset += static_cast<uint64_t>(n);
            size -= static_cast<size_t>(n);
        }
        return true;
    }

private:
    int fd_;
};

// Reads integers in the file's byte order.
struct Decoder {
    bool big_endian;
    uint64_t Get(const unsigned char *p, int bytes) const {
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) {
            int index = big_endian ? i : bytes - 1 - i;
            v = (v << 8) | p[index];
        }
        return v;
    }
};

// True when [offset, offset + size) lies within `limit`.
bool Within(uint64_t offset, uint64_t size, uint64_t limit) { return offset <= limit && size <= limit - offset; }

uint64_t AlignUp(uint64_t v, uint64_t align) { return (v + align - 1) / align * align; }

// Looks for the version note among the notes of one section's contents.
std::optional<std::string> FindVersionInNotes(const std::vector<unsigned char> &notes, uint64_t align,
                                              const Decoder &d) {
    constexpr size_t kOwnerSize = sizeof kVersionNoteOwner;  // with its NUL
    constexpr size_t kKeySize = sizeof kProductVersionKey;   // with its NUL
    uint64_t pos = 0;
    const uint64_t size = notes.size();
    while (Within(pos, 12, size)) {
        uint64_t name_size = d.Get(&notes[pos], 4);
        uint64_t desc_size = d.Get(&notes[pos + 4], 4);
        uint64_t type = d.Get(&notes[pos + 8], 4);
        uint64_t name_pos = pos + 12;
        if (!Within(name_pos, name_size, size)) break;
        uint64_t desc_pos = AlignUp(name_pos + name_size, align);
        if (!Within(desc_pos, desc_size, size)) break;
        if (type == kVersionNoteType && name_size == kOwnerSize &&
            std::memcmp(&notes[name_pos], kVersionNoteOwner, kOwnerSize) == 0 && desc_size >= kKeySize &&
            std::memcmp(&notes[desc_pos], kProductVersionKey, kKeySize) == 0) {
            const char *value = reinterpret_cast<const char *>(&notes[desc_pos + kKeySize]);
            size_t value_room = static_cast<size_t>(desc_size - kKeySize);
            return std::string(value, strnlen(value, value_room));
        }
        pos = AlignUp(desc_pos + desc_size, align);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> ReadProductVersion(const char *path) {
    if (path == nullptr || path[0] == '\0') return std::nullopt;
    File file(path);
    if (!file.ok()) return std::nullopt;
    std::optional<uint64_t> file_size = file.RegularSize();
    if (!file_size) return std::nullopt;

    unsigned char header[64];
    if (*file_size < 52 || !file.ReadAt(0, header, *file_size < sizeof header ? 52 : sizeof header)) {
        return std::nullopt;
    }
    if (std::memcmp(header,
                    "\x7f"
                    "ELF",
                    4) != 0)
        return std::nullopt;
    const bool is64 = header[4] == 2;
    if (header[4] != 1 && !is64) return std::nullopt;
    if (header[5] != 1 && header[5] != 2) return std::nullopt;
    if (is64 && *file_size < 64) return std::nullopt;
    const Decoder d{header[5] == 2};

    uint64_t section_offset = is64 ? d.Get(header + 0x28, 8) : d.Get(header + 0x20, 4);
    uint64_t entry_size = d.Get(header + (is64 ? 0x3A : 0x2E), 2);
    uint64_t count = d.Get(header + (is64 ? 0x3C : 0x30), 2);
    const uint64_t min_entry = is64 ? 64 : 40;
    if (section_offset == 0 || entry_size < min_entry) return std::nullopt;
    if (!Within(section_offset, entry_size, *file_size)) return std::nullopt;
    if (count == 0) {
        // Many sections: the real count is the size field of section 0.
        unsigned char first[64];
        if (!file.ReadAt(section_offset, first, static_cast<size_t>(min_entry))) return std::nullopt;
        count = is64 ? d.Get(first + 0x20, 8) : d.Get(first + 0x14, 4);
    }
    if (count == 0 || count > kMaxSectionHeaderBytes / entry_size) return std::nullopt;
    const uint64_t table_size = count * entry_size;
    if (!Within(section_offset, table_size, *file_size)) return std::nullopt;
    std::vector<unsigned char> table(static_cast<size_t>(table_size));
    if (!file.ReadAt(section_offset, table.data(), table.size())) return std::nullopt;

    for (uint64_t i = 0; i < count; ++i) {
        const unsigned char *sh = &table[static_cast<size_t>(i * entry_size)];
        if (d.Get(sh + 4, 4) != kSectionTypeNote) continue;
        uint64_t offset = is64 ? d.Get(sh + 0x18, 8) : d.Get(sh + 0x10, 4);
        uint64_t size = is64 ? d.Get(sh + 0x20, 8) : d.Get(sh + 0x14, 4);
        uint64_t align = is64 ? d.Get(sh + 0x30, 8) : d.Get(sh + 0x20, 4);
        if (size == 0 || size > kMaxNoteSectionBytes || !Within(offset, size, *file_size)) continue;
        std::vector<unsigned char> notes(static_cast<size_t>(size));
        if (!file.ReadAt(offset, notes.data(), notes.size())) continue;
        auto version = FindVersionInNotes(notes, align == 8 ? 8 : 4, d);
        if (version) return version;
    }
    return std::nullopt;
}

}  // namespace zelex

namespace {

// Copies at most max_length characters of `version`, padding with
// terminators up to and including position max_length.
int32_t CopyVersion(const std::optional<std::string> &version, char *buffer, int32_t max_length) {
    if (!version) return 0;
    if (max_length > 0) {
        size_t room = static_cast<size_t>(max_length);
        size_t n = version->size() < room ? version->size() : room;
        std::memcpy(buffer, version->data(), n);
        std::memset(buffer + n, 0, room + 1 - n);
    }
    return 1;
}

}  // namespace

extern "C" ZELEX_API int32_t ZELEx_GetVersionFromFile(const char *file_name, char *buffer, int32_t max_length) {
    if (buffer == nullptr) return 0;
    buffer[0] = '\0';
    try {
        return CopyVersion(zelex::ReadProductVersion(file_name), buffer, max_length);
    } catch (...) {
        buffer[0] = '\0';
        return 0;
    }
}

extern "C" ZELEX_API int32_t ZELEx_GetDLLVersion(char *buffer, int32_t max_length) {
    return ZELEx_GetVersionFromFile(zelex::ModuleFileName(), buffer, max_length);
}
