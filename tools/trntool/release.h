// Releases: the installer stub with a tournament file appended byte for byte.
// The installer finds its payload behind its image, whose size it takes from
// its own PE header as SizeOfCode + SizeOfInitializedData + SizeOfHeaders; a
// stub is usable only when that sum is exactly its file size. A signed release
// carries its Authenticode signature (the certificate table) behind the
// payload, which then ends where the signature begins (platform/pe_image.h).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/pe_image.h"
#include "tools/trntool/release_identity.h"
#include "tournament/tournament.h"

namespace kordalia::trntool {

// Raises Exception "NAME: why" unless the stub's image size is its file size.
void RequireUsableStub(std::span<const std::uint8_t> stub, const std::string& name);

// Raises Exception "NAME: not a readable tournament file: why" unless the
// tournament file loads in full.
void RequireTournamentFile(std::span<const std::uint8_t> tournamentFile, const std::string& name);

// The release: after both checks above, the stub's bytes, then the tournament's.
std::vector<std::uint8_t> BuildRelease(std::span<const std::uint8_t> stub, const std::string& stubName,
                                       std::span<const std::uint8_t> tournamentFile, const std::string& tournamentName);

// What check finds in a release or a tournament file.
struct ReleaseReport {
    bool release = false;       // else a tournament file: no stub, no signature
    std::uint32_t imageSize = 0;
    std::uint64_t payloadSize = 0;  // of a tournament file: its size
    std::optional<CertificateTable> signature;  // the certificate table, wherever it lies
    IdentityReport identity;  // the image-size rule, the version information and the icon
    std::string version;  // of the payload's body, "1.0" or "1.1"
    std::string name;     // UTF-8
    int rounds = 0;       // stored rounds
    bool countOnly = false;
    std::int32_t roundTotal = 0;
    struct Picture {
        int slot;
        std::string kind;
        std::size_t size;
    };
    std::vector<Picture> pictures;  // by slot, ascending
    std::size_t termsSize = 0;      // 0: no terms
};

// Reads the tournament a release carries: the bytes from the image size to
// the payload's end. Raises Exception saying why it cannot: not a PE file, an
// image whose section data do not end where its header's sizes say (the
// image-size rule), no payload, or a payload that is not a tournament, and
// then which check of the body failed at which offset.
ReleaseReport CheckRelease(std::span<const std::uint8_t> release);

// CheckRelease for a release (a readable PE file); otherwise the file is
// taken as a tournament file, which must load.
ReleaseReport CheckFile(std::span<const std::uint8_t> file);

// The tournament file in a file: the payload of a release, or the file itself
// when it is no PE file. Raises Exception when a release carries no payload.
std::span<const std::uint8_t> TournamentOf(std::span<const std::uint8_t> file);

// Loads the tournament of a release or of a tournament file in full. Raises
// Exception "not a readable tournament file: why" or, for a release, "the
// payload (N bytes from offset X) is not a tournament file: why".
void LoadTournamentOrRelease(TTournament& tournament, std::span<const std::uint8_t> file);

// A few lines for a person: the name, the sizes, the signature, the image-size
// rule, the version information and the icon, the rounds, the pictures and the terms.
std::string FormatReleaseReport(const ReleaseReport& report);

}  // namespace kordalia::trntool
