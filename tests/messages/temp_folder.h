// A folder of the test's own under the system's temporary folder, handing out
// the paths in it as FilePath; removed with its content.
#pragma once

#include <atomic>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "tests/support/file_paths.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace kordalia::testing {

using kordalia::tests::FilePathOf;
using kordalia::tests::FsPathOf;

#ifdef _WIN32
inline constexpr char kPathSeparator[] = "\\";
inline unsigned long ProcessId() { return GetCurrentProcessId(); }
#else
inline constexpr char kPathSeparator[] = "/";
inline unsigned long ProcessId() { return static_cast<unsigned long>(getpid()); }
#endif

// Writes the bytes as the file Path with the platform's writer.
inline void WriteBytes(const FilePath& path, std::string_view bytes) {
    WriteFileReplacing(path, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

class TempFolder {
public:
    TempFolder() {
        static std::atomic<int> counter{0};
        const auto folder = std::filesystem::temp_directory_path() /
                            ("kordalia-messages-" + std::to_string(ProcessId()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(folder);
        FFolder = FilePathOf(folder);
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(FsPathOf(FFolder), ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const FilePath& Folder() const { return FFolder; }
    // A name in the folder given as UTF-8 text, which may hold any character.
    FilePath Path(std::string_view name) const { return FFolder + kPathSeparator + FilePath::FromUtf8(name); }

    // Writes a file in the folder and returns its path.
    FilePath Write(std::string_view name, std::string_view bytes) const {
        const FilePath path = Path(name);
        WriteBytes(path, bytes);
        return path;
    }

private:
    FilePath FFolder;
};

}  // namespace kordalia::testing
