/*
 * Helpers the end-to-end tests share: whole files read and written as bytes, large files appended
 * and compared in fixed pieces, and values below the game's key in HKEY_LOCAL_MACHINE. The setters
 * create the key when it is missing and raise DriverError when the registry refuses. ReadString
 * instead returns no value, so a test can check that nothing was recorded.
 */
#include "tests/e2e/e2e_support.h"

#include <algorithm>
#include <cwchar>
#include <iterator>

#include "tests/e2e/driver.h"

namespace kordalia::e2e {

namespace fs = std::filesystem;

namespace {

// 16 << 20 is 16 MiB. AppendFile and SameFiles each allocate buffers of this size, so memory stays
// bounded however large the file is.
constexpr std::size_t kPiece = std::size_t{16} << 20;

}  // namespace

fs::path Built(const char* path) { return fs::absolute(fs::path(path)).make_preferred(); }

Bytes ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteBytes(const fs::path& path, std::span<const std::uint8_t> bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// On the last partial piece, read fails but gcount still holds the bytes read, so they are written
// too. A 20 MiB file goes out as 16 MiB and then 4 MiB, and the loop stops once a read yields
// nothing.
void AppendFile(std::ofstream& out, const fs::path& from) {
    std::ifstream in(from, std::ios::binary);
    std::vector<char> piece(kPiece);
    while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0)
        out.write(piece.data(), in.gcount());
}

// The sizes are compared first, so files of different length are never read. Each piece of a is
// then compared with the piece of b read at the same offset.
bool SameFiles(const fs::path& a, const fs::path& b) {
    if (fs::file_size(a) != fs::file_size(b)) return false;
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    std::vector<char> p(kPiece), q(kPiece);
    while (x.read(p.data(), static_cast<std::streamsize>(p.size())) || x.gcount() > 0) {
        y.read(q.data(), static_cast<std::streamsize>(q.size()));
        if (x.gcount() != y.gcount() || !std::equal(p.begin(), p.begin() + x.gcount(), q.begin())) return false;
    }
    return true;
}

// For example, "Tournaments" gives SOFTWARE\Kordalia\Tournaments.
std::wstring GameKeyPath(const std::wstring& subKey) {
    return subKey.empty() ? kGameKey : std::wstring(kGameKey) + L"\\" + subKey;
}

void SetGameValue(const std::wstring& subKey, const std::wstring& name, DWORD type, const void* data, DWORD size) {
    HKEY key;
    const std::wstring path = GameKeyPath(subKey);
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        throw DriverError("cannot make the key HKLM\\" + Utf8(path));
    // The key is closed before the failure is raised, so a refused set does not leave the handle
    // open.
    const LSTATUS set = RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
    if (set != ERROR_SUCCESS) throw DriverError("cannot set " + Utf8(name) + " of HKLM\\" + Utf8(path));
}

void SetString(const std::wstring& subKey, const std::wstring& name, const std::wstring& value) {
    // The size counts the terminating zero: L"ab" is stored as 3 wide characters, which is 6
    // bytes.
    SetGameValue(subKey, name, REG_SZ, value.c_str(), static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

void SetGameFolder(const std::wstring& folder) { SetString(L"", L"Kordalia", folder); }

std::optional<std::wstring> ReadString(const std::wstring& subKey, const std::wstring& name) {
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, GameKeyPath(subKey).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD type = 0, size = 0;
    std::optional<std::wstring> value;
    // The first query only reports the type and the size. Values that are not REG_SZ are never
    // read, so the result stays empty for them.
    if (RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ) {
        // One character more than reported, zero-filled, so the text ends even when the stored
        // value has no terminator. The resize then drops the stored terminator.
        std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
        RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size);
        text.resize(wcsnlen(text.c_str(), size / sizeof(wchar_t)));
        value = text;
    }
    RegCloseKey(key);
    return value;
}

}  // namespace kordalia::e2e
