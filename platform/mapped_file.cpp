/*
 * Maps an entire file read-only and exposes its bytes as a span. Open returns null whenever
 * opening, sizing or mapping fails. Both the Windows and the POSIX path close their handles as
 * soon as the view exists, so the only resource the object owns is the view itself, which the
 * destructor unmaps.
 */
#include "platform/mapped_file.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kordalia {

#ifdef _WIN32

std::unique_ptr<MappedFile> MappedFile::Open(const FilePath& path) {
    const HANDLE file = CreateFileW(path.CStr(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    LARGE_INTEGER size{};
    // The size must be positive and must fit in size_t. Otherwise no mapping is created and Open
    // returns null.
    const bool sized = GetFileSizeEx(file, &size) && size.QuadPart > 0 &&
                       static_cast<unsigned long long>(size.QuadPart) <= SIZE_MAX;
    const HANDLE mapping = sized ? CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr) : nullptr;
    // The view keeps the mapping, and the mapping the file.
    CloseHandle(file);
    if (!mapping) return nullptr;
    // Passing length 0 maps the whole file from offset 0.
    const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    CloseHandle(mapping);
    if (!view) return nullptr;
    return std::unique_ptr<MappedFile>(new MappedFile(
        {static_cast<const std::uint8_t*>(view), static_cast<std::size_t>(size.QuadPart)}));
}

MappedFile::~MappedFile() { UnmapViewOfFile(FBytes.data()); }

#else

std::unique_ptr<MappedFile> MappedFile::Open(const FilePath& path) {
    const int fd = ::open(path.CStr(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    void* view = MAP_FAILED;
    // Only non-empty regular files are mapped. Anything else leaves the view at MAP_FAILED, so
    // Open returns null.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        view = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (view == MAP_FAILED) return nullptr;
    return std::unique_ptr<MappedFile>(
        new MappedFile({static_cast<const std::uint8_t*>(view), static_cast<std::size_t>(st.st_size)}));
}

// munmap needs the mapped length, which is exactly the span's size.
MappedFile::~MappedFile() { ::munmap(const_cast<std::uint8_t*>(FBytes.data()), FBytes.size()); }

#endif

}  // namespace kordalia
