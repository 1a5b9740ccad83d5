// Files: whole-file reading and writing, files read in pieces or held open,
// folders. Paths are FilePath, which reaches the system call exactly as the
// system gave it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/file_path.h"

namespace kordalia {

// A block of bytes read from a file; not zero-filled before the read.
struct FileBytes {
    std::unique_ptr<std::uint8_t[]> data;
    std::size_t size = 0;

    std::span<std::uint8_t> Span() noexcept { return {data.get(), size}; }
    std::span<const std::uint8_t> Span() const noexcept { return {data.get(), size}; }
};

// Reads the whole file. Raises EFOpenError when it cannot be opened and
// EReadError when it cannot be read to its end. Others may read, write or
// delete the file meanwhile, so a HeldFile can be read by its name.
FileBytes ReadWholeFile(const FilePath& path);

// Writes bytes as the file Path in one step: they go to a temporary file beside
// it, which then replaces Path. On any failure Path is as it was, the temporary
// file is gone, and EFCreateError (cannot create or replace) or EWriteError
// (cannot write) is raised.
void WriteFileReplacing(const FilePath& path, std::span<const std::uint8_t> bytes);

// The same for content that comes in pieces: Produce is called once with a
// sink that takes the bytes in order (and raises EWriteError when it cannot
// write them, for example on a full disk). Whatever leaves Produce leaves Path
// as it was and the temporary file gone.
using ByteSink = std::function<void(std::span<const std::uint8_t>)>;
void WriteFileReplacing(const FilePath& path, const std::function<void(const ByteSink&)>& produce);

// The same for content made in any order, such as from its end towards its
// beginning: the file is Size bytes long from the start, and Produce is
// called once with a sink that writes bytes at an offset within it (and
// raises EWriteError when it cannot). Bytes Produce leaves unwritten read as
// zeros. On failure, as above.
using PositionedByteSink = std::function<void(std::uint64_t offset, std::span<const std::uint8_t>)>;
void WriteFileReplacingAt(const FilePath& path, std::uint64_t size,
                          const std::function<void(const PositionedByteSink&)>& produce);

// Whether a file (not a folder) exists at Path.
bool FileExists(const FilePath& path);

// Deletes a file; false when there was none or it could not be deleted.
bool DeleteFilePath(const FilePath& path);

// A file's size and time of last change: two stamps that differ mean the
// file was changed in between.
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // in the system's finest unit
    bool operator==(const FileStamp&) const = default;
};
// The stamp of the file at Path; none when there is no such file.
std::optional<FileStamp> StampOf(const FilePath& path);

// The full path of the running executable; empty when the system cannot tell.
FilePath ExecutablePath();

// Whether a folder exists at Path (a trailing separator is allowed).
bool DirectoryExists(const FilePath& path);

// Creates the folder Path with every missing parent, outermost first; false
// when it does not exist afterwards. An empty path raises Exception
// "Unable to create directory".
bool ForceDirectories(const FilePath& path);

// A file read at offsets, its size known when it is opened; others may read
// and write it meanwhile.
class FileReader {
public:
    // Raises EFOpenError when the file cannot be opened.
    explicit FileReader(const FilePath& path);
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    std::uint64_t Size() const noexcept { return FSize; }
    // Reads exactly Out's size from Offset on; raises EReadError otherwise.
    void ReadAt(std::uint64_t offset, std::span<std::uint8_t> out);

private:
    std::intptr_t FHandle;
    std::uint64_t FSize = 0;
};

// A file this program creates and holds until it closes it: meanwhile others
// may read it but neither write, replace nor delete it, and closing deletes
// it (on Windows also when the program dies). Of two programs that pick the
// same name, the second learns that it is in use.
class HeldFile {
public:
    enum class Outcome { Created, InUse, Failed };
    // Creates Path anew; an existing file that nobody holds is replaced.
    static std::unique_ptr<HeldFile> Create(const FilePath& path, Outcome& outcome);
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    const FilePath& Path() const noexcept { return FPath; }
    // Appends bytes; raises EWriteError unless all are written (a full disk).
    void Write(std::span<const std::uint8_t> bytes);

private:
    HeldFile(FilePath path, std::intptr_t handle) : FPath(std::move(path)), FHandle(handle) {}
    FilePath FPath;
    std::intptr_t FHandle;
};

}  // namespace kordalia
