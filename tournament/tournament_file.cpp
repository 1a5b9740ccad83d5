// The tournament file: the body, item by item, scrambled as a whole.
//
// Values of the first items use the component writer's encodings: a text is
// 06 + 1 length byte or 0C + 32-bit length, then the bytes; an integer is
// 02/03/04 + 1, 2 or 4 signed bytes, the shortest form when writing. The rest
// are raw little-endian items. The reader checks every length against the
// bytes that remain before it reads or allocates.
#include <cstring>
#include <limits>

#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "store/scrambler.h"
#include "tournament/tournament.h"

namespace kordalia {
namespace {

constexpr char kSignature10[] = "KordaliaTOUR_1.0";
constexpr char kSignature11[] = "KordaliaTOUR_1.1";
constexpr std::size_t kSignatureSize = 16;

enum ValueType : std::uint8_t { vaInt8 = 0x02, vaInt16 = 0x03, vaInt32 = 0x04, vaString = 0x06, vaLString = 0x0C };

// Any damage in the body; caught by the load, which then reports false.
class BodyError : public Exception {
public:
    using Exception::Exception;
};

class BodyReader {
public:
    explicit BodyReader(std::span<const std::uint8_t> body) : data_(body) {}

    std::size_t Remaining() const noexcept { return data_.size() - pos_; }

    std::span<const std::uint8_t> Bytes(std::uint64_t count) {
        if (count > Remaining()) throw BodyError("Tournament file is cut short");
        const auto out = data_.subspan(pos_, static_cast<std::size_t>(count));
        pos_ += static_cast<std::size_t>(count);
        return out;
    }

    void Skip(std::uint64_t count) { Bytes(count); }

    std::uint8_t Byte() { return Bytes(1)[0]; }

    std::uint32_t U32() {
        const auto b = Bytes(4);
        return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    }

    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }

    std::string Text() {
        std::uint32_t length;
        switch (Byte()) {
            case vaString: length = Byte(); break;
            case vaLString: length = U32(); break;
            default: throw BodyError("Invalid text value");
        }
        const auto bytes = Bytes(length);
        return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }

    std::int32_t Integer() {
        switch (Byte()) {
            case vaInt8: return static_cast<std::int8_t>(Byte());
            case vaInt16: {
                const auto b = Bytes(2);
                return static_cast<std::int16_t>(b[0] | (b[1] << 8));
            }
            case vaInt32: return I32();
            default: throw BodyError("Invalid integer value");
        }
    }

private:
    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
};

class BodyWriter {
public:
    explicit BodyWriter(std::size_t expectedSize) {
        out_.reserve(expectedSize);
        AdviseLargeBuffer(out_.data(), out_.capacity());
    }

    void Bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        out_.insert(out_.end(), p, p + size);
    }
    void Bytes(std::span<const std::uint8_t> data) { Bytes(data.data(), data.size()); }
    void Byte(std::uint8_t b) { out_.push_back(b); }
    void U32(std::uint32_t v) {
        const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                   static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
        Bytes(b, 4);
    }

    void Text(const std::string& s) {
        if (s.size() <= 255) {
            Byte(vaString);
            Byte(static_cast<std::uint8_t>(s.size()));
        } else {
            if (s.size() > 0x7FFFFFFF) throw Exception("Text too long for a tournament file");
            Byte(vaLString);
            U32(static_cast<std::uint32_t>(s.size()));
        }
        Bytes(s.data(), s.size());
    }

    void Integer(std::int32_t v) {
        if (v >= -128 && v <= 127) {
            Byte(vaInt8);
            Byte(static_cast<std::uint8_t>(v));
        } else if (v >= -32768 && v <= 32767) {
            Byte(vaInt16);
            Byte(static_cast<std::uint8_t>(v));
            Byte(static_cast<std::uint8_t>(v >> 8));
        } else {
            Byte(vaInt32);
            U32(static_cast<std::uint32_t>(v));
        }
    }

    std::vector<std::uint8_t> Take() { return std::move(out_); }

private:
    std::vector<std::uint8_t> out_;
};

