#include "tools/trntool/release.h"

#include "platform/cp1251.h"
#include "platform/exceptions.h"
#include "tournament/release_payload.h"
#include "tournament/tournament.h"

namespace kordalia::trntool {
namespace {

constexpr const char* kKindNames[] = {"empty", "bitmap", "icon", "gif", "jpeg"};

// The tournament a file holds, fully loaded; raises when it does not load.
void LoadTournament(TTournament& tournament, std::span<const std::uint8_t> file, const std::string& what) {
    if (!tournament.LoadFromBytes(file, true)) throw Exception(what);
}

}  // namespace

void RequireUsableStub(std::span<const std::uint8_t> stub, const std::string& name) {
    const PeLayout image = ReadPeLayout(stub);
    if (!image.Readable()) throw Exception(name + ": " + image.problem);
    if (image.imageSize != stub.size())
        throw Exception(name + ": breaks the image-size rule: SizeOfCode + SizeOfInitializedData + SizeOfHeaders is " +
                        std::to_string(image.imageSize) + " but the file has " + std::to_string(stub.size()) +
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
    const PeLayout layout = ReadPeLayout(release);
    if (!layout.Readable()) throw Exception(layout.problem);
    const std::uint32_t image = layout.imageSize;
    const std::optional<PayloadPlace> place = LocatePayload(layout, release);
    if (!place) throw Exception("no payload: the file ends where its image ends (" + std::to_string(image) + " bytes)");
    if (image > release.size())
        throw Exception("no payload: the header gives an image of " + std::to_string(image) +
                        " bytes, more than the file's " + std::to_string(release.size()));
    if (place->Size() == 0)
        throw Exception("no payload: the signature begins where the image ends (" + std::to_string(image) + " bytes)");
    const std::uint64_t end = PayloadEnd(layout, release.size());

    TTournament tournament;
    const std::span<const std::uint8_t> payload = release.subspan(image, static_cast<std::size_t>(place->Size()));
    if (!tournament.LoadFromBytes(payload, true))
        throw Exception("the payload (" + std::to_string(end - image) + " bytes from offset " + std::to_string(image) +
                        ") is not a tournament file");

    ReleaseReport report;
    report.imageSize = image;
    report.payloadSize = payload.size();
    report.signature = layout.certificate;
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
    out += "signature: " +
           (report.signature ? "present (" + std::to_string(report.signature->size) + " bytes at offset " +
                                   std::to_string(report.signature->offset) + ")"
                             : std::string("none")) +
           "\n";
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
