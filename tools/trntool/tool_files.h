// trntool's file access. Paths arrive as UTF-8 text (from the command line
// and from descriptions) and are turned into std::filesystem paths here, so
// Cyrillic file names work on Windows whatever its code page.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kordalia::trntool {

// The path named by a UTF-8 text, and back.
std::filesystem::path PathFromUtf8(std::string_view utf8);
std::string PathToUtf8(const std::filesystem::path& path);

// The whole content of a file. Raises Exception "cannot read PATH: reason".
std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path);

// Writes the file in one step: the bytes go to a temporary file beside it,
// which then replaces Path, so Path is never left partly written. Raises
// Exception "cannot write PATH: reason"; Path is then as it was.
void WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
void WriteFileAtomically(const std::filesystem::path& path, std::string_view text);

// The folder of the running executable.
std::filesystem::path ExecutableFolder();

}  // namespace kordalia::trntool
