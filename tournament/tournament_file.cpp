// The tournament file: the body, item by item, scrambled as a whole.
//
// Values of the first items use the component writer's encodings: a text is
// 06 + 1 length byte or 0C + 32-bit length, then the bytes; an integer is
// 02/03/04 + 1, 2 or 4 signed bytes, the shortest form when writing. The rest
// are raw little-endian items. The reader checks every length against the
// bytes that remain before it reads or allocates.
#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/pictures.h"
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

// Encodes the small items of the body.
class BodyWriter {
public:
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

    bool Empty() const noexcept { return out_.empty(); }
    std::vector<std::uint8_t> Take() { return std::exchange(out_, {}); }

private:
    std::vector<std::uint8_t> out_;
};

// The body as the stretches it is made of, in file order: bytes encoded here
// (the head, the wallpaper word, the descriptors, the terms' length), the
// rounds' records, and the pictures and terms where the tournament holds
// them. A save copies a stretch only into the piece of the file it falls in,
// so the body is never whole in memory beside the tournament; BuildBody puts
// it together from the same stretches, so both give the same bytes.
class BodyLayout {
public:
    explicit BodyLayout(const TTournament& t) : t_(t) {
        BodyWriter w;
        w.Text(t.Name());
        w.Bytes(kSignature11, kSignatureSize);
        w.Text(t.Info());
        w.Text(t.Extra(0));
        w.Text(t.Extra(1));
        w.Integer(t.Lines().Count());
        for (const auto& line : t.Lines().Lines()) w.Text(line);
        w.Bytes(t.Settings());
        if (t.CountOnly()) {
            w.U32(static_cast<std::uint32_t>(-t.RoundTotal()));
        } else {
            w.U32(static_cast<std::uint32_t>(t.Count()));
            AddEncoded(w);
            AddRounds(t.Count());
        }
        w.U32(t.Wallpaper());
        for (int slot = kPictureSlots - 1; slot >= 0; --slot) {
            const auto data = t.GetPictureData(slot);
            w.U32(static_cast<std::uint32_t>(t.GetPictureKind(slot)) | (static_cast<std::uint32_t>(data.size()) << 4));
            AddEncoded(w);
            AddHeld(data);
        }
        const auto terms = t.TermsData();
        w.U32(static_cast<std::uint32_t>(terms.size()));
        AddEncoded(w);
        AddHeld(terms);
    }

    std::uint64_t Size() const noexcept { return size_; }

    void AppendTo(std::vector<std::uint8_t>& out) const {
        for (const Stretch& s : stretches_) {
            if (!s.rounds) {
                out.insert(out.end(), s.bytes.begin(), s.bytes.end());
                continue;
            }
            for (int i = 0; i < t_.Count(); ++i) {
                const auto& record = t_.GetRound(i).Record();
                out.insert(out.end(), record.begin(), record.end());
            }
        }
    }

    // Copies the body's bytes from From on into Out, which ends inside the body.
    void CopyOut(std::uint64_t from, std::span<std::uint8_t> out) const {
        std::size_t done = 0;
        for (const Stretch& s : stretches_) {
            if (done == out.size()) return;
            const std::uint64_t at = from + done;
            if (at >= s.at + s.size) continue;
            const std::uint64_t inside = at - s.at;
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(s.size - inside, out.size() - done));
            if (s.rounds) CopyRounds(inside, out.subspan(done, n));
            else std::memcpy(out.data() + done, s.bytes.data() + inside, n);
            done += n;
        }
    }

private:
    struct Stretch {
        std::uint64_t at = 0;  // where it starts in the body
        std::uint64_t size = 0;
        std::span<const std::uint8_t> bytes;  // none for the rounds
        bool rounds = false;
    };

    void Add(Stretch s) {
        if (s.size == 0) return;
        s.at = size_;
        size_ += s.size;
        stretches_.push_back(s);
    }
    void AddEncoded(BodyWriter& w) {
        if (w.Empty()) return;
        // A vector's bytes stay where they are when the vector is moved.
        encoded_.push_back(w.Take());
        AddHeld(encoded_.back());
    }
    void AddHeld(std::span<const std::uint8_t> bytes) { Add({0, bytes.size(), bytes, false}); }
    void AddRounds(int count) { Add({0, kRoundRecordSize * static_cast<std::uint64_t>(count), {}, true}); }

    void CopyRounds(std::uint64_t from, std::span<std::uint8_t> out) const {
        auto round = static_cast<int>(from / kRoundRecordSize);
        auto inside = static_cast<std::size_t>(from % kRoundRecordSize);
        for (std::size_t done = 0; done < out.size(); ++round, inside = 0) {
            const auto& record = t_.GetRound(round).Record();
            const std::size_t n = std::min(kRoundRecordSize - inside, out.size() - done);
            std::memcpy(out.data() + done, record.data() + inside, n);
            done += n;
        }
    }

    const TTournament& t_;
    std::vector<std::vector<std::uint8_t>> encoded_;
    std::vector<Stretch> stretches_;
    std::uint64_t size_ = 0;
};

// The largest body a file holds: the scrambler counts bytes in 32 signed bits.
constexpr std::uint64_t kMaxBodySize = 0x7FFFFFFF;

// A save writes the file a piece of this size at a time, from its end.
constexpr std::size_t kSavePiece = std::size_t{4} << 20;

}  // namespace