std::size_t TextSize(const std::string& s) { return s.size() + (s.size() <= 255 ? 2 : 5); }

}  // namespace

std::vector<std::uint8_t> TTournament::BuildBody() const {
    std::size_t expected = TextSize(FName) + kSignatureSize + TextSize(FInfo) + TextSize(FExtra[0]) +
                           TextSize(FExtra[1]) + 5 + kSettingsSize + 4 + 4 + 4 * kPictureSlots + 4;
    for (const auto& line : FLines.Lines()) expected += TextSize(line);
    if (!FCountOnly) expected += kRoundRecordSize * static_cast<std::size_t>(Count());
    for (const auto& picture : FPictures) expected += picture ? picture->Size() : 0;
    expected += TermsData().size();

    BodyWriter w(expected);
    w.Text(FName);
    w.Bytes(kSignature11, kSignatureSize);
    w.Text(FInfo);
    w.Text(FExtra[0]);
    w.Text(FExtra[1]);
    w.Integer(FLines.Count());
    for (const auto& line : FLines.Lines()) w.Text(line);
    w.Bytes(FSettings);
    if (FCountOnly) {
        w.U32(static_cast<std::uint32_t>(-FRoundTotal));
    } else {
        w.U32(static_cast<std::uint32_t>(Count()));
        for (int i = 0; i < Count(); ++i) w.Bytes(GetRound(i).Record());
    }
    w.U32(FWallpaper);
    for (int slot = kPictureSlots - 1; slot >= 0; --slot) {
        const auto data = GetPictureData(slot);
        w.U32(static_cast<std::uint32_t>(FPictureKinds[static_cast<std::size_t>(slot)]) |
              (static_cast<std::uint32_t>(data.size()) << 4));
        w.Bytes(data);
    }
    const auto terms = TermsData();
    w.U32(static_cast<std::uint32_t>(terms.size()));
    w.Bytes(terms);
    return w.Take();
}

std::vector<std::uint8_t> TTournament::SaveToBytes() const {
    std::vector<std::uint8_t> body = BuildBody();
    if (body.size() > 0x7FFFFFFF) throw Exception("Tournament too large for a tournament file");
    ScrambleBytes(body, kTournamentKey);
    return body;
}

void TTournament::SaveToFile(const std::string& path) {
    WriteFileReplacing(path, SaveToBytes());
    FFileName = path;
}

