/*
 * Writes a release's identity into an installer stub's resources and reads it back from a built
 * file. ParseReleaseVersion and ReadReleaseSettings turn a description's "version" and "icon" into
 * ReleaseSettings, and each icon image is test-decoded on its own. StampStub finds or adds the
 * version resource and rebuilds it from the stub's own block with the identity's name, versions
 * and file names. It then replaces the main icon when one is given and writes the resources back.
 * BuildNamedRelease checks both inputs, takes the name from the tournament, stamps the stub,
 * checks the result and appends the tournament bytes. DescribeRelease and ReadIdentity read the
 * version block and main icon of a built file, and count the icon as the release's own only when
 * its images differ from the installer stub's.
 */
#include "tools/trntool/release_identity.h"

#include <algorithm>
#include <charconv>

#include "platform/cp1251.h"
#include "platform/exceptions.h"
#include "platform/file_path.h"
#include "platform/pictures.h"
#include "platform/streams.h"
#include "tools/trntool/release.h"
#include "tools/trntool/tool_files.h"
#include "tournament/tournament.h"

namespace kordalia::trntool {
namespace {

namespace fs = std::filesystem;

// Language and code page written into every stamped version block, replacing whatever the stub's
// block had.
constexpr std::uint16_t kRussian = 0x0419;
constexpr std::uint16_t kCodePage1251 = 1251;

// Each cp1251 byte becomes exactly one UTF-16 unit, the character Cp1251ToUnicode gives for it.
std::u16string Utf16OfCp1251(std::string_view text) {
    std::u16string out;
    for (char c : text) out += static_cast<char16_t>(Cp1251ToUnicode(static_cast<unsigned char>(c)));
    return out;
}

// Widens each byte unchanged, which is right only for ASCII, such as the digits and dots
// FormatReleaseVersion produces.
std::u16string Utf16OfAscii(std::string_view text) { return {text.begin(), text.end()}; }

std::string Utf8Of(std::u16string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        // A high surrogate followed by a low one becomes one code point: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600. A surrogate without its partner reaches AppendUtf8 as it
        // is.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
        AppendUtf8(out, cp);
    }
    return out;
}

// "W×H" with the multiplication sign, the form both error messages and IdentityReport::iconSizes
// use.
std::string SizeOf(const IconImage& image) {
    return std::to_string(image.PixelWidth()) + "×" + std::to_string(image.PixelHeight());
}

// The version resource's place: the stub's, or number 1 in Russian.
Resource& VersionResource(std::vector<Resource>& resources) {
    // The first resource of the version type, whatever its name or language.
    for (Resource& r : resources)
        if (r.type == ResourceId{kVersionResource, {}}) return r;
    // An added entry has name 1 and empty data, so ReleaseVersionInfo starts from a default
    // VersionInfo. The returned reference holds only until the vector changes again.
    resources.push_back({{kVersionResource, {}}, {1, {}}, kRussian, 0, {}});
    return resources.back();
}

// Parses the stub's block first so that strings this function does not set stay as the stub had
// them. It then overwrites the language, the code page, both fixed versions and up to six strings.
VersionInfo ReleaseVersionInfo(const std::vector<std::uint8_t>& stubBlock, const ReleaseIdentity& identity) {
    VersionInfo info;
    if (!stubBlock.empty()) info = ParseVersionInfo(stubBlock);
    info.language = kRussian;
    info.codePage = kCodePage1251;
    info.fileVersion = identity.version;
    info.productVersion = identity.version;
    const std::u16string version = Utf16OfAscii(FormatReleaseVersion(identity.version));
    // An empty name leaves the stub's FileDescription and ProductName in place.
    if (!identity.name.empty()) {
        info.Set(u"FileDescription", Utf16OfCp1251(identity.name));
        info.Set(u"ProductName", Utf16OfCp1251(identity.name));
    }
    info.Set(u"FileVersion", version);
    info.Set(u"ProductVersion", version);
    // InternalName drops the last extension: "Tour.exe" gives "Tour". With no dot, rfind gives
    // npos and substr keeps the whole name. A name whose only dot is its first character, such as
    // ".exe", is also kept whole because dot == 0.
    const std::size_t dot = identity.fileName.rfind(u'.');
    info.Set(u"InternalName", identity.fileName.substr(0, dot == 0 ? std::u16string::npos : dot));
    info.Set(u"OriginalFilename", identity.fileName);
    return info;
}

// True only when both lists have the same length and each pair of images has byte-equal data.
bool SameImages(std::span<const IconImage> a, std::span<const IconImage> b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const IconImage& x, const IconImage& y) { return x.data == y.data; });
}

}  // namespace

