// One tournament in memory: its rounds, texts, banner lines, settings block,
// twelve picture slots, wallpaper word and terms; the reader and writer of the
// scrambled tournament file; and the hand-out of the stored rounds to the seats.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "deal/dealer.h"
#include "platform/files.h"
#include "platform/graphic.h"
#include "platform/list.h"
#include "platform/streams.h"
#include "platform/strings.h"
#include "store/settings_store.h"

namespace kordalia {

class TTournament;

inline constexpr int kPictureSlots = 12;
inline constexpr std::size_t kSettingsSize = 36;
inline constexpr std::size_t kRoundRecordSize = 60;
// Largest picture a descriptor can describe: the length lives in 28 bits.
inline constexpr std::size_t kMaxPictureSize = (std::size_t{1} << 28) - 1;

using SettingsBlock = std::array<std::uint8_t, kSettingsSize>;

// What one seat of a round is dealt from.
struct SeatRecord {
    std::uint8_t Style = 0;                 // deal style 0 to 4, or 5 for one drawn per deal
    std::array<std::uint8_t, 3> Reserved{};  // no meaning; carried unchanged
    std::array<CardSet, 4> Fixed{};          // cards fixed for hands 0, 1, 2 and the talon
    bool operator==(const SeatRecord&) const = default;
};

// One round: a seat record for each of the seats 1, 2 and 3, held as the
// 60-byte record of the file.
class TTourRound {
public:
    explicit TTourRound(TTournament* owner) : FOwner(owner) {}

    // Writes the 60 bytes at the stream's position.
    void WriteTo(TStream& stream) const;
    // Reads 60 bytes at the stream's position; a short read fills only what remains.
    void ReadFrom(TStream& stream);

    // The seat record of Seat (its low 7 bits select seat 1, 2 or 3; others raise).
    SeatRecord GetSeatRecord(int seat) const;
    void SetSeatRecord(int seat, const SeatRecord& record);

    // Deals the round for Seat with the owner's dealer: three hands of ten and a talon of two.
    void DealSeat(int seat, Hands& piles) const;

    const std::array<std::uint8_t, kRoundRecordSize>& Record() const noexcept { return FSeats; }
    void SetRecord(std::span<const std::uint8_t, kRoundRecordSize> record);

private:
    static std::size_t SeatOffset(int seat);

    TTournament* FOwner;  // not owned: the tournament's list holds the round
    std::array<std::uint8_t, kRoundRecordSize> FSeats{};
};

class TTournament : public TList<TTourRound> {
public:
    // An empty tournament; also seeds the program-wide generator from the time of day.
    TTournament();
    ~TTournament() override;

    // Rounds
    int AddRound();                           // index of the new round
    void DeleteRound(int index);              // nothing for an index out of range
    TTourRound& GetRound(int index) const;    // "List index out of bounds (%d)" out of range

    // The file
    // Writes the scrambled file (replacing Path in one step); raises the file
    // error on failure and leaves FileName() unchanged then.
    void SaveToFile(const FilePath& path);
    // The same, telling Progress how many of the file's bytes are written
    // after each piece; what Progress raises fails the save.
    using SaveProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;
    void SaveToFile(const FilePath& path, const SaveProgress& progress);
    // Reads Path in full or in check mode; false on any failure, never raises.
    bool LoadFromFile(const FilePath& path, bool full);
    // Check-mode load; on success Path becomes FileName().
    bool LoadCheck(const FilePath& path);
    // The same load of the file at Path from Contents, the whole file as the
    // caller has just written it there and holds it: nothing is read again.
    bool LoadCheck(const FilePath& path, FileBytes contents);
    // Full load of FileName(); false when there is none. Right after a check
    // of the same file, unchanged since, it reuses what the check read.
    bool LoadFull();

    // The scrambled file image that SaveToFile writes.
    std::vector<std::uint8_t> SaveToBytes() const;
    // The plain (unscrambled) body.
    std::vector<std::uint8_t> BuildBody() const;
    // Loads from a scrambled file image, like LoadFromFile.
    bool LoadFromBytes(std::span<const std::uint8_t> fileImage, bool full);
    // Loads from a plain body, like LoadFromFile after unscrambling.
    bool LoadFromBody(std::span<const std::uint8_t> body, bool full);

    // What the installer reads
    const FilePath& FileName() const noexcept { return FFileName; }
    const std::string& Name() const noexcept { return FName; }
    const std::string& Info() const noexcept { return FInfo; }
    const std::string& Extra(int i) const { return FExtra.at(static_cast<std::size_t>(i)); }
    const TStringList& Lines() const noexcept { return FLines; }
    const SettingsBlock& Settings() const noexcept { return FSettings; }
    std::uint32_t Wallpaper() const noexcept { return FWallpaper; }
    bool CountOnly() const noexcept { return FCountOnly; }
    std::int32_t RoundTotal() const noexcept { return FRoundTotal; }
    // Version of the last body read ("1.0" or "1.1"); the writer always writes 1.1.
    const std::string& LoadedVersion() const noexcept { return FVersion; }

    PictureKind GetPictureKind(int slot) const;
    // The complete picture file of a slot; empty for an empty slot.
    std::span<const std::uint8_t> GetPictureData(int slot) const;
    // A new graphic object for the slot's picture, owned by the caller; none
    // for an empty slot. A slot outside 0 to 11 raises EListError.
    std::unique_ptr<TGraphic> GetPicture(int slot) const;
    int FrontPictureCount() const;

    int GetStretch() const noexcept { return static_cast<int>(FWallpaper >> 24); }
    bool GetCenter() const noexcept { return (FWallpaper >> 19) & 1; }
    // 0: the vertical shift, 1: the horizontal shift, other: the amount itself.
    int GetShift(int which) const noexcept;