// Every load first drops the rounds, then reads under a guard: any failure,
// whatever raised it, is the result false.
template <class Read>
bool TTournament::GuardedLoad(Read read) {
    Clear();
    try {
        read();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TTournament::LoadFromFile(const std::string& path, bool full) {
    FChecked.reset();
    return GuardedLoad([&] {
        FileBytes file = ReadWholeFile(path);
        UnscrambleAndParse(file.Span(), full);
    });
}

bool TTournament::LoadCheck(const std::string& path) {
    FChecked.reset();
    auto checked = std::make_unique<CheckedBody>();
    const bool loaded = GuardedLoad([&] {
        checked->stamp = StampOf(path);  // before reading: a change after it shows at the full load
        checked->body = ReadWholeFile(path);
        UnscrambleAndParse(checked->body.Span(), false);
    });
    if (!loaded) return false;
    FFileName = path;
    checked->path = path;
    FChecked = std::move(checked);
    return true;
}

bool TTournament::LoadFull() {
    if (FFileName.empty()) return false;
    const std::unique_ptr<CheckedBody> checked = std::move(FChecked);
    if (checked && checked->path == FFileName && checked->stamp && StampOf(FFileName) == checked->stamp)
        return GuardedLoad([&] { ParseBody(checked->body.Span(), true); });
    return LoadFromFile(FFileName, true);
}

bool TTournament::LoadFromBytes(std::span<const std::uint8_t> fileImage, bool full) {
    FChecked.reset();
    return GuardedLoad([&] {
        std::vector<std::uint8_t> body(fileImage.begin(), fileImage.end());
        UnscrambleAndParse(body, full);
    });
}

bool TTournament::LoadFromBody(std::span<const std::uint8_t> body, bool full) {
    FChecked.reset();
    return GuardedLoad([&] { ParseBody(body, full); });
}

void TTournament::UnscrambleAndParse(std::span<std::uint8_t> file, bool full) {
    if (file.size() > 0x7FFFFFFF) throw BodyError("Tournament file too large");
    UnscrambleBytes(file, kTournamentKey);
    ParseBody(file, full);
}

// Fills the fields item by item, so a failure leaves the fields read so far
// with their new values and the rest as they were.
void TTournament::ParseBody(std::span<const std::uint8_t> body, bool full) {
    BodyReader r(body);

    std::string name = r.Text();
    FName = name.substr(0, name.find('|'));

    const auto signature = r.Bytes(kSignatureSize);
    bool version11;
    if (std::memcmp(signature.data(), kSignature11, kSignatureSize) == 0) version11 = true;
    else if (std::memcmp(signature.data(), kSignature10, kSignatureSize) == 0) version11 = false;
    else throw BodyError("Invalid Tour File");
    FVersion = version11 ? "1.1" : "1.0";

    FInfo = r.Text();
    FExtra[0] = r.Text();
    FExtra[1] = r.Text();

    FLines.Clear();
    const std::int32_t lineCount = r.Integer();
    // Every text value takes at least two bytes.
    if (lineCount > 0 && static_cast<std::uint64_t>(lineCount) > r.Remaining() / 2)
        throw BodyError("Tournament file is cut short");
    for (std::int32_t i = 0; i < lineCount; ++i) FLines.Add(r.Text());

    const auto settings = r.Bytes(kSettingsSize);
    std::memcpy(FSettings.data(), settings.data(), kSettingsSize);

    const std::int32_t roundCount = r.I32();
    if (roundCount == std::numeric_limits<std::int32_t>::min())
        throw BodyError("Invalid round count");  // its negation does not fit a round total
    FCountOnly = roundCount < 0;
    if (FCountOnly) {
        FRoundTotal = -roundCount;
    } else {
        const std::uint64_t recordBytes = kRoundRecordSize * static_cast<std::uint64_t>(roundCount);
        if (recordBytes > r.Remaining()) throw BodyError("Tournament file is cut short");
        if (full) {
            Reserve(roundCount);
            for (std::int32_t i = 0; i < roundCount; ++i) {
                TTourRound& round = GetRound(AddRound());
                round.SetRecord(r.Bytes(kRoundRecordSize).first<kRoundRecordSize>());
            }
        } else {
            r.Skip(recordBytes);
        }
    }

    FWallpaper = r.U32();

    const int lastSlot = full ? 0 : kPictureSlots - 1;
    for (int slot = kPictureSlots - 1; slot >= lastSlot; --slot) {
        ReleasePicture(slot);
        const std::uint32_t descriptor = r.U32();
        const std::uint32_t length = descriptor >> 4;
        const std::uint32_t kind = descriptor & 15;
        if (length > 0 && kind >= 1 && kind <= 4) {
            const auto data = r.Bytes(length);
            FPictures[static_cast<std::size_t>(slot)] = std::make_unique<TMemoryStream>(data);
            FPictureKinds[static_cast<std::size_t>(slot)] = static_cast<PictureKind>(kind);
        }
    }

    FTerms.reset();
    if (!full) return;

    if (version11) {
        const std::int32_t length = r.I32();
        if (length > 0) FTerms = std::make_unique<TMemoryStream>(r.Bytes(static_cast<std::uint32_t>(length)));
    }
    CompactFrontGroup();
}

void TTournament::CompactFrontGroup() noexcept {
    const int filled = FrontPictureCount();
    int i = 0;
    while (i != filled) {
        if (FPictureKinds[static_cast<std::size_t>(i)] != PictureKind::Empty) {
            ++i;
            continue;
        }
        for (int j = i; j < 3; ++j) {
            FPictures[static_cast<std::size_t>(j)] = std::move(FPictures[static_cast<std::size_t>(j + 1)]);
            FPictureKinds[static_cast<std::size_t>(j)] = FPictureKinds[static_cast<std::size_t>(j + 1)];
        }
        ReleasePicture(3);
    }
}

}  // namespace kordalia
