/*
 * Keeps a tournament's rounds, pictures, wallpaper word, terms and availability set, and deals a
 * seat's hand from a round. Each TTourRound holds three 20-byte seat records; to deal, it passes a
 * seat's style and four fixed words to its owner's dealer. Pictures and terms are held as shared
 * byte buffers, either copied in when set or shared with a loaded body through PartOf, and they
 * are read back through ReadOnlyStream. NextDeal needs a set sized for the current rounds: it
 * picks among the rounds whose bit for the seat is still set and clears that bit.
 */
#include "tournament/tournament.h"

#include <algorithm>
#include <cstring>

#include "platform/exceptions.h"
#include "platform/pictures.h"
#include "platform/random.h"

namespace kordalia {
namespace {

// Reads bytes held elsewhere, which outlive it; writes nothing.
class ReadOnlyStream : public TStream {
public:
    explicit ReadOnlyStream(std::span<const std::uint8_t> bytes) : FBytes(bytes) {}

    // Gives at most the bytes left, and 0 at or past the end; SetPosition clamps to the size, so
    // reads past the end also give 0.
    std::size_t Read(void* buffer, std::size_t count) override {
        if (FPosition >= FBytes.size()) return 0;
        const std::size_t n = std::min(count, FBytes.size() - FPosition);
        std::memcpy(buffer, FBytes.data() + FPosition, n);
        FPosition += n;
        return n;
    }
    std::size_t Write(const void*, std::size_t) override { return 0; }
    std::uint64_t Size() const override { return FBytes.size(); }
    std::uint64_t Position() const override { return FPosition; }
    void SetPosition(std::uint64_t position) override {
        FPosition = static_cast<std::size_t>(std::min<std::uint64_t>(position, FBytes.size()));
    }

private:
    std::span<const std::uint8_t> FBytes;
    std::size_t FPosition = 0;
};

std::uint32_t ReadLe32(const std::uint8_t* p) noexcept {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void WriteLe32(std::uint8_t* p, std::uint32_t v) noexcept {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

// A seat record is a style byte, three reserved bytes and four little-endian 32-bit fixed words: 1
// + 3 + 16 = 20.
constexpr std::size_t kSeatRecordSize = 20;
constexpr char kSeatLetters[] = {'E', 'S', 'W'};

// Bit of round i for seat 1..3 within byte i / 2 of the availability set.
std::uint8_t AvailableBit(int round, int seat) noexcept {
    // Two rounds share a byte: an even round uses the high nibble and an odd one the low. Within a
    // nibble, seat 1 is 4, seat 2 is 2 and seat 3 is 1. So round 4, seat 1 is 0x40 in byte 2, and
    // round 5, seat 3 is 0x01 in the same byte.
    const unsigned bit = 1u << (3 - seat);
    return static_cast<std::uint8_t>(round % 2 == 0 ? bit << 4 : bit);
}

}  // namespace

// TTourRound

std::size_t TTourRound::SeatOffset(int seat) {
    // The seat's top bit is ignored, so 0x82 means seat 2, at offset 20.
    const int s = seat & 0x7F;
    if (s < 1 || s > 3) throw Exception("Invalid seat " + std::to_string(seat));
    return static_cast<std::size_t>(s - 1) * kSeatRecordSize;
}

void TTourRound::WriteTo(TStream& stream) const { stream.WriteBuffer(FSeats.data(), FSeats.size()); }

void TTourRound::ReadFrom(TStream& stream) { stream.Read(FSeats.data(), FSeats.size()); }

SeatRecord TTourRound::GetSeatRecord(int seat) const {
    const std::uint8_t* p = FSeats.data() + SeatOffset(seat);
    SeatRecord r;
    r.Style = p[0];
    std::memcpy(r.Reserved.data(), p + 1, 3);
    for (std::size_t k = 0; k < 4; ++k) r.Fixed[k] = ReadLe32(p + 4 + 4 * k);
    return r;
}

void TTourRound::SetSeatRecord(int seat, const SeatRecord& record) {
    std::uint8_t* p = FSeats.data() + SeatOffset(seat);
    p[0] = record.Style;
    std::memcpy(p + 1, record.Reserved.data(), 3);
    for (std::size_t k = 0; k < 4; ++k) WriteLe32(p + 4 + 4 * k, record.Fixed[k]);
}

void TTourRound::SetRecord(std::span<const std::uint8_t, kRoundRecordSize> record) {
    std::memcpy(FSeats.data(), record.data(), kRoundRecordSize);
}

void TTourRound::DealSeat(int seat, Hands& piles) const {
    const SeatRecord record = GetSeatRecord(seat);
    // The round stores only the deal's parameters; the cards come from the owner's dealer with the
    // standard counts.
    FOwner->Dealer().Generate(record.Style, record.Fixed, kStandardCounts, piles);
}

// TTournament: life and rounds

TTournament::TTournament() : FDealer(std::make_unique<tRandomDealer>()) { RandomizeFromTimeOfDay(); }

TTournament::~TTournament() {
    FreeAvailable();
    FLines.Clear();
    for (int slot = 0; slot < kPictureSlots; ++slot) ReleasePicture(slot);
    FTerms = {};
    Clear();
    FDealer.reset();
}

int TTournament::AddRound() { return Add(std::make_unique<TTourRound>(this)); }

void TTournament::DeleteRound(int index) {
    // An index out of range is ignored instead of raising.
    if (index >= 0 && index < Count()) Delete(index);
}

TTourRound& TTournament::GetRound(int index) const { return Items(index); }

// Pictures, wallpaper, terms

void TTournament::CheckSlot(int slot) {
    if (slot < 0 || slot >= kPictureSlots) throw EListError(slot);
}

PictureKind TTournament::GetPictureKind(int slot) const {
    CheckSlot(slot);
    return FPictureKinds[static_cast<std::size_t>(slot)];
}

std::span<const std::uint8_t> TTournament::GetPictureData(int slot) const {
    CheckSlot(slot);
    return FPictures[static_cast<std::size_t>(slot)].bytes;
}

std::unique_ptr<TGraphic> TTournament::GetPicture(int slot) const {
    CheckSlot(slot);
    const auto data = FPictures[static_cast<std::size_t>(slot)].bytes;
    auto graphic = NewGraphic(FPictureKinds[static_cast<std::size_t>(slot)]);
    // An empty slot, or a kind for which NewGraphic gives nothing, yields null.
    if (data.empty() || !graphic) return nullptr;
    ReadOnlyStream stream(data);
    graphic->LoadFromStream(stream);
    return graphic;
}

int TTournament::FrontPictureCount() const {
    int n = 0;
    // Only slots 0 to 3 are counted.
    for (std::size_t slot = 0; slot < 4; ++slot) n += FPictureKinds[slot] != PictureKind::Empty;
    return n;
}

int TTournament::GetShift(int which) const noexcept {
    // The low 16 bits are the amount and bit 22 chooses vertical. For example, 0x00400010 gives 16
    // for which 0 and 0 for which 1; any other value of which gets the amount either way.
    const int amount = static_cast<int>(FWallpaper & 0xFFFF);
    const bool vertical = (FWallpaper >> 22) & 1;
    if (which == 0) return vertical ? amount : 0;
    if (which == 1) return vertical ? 0 : amount;
    return amount;
}

void TTournament::GetTerms(TStrings& strings) const {
    if (!HasTerms()) {
        strings.Clear();
        return;
    }
    ReadOnlyStream stream(FTerms.bytes);
    strings.LoadFromStream(stream);
}

std::span<const std::uint8_t> TTournament::TermsData() const { return FTerms.bytes; }

TTournament::HeldBytes TTournament::CopyOf(std::span<const std::uint8_t> data) {
    // Empty data gives a HeldBytes with no owner and an empty span.
    if (data.empty()) return {};
    auto copy = std::make_unique_for_overwrite<std::uint8_t[]>(data.size());
    std::memcpy(copy.get(), data.data(), data.size());
    const std::span<const std::uint8_t> bytes(copy.get(), data.size());
    return {std::shared_ptr<const std::uint8_t[]>(std::move(copy)), bytes};
}

TTournament::HeldBytes TTournament::PartOf(const HeldBytes& body, std::span<const std::uint8_t> part) {
    // When the body owns a buffer, the part shares it instead of being copied, so Part must lie
    // within the body's bytes; with no owner, or for an empty part, the bytes are copied.
    if (!body.owner || part.empty()) return CopyOf(part);
    return {body.owner, part};
}

void TTournament::ReleasePicture(int slot) noexcept {
    // Kind and data go together, so a slot holds data exactly when its kind is 1 to 4.
    FPictures[static_cast<std::size_t>(slot)] = {};
    FPictureKinds[static_cast<std::size_t>(slot)] = PictureKind::Empty;
}

void TTournament::SetCountOnly(bool countOnly, std::int32_t roundTotal) {
    // A negative total is refused only when count-only is being turned on.
    if (countOnly && roundTotal < 0) throw Exception("A round total cannot be negative");
    FCountOnly = countOnly;
    FRoundTotal = roundTotal;
}

void TTournament::SetPicture(int slot, PictureKind kind, std::span<const std::uint8_t> data) {
    CheckSlot(slot);
    if (kind == PictureKind::Empty) {
        if (!data.empty()) throw Exception("An empty picture slot holds no data");
        ReleasePicture(slot);
        return;
    }
    if (!FindPictureKind(kind)) throw Exception("Unknown picture kind " + std::to_string(static_cast<unsigned>(kind)));
    if (data.empty()) throw Exception("A picture needs data");
    // The limit 268435455 is 2^28 - 1.
    if (data.size() > kMaxPictureSize) throw Exception("A picture can hold at most 268435455 bytes");
    FPictures[static_cast<std::size_t>(slot)] = CopyOf(data);
    FPictureKinds[static_cast<std::size_t>(slot)] = kind;
}

void TTournament::SetTerms(std::span<const std::uint8_t> data) {
    if (data.size() > 0x7FFFFFFF) throw Exception("Terms can hold at most 2147483647 bytes");
    FTerms = CopyOf(data);
}

// Deal selection

void TTournament::ResetAvailable() {
    if (FCountOnly) return;
    // With every bit set, each round is available to each seat again; count-only tournaments get
    // no set.
    FAvailable.emplace(static_cast<std::size_t>(AvailableSize()), std::uint8_t{0xFF});
}

bool TTournament::SettingClear(int n) const noexcept {
    // Setting n is bit 5 - n of settings byte 3, so n = 0 tests 0x20; any n outside 0 to 5 gives a
    // mask of 0 and reads as clear.
    const unsigned mask = (n >= 0 && n < 32) ? (0x20u >> n) : 0u;
    return (FSettings[3] & mask) == 0;
}

bool TTournament::NextDeal(int seat, CardSet& hand0, CardSet& hand1, CardSet& hand2, std::string& dealName) {
    if (FCountOnly) return false;
    if (seat < 1 || seat > 3) throw Exception("Invalid seat " + std::to_string(seat));
    // A set sized for a different number of rounds throws here until it is reset.
    if (!FAvailable || FAvailable->size() != static_cast<std::size_t>(AvailableSize()))
        throw Exception("No availability set for the current rounds");
    std::vector<std::uint8_t>& set = *FAvailable;

    std::vector<int> candidates;
    for (int i = 0; i < Count(); ++i)
        if (set[static_cast<std::size_t>(i / 2)] & AvailableBit(i, seat)) candidates.push_back(i);
    if (candidates.empty()) return false;

    // With setting 0 clear, a random candidate is taken; otherwise the lowest available round is,
    // so deals follow round order.
    const std::uint32_t p = SettingClear(0) ? Random(static_cast<std::uint32_t>(candidates.size())) : 0;
    const int r = candidates[p];
    // The bit is cleared, so this seat does not get the round again until the set is reset or
    // reloaded.
    set[static_cast<std::size_t>(r / 2)] &= static_cast<std::uint8_t>(~AvailableBit(r, seat));

    Hands piles{};
    GetRound(r).DealSeat(seat, piles);
    hand0 = piles[0];
    hand1 = piles[1];
    hand2 = piles[2];
    // Rounds are numbered from 1 and followed by the seat letter, so index 4 for seat 2 is named
    // 5-S.
    dealName = std::to_string(r + 1) + "-" + kSeatLetters[seat - 1];
    return true;
}

}  // namespace kordalia
