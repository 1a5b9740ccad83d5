// Whole-file reading and writing. Paths are the system's strings: cp1251 on
// Windows (converted at the system call), the native bytes elsewhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace kordalia {

// A block of bytes read from a file; not zero-filled before the read.
struct FileBytes {
    std::unique_ptr<std::uint8_t[]> data;
    std::size_t size = 0;

    std::span<std::uint8_t> Span() noexcept { return {data.get(), size}; }
    std::span<const std::uint8_t> Span() const noexcept { return {data.get(), size}; }
};

// Reads the whole file. Raises EFOpenError when it cannot be opened and
// EReadError when it cannot be read to its end.
FileBytes ReadWholeFile(const std::string& path);

// Writes bytes as the file Path in one step: they go to a temporary file beside
// it, which then replaces Path. On any failure Path is as it was, the temporary
// file is gone, and EFCreateError (cannot create or replace) or EWriteError
// (cannot write) is raised.
void WriteFileReplacing(const std::string& path, std::span<const std::uint8_t> bytes);

// Whether a file (not a folder) exists at Path.
bool FileExists(const std::string& path);

// A file's size and time of last change: two stamps that differ mean the
// file was changed in between.
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // in the system's finest unit
    bool operator==(const FileStamp&) const = default;
};
// The stamp of the file at Path; none when there is no such file.
std::optional<FileStamp> StampOf(const std::string& path);

// The full path of the running executable; empty when the system cannot tell.
std::string ExecutablePath();

// Whether a folder exists at Path (a trailing separator is allowed).
bool DirectoryExists(const std::string& path);

// Creates the folder Path with every missing parent, outermost first; false
// when it does not exist afterwards. An empty path raises Exception
// "Unable to create directory".
bool ForceDirectories(const std::string& path);

// --- names: "\", "/" and ":" end the folder part

// The folder part of a path, up to and including its last "\", "/" or ":".
std::string ExtractFilePath(const std::string& path);
// The name after the folder part.
std::string ExtractFileName(const std::string& path);
// The name with its extension (from the last "." of the name part on) replaced
// by Extension; a name without one gets Extension appended.
std::string ChangeFileExt(const std::string& path, const std::string& extension);

}  // namespace kordalia
