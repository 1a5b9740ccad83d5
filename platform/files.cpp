/*
 * Implements the file functions twice, for Win32 and for POSIX, chosen at compile time, with the
 * span overload of WriteFileReplacing shared by both. Every replacing write goes through
 * ReplaceThroughTemporary: the producer's bytes go to Path plus ".partial" (so "a.cfg" is written
 * as "a.cfg.partial"), which is flushed or closed and then renamed over Path, and is deleted on
 * any exception. The read and write loops hand the system pieces of at most kChunk bytes (16 MiB,
 * which fits a DWORD) and count a transfer of zero bytes as failure, so a loop cannot spin
 * forever. FileReader and HeldFile keep their handle or descriptor as an intptr_t, so the header
 * needs no system types.
 */
#include "platform/files.h"

#include <algorithm>

#include "platform/exceptions.h"

#ifdef _WIN32
#include <windows.h>
#include <winioctl.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#endif

namespace kordalia {
namespace {

// The temporary file lies beside the target, so replacing is a rename within one folder.
FilePath TemporaryNameFor(const FilePath& path) { return path + ".partial"; }

// Pieces of at most this size go to the system in one call.
constexpr std::size_t kChunk = std::size_t{1} << 24;

}  // namespace

#ifdef _WIN32

namespace {

struct Handle {
    HANDLE h;
    explicit Handle(HANDLE handle) : h(handle) {}
    ~Handle() { Close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool Valid() const noexcept { return h != INVALID_HANDLE_VALUE; }
    // Close resets h to INVALID_HANDLE_VALUE, so an early Close followed by the destructor closes
    // the handle only once.
    void Close() {
        if (Valid()) CloseHandle(h);
        h = INVALID_HANDLE_VALUE;
    }
};

// Turns the intptr_t that FileReader and HeldFile store back into the HANDLE it was made from.
HANDLE AsHandle(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }

bool WriteAll(HANDLE h, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min(bytes.size() - done, kChunk));
        DWORD written = 0;
        // A call that succeeds but writes nothing counts as a failure, since otherwise done would
        // never grow.
        if (!WriteFile(h, bytes.data() + done, chunk, &written, nullptr) || written == 0) return false;
        done += written;
    }
    return true;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

FileBytes ReadWholeFile(const FilePath& path) {
    Handle file(CreateFileW(path.CStr(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr));
    if (!file.Valid()) throw EFOpenError(path);
    LARGE_INTEGER size;
    // The size must fit size_t with room to spare: on a 32-bit build anything over about 2 GiB is
    // refused before the allocation is tried.
    if (!GetFileSizeEx(file.h, &size) || size.QuadPart < 0 ||
        static_cast<unsigned long long>(size.QuadPart) > SIZE_MAX / 2)
        throw EReadError();
    FileBytes out;
    out.size = static_cast<std::size_t>(size.QuadPart);
    out.data = std::make_unique_for_overwrite<std::uint8_t[]>(out.size);
    std::size_t done = 0;
    while (done < out.size) {
        const DWORD chunk = static_cast<DWORD>(std::min(out.size - done, kChunk));
        DWORD got = 0;
        // Zero bytes before the expected size means the file got shorter after it was measured,
        // and the read fails rather than returning a partly filled block.
        if (!ReadFile(file.h, out.data.get() + done, chunk, &got, nullptr) || got == 0) throw EReadError();
        done += got;
    }
    return out;
}

// Fill writes the temporary file beside Path, which then takes Path's place;
// whatever fails leaves Path as it was and the temporary file gone.
void ReplaceThroughTemporary(const FilePath& path, const std::function<void(HANDLE)>& fill) {
    const FilePath temporary = TemporaryNameFor(path);
    // Sharing mode 0 keeps every other opener out while the temporary file is filled.
    // CREATE_ALWAYS empties a temporary file left over from an earlier run.
    Handle file(CreateFileW(temporary.CStr(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr));
    if (!file.Valid()) throw EFCreateError(path);
    try {
        fill(file.h);
        // The flush must succeed before the rename, so that Path is never replaced by a file whose
        // data has not yet reached the disk.
        if (!FlushFileBuffers(file.h)) throw EWriteError();
    } catch (...) {
        file.Close();
        DeleteFileW(temporary.CStr());
        throw;
    }
    // The handle is closed before the move, because a file opened without any sharing cannot be
    // renamed while that handle stays open.
    file.Close();
    // MOVEFILE_REPLACE_EXISTING lets the temporary file take the place of an existing Path.
    // MOVEFILE_WRITE_THROUGH returns only once the move is on the disk.
    if (!MoveFileExW(temporary.CStr(), path.CStr(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(temporary.CStr());
        throw EFCreateError(path);
    }
}

void WriteFileReplacing(const FilePath& path, const std::function<void(const ByteSink&)>& produce) {
    ReplaceThroughTemporary(path, [&](HANDLE h) {
        produce([&](std::span<const std::uint8_t> bytes) {
            // Turns WriteAll's false into EWriteError, which ReplaceThroughTemporary catches in
            // order to delete the temporary file.
            if (!WriteAll(h, bytes)) throw EWriteError();
        });
    });
}

namespace {

bool WriteAllAt(HANDLE h, std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const DWORD chunk = static_cast<DWORD>(std::min(bytes.size() - done, kChunk));
        const std::uint64_t position = offset + done;
        // On a handle opened for ordinary synchronous use, the OVERLAPPED offset sets where each
        // piece is written without seeking. The 64-bit position is split into halves, so position
        // 0x100000010 gives Offset 0x10 and OffsetHigh 1.
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(position);
        at.OffsetHigh = static_cast<DWORD>(position >> 32);
        DWORD written = 0;
        if (!WriteFile(h, bytes.data() + done, chunk, &written, &at) || written == 0) return false;
        done += written;
    }
    return true;
}

// NTFS fills the gap before a write past the data written so far with zeros
// on the disk first, which for a file written from its end doubles what goes
// to the disk; in a sparse file the gaps wait for their own writes. Where the
// file system has no sparse files this fails and changes nothing.
void SetSparse(HANDLE h, bool sparse) {
    FILE_SET_SPARSE_BUFFER setting{static_cast<BOOLEAN>(sparse)};
    DWORD returned = 0;
    // The result is ignored on purpose: a file system without sparse files simply writes the file
    // as an ordinary one.
    DeviceIoControl(h, FSCTL_SET_SPARSE, &setting, sizeof setting, nullptr, 0, &returned, nullptr);
}

}  // namespace

void WriteFileReplacingAt(const FilePath& path, std::uint64_t size,
                          const std::function<void(const PositionedByteSink&)>& produce) {
    ReplaceThroughTemporary(path, [&](HANDLE h) {
        SetSparse(h, true);
        LARGE_INTEGER end{};
        end.QuadPart = static_cast<LONGLONG>(size);
        // Moving the pointer to Size and setting the end there makes the file Size bytes long
        // before Produce writes anything, so any offset below Size is valid.
        if (!SetFilePointerEx(h, end, nullptr, FILE_BEGIN) || !SetEndOfFile(h)) throw EWriteError();
        produce([&](std::uint64_t offset, std::span<const std::uint8_t> bytes) {
            if (!WriteAllAt(h, offset, bytes)) throw EWriteError();
        });
        // Written through, it has no gaps left and can be an ordinary file again.
        SetSparse(h, false);
    });
}

bool FileExists(const FilePath& path) {
    const DWORD attributes = GetFileAttributesW(path.CStr());
    // GetFileAttributesW returns INVALID_FILE_ATTRIBUTES when nothing exists at the path, so both
    // a missing path and a folder give false.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DeleteFilePath(const FilePath& path) { return DeleteFileW(path.CStr()) != 0; }

std::optional<FileStamp> StampOf(const FilePath& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.CStr(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    // The 64-bit size and the last-write FILETIME (in 100-nanosecond units) are each rebuilt from
    // their high and low 32-bit halves.
    return FileStamp{(std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow,
                     static_cast<std::int64_t>((std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) |
                                               data.ftLastWriteTime.dwLowDateTime)};
}

bool DirectoryExists(const FilePath& path) {
    const DWORD attributes = GetFileAttributesW(path.CStr());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool ForceDirectories(const FilePath& path) {
    if (path.Empty()) throw Exception("Unable to create directory");
    FilePath::String folder = path.Native();
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    const FilePath trimmed(folder);
    // "C:" and "C:\" need no creating, nor does anything that exists already.
    if (folder.size() < 3 || DirectoryExists(trimmed) || ExtractFilePath(trimmed) == trimmed)
        return DirectoryExists(path);
    const FilePath parent = ExtractFilePath(trimmed);
    // Parents are created from the outermost inward: "C:\a\b" recurses on "C:\a\", which is
    // trimmed to "C:\a" and recurses on "C:\". Failures along the way are not reported, because
    // only the final existence check decides the result.
    if (!parent.Empty()) ForceDirectories(parent);
    // The result of CreateDirectoryW is ignored; checking afterwards also counts a folder that
    // someone else created in the meantime.
    CreateDirectoryW(trimmed.CStr(), nullptr);
    return DirectoryExists(trimmed);
}

FilePath ExecutablePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        // When the name does not fit, GetModuleFileNameW returns the full buffer size and
        // truncates the name. Only a shorter length means the name is complete; otherwise the
        // buffer doubles from MAX_PATH (260 to 520, and so on).
        if (length < path.size()) {
            path.resize(length);
            return FilePath(std::move(path));
        }
        path.resize(path.size() * 2);  // cut short: try again with more room
    }
}

FileReader::FileReader(const FilePath& path)
    : FHandle(reinterpret_cast<std::intptr_t>(CreateFileW(path.CStr(), GENERIC_READ,
                                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                                          FILE_ATTRIBUTE_NORMAL, nullptr))) {
    if (AsHandle(FHandle) == INVALID_HANDLE_VALUE) throw EFOpenError(path);
    LARGE_INTEGER size{};
    // A constructor that throws never runs the destructor, so the handle has to be closed here
    // before throwing.
    if (!GetFileSizeEx(AsHandle(FHandle), &size)) {
        CloseHandle(AsHandle(FHandle));
        throw EFOpenError(path);
    }
    FSize = static_cast<std::uint64_t>(size.QuadPart);
}

FileReader::~FileReader() { CloseHandle(AsHandle(FHandle)); }

void FileReader::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) {
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(offset);
    // ReadAt moves the handle's own file pointer, so two ReadAt calls on one reader must not
    // overlap.
    if (!SetFilePointerEx(AsHandle(FHandle), at, nullptr, FILE_BEGIN)) throw EReadError();
    for (std::size_t done = 0; done < out.size();) {
        const DWORD chunk = static_cast<DWORD>(std::min(out.size() - done, kChunk));
        DWORD got = 0;
        if (!ReadFile(AsHandle(FHandle), out.data() + done, chunk, &got, nullptr) || got == 0) throw EReadError();
        done += got;
    }
}

std::unique_ptr<HeldFile> HeldFile::Create(const FilePath& path, Outcome& outcome) {
    // Others may only read; the file goes when the handle does.
    const HANDLE h = CreateFileW(path.CStr(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        // A file that is being deleted refuses access as well.
        const DWORD error = GetLastError();
        const bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
                          (error == ERROR_ACCESS_DENIED && FileExists(path));
        outcome = held ? Outcome::InUse : Outcome::Failed;
        return nullptr;
    }
    outcome = Outcome::Created;
    // The constructor is private, so it is called through new instead of make_unique.
    return std::unique_ptr<HeldFile>(new HeldFile(path, reinterpret_cast<std::intptr_t>(h)));
}

HeldFile::~HeldFile() { CloseHandle(AsHandle(FHandle)); }

void HeldFile::Write(std::span<const std::uint8_t> bytes) {
    if (!WriteAll(AsHandle(FHandle), bytes)) throw EWriteError();
}

#else

namespace {

struct Fd {
    int fd;
    explicit Fd(int f) : fd(f) {}
    ~Fd() { if (fd >= 0) ::close(fd); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    // Close returns whether the system's close succeeded, and leaves fd at -1, so a second Close
    // or the destructor does nothing.
    bool Close() { const int r = fd >= 0 ? ::close(fd) : 0; fd = -1; return r == 0; }
};

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, std::min(bytes.size() - done, kChunk));
        // A write interrupted by a signal before it moved any data is retried; a result of zero
        // would never advance done, so it ends the loop as a failure.
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

}  // namespace

FileBytes ReadWholeFile(const FilePath& path) {
    Fd file(::open(path.CStr(), O_RDONLY | O_CLOEXEC));
    if (file.fd < 0) throw EFOpenError(path);
    struct stat st;
    // Only a regular file is read, because st_size gives no content length for a folder, a pipe or
    // a device.
    if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) throw EFOpenError(path);
    FileBytes out;
    out.size = static_cast<std::size_t>(st.st_size);
    out.data = std::make_unique_for_overwrite<std::uint8_t[]>(out.size);
    std::size_t done = 0;
    while (done < out.size) {
        const ssize_t got = ::read(file.fd, out.data.get() + done, out.size - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) throw EReadError();
        done += static_cast<std::size_t>(got);
    }
    return out;
}

// Fill writes the temporary file beside Path, which then takes Path's place;
// whatever fails leaves Path as it was and the temporary file gone.
void ReplaceThroughTemporary(const FilePath& path, const std::function<void(int)>& fill) {
    const FilePath temporary = TemporaryNameFor(path);
    // O_TRUNC empties a leftover temporary file. Mode 0666 is further narrowed by the process
    // umask.
    Fd file(::open(temporary.CStr(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (file.fd < 0) throw EFCreateError(path);
    try {
        fill(file.fd);
        // A failing close can report write errors that were held back, so it counts as a failed
        // write, and the catch deletes the temporary file.
        if (!file.Close()) throw EWriteError();
    } catch (...) {
        file.Close();
        ::unlink(temporary.CStr());
        throw;
    }
    // Within one folder, rename replaces an existing Path in a single step, so readers see either
    // the old file or the new one.
    if (::rename(temporary.CStr(), path.CStr()) != 0) {
        ::unlink(temporary.CStr());
        throw EFCreateError(path);
    }
}

void WriteFileReplacing(const FilePath& path, const std::function<void(const ByteSink&)>& produce) {
    ReplaceThroughTemporary(path, [&](int fd) {
        produce([&](std::span<const std::uint8_t> bytes) {
            if (!WriteAll(fd, bytes)) throw EWriteError();
        });
    });
}

namespace {

bool WriteAllAt(int fd, std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t put = ::pwrite(fd, bytes.data() + done, std::min(bytes.size() - done, kChunk),
                                     static_cast<off_t>(offset + done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

}  // namespace

void WriteFileReplacingAt(const FilePath& path, std::uint64_t size,
                          const std::function<void(const PositionedByteSink&)>& produce) {
    ReplaceThroughTemporary(path, [&](int fd) {
        // Extending the file with ftruncate makes every byte that is not written read as zero.
        if (::ftruncate(fd, static_cast<off_t>(size)) != 0) throw EWriteError();
        produce([&](std::uint64_t offset, std::span<const std::uint8_t> bytes) {
            if (!WriteAllAt(fd, offset, bytes)) throw EWriteError();
        });
    });
}

bool FileExists(const FilePath& path) {
    struct stat st;
    return ::stat(path.CStr(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DeleteFilePath(const FilePath& path) { return ::unlink(path.CStr()) == 0; }

std::optional<FileStamp> StampOf(const FilePath& path) {
    struct stat st;
    if (::stat(path.CStr(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    // The time is in nanoseconds since the epoch: 1 s and 500000000 ns give 1500000000.
    return FileStamp{static_cast<std::uint64_t>(st.st_size),
                     static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

bool DirectoryExists(const FilePath& path) {
    struct stat st;
    return ::stat(path.CStr(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ForceDirectories(const FilePath& path) {
    if (path.Empty()) throw Exception("Unable to create directory");
    std::error_code error;
    // The error code keeps create_directories from throwing; whether the folder exists afterwards
    // is the only result.
    std::filesystem::create_directories(path.Native(), error);
    return DirectoryExists(path);
}

FilePath ExecutablePath() {
    std::error_code error;
    // With an error code, read_symlink returns an empty path when /proc/self/exe cannot be read,
    // which makes the empty FilePath the header promises.
    return FilePath(std::filesystem::read_symlink("/proc/self/exe", error).string());
}

FileReader::FileReader(const FilePath& path) : FHandle(::open(path.CStr(), O_RDONLY | O_CLOEXEC)) {
    struct stat st;
    if (FHandle < 0) throw EFOpenError(path);
    if (::fstat(static_cast<int>(FHandle), &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(static_cast<int>(FHandle));
        throw EFOpenError(path);
    }
    FSize = static_cast<std::uint64_t>(st.st_size);
}

FileReader::~FileReader() { ::close(static_cast<int>(FHandle)); }

void FileReader::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) {
    for (std::size_t done = 0; done < out.size();) {
        const ssize_t got = ::pread(static_cast<int>(FHandle), out.data() + done, std::min(out.size() - done, kChunk),
                                    static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) throw EReadError();
        done += static_cast<std::size_t>(got);
    }
}

// Natively a lock stands for the sharing rules of Windows: the holder keeps
// an exclusive lock, and a second program that finds it locked takes another
// name. The file is unlinked before the lock goes.
std::unique_ptr<HeldFile> HeldFile::Create(const FilePath& path, Outcome& outcome) {
    // There is no O_TRUNC here, so a file that another program holds is not emptied before the
    // lock test shows that it is in use.
    const int fd = ::open(path.CStr(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        outcome = Outcome::Failed;
        return nullptr;
    }
    // LOCK_NB makes flock fail at once with EWOULDBLOCK instead of waiting for the holder to let
    // go.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        outcome = errno == EWOULDBLOCK ? Outcome::InUse : Outcome::Failed;
        ::close(fd);
        return nullptr;
    }
    // The contents are cleared only once the lock is held, so the replaced file is one that nobody
    // holds.
    if (::ftruncate(fd, 0) != 0) {
        outcome = Outcome::Failed;
        ::close(fd);
        return nullptr;
    }
    outcome = Outcome::Created;
    return std::unique_ptr<HeldFile>(new HeldFile(path, fd));
}

// Closing the descriptor releases the flock, which is why the unlink has to come first.
HeldFile::~HeldFile() {
    ::unlink(FPath.CStr());
    ::close(static_cast<int>(FHandle));
}

void HeldFile::Write(std::span<const std::uint8_t> bytes) {
    if (!WriteAll(static_cast<int>(FHandle), bytes)) throw EWriteError();
}

#endif

void WriteFileReplacing(const FilePath& path, std::span<const std::uint8_t> bytes) {
    // The span is wrapped in a producer that hands all of it to the sink in one call.
    WriteFileReplacing(path, [&](const ByteSink& sink) { sink(bytes); });
}

}  // namespace kordalia
