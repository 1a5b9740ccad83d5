// Test files named as the system names them: a std::filesystem::path and a
// FilePath hold the same native string (UTF-16 on Windows, bytes elsewhere),
// so going from one to the other converts nothing.
#pragma once

#include <filesystem>
#include <ostream>

#include "platform/file_path.h"

namespace kordalia {

// How a failing check shows a FilePath: as UTF-8 text.
inline void PrintTo(const FilePath& path, std::ostream* out) { *out << '"' << path.Utf8() << '"'; }

}  // namespace kordalia

namespace kordalia::tests {

#ifdef _WIN32
inline FilePath FilePathOf(const std::filesystem::path& path) { return FilePath(path.wstring()); }
#else
inline FilePath FilePathOf(const std::filesystem::path& path) { return FilePath(path.string()); }
#endif

inline std::filesystem::path FsPathOf(const FilePath& path) { return std::filesystem::path(path.Native()); }

}  // namespace kordalia::tests
