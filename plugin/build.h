/*
 * build.h - what differs between the two builds of the plug-in.
 *
 * The same source is built twice: libtavik (TAVIK_COMPAT=0) and
 * libtavik-compat (TAVIK_COMPAT=1), which keeps the older build's messages,
 * return codes, order of loading, flushing and reloading.
 */
#ifndef TAVIK_BUILD_H
#define TAVIK_BUILD_H

#ifndef TAVIK_COMPAT
#define TAVIK_COMPAT 0
#endif

namespace tavik {

inline constexpr bool kCompat = TAVIK_COMPAT != 0;

// The script run when $MOXOPRPERL is not set.
inline constexpr const char kDefaultScript[] = "/tmp/TEST.PL";

// The log file, in the event library's log directory.
inline constexpr const char kLogFileName[] = "TAVIK.LOG";

// The module name on event-console records.
inline constexpr const char kModuleName[] = "tavik.dll";

// Size of the buffer the error reports of an action are formatted in.
inline constexpr int kMessageSize = 256;

}  // namespace tavik

#endif
