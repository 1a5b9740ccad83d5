/*
 * Implements the line handling shared by every string list through its virtual Count, Strings, Add
 * and Clear, and the bounds-checked access of the plain list.
 */
#include "platform/strings.h"

#include "platform/exceptions.h"

namespace kordalia {

void TStrings::LoadFromStream(TStream& stream) {
    const std::uint64_t size = stream.Size();
    const std::uint64_t position = stream.Position();
    // Only the bytes from the position to the end are read; a position at or past the end gives an
    // empty text, and ReadBuffer raises if fewer bytes arrive.
    std::string text(size > position ? static_cast<std::size_t>(size - position) : 0, '\0');
    stream.ReadBuffer(text.data(), text.size());
    SetText(text);
}

void TStrings::SetText(const std::string& text) {
    Clear();
    std::size_t start = 0;
    const std::size_t n = text.size();
    while (start < n) {
        std::size_t end = start;
        while (end < n && text[end] != '\r' && text[end] != '\n') ++end;
        Add(text.substr(start, end - start));
        // CR LF is taken as one ending: for "a\r\nb" the first line ends at 1, the CR moves end to
        // 2, the LF to 3, so the next line starts at b.
        if (end < n && text[end] == '\r') ++end;
        if (end < n && text[end] == '\n') ++end;
        start = end;
    }
}

std::string TStrings::Text() const {
    std::string out;
    for (int i = 0; i < Count(); ++i) {
        out += Strings(i);
        out += "\r\n";
    }
    return out;
}

void TStrings::Assign(const TStrings& other) {
    // Assigning a list to itself would clear it before copying from it.
    if (&other == this) return;
    Clear();
    for (int i = 0; i < other.Count(); ++i) Add(other.Strings(i));
}

const std::string& TStringList::Strings(int index) const {
    if (index < 0 || index >= Count()) throw EListError(index);
    return FLines[static_cast<std::size_t>(index)];
}

void TStringList::Put(int index, std::string s) {
    if (index < 0 || index >= Count()) throw EListError(index);
    FLines[static_cast<std::size_t>(index)] = std::move(s);
}

}  // namespace kordalia
