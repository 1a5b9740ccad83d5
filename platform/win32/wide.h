// Conversion between the system's cp1251 strings and the UTF-16 strings of the
// Win32 W functions, at the boundary to Windows.
#pragma once

#include <string>
#include <string_view>

namespace kordalia {

std::wstring WideFromCp1251(std::string_view text);
std::string Cp1251FromWide(std::wstring_view text);

}  // namespace kordalia
