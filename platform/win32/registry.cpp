/*
 * Wraps the Windows registry W functions behind cp1251 names and values, around one open key at a
 * time. OpenKey closes any current key, then opens or creates a path below the root key. The
 * reads, writes, enumeration and deletion then act on that key until CloseKey or the next OpenKey.
 * Reading a missing value gives an empty result, while a wrong data type and any failed write
 * raise ERegistryException.
 */
#include "platform/win32/registry.h"

#include <vector>

#include "platform/exceptions.h"
#include "platform/win32/wide.h"

namespace kordalia {
namespace {

[[noreturn]] void InvalidDataType(const std::string& name) {
    throw ERegistryException("Invalid data type for '" + name + "'");
}

[[noreturn]] void FailedToSetData(const std::string& name) {
    throw ERegistryException("Failed to set data for '" + name + "'");
}

// Leading backslashes are dropped, so "\Software\X" and "Software\X" name the same key below the
// root.
std::wstring RelativePath(const std::string& path) {
    std::string_view p = path;
    while (!p.empty() && p.front() == '\\') p.remove_prefix(1);
    return WideFromCp1251(p);
}

struct ValueInfo {
    bool exists = false;
    DWORD type = REG_NONE;
    DWORD size = 0;
};

ValueInfo QueryValue(HKEY key, const std::wstring& name) {
    ValueInfo info;
    info.exists = RegQueryValueExW(key, name.c_str(), nullptr, &info.type, nullptr, &info.size) == ERROR_SUCCESS;
    return info;
}

}  // namespace

bool TRegistry::OpenKey(const std::string& path, bool canCreate) {
    // Closing first means a failed open leaves no key open.
    CloseKey();
    const std::wstring relative = RelativePath(path);
    HKEY key = nullptr;
    LONG result;
    if (canCreate) {
        result = RegCreateKeyExW(FRootKey, relative.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                 nullptr, &key, nullptr);
    } else {
        result = RegOpenKeyExW(FRootKey, relative.c_str(), 0, KEY_ALL_ACCESS, &key);
        // Without creation, full access is tried first and read access second, so a key that
        // cannot be written can still be read.
        if (result != ERROR_SUCCESS) result = RegOpenKeyExW(FRootKey, relative.c_str(), 0, KEY_READ, &key);
    }
    if (result != ERROR_SUCCESS) return false;
    FCurrentKey = key;
    FCurrentPath = path;
    return true;
}

void TRegistry::CloseKey() noexcept {
    if (!FCurrentKey) return;
    // Without lazy writing the key is flushed first; it is released either way,
    // so no handle outlives the current key.
    if (!FLazyWrite) RegFlushKey(FCurrentKey);
    RegCloseKey(FCurrentKey);
    FCurrentKey = nullptr;
    FCurrentPath.clear();
}

bool TRegistry::ValueExists(const std::string& name) const {
    return FCurrentKey && QueryValue(FCurrentKey, WideFromCp1251(name)).exists;
}

std::string TRegistry::ReadString(const std::string& name) const {
    return Cp1251FromWide(ReadWideString(name));
}

std::wstring TRegistry::ReadWideString(const std::string& name) const {
    const std::wstring wideName = WideFromCp1251(name);
    const ValueInfo info = QueryValue(FCurrentKey, wideName);
    // A missing or zero-length value reads as an empty string without a type check.
    if (!info.exists || info.size == 0) return {};
    if (info.type != REG_SZ && info.type != REG_EXPAND_SZ) InvalidDataType(name);
    // One wchar_t more than the stored size, already zero, ends the text even when it was stored
    // without a terminator.
    std::vector<wchar_t> text(info.size / sizeof(wchar_t) + 1, L'\0');
    DWORD size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    DWORD type = 0;
    if (RegQueryValueExW(FCurrentKey, wideName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text.data()),
                         &size) != ERROR_SUCCESS)
        return {};
    // The type is checked again because the value may have changed between the two queries.
    if (type != REG_SZ && type != REG_EXPAND_SZ) InvalidDataType(name);
    std::size_t length = 0;
    const std::size_t chars = size / sizeof(wchar_t);
    while (length < chars && text[length] != L'\0') ++length;
    return std::wstring(text.data(), length);
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
    WriteWideString(name, WideFromCp1251(value));
}

void TRegistry::WriteWideString(const std::string& name, const std::wstring& wide) {
    // The terminator is written too: "abc" takes (3+1)*2 = 8 bytes.
    const auto bytes = static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t));
    if (!FCurrentKey || RegSetValueExW(FCurrentKey, WideFromCp1251(name).c_str(), 0, REG_SZ,
                                       reinterpret_cast<const BYTE*>(wide.c_str()), bytes) != ERROR_SUCCESS)
        FailedToSetData(name);
}

std::vector<std::string> TRegistry::GetValueNames() const {
    std::vector<std::string> names;
    if (!FCurrentKey) return names;
    DWORD count = 0, longest = 0;
    if (RegQueryInfoKeyW(FCurrentKey, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &longest, nullptr,
                         nullptr, nullptr) != ERROR_SUCCESS)
        return names;
    // The longest name is counted without its terminator, hence the extra element.
    std::vector<wchar_t> name(longest + 1);
    for (DWORD i = 0; i < count; ++i) {
        // Reset on each pass because RegEnumValueW overwrites it with the length it found; entries
        // it fails on are skipped.
        DWORD length = static_cast<DWORD>(name.size());
        if (RegEnumValueW(FCurrentKey, i, name.data(), &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            continue;
        // A name outside the code page is no name of ours: no text can ask for it.
        try {
            names.push_back(Cp1251FromWide(std::wstring_view(name.data(), length)));
        } catch (const Exception&) {
        }
    }
    return names;
}

int TRegistry::ReadBinaryData(const std::string& name, std::span<std::uint8_t> buffer) const {
    const std::wstring wideName = WideFromCp1251(name);
    const ValueInfo info = QueryValue(FCurrentKey, wideName);
    // A missing value reads as 0 bytes; a non-binary value or one larger than the buffer throws
    // before anything is copied.
    if (!info.exists) return 0;
    if (info.type != REG_BINARY || info.size > buffer.size()) InvalidDataType(name);
    DWORD size = info.size;
    DWORD type = 0;
    if (RegQueryValueExW(FCurrentKey, wideName.c_str(), nullptr, &type, buffer.data(), &size) != ERROR_SUCCESS ||
        type != REG_BINARY)
        InvalidDataType(name);
    // The number of bytes actually written into the buffer.
    return static_cast<int>(size);
}

void TRegistry::WriteBinaryData(const std::string& name, std::span<const std::uint8_t> data) {
    if (!FCurrentKey || RegSetValueExW(FCurrentKey, WideFromCp1251(name).c_str(), 0, REG_BINARY, data.data(),
                                       static_cast<DWORD>(data.size())) != ERROR_SUCCESS)
        FailedToSetData(name);
}

bool TRegistry::DeleteValue(const std::string& name) {
    // False both when no key is open and when the deletion fails.
    return FCurrentKey && RegDeleteValueW(FCurrentKey, WideFromCp1251(name).c_str()) == ERROR_SUCCESS;
}

}  // namespace kordalia