std::vector<std::uint8_t> TTournament::BuildBody() const {
    const BodyLayout layout(*this);
    std::vector<std::uint8_t> body;
    if (layout.Size() > body.max_size()) throw Exception("Tournament too large for a tournament file");
    body.reserve(static_cast<std::size_t>(layout.Size()));
    AdviseLargeBuffer(body.data(), body.capacity());
    layout.AppendTo(body);
    return body;
}

std::vector<std::uint8_t> TTournament::SaveToBytes() const {
    std::vector<std::uint8_t> body = BuildBody();
    if (body.size() > kMaxBodySize) throw Exception("Tournament too large for a tournament file");
    ScrambleBytes(body, kTournamentKey);
    return body;
}

// The scrambler starts at the file's end, so the pieces are made from the
// last to the first, each written at its place as soon as it is scrambled.
void TTournament::SaveToFile(const FilePath& path) { SaveToFile(path, SaveProgress()); }

void TTournament::SaveToFile(const FilePath& path, const SaveProgress& progress) {
    const BodyLayout layout(*this);
    const std::uint64_t size = layout.Size();
    if (size > kMaxBodySize) throw Exception("Tournament too large for a tournament file");
    WriteFileReplacingAt(path, size, [&](const PositionedByteSink& sink) {
        const auto piece = std::make_unique_for_overwrite<std::uint8_t[]>(
            static_cast<std::size_t>(std::min<std::uint64_t>(size, kSavePiece)));
        std::uint32_t state = ScrambleStart(kTournamentKey);
        for (std::uint64_t end = size; end > 0;) {
            // Pieces start at multiples of their size: only the last one is short.
            const std::uint64_t start = (end - 1) / kSavePiece * kSavePiece;
            const std::span<std::uint8_t> bytes(piece.get(), static_cast<std::size_t>(end - start));
            layout.CopyOut(start, bytes);
            state = ScramblePiece(bytes, state);
            sink(start, bytes);
            end = start;
            if (progress) progress(size - end, size);
        }
    });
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

bool TTournament::LoadFromFile(const FilePath& path, bool full) {
    FChecked.reset();
    return GuardedLoad([&] { ParseBody(Unscrambled(ReadWholeFile(path)), full); });
}

bool TTournament::LoadCheck(const FilePath& path) {
    return CheckedLoad(path, [&] { return ReadWholeFile(path); });
}

bool TTournament::LoadCheck(const FilePath& path, FileBytes contents) {
    return CheckedLoad(path, [&] { return std::move(contents); });
}

template <class Contents>
bool TTournament::CheckedLoad(const FilePath& path, Contents contents) {
    FChecked.reset();
    auto checked = std::make_unique<CheckedBody>();
    const bool loaded = GuardedLoad([&] {
        checked->stamp = StampOf(path);  // before reading: a change after it shows at the full load
        checked->body = Unscrambled(contents());
        ParseBody(checked->body, false);
    });
    if (!loaded) return false;
    FFileName = path;
    checked->path = path;
    FChecked = std::move(checked);
    return true;
}

bool TTournament::LoadFull() {
    if (FFileName.Empty()) return false;
    std::unique_ptr<CheckedBody> checked = std::move(FChecked);
    if (checked && checked->path == FFileName && checked->stamp && StampOf(FFileName) == checked->stamp)
        return GuardedLoad([&] { ParseBody(checked->body, true); });
    checked.reset();  // the stale body goes before the file is read again
    return LoadFromFile(FFileName, true);
}

bool TTournament::LoadFromBytes(std::span<const std::uint8_t> fileImage, bool full) {
    FChecked.reset();
    return GuardedLoad([&] {
        FileBytes file{std::make_unique_for_overwrite<std::uint8_t[]>(fileImage.size()), fileImage.size()};
        if (!fileImage.empty()) std::memcpy(file.data.get(), fileImage.data(), fileImage.size());
        ParseBody(Unscrambled(std::move(file)), full);
    });
}

bool TTournament::LoadFromBody(std::span<const std::uint8_t> body, bool full) {
    FChecked.reset();
    return GuardedLoad([&] { ParseBody(HeldBytes{nullptr, body}, full); });
}

// The unscrambled body becomes shared, so that what is loaded from it refers
// into it.
TTournament::HeldBytes TTournament::Unscrambled(FileBytes file) {
    if (file.size > kMaxBodySize) throw BodyError("Tournament file too large");
    UnscrambleBytes(file.Span(), kTournamentKey);
    const std::span<const std::uint8_t> bytes = file.Span();
    return {std::shared_ptr<const std::uint8_t[]>(std::move(file.data)), bytes};
}

// Fills the fields item by item, so a failure leaves the fields read so far
// with their new values and the rest as they were.
void TTournament::ParseBody(const HeldBytes& body, bool full) {
    BodyReader r(body.bytes);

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
        if (length > 0 && FindPictureKind(static_cast<PictureKind>(kind))) {
            FPictures[static_cast<std::size_t>(slot)] = PartOf(body, r.Bytes(length));
            FPictureKinds[static_cast<std::size_t>(slot)] = static_cast<PictureKind>(kind);
        }
    }

    FTerms = {};
    if (!full) return;

    if (version11) {
        const std::int32_t length = r.I32();
        if (length > 0) FTerms = PartOf(body, r.Bytes(static_cast<std::uint32_t>(length)));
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
            FPictures[static_cast<std::size_t>(j)] = std::exchange(FPictures[static_cast<std::size_t>(j + 1)], {});
            FPictureKinds[static_cast<std::size_t>(j)] = FPictureKinds[static_cast<std::size_t>(j + 1)];
        }
        ReleasePicture(3);
    }
}

}  // namespace kordalia
