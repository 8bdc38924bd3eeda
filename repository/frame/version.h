// version.h - the product version note of ELF files.  Internal to the frame.
//
// An ELF file carries its product version in a note (section type
// SHT_NOTE) with the owner "VERSIONINFO" and type 1, whose descriptor is the
// key "\StringFileInfo\080904B0\ProductVersion", a NUL, the version text and
// a NUL.  libzelex carries such a note with the value "1.4.10".
#ifndef ZELEX_FRAME_VERSION_H
#define ZELEX_FRAME_VERSION_H

#include <optional>
#include <string>

namespace zelex {

constexpr const char kVersionNoteOwner[] = "VERSIONINFO";
constexpr unsigned kVersionNoteType = 1;
constexpr const char kProductVersionKey[] = "\\StringFileInfo\\080904B0\\ProductVersion";

// Reads the product version of the ELF file `path`; nothing when the file is
// missing, unreadable, not ELF, damaged or carries no version note.
std::optional<std::string> ReadProductVersion(const char *path);

}  // namespace zelex

#endif  // ZELEX_FRAME_VERSION_H
