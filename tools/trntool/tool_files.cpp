/*
 * Wraps the C stdio calls behind trntool's file access. It opens files by wide-character name on
 * Windows and by narrow name elsewhere. A read or write failure becomes an Exception with the text
 * "cannot read PATH: reason" or "cannot write PATH: reason". A write goes to PATH.trntool-partial
 * first, is flushed and closed, and is then renamed over PATH. If any step fails after the partial
 * file is opened, that file is removed.
 */
#include "tools/trntool/tool_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/exceptions.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace kordalia::trntool {
namespace {

namespace fs = std::filesystem;

// Lets FilePtr close its file when it goes out of scope, so the early throws below do not leave an
// open handle.
struct FileCloser {
    void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Opens in binary mode, using the wide-character call on Windows so the path's native wide text
// reaches the system as it is; a null FilePtr means the open failed.
FilePtr OpenFile(const fs::path& path, bool forWriting) {
#ifdef _WIN32
    return FilePtr(_wfopen(path.c_str(), forWriting ? L"wb" : L"rb"));
#else
    return FilePtr(std::fopen(path.c_str(), forWriting ? "wb" : "rb"));
#endif
}

[[noreturn]] void Fail(const char* doing, const fs::path& path, const std::string& reason) {
    throw Exception(std::string("cannot ") + doing + " " + PathToUtf8(path) + ": " + reason);
}

// Reads errno as it stands, so it must be called straight after the failing call, before anything
// else can change errno.
std::string LastError() { return std::strerror(errno); }

// Replaces Target by Source; empty on success, else the reason. On Windows the
// C library's rename refuses an existing target, so the system call that may
// replace one is used.
std::string ReplaceFile(const fs::path& source, const fs::path& target) {
#ifdef _WIN32
    if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return {};
    return "cannot replace it (Windows error " + std::to_string(GetLastError()) + ")";
#else
    if (std::rename(source.c_str(), target.c_str()) == 0) return {};
    return LastError();
#endif
}

// Takes the file over and closes it in every case; release hands the pointer to fclose so the
// deleter does not close it again. The result is true only when the write, the flush and the close
// all succeeded; an empty span skips fwrite.
bool WriteAndClose(FilePtr file, std::span<const std::uint8_t> bytes) {
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    const bool flushed = std::fflush(file.get()) == 0;
    return std::fclose(file.release()) == 0 && written && flushed;
}

}  // namespace

fs::path PathFromUtf8(std::string_view utf8) {
    // Only the character type changes, from char to char8_t, so the UTF-8 bytes pass through
    // unchanged.
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string PathToUtf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

std::vector<std::uint8_t> ReadFileBytes(const fs::path& path) {
    std::error_code ec;
    // With the error code, a path whose status cannot be found does not count as a folder, and the
    // open below then reports the reason.
    if (fs::is_directory(path, ec)) Fail("read", path, "it is a folder");
    FilePtr file = OpenFile(path, false);
    if (!file) Fail("read", path, LastError());
    std::vector<std::uint8_t> bytes;
    // Reads in 64 KiB chunks until fread returns 0; ferror then tells a read error apart from the
    // end of the file.
    std::uint8_t chunk[64 * 1024];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    if (std::ferror(file.get())) Fail("read", path, LastError());
    return bytes;
}

void WriteFileAtomically(const fs::path& path, std::span<const std::uint8_t> bytes) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) Fail("write", path, "it is a folder");
    fs::path temporary = path;
    // The temporary lies in the target's own folder, so the rename stays within one file system;
    // out.trn is written as out.trn.trntool-partial.
    temporary += ".trntool-partial";
    FilePtr file = OpenFile(temporary, true);
    if (!file) Fail("write", path, LastError());
    if (!WriteAndClose(std::move(file), bytes)) {
        // The reason is taken before remove, which may set errno itself.
        const std::string reason = LastError();
        fs::remove(temporary, ec);
        Fail("write", path, reason);
    }
    if (const std::string reason = ReplaceFile(temporary, path); !reason.empty()) {
        fs::remove(temporary, ec);
        Fail("write", path, reason);
    }
}

void WriteFileAtomically(const fs::path& path, std::string_view text) {
    WriteFileAtomically(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

fs::path ExecutableFolder() {
#ifdef _WIN32
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        // GetModuleFileNameW returns the buffer size when the name was cut short, so the buffer
        // doubles from MAX_PATH until the name fits; 0 means failure and falls back to the current
        // folder.
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return fs::current_path();
        if (n < buffer.size()) return fs::path(buffer.substr(0, n)).parent_path();
        buffer.resize(buffer.size() * 2);
    }
#else
    std::error_code ec;
    // This link gives the executable's path; when it cannot be read, the current folder is used
    // instead.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : self.parent_path();
#endif
}

}  // namespace kordalia::trntool
