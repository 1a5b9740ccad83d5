/*
 * Implements the pages, the dictionary and the process-wide instance declared in the header. A
 * page reads its section through ReadIniSection on its first Lookup, keeps only the entries that
 * have a value, and matches keys with cp1251 case folding. The dictionary owns the pages, decides
 * the file name and empties the pages when that name changes. StartDictionary builds the global
 * dictionary with two pages whose raw pointers the accessors return, and EndDictionary clears
 * those pointers before freeing it.
 */
#include "messages/dictionary.h"

#include <exception>

#include "platform/cp1251.h"
#include "platform/files.h"

namespace kordalia {
namespace {

constexpr char kEqualsStandIn = '\x85';  // the horizontal ellipsis of code page 1251

constexpr std::bitset<256> MakeEdgeChars() {
    std::bitset<256> set;
    // Codes 0 to 63 cover the controls, the blank, the digits and the signs up to "?". Byte 85
    // hex, which NormaliseKey puts in place of "=", lies outside every range, so it stays in a
    // core.
    for (int c = 0; c <= 63; ++c) set.set(c);
    for (int c = 91; c <= 96; ++c) set.set(c);
    for (int c = 123; c <= 126; ++c) set.set(c);
    return set;
}

const std::bitset<256> kEdgeChars = MakeEdgeChars();

bool IsEdgeChar(char c) { return kEdgeChars.test(static_cast<unsigned char>(c)); }

// File names compare like this: only the Latin letters are taken without
// regard to case, a Cyrillic letter in another case makes another name.
bool SameNameLatinCase(const FilePath& first, const FilePath& second) {
    const FilePath::String& a = first.Native();
    const FilePath::String& b = second.Native();
    if (a.size() != b.size()) return false;
    // Only a to z are folded, one path character at a time: "A.DIC" and "a.dic" match, while names
    // of different lengths never do.
    const auto upper = [](PathChar c) { return c >= 'a' && c <= 'z' ? static_cast<PathChar>(c - 'a' + 'A') : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

// The text of the dictionary file; empty when it cannot be read, for the
// dictionary never fails.
std::string ReadDictionaryText(const FilePath& fileName) {
    if (fileName.Empty()) return {};
    try {
        const FileBytes bytes = ReadWholeFile(fileName);
        return std::string(reinterpret_cast<const char*>(bytes.data.get()), bytes.size);
    } catch (const std::exception&) {
        return {};
    }
}

std::function<FilePath()> gHostServices;
std::unique_ptr<TDictionary> gDictionary;
TDictPage* gCommonPage = nullptr;   // not owned: the dictionary owns its pages
TDictPage* gMessagePage = nullptr;  // likewise

}  // namespace

TDictPage::TDictPage(TDictionary& owner, std::string sectionName)
    : FOwner(owner), FSectionName(std::move(sectionName)) {}

std::string TDictPage::Translate(const std::string& text) { return Lookup(text).value_or(text); }

std::optional<std::string> TDictPage::Lookup(const std::string& text) {
    const std::string key = NormaliseKey(text);
    EnsureLoaded();
    if (const std::string* value = FindValue(key)) return *value;
    // Second try: for "(File not found.)" with no entry of its own, the lead "(", the core "File
    // not found" and the trail ".)" are split apart, and the core's translation is wrapped in the
    // same edges.
    const KeyParts parts = SplitEdges(key);
    // A key made only of edge characters, such as "123", has no core and passes as the original
    // text, with any "=" it had.
    if (!parts.HasCore()) return text;
    if (const std::string* value = FindValue(parts.core)) return parts.lead + *value + parts.trail;
    return std::nullopt;
}

void TDictPage::EnsureLoaded() {
    if (FLoaded) return;
    const std::string text = ReadDictionaryText(FOwner.GetFileName());
    for (IniEntry& entry : ReadIniSection(text, FSectionName))
        if (!entry.value.empty()) FEntries.push_back(std::move(entry));
    FLoaded = true;
}

void TDictPage::Unload() {
    FEntries.clear();
    FLoaded = false;
}

const std::string* TDictPage::FindValue(std::string_view key) const {
    for (const IniEntry& entry : FEntries)
        if (SameTextCp1251(entry.key, key)) return &entry.value;
    return nullptr;
}

TDictionary::TDictionary(std::function<FilePath()> hostName) : FHostName(std::move(hostName)) {}

TDictPage& TDictionary::GetPage(std::string_view name) {
    for (const auto& page : FPages)
        if (SameTextCp1251(page->SectionName(), name)) return *page;
    // Pages are held by unique_ptr, so references already returned stay valid when the vector
    // grows.
    FPages.push_back(std::make_unique<TDictPage>(*this, std::string(name)));
    return *FPages.back();
}

const FilePath& TDictionary::GetFileName() {
    if (FFileName.Empty() && !FExplicitName) {
        const FilePath base = FHostName ? FHostName() : ExecutablePath();
        SetFileName(ChangeFileExt(base, ".dic"));
        // SetFileName marks the name as explicit; this line undoes that for the derived name. The
        // flag matters only while the name is empty: true then means a caller emptied it, so no
        // default is derived and no file is read.
        FExplicitName = false;
    }
    return FFileName;
}

void TDictionary::SetFileName(const FilePath& name) {
    // A name that is equal apart from Latin case changes nothing, not even the explicit mark.
    if (SameNameLatinCase(name, FFileName)) return;
    // Pages loaded under a previous non-empty name are emptied, so the next Lookup reads the new
    // file.
    if (!FFileName.Empty())
        for (const auto& page : FPages) page->Unload();
    FFileName = name;
    FExplicitName = true;
}

std::string NormaliseKey(std::string_view text) {
    std::string key(text);
    for (char& c : key)
        if (c == '=') c = kEqualsStandIn;
    return key;
}

const std::bitset<256>& EdgeChars() { return kEdgeChars; }

KeyParts SplitEdges(std::string_view key) {
    std::size_t first = 0;
    while (first < key.size() && IsEdgeChar(key[first])) ++first;
    std::size_t end = key.size();
    while (end > first && IsEdgeChar(key[end - 1])) --end;
    return {std::string(key.substr(0, first)), std::string(key.substr(first, end - first)),
            std::string(key.substr(end))};
}

void SetHostServices(std::function<FilePath()> nameQuery) { gHostServices = std::move(nameQuery); }

void StartDictionary() {
    // Any earlier dictionary is freed first. The host query registered at this moment is copied
    // into the new one.
    EndDictionary();
    gDictionary = std::make_unique<TDictionary>(gHostServices);
    gCommonPage = &gDictionary->GetPage("Common");
    gMessagePage = &gDictionary->GetPage("Message");
}

void EndDictionary() noexcept {
    // The page pointers are cleared before the dictionary that owns the pages is freed, so the
    // accessors never return a freed page.
    gCommonPage = nullptr;
    gMessagePage = nullptr;
    gDictionary.reset();
}

TDictionary* Dictionary() noexcept { return gDictionary.get(); }
TDictPage* CommonPage() noexcept { return gCommonPage; }
TDictPage* MessagePage() noexcept { return gMessagePage; }

std::string TranslateCommon(const std::string& text) { return gCommonPage ? gCommonPage->Translate(text) : text; }


}  // namespace kordalia