ReleaseVersion ParseReleaseVersion(std::string_view text) {
    // Declared as returning ReleaseVersion so that "return fail();" compiles in the parser; it
    // always throws.
    const auto fail = [&]() -> ReleaseVersion {
        throw Exception("expected the release's version as A.B.C.D, four whole numbers 0 to 65535 (\"1.2.0.0\"), found '" +
                        std::string(text) + "'");
    };
    ReleaseVersion version{};
    std::string_view rest = text;
    for (std::size_t i = 0; i < version.size(); ++i) {
        if (i > 0) {
            if (!rest.starts_with('.')) return fail();
            rest.remove_prefix(1);
        }
        const std::size_t digits = rest.find_first_not_of("0123456789");
        const std::string_view number = rest.substr(0, digits);
        unsigned value = 0;
        // The five-digit cap keeps the value well inside unsigned, so 99999 gets through here and
        // is refused by the 0xFFFF check below.
        if (number.empty() || number.size() > 5 || (number.size() > 1 && number[0] == '0')) return fail();
        // The result is not checked: number is one to five decimal digits, so the conversion
        // cannot fail.
        std::from_chars(number.data(), number.data() + number.size(), value);
        if (value > 0xFFFF) return fail();
        version[i] = static_cast<std::uint16_t>(value);
        rest.remove_prefix(number.size());
    }
    if (!rest.empty()) return fail();
    return version;
}

std::string FormatReleaseVersion(const ReleaseVersion& version) {
    return std::to_string(version[0]) + "." + std::to_string(version[1]) + "." + std::to_string(version[2]) + "." +
           std::to_string(version[3]);
}

// Each image is wrapped alone in a one-image .ico and loaded into a TIcon. The first image that
// fails throws with its 1-based index, size and bit count. The images are returned as ReadIconFile
// gave them.
std::vector<IconImage> ReadReleaseIcon(std::span<const std::uint8_t> file) {
    std::vector<IconImage> images = ReadIconFile(file);
    for (std::size_t i = 0; i < images.size(); ++i) {
        const IconImage& image = images[i];
        TMemoryStream alone(BuildIconFile(std::span(&image, 1)));
        try {
            TIcon().LoadFromStream(alone);
        } catch (const Exception& e) {
            throw Exception("image " + std::to_string(i + 1) + " (" + SizeOf(image) + ", " +
                            std::to_string(image.bitCount) + " bits) cannot be decoded: " + e.Message());
        }
    }
    return images;
}

// Failures of ReadFileBytes pass through unchanged; only the errors from ReadReleaseIcon get the
// path prefix.
std::vector<IconImage> ReadReleaseIconFile(const fs::path& file) {
    const std::vector<std::uint8_t> bytes = ReadFileBytes(file);
    try {
        return ReadReleaseIcon(bytes);
    } catch (const Exception& e) {
        throw Exception(PathToUtf8(file) + ": " + e.Message());
    }
}

// A description that is not an object, or that lacks "version" and "icon" or sets them to null,
// gives empty settings.
ReleaseSettings ReadReleaseSettings(const Json& description, const fs::path& baseFolder) {
    ReleaseSettings settings;
    if (!description.is_object()) return settings;
    if (const auto version = description.find("version"); version != description.end() && !version->is_null()) {
        if (!version->is_string()) throw Exception("version: expected the release's version as a text \"A.B.C.D\"");
        const auto& text = version->get_ref<const std::string&>();
        try {
            if (text != "1.0" && text != "1.1") settings.version = ParseReleaseVersion(text);
        } catch (const Exception& e) {
            // Parse errors carry the "version: " prefix so that the message names the key.
            throw Exception("version: " + e.Message());
        }
    }
    if (const auto icon = description.find("icon"); icon != description.end() && !icon->is_null()) {
        if (!icon->is_string() || icon->get_ref<const std::string&>().empty())
            throw Exception("icon: expected the name of an .ico file");
        try {
            // The icon name is joined to baseFolder with std::filesystem's operator/, so an
            // absolute name replaces the folder.
            settings.icon = ReadReleaseIconFile(baseFolder / PathFromUtf8(icon->get_ref<const std::string&>()));
        } catch (const Exception& e) {
            throw Exception("icon: " + e.Message());
        }
    }
    return settings;
}

ReleaseSettings ReleaseSettingsOfDescription(const fs::path& descriptionFile) {
    const std::vector<std::uint8_t> bytes = ReadFileBytes(descriptionFile);
    try {
        // Parsing with exceptions turned off yields a discarded value for invalid JSON instead of
        // a library exception, so every failure leaves as this code's Exception with the file's
        // path.
        const Json description = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
        if (description.is_discarded()) throw Exception("not valid JSON");
        // The parent folder is the base for a relative icon name.
        return ReadReleaseSettings(description, descriptionFile.parent_path());
    } catch (const Exception& e) {
        throw Exception(PathToUtf8(descriptionFile) + ": " + e.Message());
    }
}

