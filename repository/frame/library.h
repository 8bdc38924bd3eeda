// library.h - what the frame does when libzelex is loaded and unloaded:
// the per-user setting, the trace stream and the module's own file name.
// Internal to the frame.
#ifndef ZELEX_FRAME_LIBRARY_H
#define ZELEX_FRAME_LIBRARY_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace zelex {

// Size of the buffer the trace setting is read into: a value of 1024 bytes
// or more (terminator included) is not read, and tracing stays off.
constexpr size_t kSettingBufferSize = 1024;

// The per-user settings file: ${XDG_CONFIG_HOME}/zelex/environment when
// XDG_CONFIG_HOME is an absolute path, else $HOME/.config/zelex/environment
// (HOME from the password database when unset).  Empty when neither is known.
std::string UserEnvironmentPath();

// Reads the value of the line "<name>=<value>" of the per-user settings file
// into `buffer` (`size` bytes).  The last such line counts.  Returns the
// number of bytes read with the terminator, or 0 when the file or the name
// is missing or the value does not fit `size` bytes (buffer then empty).
size_t ReadUserEnvironmentValue(const char *name, char *buffer, size_t size);

// Load handler: opens the trace file named by ZELEX_DEBUG_FILE (mode "a"),
// sets the retry count to 5 and keeps the module's file name.
void OnLibraryLoad();
// Unload handler: closes the trace file; it is not reopened.
void OnLibraryUnload();

// The full path of the file this library was loaded from ("" if unknown).
const char *ModuleFileName();

}  // namespace zelex

#endif  // ZELEX_FRAME_LIBRARY_H
