/*
 * Builds releases by appending a tournament file to a stub, and checks a release or a tournament
 * file into a ReleaseReport that FormatReleaseReport turns into lines of text. Each entry point
 * first calls ReadPeLayout: a readable PE file is taken as a release, anything else as a bare
 * tournament file. ReleasePayload cuts the payload out of a release, from the image size to the
 * payload's end, for TournamentOf, LoadTournamentOrRelease and CheckRelease, so they all give the
 * same "no payload" reasons. Failures are raised as Exception carrying the reason.
 */
#include "tools/trntool/release.h"

#include "platform/cp1251.h"
#include "platform/exceptions.h"
#include "platform/pictures.h"
#include "tournament/release_payload.h"
#include "tournament/tournament.h"
#include "tools/trntool/unreadable.h"

namespace kordalia::trntool {
namespace {

// The tournament a file holds, fully loaded; raises What and the reason when it does not load.
void LoadTournament(TTournament& tournament, std::span<const std::uint8_t> file, const std::string& what) {
    // On failure the message is What, a colon, and WhyUnreadable of the same bytes, so the
    // caller's prefix tells which input failed.
    if (!tournament.LoadFromBytes(file, true)) throw Exception(what + ": " + WhyUnreadable(file));
}

// Fills only the tournament's fields of the report; the release fields (release, imageSize,
// signature, identity) are left to the caller.
void Describe(const TTournament& tournament, ReleaseReport& report) {
    report.version = tournament.LoadedVersion();
    report.name = Cp1251ToUtf8(tournament.Name());
    report.rounds = tournament.Count();
    report.countOnly = tournament.CountOnly();
    report.roundTotal = tournament.RoundTotal();
    // Slots are walked upward from 0 and empty ones are skipped, which keeps report.pictures in
    // ascending slot order.
    for (int slot = 0; slot < kPictureSlots; ++slot) {
        const PictureKind kind = tournament.GetPictureKind(slot);
        if (kind != PictureKind::Empty)
            report.pictures.push_back(
                {slot, std::string(FindPictureKind(kind)->name), tournament.GetPictureData(slot).size()});
    }
    report.termsSize = tournament.TermsData().size();
}

// The checks stop early in order: a header problem gives only the rule line, a resource problem
// gives the rule line and the reason.
std::string FormatIdentity(const IdentityReport& identity) {
    if (!identity.headerProblem.empty()) return "image-size rule: not checked (" + identity.headerProblem + ")\n";
    std::string out = "image-size rule: holds (the image ends at " + std::to_string(identity.dataEnd) + " bytes)\n";
    if (!identity.resourceProblem.empty()) return out + "version information: unreadable (" + identity.resourceProblem + ")\n";
    if (!identity.hasVersion) {
        out += "version information: none\n";
    } else {
        out += "product name: " + identity.productName + "\n";
        out += "release version: " + identity.version + "\n";
        out += "original file name: " + identity.originalFileName + "\n";
    }
    std::string sizes;
    // Joins the sizes with ", "; e.g. {"16x16", "32x32"} with ownIcon gives "icon: its own (2
    // images: 16x16, 32x32)".
    for (const std::string& size : identity.iconSizes) sizes += (sizes.empty() ? "" : ", ") + size;
    const std::size_t count = identity.iconSizes.size();
    const std::string images = std::to_string(count) + (count == 1 ? " image: " : " images: ") + sizes;
    if (count == 0) out += "icon: none\n";
    else out += "icon: " + std::string(identity.ownIcon ? "its own" : "the installer's") + " (" + images + ")\n";
    return out;
}

}  // namespace

void RequireUsableStub(std::span<const std::uint8_t> stub, const std::string& name) {
    const PeLayout image = ReadPeLayout(stub);
    if (!image.Readable()) throw Exception(name + ": " + image.problem);
    // The sum must equal the file size exactly: a stub whose sum is 200704 but which has 200710
    // bytes is refused, since the installer would take its payload to start at byte 200704.
    if (image.imageSize != stub.size())
        throw Exception(name + ": breaks the image-size rule: SizeOfCode + SizeOfInitializedData + SizeOfHeaders is " +
                        std::to_string(image.imageSize) + " but the file has " + std::to_string(stub.size()) +
                        " bytes, so the installer would not find its payload");
}

void RequireTournamentFile(std::span<const std::uint8_t> tournamentFile, const std::string& name) {
    TTournament tournament;
    LoadTournament(tournament, tournamentFile, name + ": not a readable tournament file");
}

// Both checks run before any byte is copied, so bad input raises and returns nothing; the payload
// then starts at the stub's file size, which the first check made equal to its image size.
std::vector<std::uint8_t> BuildRelease(std::span<const std::uint8_t> stub, const std::string& stubName,
                                       std::span<const std::uint8_t> tournamentFile, const std::string& tournamentName) {
    RequireUsableStub(stub, stubName);
    RequireTournamentFile(tournamentFile, tournamentName);
    std::vector<std::uint8_t> release(stub.begin(), stub.end());
    release.insert(release.end(), tournamentFile.begin(), tournamentFile.end());
    return release;
}

namespace {

// The order of checks picks the reason: no payload place at all, then an image larger than the
// file, then a payload of zero bytes because the signature begins right at the image's end.
std::span<const std::uint8_t> ReleasePayload(std::span<const std::uint8_t> release, const PeLayout& layout) {
    const std::uint32_t image = layout.imageSize;
    const std::optional<PayloadPlace> place = LocatePayload(layout, release);
    if (!place) throw Exception("no payload: the file ends where its image ends (" + std::to_string(image) + " bytes)");
    if (image > release.size())
        throw Exception("no payload: the header gives an image of " + std::to_string(image) +
                        " bytes, more than the file's " + std::to_string(release.size()));
    if (place->Size() == 0)
        throw Exception("no payload: the signature begins where the image ends (" + std::to_string(image) + " bytes)");
    return release.subspan(image, static_cast<std::size_t>(place->Size()));
}

}  // namespace

// A non-PE file is returned unchanged and is not loaded or checked here.
std::span<const std::uint8_t> TournamentOf(std::span<const std::uint8_t> file) {
    const PeLayout layout = ReadPeLayout(file);
    return layout.Readable() ? ReleasePayload(file, layout) : file;
}

void LoadTournamentOrRelease(TTournament& tournament, std::span<const std::uint8_t> file) {
    const PeLayout layout = ReadPeLayout(file);
    if (!layout.Readable()) {
        LoadTournament(tournament, file, "not a readable tournament file");
        return;
    }
    const std::span<const std::uint8_t> payload = ReleasePayload(file, layout);
    // End serves only the message: N is end minus the image size.
    const std::uint64_t end = PayloadEnd(layout, file.size());
    LoadTournament(tournament, payload,
                   "the payload (" + std::to_string(end - layout.imageSize) + " bytes from offset " +
                       std::to_string(layout.imageSize) + ") is not a tournament file");
}

// The identity is read before the tournament is loaded, so a broken image-size rule is reported
// before any payload error.
ReleaseReport CheckRelease(std::span<const std::uint8_t> release) {
    const PeLayout layout = ReadPeLayout(release);
    if (!layout.Readable()) throw Exception(layout.problem);
    ReleaseReport report;
    report.identity = ReadIdentity(release);
    // When the header cannot be read the rule is not judged here; FormatIdentity then prints it as
    // not checked.
    if (report.identity.headerProblem.empty() && !report.identity.ruleHolds)
        throw Exception("breaks the image-size rule: SizeOfCode + SizeOfInitializedData + SizeOfHeaders is " +
                        std::to_string(report.identity.headerSum) + " but the sections' data end at " +
                        std::to_string(report.identity.dataEnd) + ", so the installer would not find its payload");
    TTournament tournament;
    LoadTournamentOrRelease(tournament, release);
    report.release = true;
    report.imageSize = layout.imageSize;
    report.payloadSize = ReleasePayload(release, layout).size();
    report.signature = layout.certificate;
    Describe(tournament, report);
    return report;
}

// A tournament file leaves release false, imageSize 0 and identity empty; payloadSize is then the
// whole file's size.
ReleaseReport CheckFile(std::span<const std::uint8_t> file) {
    if (ReadPeLayout(file).Readable()) return CheckRelease(file);
    TTournament tournament;
    LoadTournamentOrRelease(tournament, file);
    ReleaseReport report;
    report.payloadSize = file.size();
    Describe(tournament, report);
    return report;
}

std::string FormatReleaseReport(const ReleaseReport& report) {
    std::string out = "file: " + std::string(report.release ? "release" : "tournament file") + "\n";
    out += "name: " + report.name + "\n";
    out += "version: " + report.version + "\n";
    // Stub, payload, signature and identity lines appear only for a release; a tournament file
    // gets one size line instead.
    if (report.release) {
        out += "stub: " + std::to_string(report.imageSize) + " bytes\n";
        out += "payload: " + std::to_string(report.payloadSize) + " bytes\n";
        out += "signature: " +
               (report.signature ? "present (" + std::to_string(report.signature->size) + " bytes at offset " +
                                       std::to_string(report.signature->offset) + ")"
                                 : std::string("none")) +
               "\n";
        out += FormatIdentity(report.identity);
    } else {
        out += "size: " + std::to_string(report.payloadSize) + " bytes\n";
    }
    // A count-only tournament shows its recorded roundTotal; otherwise the number of stored rounds
    // is shown.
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
