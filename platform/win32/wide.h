// Conversion between the system's cp1251 strings and the UTF-16 strings of the
// Win32 W functions, at the boundary to Windows.
#pragma once

#include <string>
#include <string_view>

namespace kordalia {

std::wstring WideFromCp1251(std::string_view text);
// Raises Exception for a character that code page 1251 does not have: never a
// look-alike in its place.
std::string Cp1251FromWide(std::wstring_view text);

}  // namespace kordalia
