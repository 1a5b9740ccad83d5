/*
 * Converts FilePath's native string (wide characters on Windows, bytes elsewhere) to and from
 * UTF-8, UTF-16 and cp1251 message text, and splits paths into folder, name and extension. Each
 * conversion goes through code points. CodePointsOf decodes the native form and keeps lone
 * surrogates or non-UTF-8 bytes so that nothing is lost, and the callers re-encode the result. The
 * splitting functions share NameStart, which treats backslash, slash and colon as delimiters on
 * every platform.
 */
#include "platform/file_path.h"

#include <cstdio>

#include "platform/cp1251.h"
#include "platform/exceptions.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace kordalia {
namespace {

#ifdef _WIN32
constexpr PathChar kSeparator = L'\\';
#else
constexpr PathChar kSeparator = '/';
#endif

// The code points of a UTF-8 text; invalid UTF-8 raises.
std::u32string CodePointsOfUtf8(std::string_view utf8) {
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // 9 marks a lead byte that cannot start a sequence: a continuation byte, C0 or C1 (which
        // are always overlong), or F5 and above.
        const std::size_t extra = lead < 0x80 ? 0 : lead < 0xC2 ? 9 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : lead < 0xF5 ? 3 : 9;
        if (extra == 9 || utf8.size() - i <= extra) throw Exception("Invalid UTF-8 in a file name");
        // The mask keeps only the payload bits: 0x1F, 0x0F or 0x07 for one, two or three extra
        // bytes.
        char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0) != 0x80) throw Exception("Invalid UTF-8 in a file name");
            cp = (cp << 6) | (next & 0x3F);
        }
        // Two-byte overlong forms were already refused by the lead-byte check.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            throw Exception("Invalid UTF-8 in a file name");
        out += cp;
        i += extra + 1;
    }
    return out;
}

// The code points of the path; a lone surrogate of a Windows name stands for itself.
std::u32string CodePointsOf(const FilePath::String& native) {
#ifdef _WIN32
    std::u32string out;
    for (std::size_t i = 0; i < native.size(); ++i) {
        const char32_t unit = static_cast<char16_t>(native[i]);
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < native.size()) {
            const char32_t low = static_cast<char16_t>(native[i + 1]);
            if (low >= 0xDC00 && low < 0xE000) {
                // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
                out += 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                ++i;
                continue;
            }
        }
        out += unit;
    }
    return out;
#else
    try {
        return CodePointsOfUtf8(native);
    } catch (const Exception&) {
        // Not UTF-8: one code point per byte, so that nothing is lost.
        return std::u32string(native.begin(), native.end());
    }
#endif
}

// Returns the index just past the last delimiter, or 0 when there is none; "C:\dir\a.txt" gives 7.
std::size_t NameStart(const FilePath::String& path) {
    std::size_t i = path.size();
    while (i > 0 && !IsPathDelimiter(path[i - 1])) --i;
    return i;
}

}  // namespace

FilePath FilePath::FromUtf8(std::string_view utf8) {
#ifdef _WIN32
    String out;
    for (const char32_t cp : CodePointsOfUtf8(utf8)) {
        if (cp >= 0x10000) {
            out += static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<wchar_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += static_cast<wchar_t>(cp);
        }
    }
    return FilePath(std::move(out));
#else
    // Outside Windows the bytes are kept as given, without being checked.
    return FilePath(String(utf8));
#endif
}

std::string FilePath::Utf8() const {
#ifdef _WIN32
    std::string out;
    for (const char32_t cp : CodePointsOf(FNative)) AppendUtf8(out, cp);
    return out;
#else
    return FNative;
#endif
}

std::u16string FilePath::Utf16() const {
#ifdef _WIN32
    return std::u16string(FNative.begin(), FNative.end());
#else
    std::u16string out;
    for (const char32_t cp : CodePointsOf(FNative)) {
        if (cp >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
#endif
}

std::string FilePath::TextForMessage() const {
    std::string out;
    for (const char32_t cp : CodePointsOf(FNative)) {
        const int byte = detail::UnicodeToCp1251(cp);
        if (byte >= 0) {
            out += static_cast<char>(byte);
        } else {
            char code[16];
            // Characters the code page lacks appear as their code, such as <U+4E2D>. %04X pads to
            // four digits but prints more when needed.
            std::snprintf(code, sizeof code, "<U+%04X>", static_cast<unsigned>(cp));
            out += code;
        }
    }
    return out;
}

FilePath& FilePath::operator+=(std::string_view ascii) {
    // Widening through unsigned char keeps bytes 80-FF from becoming negative wide characters.
    for (const char c : ascii) FNative += static_cast<PathChar>(static_cast<unsigned char>(c));
    return *this;
}

// The colon counts as a delimiter, so in "C:a.txt" the name starts after it.
bool IsPathDelimiter(PathChar c) noexcept { return c == '\\' || c == ':' || c == '/'; }

FilePath ExtractFilePath(const FilePath& path) { return FilePath(path.Native().substr(0, NameStart(path.Native()))); }

FilePath ExtractFileName(const FilePath& path) { return FilePath(path.Native().substr(NameStart(path.Native()))); }

FilePath ChangeFileExt(const FilePath& path, std::string_view extension) {
    const FilePath::String& native = path.Native();
    const std::size_t nameStart = NameStart(native);
    const std::size_t dot = native.rfind(PathChar('.'));
    // A dot counts only inside the name. "dir.v2\readme" has no extension, while ".profile" is
    // entirely an extension. Passing an empty extension strips the old one.
    const std::size_t end = dot != FilePath::String::npos && dot >= nameStart ? dot : native.size();
    return FilePath(native.substr(0, end)) + extension;
}

FilePath IncludeTrailingPathDelimiter(const FilePath& path) {
    // An empty path stays empty, and "C:" is unchanged because a colon already counts as a
    // delimiter.
    if (path.Empty() || IsPathDelimiter(path.Native().back())) return path;
    FilePath out = path;
    out += FilePath(FilePath::String(1, kSeparator));
    return out;
}

bool SamePath(const FilePath& a, const FilePath& b) noexcept {
#ifdef _WIN32
    // On Windows the ordinal comparison ignores case; elsewhere the paths must match byte for
    // byte.
    return CompareStringOrdinal(a.CStr(), static_cast<int>(a.Native().size()), b.CStr(),
                                static_cast<int>(b.Native().size()), TRUE) == CSTR_EQUAL;
#else
    return a == b;
#endif
}

}  // namespace kordalia
