// A file-system path exactly as the system gives it: UTF-16 on Windows, the
// native bytes elsewhere. Paths never pass through code page 1251, so a
// profile named "José", a Kazakh folder name or a release "Copa-España.exe"
// reaches every system call as it came, and no conversion can ever turn one
// name into another that merely looks like it.
#pragma once

#include <string>
#include <string_view>

namespace kordalia {

#ifdef _WIN32
using PathChar = wchar_t;
#else
using PathChar = char;
#endif

class FilePath {
public:
    using String = std::basic_string<PathChar>;

    FilePath() = default;
    explicit FilePath(String native) : FNative(std::move(native)) {}
    explicit FilePath(const PathChar* native) : FNative(native) {}

    // A path named by UTF-8 text (command lines, tests). Natively the bytes as
    // they are; on Windows their UTF-16 form, and invalid UTF-8 raises Exception.
    static FilePath FromUtf8(std::string_view utf8);

    const String& Native() const noexcept { return FNative; }
    const PathChar* CStr() const noexcept { return FNative.c_str(); }
    bool Empty() const noexcept { return FNative.empty(); }

    // The path as UTF-8, for output; natively the bytes as they are.
    std::string Utf8() const;
    // The path as UTF-16, for a window that shows it (lone surrogates kept).
    std::u16string Utf16() const;
    // The path inside a cp1251 text: every character the code page holds as
    // itself, any other as "<U+XXXX>", never as a look-alike letter.
    std::string TextForMessage() const;

    // Appends characters of plain ASCII (a separator, a fixed file name, an
    // extension): the same in every encoding.
    FilePath& operator+=(std::string_view ascii);
    FilePath& operator+=(const FilePath& tail) {
        FNative += tail.FNative;
        return *this;
    }
    friend FilePath operator+(FilePath path, std::string_view ascii) { return path += ascii; }
    friend FilePath operator+(FilePath path, const FilePath& tail) { return path += tail; }

    bool operator==(const FilePath&) const = default;

private:
    String FNative;
};

// "\", "/" and ":" end the folder part of a path.
bool IsPathDelimiter(PathChar c) noexcept;

// The folder part of a path, up to and including its last "\", "/" or ":".
FilePath ExtractFilePath(const FilePath& path);
// The name after the folder part.
FilePath ExtractFileName(const FilePath& path);
// The name with its extension (from the last "." of the name part on)
// replaced by Extension; a name without one gets Extension appended.
FilePath ChangeFileExt(const FilePath& path, std::string_view extension);
// The path with a "\" (natively "/") appended unless it ends with a delimiter
// already; an empty path stays empty.
FilePath IncludeTrailingPathDelimiter(const FilePath& path);
// Whether two paths name the same file by their spelling: without regard to
// letter case on Windows, whose file systems ignore it; exactly elsewhere.
bool SamePath(const FilePath& a, const FilePath& b) noexcept;

}  // namespace kordalia
