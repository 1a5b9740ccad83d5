#include "platform/win32/wide.h"

#include "platform/cp1251.h"
#include "platform/exceptions.h"

namespace kordalia {

std::wstring WideFromCp1251(std::string_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (const char c : text) out += static_cast<wchar_t>(Cp1251ToUnicode(static_cast<unsigned char>(c)));
    return out;
}

// By our own table, not the system's conversion, which would put a look-alike
// letter ("e" for "é") where the code page has no such character.
std::string Cp1251FromWide(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (const wchar_t c : text) {
        const int byte = detail::UnicodeToCp1251(static_cast<char16_t>(c));
        if (byte < 0) throw Exception("A text holds a character that code page 1251 does not have");
        out += static_cast<char>(byte);
    }
    return out;
}

}  // namespace kordalia
