// Tests of the version query (ZELEx_GetDLLVersion, ZELEx_GetVersionFromFile).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/temp_dir.h"
#include "zelex.h"

namespace {

using zelex_test::ReadFile;
using zelex_test::TempDir;
using zelex_test::WriteFile;

// sizeof kKey counts the terminator, so building a descriptor from (kKey, sizeof kKey) writes the
// key with its NUL, and the value follows it.
constexpr const char kKey[] = "\\StringFileInfo\\080904B0\\ProductVersion";

// Calls ZELEx_GetVersionFromFile with a buffer pre-filled with 'X' and
// returns the result and the buffer (which must be terminated).
struct VersionResult {
    int32_t found;
    std::string text;
};

// The buffer is max_length + 16 bytes of 'X'. Bytes from max_length + 1 onward must stay 'X', so
// at most max_length characters plus a terminator may be written, and the text is read as a C
// string.
VersionResult Query(const std::string &file, int32_t max_length) {
    std::vector<char> buffer(static_cast<size_t>(max_length) + 16, 'X');
    VersionResult r;
    r.found = ZELEx_GetVersionFromFile(file.c_str(), buffer.data(), max_length);
    r.text = buffer.data();
    // Nothing is written past max_length + 1 bytes.
    for (size_t i = static_cast<size_t>(max_length) + 1; i < buffer.size(); ++i) EXPECT_EQ('X', buffer[i]) << i;
    return r;
}

// The version is cut to max_length characters: 3 gives "1.4" and 1 gives "1". Zeros fill from the
// end of the text through position max_length; for example, 255 with "1.4.10" zeros bytes 6 to
// 255, and byte 256 keeps its 'X'.
TEST(Version, DllVersionWithMaximumLengths) {
    struct Case {
        int32_t max_length;
        const char *expected;
    } cases[] = {{3, "1.4"}, {6, "1.4.10"}, {255, "1.4.10"}, {1, "1"}};
    for (const auto &c : cases) {
        std::vector<char> buffer(static_cast<size_t>(c.max_length) + 8, 'X');
        EXPECT_NE(0, ZELEx_GetDLLVersion(buffer.data(), c.max_length)) << c.max_length;
        EXPECT_STREQ(c.expected, buffer.data()) << c.max_length;
        // The copy is padded with terminators up to position max_length.
        for (int32_t i = static_cast<int32_t>(strlen(c.expected)); i <= c.max_length; ++i) {
            EXPECT_EQ('\0', buffer[static_cast<size_t>(i)]) << c.max_length << " at " << i;
        }
        EXPECT_EQ('X', buffer[static_cast<size_t>(c.max_length) + 1]);
    }
}

TEST(Version, LibraryFileCarriesTheVersion) {
    VersionResult r = Query(ZELEX_LIBRARY_FILE, 255);
    EXPECT_NE(0, r.found);
    EXPECT_EQ("1.4.10", r.text);
}

// Every file here must give 0 and a terminated empty string, even though the buffer starts as 'X'.
// alarm(20) ends the process with SIGALRM if opening the FIFO blocks, and alarm(0) cancels it
// after the loop.
TEST(Version, FilesWithoutVersionGiveZeroAndAnEmptyBuffer) {
    TempDir dir;
    WriteFile(dir / "text.txt", "not an ELF file\n");
    WriteFile(dir / "empty", "");
    std::filesystem::create_directory(dir / "folder");
    // A FIFO without a writer: opening it for reading would wait for ever
    // (the alarm turns such a wait into a failure instead of a hung test).
    ASSERT_EQ(0, mkfifo((dir / "fifo").c_str(), 0600));
    alarm(20);
    const std::string files[] = {
        (dir / "fifo").string(),
        "/dev/zero",
        "/proc/self/exe",  // an ELF file without the version note
        MOXRVAPI_LIBRARY_FILE,
        (dir / "missing").string(),
        (dir / "text.txt").string(),
        (dir / "empty").string(),
        (dir / "folder").string(),
        "",
    };
    for (const auto &file : files) {
        VersionResult r = Query(file, 255);
        EXPECT_EQ(0, r.found) << file;
        EXPECT_EQ("", r.text) << file;
    }
    alarm(0);
    // A null file name also gives 0 and empties a pre-filled buffer.
    char buffer[8] = "XXXXXXX";
    EXPECT_EQ(0, ZELEx_GetVersionFromFile(nullptr, buffer, 7));
    EXPECT_STREQ("", buffer);
}

// The cuts include sizes inside the identification bytes (3, 16), the 32-bit and 64-bit header
// sizes (52, 64), and points up to one byte short of the whole file.
TEST(Version, TruncatedLibraryCopiesGiveNoVersion) {
    TempDir dir;
    std::string image = ReadFile(ZELEX_LIBRARY_FILE);
    ASSERT_GT(image.size(), 4096u);
    // The section headers sit at the end of the file: every cut loses them.
    for (size_t size : {size_t{0}, size_t{3}, size_t{16}, size_t{52}, size_t{63}, size_t{64}, size_t{1024},
                        image.size() / 2, image.size() - 64, image.size() - 1}) {
        auto path = dir / ("cut" + std::to_string(size));
        WriteFile(path, std::string_view(image).substr(0, size));
        VersionResult r = Query(path.string(), 255);
        EXPECT_EQ(0, r.found) << size;
        EXPECT_EQ("", r.text) << size;
    }
}

// ---- Hand-made ELF files ------------------------------------------------------

struct ElfSpec {
    // The defaults describe a readable 64-bit little-endian file with one matching note; each
    // other field, when set, breaks or varies one part of it.
    bool is64 = true;
    bool big_endian = false;
    std::string owner = "VERSIONINFO";  // written with its NUL
    uint32_t note_type = 1;
    std::string desc = std::string(kKey, sizeof kKey) + std::string("7.8.9", 6);
    int64_t desc_size_delta = 0;           // added to the recorded descriptor size
    uint64_t section_offset_override = 0;  // replaces the note section's offset
    uint64_t section_count_override = 0;   // replaces e_shnum
};

// Writes the low `bytes` bytes of value at offset `at` in the chosen byte order, first growing the
// image with zeros if it is too short; for example, 0x0102 in 2 bytes is 01 02 big-endian and 02
// 01 little-endian.
void Put(std::string &image, size_t at, uint64_t value, int bytes, bool big_endian) {
    if (image.size() < at + static_cast<size_t>(bytes)) image.resize(at + static_cast<size_t>(bytes), '\0');
    for (int i = 0; i < bytes; ++i) {
        int shift = big_endian ? 8 * (bytes - 1 - i) : 8 * i;
        image[at + static_cast<size_t>(i)] = static_cast<char>((value >> shift) & 0xff);
    }
}

// Rounds up to a multiple of 4: 13 gives 16, and 12 stays 12.
size_t Align4(size_t v) { return (v + 3) & ~size_t{3}; }

// Lays out the ELF header (52 or 64 bytes), then the note, then a two-entry section table whose
// entry 0 is the null section and entry 1 the note section. The note is namesz, descsz and type as
// 4-byte words, then the owner and the descriptor, each padded to 4 bytes. With the default owner,
// "VERSIONINFO" plus NUL is 12 bytes, so namesz is 12 and needs no padding.
std::string MakeElf(const ElfSpec &s) {
    const bool be = s.big_endian;
    const size_t header_size = s.is64 ? 64 : 52;
    const size_t entry_size = s.is64 ? 64 : 40;
    std::string image(header_size, '\0');
    image[0] = 0x7f;
    image[1] = 'E';
    image[2] = 'L';
    image[3] = 'F';
    // The identification bytes give the class (2 for 64-bit, 1 for 32-bit), the byte order (2 for
    // big-endian, 1 for little-endian) and version 1.
    image[4] = s.is64 ? 2 : 1;
    image[5] = be ? 2 : 1;
    image[6] = 1;

    // The note section's contents follow the header.
    const size_t note_offset = header_size;
    std::string note;
    std::string owner = s.owner + '\0';
    Put(note, 0, owner.size(), 4, be);
    Put(note, 4, static_cast<uint64_t>(static_cast<int64_t>(s.desc.size()) + s.desc_size_delta), 4, be);
    Put(note, 8, s.note_type, 4, be);
    note += owner;
    note.resize(Align4(note.size()), '\0');
    note += s.desc;
    note.resize(Align4(note.size()), '\0');
    image += note;
    image.resize(Align4(image.size()) + 8, '\0');

    const size_t table_offset = image.size();
    image.resize(table_offset + 2 * entry_size, '\0');  // section 0 is the null section
    const size_t sh = table_offset + entry_size;
    // sh_type sits at offset 4 in both classes; the fields after it sit at different offsets.
    Put(image, sh + 4, 7, 4, be);  // SHT_NOTE
    uint64_t offset = s.section_offset_override ? s.section_offset_override : note_offset;
    // 64-bit offsets: sh_offset 0x18, sh_size 0x20, sh_addralign 0x30, and in the header e_shoff
    // 0x28, e_shentsize 0x3A, e_shnum 0x3C; the 32-bit branch uses 0x10, 0x14, 0x20 and 0x20,
    // 0x2E, 0x30.
    if (s.is64) {
        Put(image, sh + 0x18, offset, 8, be);
        Put(image, sh + 0x20, note.size(), 8, be);
        Put(image, sh + 0x30, 4, 8, be);
        Put(image, 0x28, table_offset, 8, be);
        Put(image, 0x3A, entry_size, 2, be);
        Put(image, 0x3C, s.section_count_override ? s.section_count_override : 2, 2, be);
    } else {
        Put(image, sh + 0x10, offset, 4, be);
        Put(image, sh + 0x14, note.size(), 4, be);
        Put(image, sh + 0x20, 4, 4, be);
        Put(image, 0x20, table_offset, 4, be);
        Put(image, 0x2E, entry_size, 2, be);
        Put(image, 0x30, s.section_count_override ? s.section_count_override : 2, 2, be);
    }
    return image;
}

// Only the owner "VERSIONINFO", note type 1 and the 080904B0 key are accepted. A key with no value
// is found with empty text, and a value with no terminator is read to the end of the descriptor
// ("1.0"). A descriptor size, section offset or section count that points past the data gives no
// version.
TEST(Version, HandMadeElfFiles) {
    struct Case {
        const char *what;
        ElfSpec spec;
        const char *expected;  // nullptr: no version
    };
    const std::string other_code_page = "\\StringFileInfo\\040904B0\\ProductVersion";
    std::vector<Case> cases = {
        {"64-bit little-endian", {}, "7.8.9"},
        {"32-bit big-endian", {.is64 = false, .big_endian = true}, "7.8.9"},
        {"32-bit little-endian", {.is64 = false}, "7.8.9"},
        {"other owner", {.owner = "GNU"}, nullptr},
        {"other note type", {.note_type = 3}, nullptr},
        {"other language and code page", {.desc = other_code_page + '\0' + std::string("7.8.9", 6)}, nullptr},
        {"key without value", {.desc = std::string(kKey, sizeof kKey)}, ""},
        {"value without terminator", {.desc = std::string(kKey, sizeof kKey) + "1.0"}, "1.0"},
        {"descriptor size past the section", {.desc_size_delta = 4096}, nullptr},
        {"section offset past the file", {.section_offset_override = 1u << 30}, nullptr},
        {"section count past the file", {.section_count_override = 60000}, nullptr},
    };
    TempDir dir;
    int n = 0;
    for (const auto &c : cases) {
        auto path = dir / ("elf" + std::to_string(n++));
        WriteFile(path, MakeElf(c.spec));
        VersionResult r = Query(path.string(), 255);
        if (c.expected) {
            EXPECT_NE(0, r.found) << c.what;
            EXPECT_EQ(c.expected, r.text) << c.what;
        } else {
            EXPECT_EQ(0, r.found) << c.what;
            EXPECT_EQ("", r.text) << c.what;
        }
    }
}

// Every single-byte change of the headers of a hand-made file is read
// without a fault (the sanitizers check the reads).
TEST(Version, DamagedHeadersAreReadSafely) {
    // Every byte of the file is set in turn to 0x00, 0x7f and 0xff, with max_length 16. The only
    // failing outcome is non-empty text together with a result of 0.
    TempDir dir;
    const std::string image = MakeElf({});
    auto path = dir / "damaged";
    for (size_t at = 0; at < image.size(); ++at) {
        for (unsigned char value : {0x00, 0x7f, 0xff}) {
            std::string damaged = image;
            damaged[at] = static_cast<char>(value);
            WriteFile(path, damaged);
            VersionResult r = Query(path.string(), 16);
            EXPECT_TRUE(r.text.empty() || r.found) << at;
        }
    }
}

}  // namespace