// A ReadResources failure whose message begins "not a PE file: " is treated like having no
// resources: the stub is returned unchanged and a warning explains why. Any other failure is
// rethrown with the stub's name.
std::vector<std::uint8_t> StampStub(std::span<const std::uint8_t> stub, const std::string& stubName,
                                    const ReleaseIdentity& identity, std::vector<std::string>& warnings) {
    constexpr std::string_view kNotPe = "not a PE file: ";
    std::vector<Resource> resources;
    std::string lacking = "it has no resources";
    try {
        resources = ReadResources(stub);
    } catch (const Exception& e) {
        if (!e.Message().starts_with(kNotPe)) throw Exception(stubName + ": " + e.Message());
        lacking = "its headers do not describe its sections (" + e.Message().substr(kNotPe.size()) + ")";
    }
    // Also reached, with the default reason, when a readable stub has an empty resource list.
    if (resources.empty()) {
        warnings.push_back(stubName + ": " + lacking + ", so the release carries " +
                           (identity.icon.empty() ? "no version information" : "neither version information nor its icon"));
        return {stub.begin(), stub.end()};
    }
    try {
        Resource& version = VersionResource(resources);
        // An entry just added by VersionResource has empty data, so the block is built from
        // defaults plus the identity.
        version.data = BuildVersionInfo(ReleaseVersionInfo(version.data, identity));
        if (!identity.icon.empty()) ReplaceMainIcon(resources, identity.icon);
        return ReplaceResources(stub, resources);
    } catch (const Exception& e) {
        throw Exception(stubName + ": " + e.Message());
    }
}

std::vector<std::uint8_t> BuildNamedRelease(std::span<const std::uint8_t> stub, const std::string& stubName,
                                            std::span<const std::uint8_t> tournamentFile,
                                            const std::string& tournamentName, ReleaseIdentity identity,
                                            std::vector<std::string>& warnings) {
    // Both inputs are checked before the tournament is loaded.
    RequireUsableStub(stub, stubName);
    RequireTournamentFile(tournamentFile, tournamentName);
    TTournament tournament;
    tournament.LoadFromBytes(tournamentFile, false);
    // Overwrites any name the caller put in identity; only the tournament's name is used.
    identity.name = tournament.Name();
    std::vector<std::uint8_t> release = StampStub(stub, stubName, identity, warnings);
    // The stamped image is checked again because rewriting resources changes the image's headers
    // and sizes.
    RequireUsableStub(release, stubName);
    // The tournament bytes follow the stamped image.
    release.insert(release.end(), tournamentFile.begin(), tournamentFile.end());
    return release;
}

// Any exception leaves both fields empty. Otherwise the version comes from the fixed file version
// of the first version resource, and the icon is set only when it differs from the stub's.
ReleaseDescription DescribeRelease(std::span<const std::uint8_t> file) {
    ReleaseDescription description;
    try {
        const std::vector<Resource> resources = ReadResources(file);
        for (const Resource& r : resources)
            if (r.type == ResourceId{kVersionResource, {}}) {
                description.version = FormatReleaseVersion(ParseVersionInfo(r.data).fileVersion);
                break;
            }
        const std::vector<IconImage> icon = MainIcon(resources);
        if (!icon.empty() && !SameImages(icon, ReadIconFile(StubIconFile()))) description.icon = BuildIconFile(icon);
    } catch (const Exception&) {
        // A tournament file, or a release whose resources cannot be read: check tells why.
    }
    return description;
}

// A header failure returns at once with only headerProblem set. A resource failure keeps the
// header fields, and any resource fields set before the throw.
IdentityReport ReadIdentity(std::span<const std::uint8_t> release) {
    IdentityReport report;
    try {
        const ImageSizes sizes = ReadImageSizes(release);
        report.ruleHolds = sizes.RuleHolds();
        report.headerSum = sizes.headerSum;
        report.dataEnd = sizes.dataEnd;
    } catch (const Exception& e) {
        report.headerProblem = e.Message();
        return report;
    }
    try {
        const std::vector<Resource> resources = ReadResources(release);
        for (const Resource& r : resources) {
            if (r.type != ResourceId{kVersionResource, {}}) continue;
            const VersionInfo info = ParseVersionInfo(r.data);
            report.hasVersion = true;
            if (const auto* name = info.Find(u"ProductName")) report.productName = Utf8Of(*name);
            if (const auto* file = info.Find(u"OriginalFilename")) report.originalFileName = Utf8Of(*file);
            report.version = FormatReleaseVersion(info.fileVersion);
            break;
        }
        const std::vector<IconImage> icon = MainIcon(resources);
        for (const IconImage& image : icon) report.iconSizes.push_back(SizeOf(image));
        // False when the release has no main icon.
        report.ownIcon = !icon.empty() && !SameImages(icon, ReadIconFile(StubIconFile()));
    } catch (const Exception& e) {
        report.resourceProblem = e.Message();
    }
    return report;
}

}  // namespace kordalia::trntool
