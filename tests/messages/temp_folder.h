// A folder of the test's own under the system's temporary folder, with the
// paths in it as the system's cp1251 strings; removed with its content.
#pragma once

#include <atomic>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "platform/files.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/win32/wide.h"
#else
#include <unistd.h>
#endif

namespace kordalia::testing {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
inline std::string SystemString(const std::filesystem::path& path) { return Cp1251FromWide(path.wstring()); }
inline std::filesystem::path FsPath(const std::string& path) { return WideFromCp1251(path); }
inline unsigned long ProcessId() { return GetCurrentProcessId(); }
#else
inline constexpr char kPathSeparator = '/';
inline std::string SystemString(const std::filesystem::path& path) { return path.string(); }
inline std::filesystem::path FsPath(const std::string& path) { return path; }
inline unsigned long ProcessId() { return static_cast<unsigned long>(getpid()); }
#endif

// Writes the bytes as the file Path with the platform's writer.
inline void WriteBytes(const std::string& path, std::string_view bytes) {
    WriteFileReplacing(path, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

class TempFolder {
public:
    TempFolder() {
        static std::atomic<int> counter{0};
        const auto folder = std::filesystem::temp_directory_path() /
                            ("kordalia-messages-" + std::to_string(ProcessId()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(folder);
        FFolder = SystemString(folder);
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(FsPath(FFolder), ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Folder() const { return FFolder; }
    std::string Path(std::string_view name) const { return FFolder + kPathSeparator + std::string(name); }

    // Writes a file in the folder and returns its path.
    std::string Write(std::string_view name, std::string_view bytes) const {
        const std::string path = Path(name);
        WriteBytes(path, bytes);
        return path;
    }

private:
    std::string FFolder;
};

}  // namespace kordalia::testing
