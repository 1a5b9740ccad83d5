/*
 * Explains why a tournament file image fails to load. It unscrambles a copy and walks the body
 * field by field in the reader's order: name, signature, three texts, banner lines, settings,
 * rounds, wallpaper word, pictures and, for 1.1 files, terms. Walker keeps one cursor and turns
 * every short read or wrong type byte into an Exception that names the field and the offset where
 * the field starts. WhyUnreadable returns that text. When the walk passes, it asks the
 * tournament's own reader and gives a plain reason if the reader still refuses.
 */
#include "tools/trntool/unreadable.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/exceptions.h"
#include "platform/pictures.h"
#include "store/scrambler.h"
#include "tournament/tournament.h"

namespace kordalia::trntool {
namespace {

constexpr std::size_t kSignatureSize = 16;

// Two upper-case hex digits, used to show a wrong type byte in a message.
std::string Hex2(std::uint8_t b) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", b);
    return text;
}

std::string Bytes(std::uint64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

// Each reader takes the field's name and reports a failure at the offset where the field began,
// not at the short read inside it.
class Walker {
public:
    explicit Walker(std::span<const std::uint8_t> body) : body_(body) {}

    std::size_t At() const noexcept { return pos_; }
    std::size_t Remaining() const noexcept { return body_.size() - pos_; }

    [[noreturn]] void Fail(const std::string& what, std::size_t at, const std::string& problem) const {
        throw Exception(what + " at offset " + std::to_string(at) + " of the body" + problem);
    }

    // Checks the count against the bytes left before moving, so a 32-bit length near 4 GiB cannot
    // run past the body. For example, asking for 10 with 4 of 100 left fails with ": 10 bytes,
    // beyond the end of the body (4 bytes remain of 100)".
    std::span<const std::uint8_t> Take(std::uint64_t count, const std::string& what, std::size_t at) {
        if (count > Remaining())
            Fail(what, at, ": " + Bytes(count) + ", beyond the end of the body (" + Bytes(Remaining()) + " remain of " +
                               std::to_string(body_.size()) + ")");
        const auto out = body_.subspan(pos_, static_cast<std::size_t>(count));
        pos_ += static_cast<std::size_t>(count);
        return out;
    }

    std::uint32_t U32(const std::string& what) {
        const std::size_t at = pos_;
        const auto b = Take(4, what, at);
        // Little-endian; the top byte is widened to unsigned 32 bits before its shift, so bit 31
        // is never set through a signed int.
        return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    }

    void Text(const std::string& what) {
        const std::size_t at = pos_;
        const std::uint8_t type = Take(1, what, at)[0];
        std::uint64_t length;
        // Type 06 carries a one-byte length and type 0C a four-byte one; the text bytes are
        // skipped without being checked.
        if (type == 0x06) length = Take(1, what, at)[0];
        else if (type == 0x0C) length = U32(what);
        else Fail(what, at, " is not a text value (type byte " + Hex2(type) + ", expected 06 or 0C)");
        Take(length, what, at);
    }

    std::int64_t Integer(const std::string& what) {
        const std::size_t at = pos_;
        const std::uint8_t type = Take(1, what, at)[0];
        // The three integer types are signed 8, 16 and 32 bits, sign-extended, so 03 FF FF reads
        // as -1.
        if (type == 0x02) return static_cast<std::int8_t>(Take(1, what, at)[0]);
        if (type == 0x03) {
            const auto b = Take(2, what, at);
            return static_cast<std::int16_t>(b[0] | (b[1] << 8));
        }
        if (type == 0x04) return static_cast<std::int32_t>(U32(what));
        Fail(what, at, " is not an integer value (type byte " + Hex2(type) + ", expected 02, 03 or 04)");
    }

    std::span<const std::uint8_t> Rest() const noexcept { return body_.subspan(pos_); }

private:
    std::span<const std::uint8_t> body_;
    std::size_t pos_ = 0;
};

void Walk(std::span<const std::uint8_t> body) {
    Walker w(body);
    if (body.empty()) throw Exception("the file is empty");
    w.Text("the name");
    const std::size_t signatureAt = w.At();
    const auto signature = w.Take(kSignatureSize, "the signature", signatureAt);
    const bool v11 = std::memcmp(signature.data(), "KordaliaTOUR_1.1", kSignatureSize) == 0;
    if (!v11 && std::memcmp(signature.data(), "KordaliaTOUR_1.0", kSignatureSize) != 0)
        w.Fail("the signature", signatureAt, " is neither KordaliaTOUR_1.0 nor KordaliaTOUR_1.1");
    w.Text("the info text");
    w.Text("extra text 0");
    w.Text("extra text 1");
    const std::int64_t lines = w.Integer("the banner line count");
    // A zero or negative banner count reads no lines.
    for (std::int64_t i = 0; i < lines; ++i) w.Text("banner line " + std::to_string(i + 1));
    w.Take(kSettingsSize, "the settings block", w.At());
    const std::size_t countAt = w.At();
    // A negative count carries no round records, so only a positive count takes kRoundRecordSize
    // bytes per round; the one value refused outright is -2147483648.
    const auto count = static_cast<std::int32_t>(w.U32("the round count"));
    if (count == std::numeric_limits<std::int32_t>::min())
        w.Fail("the round count", countAt, " is -2147483648, which no count-only tournament can hold");
    if (count > 0) w.Take(kRoundRecordSize * static_cast<std::uint64_t>(count), "the " + std::to_string(count) + " rounds", w.At());
    w.U32("the wallpaper word");
    // Slots are walked from the last down to 0. Each descriptor keeps the length in its top 28
    // bits and the kind in its low 4, so 0x123 is 18 bytes of kind 3. Data is taken only when the
    // length is nonzero and the kind is known.
    for (int slot = kPictureSlots - 1; slot >= 0; --slot) {
        const std::string what = "the picture of slot " + std::to_string(slot);
        const std::size_t at = w.At();
        const std::uint32_t descriptor = w.U32(what);
        const std::uint32_t length = descriptor >> 4, kind = descriptor & 15;
        if (length > 0 && FindPictureKind(static_cast<PictureKind>(kind))) w.Take(length, what, at);
    }
    // Only 1.1 files carry terms; for a 1.0 body the walk stops after the pictures.
    if (!v11) return;
    const std::size_t termsAt = w.At();
    // The terms length is signed; zero or negative means no terms bytes follow.
    const auto length = static_cast<std::int32_t>(w.U32("the terms"));
    if (length > 0) w.Take(static_cast<std::uint32_t>(length), "the terms", termsAt);
}

}  // namespace

std::string WhyUnreadable(std::span<const std::uint8_t> fileImage) {
    // Images above 2147483647 bytes are refused before any copy is made.
    if (fileImage.size() > 0x7FFFFFFF) return "the file is larger than any tournament file can be";
    std::vector<std::uint8_t> body(fileImage.begin(), fileImage.end());
    // The walk needs the plain body, so a copy is unscrambled and the caller's image is left as it
    // was.
    UnscrambleBytes(body, kTournamentKey);
    try {
        Walk(body);
    } catch (const Exception& e) {
        return e.Message();
    }
    // Passing the walk proves only the layout; the reader, given the scrambled image itself, has
    // the last word, and its refusal comes with no offset.
    TTournament probe;
    return probe.LoadFromBytes(fileImage, true) ? "" : "the reader refuses it";
}

}  // namespace kordalia::trntool