    // Puts the terms into Strings (through its own LoadFromStream); empties it without terms.
    void GetTerms(TStrings& strings) const;
    bool HasTerms() const noexcept { return !FTerms.bytes.empty(); }
    std::span<const std::uint8_t> TermsData() const;

    // What an author's tool sets
    void SetFileName(FilePath path) { FFileName = std::move(path); }
    void SetName(std::string name) { FName = std::move(name); }
    void SetInfo(std::string info) { FInfo = std::move(info); }
    void SetExtra(int i, std::string text) { FExtra.at(static_cast<std::size_t>(i)) = std::move(text); }
    TStringList& Lines() noexcept { return FLines; }
    void SetSettings(const SettingsBlock& settings) noexcept { FSettings = settings; }
    void SetWallpaper(std::uint32_t word) noexcept { FWallpaper = word; }
    // A count-only tournament stores how many rounds it has instead of the rounds.
    void SetCountOnly(bool countOnly, std::int32_t roundTotal);
    // Fills a slot (kind 1 to 4 with data of 1 byte up to kMaxPictureSize) or
    // empties it (kind Empty, no data); anything else raises Exception.
    void SetPicture(int slot, PictureKind kind, std::span<const std::uint8_t> data);
    // Sets the terms document; empty data means no terms.
    void SetTerms(std::span<const std::uint8_t> data);

    // Deal selection
    int AvailableSize() const noexcept { return Count() / 2 + 1; }
    void ResetAvailable();
    void FreeAvailable() noexcept { FAvailable.reset(); }
    bool HasAvailable() const noexcept { return FAvailable.has_value(); }
    const std::vector<std::uint8_t>& Available() const { return FAvailable.value(); }
    // Whether bit (20 hex >> N) of settings byte 3 is clear; N = 0 is the order flag.
    bool SettingClear(int n) const noexcept;
    tRandomDealer& Dealer() noexcept { return *FDealer; }

    virtual void Hook() {}

    // Records of installed tournaments: the value "Last Tour" and, in the
    // subkey "Tournaments", a path per tournament name
    // Records this tournament as installed last and its file under its name.
    void RecordInstalled(SettingsStore& store);
    // Whether a tournament Name is recorded: with Verify, whether its recorded
    // file loads in check mode (into this tournament); without, whether the
    // file exists. On success the recorded path becomes FileName().
    bool IsInstalled(SettingsStore& store, const std::string& name, bool verify);
    // The names of the tournaments whose record names Path (letter case as
    // the file system takes it).
    static std::vector<std::string> RecordedFor(SettingsStore& store, const FilePath& path);

#ifdef _WIN32
    // The same in the registry store.
    void RecordInstalled();
    bool IsInstalled(const std::string& name, bool verify);

    // The availability set in the registry store, value "Options" under SubKey
    // Reads the stored set over a fresh one (all rounds available).
    virtual void LoadOptions(const std::string& subKey);
    // Stores the set, or deletes the stored one when there is no set.
    virtual void SaveOptions(const std::string& subKey);
#endif

    // Deals the next round for Seat (1, 2 or 3): in round order or at random by
    // the order flag. False when the seat has had every round. Raises (and
    // changes nothing) for another seat or without an availability set made
    // for the current rounds.
    virtual bool NextDeal(int seat, CardSet& hand0, CardSet& hand1, CardSet& hand2, std::string& dealName);

private:
    // Bytes a picture slot or the terms hold: a copy of their own, or their
    // stretch of a loaded body, which lives while any stretch of it is held.
    // Loading refers into the body instead of copying out of it, so a loaded
    // tournament costs its file's size once.
    struct HeldBytes {
        std::shared_ptr<const std::uint8_t[]> owner;
        std::span<const std::uint8_t> bytes;
    };
    static HeldBytes CopyOf(std::span<const std::uint8_t> data);
    // Part of Body as held bytes: shared when Body has an owner, else copied.
    static HeldBytes PartOf(const HeldBytes& body, std::span<const std::uint8_t> part);

    template <class Read>
    bool GuardedLoad(Read read);
    template <class Contents>
    bool CheckedLoad(const FilePath& path, Contents contents);
    static HeldBytes Unscrambled(FileBytes file);
    void ParseBody(const HeldBytes& body, bool full);
    void ReleasePicture(int slot) noexcept;
    void CompactFrontGroup() noexcept;
    static void CheckSlot(int slot);

    // The body the last successful check read, unscrambled, kept for the full
    // load of the same unchanged file that follows it (the installer checks,
    // then loads): unscrambling is most of a load's time. The check's slot 11
    // and then the full load's slots and terms refer into this same body, so
    // the file's bytes are in memory once.
    struct CheckedBody {
        FilePath path;
        std::optional<FileStamp> stamp;
        HeldBytes body;
    };
    std::unique_ptr<CheckedBody> FChecked;

    FilePath FFileName;
    std::string FName;
    std::string FInfo;
    SettingsBlock FSettings{};
    TStringList FLines;
    std::array<std::string, 2> FExtra;
    std::array<PictureKind, kPictureSlots> FPictureKinds{};
    std::array<HeldBytes, kPictureSlots> FPictures;  // empty bytes for an empty slot
    HeldBytes FTerms;                                // empty bytes without terms
    std::uint32_t FWallpaper = 0;
    std::optional<std::vector<std::uint8_t>> FAvailable;
    std::unique_ptr<tRandomDealer> FDealer;
    bool FCountOnly = false;
    std::int32_t FRoundTotal = 0;
    std::string FVersion;
};

}  // namespace kordalia
