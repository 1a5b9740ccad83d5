// What a release tells Windows about itself: its version information (the
// product name and file description are the tournament's name, the original
// file name is the release's, the file and product version the author's) in a
// Russian string table (language 0419, code page 1251), and its icon. They are
// written into the stub's resources (platform/pe_resources.h) before the
// tournament is appended; the image-size rule holds for the result as it did
// for the stub.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pe_resources.h"
#include "tools/trntool/json_text.h"

namespace kordalia::trntool {

using ReleaseVersion = std::array<std::uint16_t, 4>;
inline constexpr ReleaseVersion kDefaultReleaseVersion = {1, 0, 0, 0};

// "A.B.C.D": four whole numbers 0 to 65535, without leading zeros. Raises
// Exception "expected the release's version as A.B.C.D ..., found 'TEXT'".
ReleaseVersion ParseReleaseVersion(std::string_view text);
std::string FormatReleaseVersion(const ReleaseVersion& version);

// The images of an .ico file, each decoded once so that a release never
// carries an icon that cannot be shown. Raises Exception "not an icon file:
// why" or "image N (W × H, B bits) cannot be decoded: why".
std::vector<IconImage> ReadReleaseIcon(std::span<const std::uint8_t> file);

// ReadReleaseIcon of a file; raises Exception "cannot read FILE: why" or
// "FILE: not an icon file: why" (or "FILE: image N ... cannot be decoded").
std::vector<IconImage> ReadReleaseIconFile(const std::filesystem::path& file);

// What a description says of its release beyond the tournament.
struct ReleaseSettings {
    std::optional<ReleaseVersion> version;         // "version": "A.B.C.D"
    std::optional<std::vector<IconImage>> icon;    // "icon": an .ico file
};

// Reads "version" and "icon" (a file relative to BaseFolder) of a
// description. A "version" of "1.0" or "1.1" is the tournament file's format
// as dump wrote it before "formatVersion" was its key: taken as no version.
// Raises Exception "version: why" or "icon: why".
ReleaseSettings ReadReleaseSettings(const Json& description, const std::filesystem::path& baseFolder);

// The same from a description file; raises Exception "FILE: why".
ReleaseSettings ReleaseSettingsOfDescription(const std::filesystem::path& descriptionFile);

// What a release says of itself.
struct ReleaseIdentity {
    std::string name;          // the tournament's, cp1251; empty keeps the stub's product name and description
                               // (BuildNamedRelease takes it from the tournament)
    std::u16string fileName;   // the release's file name
    ReleaseVersion version = kDefaultReleaseVersion;
    std::vector<IconImage> icon;  // empty: the stub's icon
};

// The stub with the release's version information and icon: the stub's other
// strings (CompanyName, ...) and every other resource stay. A stub without
// resources (which no stub of ours lacks) stays as it is, with a warning
// appended to Warnings. Raises Exception "STUBNAME: why".
std::vector<std::uint8_t> StampStub(std::span<const std::uint8_t> stub, const std::string& stubName,
                                    const ReleaseIdentity& identity, std::vector<std::string>& warnings);

// What a description says to make the same release again: its version, and
// its icon as an .ico file when the icon is its own; none of either for a
// file that is no release or lacks them.
struct ReleaseDescription {
    std::optional<std::string> version;  // "A.B.C.D"
    std::optional<std::vector<std::uint8_t>> icon;
};
ReleaseDescription DescribeRelease(std::span<const std::uint8_t> file);

// The release of a stub and a tournament file, both checked as BuildRelease
// (release.h) checks them, whose resources tell what Identity says; its name
// is the tournament's. Raises Exception as BuildRelease and StampStub do.
std::vector<std::uint8_t> BuildNamedRelease(std::span<const std::uint8_t> stub, const std::string& stubName,
                                            std::span<const std::uint8_t> tournamentFile,
                                            const std::string& tournamentName, ReleaseIdentity identity,
                                            std::vector<std::string>& warnings);

// The icon the installer stub is built with (app/trnsetup.ico).
std::span<const std::uint8_t> StubIconFile();

// What check shows of a release's image.
struct IdentityReport {
    std::string headerProblem;       // why the headers cannot be read; empty when they can
    std::string resourceProblem;     // why the resources cannot be read; empty when they can
    bool ruleHolds = false;
    std::uint32_t headerSum = 0;     // SizeOfCode + SizeOfInitializedData + SizeOfHeaders
    std::uint64_t dataEnd = 0;       // where the sections' data end
    bool hasVersion = false;         // the release has version information
    std::string productName;         // UTF-8
    std::string version;             // the fixed part's file version, "A.B.C.D"
    std::string originalFileName;    // UTF-8
    std::vector<std::string> iconSizes;  // of its icon's images, "16×16"; empty without an icon
    bool ownIcon = false;            // an icon other than the installer's
};

// Reads the headers and resources of a release (a PE image, a payload may
// follow); what cannot be read is told in the report.
IdentityReport ReadIdentity(std::span<const std::uint8_t> release);

}  // namespace kordalia::trntool
