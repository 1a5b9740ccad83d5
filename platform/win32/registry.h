// TRegistry: the registry class of our platform layer, over the Win32 W
// registry functions. Key paths are absolute from the root key; names and
// texts are cp1251 strings, converted at the call. One key is open at a time:
// the current key.
#pragma once

#include <windows.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kordalia {

class TRegistry {
public:
    // Root key and lazy-write flag; no key is open.
    explicit TRegistry(HKEY root = HKEY_CURRENT_USER, bool lazyWrite = true) : FRootKey(root), FLazyWrite(lazyWrite) {}
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;
    virtual ~TRegistry() { CloseKey(); }

    HKEY RootKey() const noexcept { return FRootKey; }
    void SetRootKey(HKEY root) { CloseKey(); FRootKey = root; }
    HKEY CurrentKey() const noexcept { return FCurrentKey; }
    const std::string& CurrentPath() const noexcept { return FCurrentPath; }
    bool LazyWrite() const noexcept { return FLazyWrite; }
    void SetLazyWrite(bool lazy) noexcept { FLazyWrite = lazy; }

    // Opens the key at Path (from the root key; a leading "\" is allowed) and
    // makes it the current key, closing any current key first. With creation:
    // create or open with full access. Without: open with full access, and
    // failing that read-only. False when it cannot be opened.
    bool OpenKey(const std::string& path, bool canCreate);

    // Closes the current key: with lazy writing the key is simply released,
    // without it is flushed to disk first. No current key afterwards.
    void CloseKey() noexcept;

    bool ValueExists(const std::string& name) const;

    // The text of a string value up to its first zero; empty for a missing or
    // empty value. A value of another type raises "Invalid data type for '%s'".
    std::string ReadString(const std::string& name) const;
    // Writes a string value; a failure raises "Failed to set data for '%s'".
    void WriteString(const std::string& name, const std::string& value);
    // The same for a text that is not the system's own (a path): UTF-16 as it is.
    std::wstring ReadWideString(const std::string& name) const;
    void WriteWideString(const std::string& name, const std::wstring& value);
    // The names of the current key's values that code page 1251 can hold.
    std::vector<std::string> GetValueNames() const;

    // Copies a binary value into Buffer and returns its size; 0 for a missing
    // value. Another type, or a value longer than Buffer, raises
    // "Invalid data type for '%s'".
    int ReadBinaryData(const std::string& name, std::span<std::uint8_t> buffer) const;
    // Writes a binary value; a failure raises "Failed to set data for '%s'".
    void WriteBinaryData(const std::string& name, std::span<const std::uint8_t> data);

    // Deletes a value; true when it was deleted.
    bool DeleteValue(const std::string& name);

private:
    HKEY FRootKey;
    HKEY FCurrentKey = nullptr;
    std::string FCurrentPath;
    bool FLazyWrite;
};

}  // namespace kordalia
