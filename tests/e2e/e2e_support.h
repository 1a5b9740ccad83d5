// What the end-to-end tests share besides the driver: the game's key in
// HKEY_LOCAL_MACHINE, where the installer finds the game's folder and
// records its tournaments, and files as bytes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kordalia::e2e {

using Bytes = std::vector<std::uint8_t>;

inline constexpr wchar_t kGameKey[] = L"SOFTWARE\\Kordalia";

// A build path as Windows names it (the build folder's drive letter).
std::filesystem::path Built(const char* path);

Bytes ReadBytes(const std::filesystem::path& path);
// The file anew, its folder made when missing.
void WriteBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
// Appends the file From to the stream, piece by piece: for files of gigabytes.
void AppendFile(std::ofstream& out, const std::filesystem::path& from);
// Whether two files hold the same bytes, read piece by piece.
bool SameFiles(const std::filesystem::path& a, const std::filesystem::path& b);

// The path of SubKey below the game's key; the game's key itself for "".
std::wstring GameKeyPath(const std::wstring& subKey);
// A value below the game's key, the key made when missing; raises
// DriverError when the registry refuses.
void SetGameValue(const std::wstring& subKey, const std::wstring& name, DWORD type, const void* data, DWORD size);
void SetString(const std::wstring& subKey, const std::wstring& name, const std::wstring& value);
// The game's folder as the game's own installation records it.
void SetGameFolder(const std::wstring& folder);
// A string value below the game's key; none when the key or the value is
// missing or the value is not a string.
std::optional<std::wstring> ReadString(const std::wstring& subKey, const std::wstring& name);

}  // namespace kordalia::e2e
