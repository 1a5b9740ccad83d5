// Feeds dictionary files to the reader and looks texts up in them. The input's
// first line is the text to look up, the rest is the file. The reader's
// entries must keep its promises (keys non-empty, trimmed, without "=", each
// once); a lookup never fails, and a text that finds no entry comes back as it was.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_set>

#include "messages/dictionary.h"
#include "messages/ini_file.h"
#include "platform/cp1251.h"
#include "platform/file_path.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

void CheckEntries(std::string_view file) {
    std::unordered_set<std::string> keys;
    for (const kordalia::IniEntry& entry : kordalia::ReadIniSection(file, "Common")) {
        Check(!entry.key.empty());
        Check(entry.key.find('=') == std::string::npos);
        Check(entry.key.front() != ' ' && entry.key.back() != ' ');
        Check(keys.insert(kordalia::Cp1251UpperText(entry.key)).second);
    }
}

// The file the dictionary reads, removed when the fuzzer exits.
struct TempFile {
    kordalia::FilePath path;
    explicit TempFile(kordalia::FilePath p) : path(std::move(p)) {}
    ~TempFile() { std::remove(path.CStr()); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kordalia;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t lineEnd = input.find('\n');
    const std::string text = input.substr(0, lineEnd);
    const std::string fileText = lineEnd == std::string::npos ? "" : input.substr(lineEnd + 1);
    CheckEntries(fileText);

    static const TempFile file(FilePath("/tmp/fuzz_dictionary." + std::to_string(getpid()) + ".dic"));
    const FilePath& path = file.path;
    FILE* out = std::fopen(path.CStr(), "wb");
    if (!out) return 0;
    std::fwrite(fileText.data(), 1, fileText.size(), out);
    std::fclose(out);

    TDictionary dictionary;
    dictionary.SetFileName(path);
    TDictPage& page = dictionary.GetPage("Common");
    const auto found = page.Lookup(text);
    Check(page.Translate(text) == found.value_or(text));
    return 0;
}
