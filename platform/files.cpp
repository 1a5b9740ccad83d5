#include "platform/files.h"

#include "platform/exceptions.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/win32/wide.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#endif

namespace kordalia {
namespace {

// The temporary file lies beside the target, so replacing is a rename within one folder.
std::string TemporaryNameFor(const std::string& path) { return path + ".partial"; }

// "/" too: Windows takes it for "\\", and it is the separator elsewhere.
bool IsFolderDelimiter(char c) { return c == '\\' || c == ':' || c == '/'; }

std::size_t NameStart(const std::string& path) {
    std::size_t i = path.size();
    while (i > 0 && !IsFolderDelimiter(path[i - 1])) --i;
    return i;
}

}  // namespace

std::string ExtractFilePath(const std::string& path) { return path.substr(0, NameStart(path)); }

std::string ExtractFileName(const std::string& path) { return path.substr(NameStart(path)); }

std::string ChangeFileExt(const std::string& path, const std::string& extension) {
    const std::size_t nameStart = NameStart(path);
    const std::size_t dot = path.rfind('.');
    const std::size_t end = dot != std::string::npos && dot >= nameStart ? dot : path.size();
    return path.substr(0, end) + extension;
}

#ifdef _WIN32

namespace {

struct Handle {
    HANDLE h;
    explicit Handle(HANDLE handle) : h(handle) {}
    ~Handle() { if (h != INVALID_HANDLE_VALUE) CloseHandle(h); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    void Close() { if (h != INVALID_HANDLE_VALUE) CloseHandle(h); h = INVALID_HANDLE_VALUE; }
};

bool WriteAll(HANDLE h, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(h, bytes.data() + done, chunk, &written, nullptr) || written == 0) return false;
        done += written;
    }
    return true;
}

}  // namespace

FileBytes ReadWholeFile(const std::string& path) {
    Handle file(CreateFileW(WideFromCp1251(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.h == INVALID_HANDLE_VALUE) throw EFOpenError(path);
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.h, &size) || size.QuadPart < 0 ||
        static_cast<unsigned long long>(size.QuadPart) > SIZE_MAX / 2)
        throw EReadError();
    FileBytes out;
    out.size = static_cast<std::size_t>(size.QuadPart);
    out.data = std::make_unique_for_overwrite<std::uint8_t[]>(out.size);
    std::size_t done = 0;
    while (done < out.size) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(out.size - done, 1u << 30));
        DWORD got = 0;
        if (!ReadFile(file.h, out.data.get() + done, chunk, &got, nullptr) || got == 0) throw EReadError();
        done += got;
    }
    return out;
}

void WriteFileReplacing(const std::string& path, std::span<const std::uint8_t> bytes) {
    const std::wstring target = WideFromCp1251(path);
    const std::wstring temporary = WideFromCp1251(TemporaryNameFor(path));
    Handle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.h == INVALID_HANDLE_VALUE) throw EFCreateError(path);
    const bool written = WriteAll(file.h, bytes) && FlushFileBuffers(file.h);
    file.Close();
    if (!written) {
        DeleteFileW(temporary.c_str());
        throw EWriteError();
    }
    if (!MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(temporary.c_str());
        throw EFCreateError(path);
    }
}

bool FileExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(WideFromCp1251(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<FileStamp> StampOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(WideFromCp1251(path).c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    return FileStamp{(std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow,
                     static_cast<std::int64_t>((std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) |
                                               data.ftLastWriteTime.dwLowDateTime)};
}

bool DirectoryExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(WideFromCp1251(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool ForceDirectories(const std::string& path) {
    if (path.empty()) throw Exception("Unable to create directory");
    std::string folder = path;
    while (!folder.empty() && folder.back() == '\\') folder.pop_back();
    // "C:" and "C:\" need no creating, nor does anything that exists already.
    if (folder.size() < 3 || DirectoryExists(folder) || ExtractFilePath(folder) == folder) return DirectoryExists(path);
    const std::string parent = ExtractFilePath(folder);
    if (!parent.empty()) ForceDirectories(parent);
    CreateDirectoryW(WideFromCp1251(folder).c_str(), nullptr);
    return DirectoryExists(folder);
}

std::string ExecutablePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            return Cp1251FromWide(path);
        }
        path.resize(path.size() * 2);  // cut short: try again with more room
    }
}

#else

namespace {

struct Fd {
    int fd;
    explicit Fd(int f) : fd(f) {}
    ~Fd() { if (fd >= 0) ::close(fd); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    bool Close() { const int r = fd >= 0 ? ::close(fd) : 0; fd = -1; return r == 0; }
};

}  // namespace

FileBytes ReadWholeFile(const std::string& path) {
    Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.fd < 0) throw EFOpenError(path);
    struct stat st;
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

void WriteFileReplacing(const std::string& path, std::span<const std::uint8_t> bytes) {
    const std::string temporary = TemporaryNameFor(path);
    Fd file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (file.fd < 0) throw EFCreateError(path);
    bool written = true;
    std::size_t done = 0;
    while (written && done < bytes.size()) {
        const ssize_t put = ::write(file.fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) written = false;
        else done += static_cast<std::size_t>(put);
    }
    if (!file.Close()) written = false;
    if (!written) {
        ::unlink(temporary.c_str());
        throw EWriteError();
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        throw EFCreateError(path);
    }
}

bool FileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<FileStamp> StampOf(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return FileStamp{static_cast<std::uint64_t>(st.st_size),
                     static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

bool DirectoryExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ForceDirectories(const std::string& path) {
    if (path.empty()) throw Exception("Unable to create directory");
    std::error_code error;
    std::filesystem::create_directories(path, error);
    return DirectoryExists(path);
}

std::string ExecutablePath() {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).string();
}

#endif

}  // namespace kordalia
