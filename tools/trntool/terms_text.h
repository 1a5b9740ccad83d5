// The terms of a tournament as an author writes them and as the tournament
// holds them. The installer shows them in a rich-text box that reads either
// RTF or plain text in code page 1251, so a plain text in any other encoding
// is converted when it is packed, and written back as UTF-8 when extracted.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kordalia::trntool {

// Whether the bytes are an RTF document (they begin with "{\rtf").
bool IsRtf(std::span<const std::uint8_t> data);

// The terms to store for the content of a terms file named FileName: an RTF
// document as it is; a plain text in UTF-8 (with or without a byte-order
// mark), UTF-16 with a byte-order mark, or cp1251 (a text that is not valid
// UTF-8) as cp1251. Raises Exception for a ".rtf" file that is no RTF, for
// a malformed UTF-8 or UTF-16 text, and for a character that code page 1251
// cannot hold, with its line and column: "line 3, column 14: character
// U+4E2D has no place in code page 1251".
std::vector<std::uint8_t> TermsFromFile(std::span<const std::uint8_t> data, const std::string& fileName);

// Stored terms as dump --extract writes them: RTF as it is, plain text as
// UTF-8 without a byte-order mark; TermsFromFile gives back the same bytes.
std::vector<std::uint8_t> TermsForExtraction(std::span<const std::uint8_t> stored);

}  // namespace kordalia::trntool
