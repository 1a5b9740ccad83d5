#include "tools/trntool/release.h"

#include "platform/cp1251.h"
#include "platform/exceptions.h"
#include "tournament/tournament.h"

namespace kordalia::trntool {
namespace {

constexpr std::size_t kSignatureOffsetField = 0x3C;
constexpr std::size_t kHeaderSpan = 120;  // from the signature to past SizeOfHeaders
constexpr std::size_t kSizeOfCode = 28;
constexpr std::size_t kSizeOfInitializedData = 32;
constexpr std::size_t kSizeOfHeaders = 84;
constexpr std::uint32_t kPeSignature = 0x00004550;  // "PE\0\0"

constexpr const char* kKindNames[] = {"empty", "bitmap", "icon", "gif", "jpeg"};

std::uint32_t Le32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

ImageSize Unreadable(const char* why) { return {0, std::string("not a PE file: ") + why}; }

// The tournament a file holds, fully loaded; raises when it does not load.
void LoadTournament(TTournament& tournament, std::span<const std::uint8_t> file, const std::string& what) {
    if (!tournament.LoadFromBytes(file, true)) throw Exception(what);
}

}  // namespace

ImageSize ReadImageSize(std::span<const std::uint8_t> executable) {
    if (executable.size() < kSignatureOffsetField + 4 || executable[0] != 'M' || executable[1] != 'Z')
        return Unreadable("it does not begin with an \"MZ\" header");
    const std::uint32_t signature = Le32(executable, kSignatureOffsetField);
    if (std::uint64_t{signature} + kHeaderSpan > executable.size())
        return Unreadable("its PE header lies outside the file");
    if (Le32(executable, signature) != kPeSignature) return Unreadable("there is no \"PE\" signature where its header points");
    // The installer adds the three fields in 32 bits; so do we, wrapping alike.
    return {Le32(executable, signature + kSizeOfCode) + Le32(executable, signature + kSizeOfInitializedData) +
                Le32(executable, signature + kSizeOfHeaders),
            {}};
}

void RequireUsableStub(std::span<const std::uint8_t> stub, const std::string& name) {
    const ImageSize image = ReadImageSize(stub);
    if (!image.Readable()) throw Exception(name + ": " + image.problem);
    if (image.bytes != stub.size())
        throw Exception(name + ": breaks the image-size rule: SizeOfCode + SizeOfInitializedData + SizeOfHeaders is " +
                        std::to_string(image.bytes) + " but the file has " + std::to_string(stub.size()) +
                        " bytes, so the installer would not find its payload");
}

void RequireTournamentFile(std::span<const std::uint8_t> tournamentFile, const std::string& name) {
    TTournament tournament;
    LoadTournament(tournament, tournamentFile, name + ": not a readable tournament file");
}

std::vector<std::uint8_t> BuildRelease(std::span<const std::uint8_t> stub, const std::string& stubName,
                                       std::span<const std::uint8_t> tournamentFile, const std::string& tournamentName) {
    RequireUsableStub(stub, stubName);
    RequireTournamentFile(tournamentFile, tournamentName);
    std::vector<std::uint8_t> release(stub.begin(), stub.end());
    release.insert(release.end(), tournamentFile.begin(), tournamentFile.end());
    return release;
}

ReleaseReport CheckRelease(std::span<const std::uint8_t> release) {
    const ImageSize image = ReadImageSize(release);
    if (!image.Readable()) throw Exception(image.problem);
    if (image.bytes == release.size())
        throw Exception("no payload: the file ends where its image ends (" + std::to_string(image.bytes) + " bytes)");
    if (image.bytes > release.size())
        throw Exception("no payload: the header gives an image of " + std::to_string(image.bytes) +
                        " bytes, more than the file's " + std::to_string(release.size()));

    const auto payload = release.subspan(image.bytes);
    TTournament tournament;
    LoadTournament(tournament, payload,
                   "the payload (" + std::to_string(payload.size()) + " bytes from offset " +
                       std::to_string(image.bytes) + ") is not a tournament file");

    ReleaseReport report;
    report.imageSize = image.bytes;
    report.payloadSize = payload.size();
    report.version = tournament.LoadedVersion();
    report.name = Cp1251ToUtf8(tournament.Name());
    report.rounds = tournament.Count();
    report.countOnly = tournament.CountOnly();
    report.roundTotal = tournament.RoundTotal();
    for (int slot = 0; slot < kPictureSlots; ++slot) {
        const PictureKind kind = tournament.GetPictureKind(slot);
        if (kind != PictureKind::Empty)
            report.pictures.push_back({slot, kKindNames[static_cast<int>(kind)], tournament.GetPictureData(slot).size()});
    }
    report.termsSize = tournament.TermsData().size();
    return report;
}

std::string FormatReleaseReport(const ReleaseReport& report) {
    std::string out = "name: " + report.name + "\n";
    out += "version: " + report.version + "\n";
    out += "stub: " + std::to_string(report.imageSize) + " bytes\n";
    out += "payload: " + std::to_string(report.payloadSize) + " bytes\n";
    out += "rounds: " + (report.countOnly ? std::to_string(report.roundTotal) + " (count only)"
                                          : std::to_string(report.rounds)) + "\n";
    out += "pictures: " + std::to_string(report.pictures.size()) + "\n";
    for (const auto& picture : report.pictures)
        out += "  slot " + std::to_string(picture.slot) + ": " + picture.kind + ", " + std::to_string(picture.size) +
               " bytes\n";
    out += "terms: " + (report.termsSize ? std::to_string(report.termsSize) + " bytes" : std::string("none")) + "\n";
    return out;
}

}  // namespace kordalia::trntool
