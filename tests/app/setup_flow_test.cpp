// The installation flow without windows: a recording view, a store in memory,
// and real files in a folder of the test's own (the release, the temporary
// folder, the game folder). Natively and under Wine alike.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <thread>
#include <variant>

#include "app/setup_flow.h"
#include "platform/cp1251.h"
#include "platform/exceptions.h"
#include "platform/files.h"

using namespace kordalia;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds a FilePath from the native form of the path: the wide string on Windows and the narrow
// bytes elsewhere. No code page is involved, so names outside code page 1251 keep every character.
FilePath ToPath(const fs::path& p) {
#ifdef _WIN32
    return FilePath(p.wstring());
#else
    return FilePath(p.string());
#endif
}
// A path as UTF-8 text, and a path from UTF-8 text.
std::string U8(const fs::path& p) { return ToPath(p).Utf8(); }
// Going through std::u8string makes the path read the text as UTF-8. A plain std::string would be
// read in the platform's narrow encoding, which could change the non-ASCII names these tests use.
fs::path Fs(std::string_view utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

// Reads the whole file as raw bytes, with no newline translation, for byte-for-byte comparison
// with what the flow wrote.
Bytes ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
// Creates the parent folders first, so a release, a target or a temporary file can be written deep
// in a folder tree. A file already at the path is truncated and replaced.
void WriteBytes(const fs::path& path, const Bytes& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// Conversions between code page 1251, which the tournament and the view's texts use, and UTF-8,
// which the test's literals and log lines use.
std::string Utf8(std::string_view cp1251) { return Cp1251ToUtf8(cp1251); }
std::string Cp(std::string_view utf8) { return Utf8ToCp1251(utf8); }

// The smallest executable header the installer reads: "MZ", the signature
// offset, "PE\0\0" and the three sizes, which add up to the stub's 512 bytes.
Bytes Stub(std::uint32_t imageSize = 512) {
    // Zero-filled, so every header field that is not set below reads as zero.
    Bytes stub(512, 0);
    stub[0] = 'M';
    stub[1] = 'Z';
    // The signature offset, stored little-endian at 0x3C, points to 0x80, where "PE" and two zero
    // bytes sit.
    stub[0x3C] = 0x80;
    stub[0x80] = 'P';
    stub[0x81] = 'E';
    const auto put = [&](std::size_t at, std::uint32_t v) {
        // Stores v little-endian; the default 512 becomes the bytes 00 02 00 00.
        for (int i = 0; i < 4; ++i) stub[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    // The sizes at offsets 28 and 32 are zero, so their sum with the size at 84 equals imageSize.
    // With the default 512 that is exactly the stub, and the payload starts right after it; 100000
    // points past the end of any file these tests build.
    put(0x80 + 28, 0);
    put(0x80 + 32, 0);
    put(0x80 + 84, imageSize);
    return stub;
}

// What TournamentFile builds: the name is given in UTF-8 and converted on use. terms adds a short
// RTF text. A nonzero pictureBytes makes the file large enough for the progress and
// abandoned-loading tests.
struct Shape {
    std::string name;  // UTF-8
    bool terms = false;
    std::size_t pictureBytes = 0;  // a picture of that size in slot 0
};

// Serialises a one-round tournament with SaveToBytes, so the bytes are the tournament writer's own
// format. The picture is filled with 0x42 only to give it bulk.
Bytes TournamentFile(const Shape& shape) {
    TTournament t;
    t.SetName(Cp(shape.name));
    t.AddRound();
    if (shape.terms) {
        const std::string rtf = "{\\rtf1\\ansi Terms}";
        t.SetTerms(std::span(reinterpret_cast<const std::uint8_t*>(rtf.data()), rtf.size()));
    }
    if (shape.pictureBytes > 0) t.SetPicture(0, PictureKind::Bitmap, Bytes(shape.pictureBytes, 0x42));
    return t.SaveToBytes();
}

// a is taken by value, so the caller's vector is untouched and the joined copy is returned.
Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The protected store in memory: value names without regard to letter case,
// as the registry takes them.
class MemoryStore : public SettingsStore {
public:
    // A registry value of a type other than string or path. The defaulted equality lets Value, and
    // so std::optional<Value>, be compared in EXPECT_EQ.
    struct NotAString {
        bool operator==(const NotAString&) const = default;
    };
    using Value = std::variant<std::string, FilePath, NotAString>;

    // When set, both write methods throw ERegistryException the way a refusing registry does;
    // reads are unaffected.
    bool refuseWrites = false;  // the registry refuses to store a value

    // Keyed by the upper-cased subkey and name, with the name kept as first written for
    // StoreValueNames. Setting the same name in another letter case replaces the value but also
    // takes the new spelling.
    void Set(const std::string& subKey, const std::string& name, Value value) {
        values_[Key(subKey, name)] = {name, std::move(value)};
    }
    // Returns a copy of the value, or nullopt when the key is absent; letter case of either part
    // does not matter.
    std::optional<Value> Get(const std::string& subKey, const std::string& name) const {
        const auto it = values_.find(Key(subKey, name));
        return it == values_.end() ? std::nullopt : std::optional(it->second.second);
    }

    // A missing value gives the default. A value stored as a path or as NotAString throws, as the
    // registry does on a type mismatch; the test with a game-folder value that is not a string
    // relies on that.
    std::string ReadStoreString(const std::string& subKey, const std::string& name,
                                const std::string& defaultValue) override {
        const auto value = Get(subKey, name);
        if (!value) return defaultValue;
        if (const auto* text = std::get_if<std::string>(&*value)) return *text;
        throw ERegistryException("Invalid data type for '" + name + "'");
    }
    void WriteStoreString(const std::string& subKey, const std::string& name, const std::string& value) override {
        if (refuseWrites) throw ERegistryException("Failed to set data for '" + name + "'");
        Set(subKey, name, value);
    }
    // A missing value gives an empty FilePath, which the flow then treats as no game folder. A
    // value stored as text throws.
    FilePath ReadStorePath(const std::string& subKey, const std::string& name) override {
        const auto value = Get(subKey, name);
        if (!value) return {};
        if (const auto* path = std::get_if<FilePath>(&*value)) return *path;
        throw ERegistryException("Invalid data type for '" + name + "'");
    }
    void WriteStorePath(const std::string& subKey, const std::string& name, const FilePath& path) override {
        if (refuseWrites) throw ERegistryException("Failed to set data for '" + name + "'");
        Set(subKey, name, path);
    }
    // Scans every entry and compares the upper-cased subkey, so lookups ignore letter case. Names
    // come out in the map's key order, each in the spelling of its last Set.
    std::vector<std::string> StoreValueNames(const std::string& subKey) override {
        std::vector<std::string> names;
        for (const auto& [key, entry] : values_)
            if (key.first == Cp1251UpperText(subKey)) names.push_back(entry.first);
        return names;
    }

private:
    // Both parts are upper-cased with Cp1251UpperText, so the code page 1251 forms of "КУБОК" and
    // "Кубок" land on the same entry.
    static std::pair<std::string, std::string> Key(const std::string& subKey, const std::string& name) {
        return {Cp1251UpperText(subKey), Cp1251UpperText(name)};
    }
    // Upper-cased (subkey, name) pair to the name as written and its typed value.
    std::map<std::pair<std::string, std::string>, std::pair<std::string, Value>> values_;
};

// What the windows were told, in order, as readable lines.
class RecordingView : public SetupView {
public:
    // Every call from the flow is appended in order. termsLines and termsShown answer the flow's
    // questions about the terms.
    std::vector<std::string> log;
    bool termsLines = false, termsShown = false;

    // The index picks a name from kNames, so only 0 to 4 are valid, in the order Scale, Start,
    // Ended, Error, YN.
    void ShowPage(int index) override {
        static const char* const kNames[] = {"Scale", "Start", "Ended", "Error", "YN"};
        log.push_back(std::string("page ") + kNames[index]);
    }
    // The text arrives in code page 1251. The path, already UTF-8, is appended with no separator,
    // so the expected lines end the message with its own space, and with nothing after it when the
    // path is empty.
    void ShowError(const std::string& text, const FilePath& path) override {
        log.push_back("error: " + Utf8(text) + path.Utf8());
    }
    void SetScaleText(const std::string& text) override { log.push_back("scale text: " + Utf8(text)); }
    // Remembers whether the tournament has terms, so HasTermsLines can tell the flow whether
    // pressing on page Start should show them.
    void ShowTournament(const TTournament& t) override {
        termsLines = t.HasTerms();
        log.push_back("setup window shown: " + Utf8(t.Name()));
    }
    bool HasTermsLines() const override { return termsLines; }
    bool TermsShown() const override { return termsShown; }
    // ShowTerms and HideTerms keep termsShown in step, because the flow asks TermsShown to decide
    // what the next press or a window close does.
    void ShowTerms() override {
        termsShown = true;
        log.push_back("terms shown");
    }
    void HideTerms() override {
        termsShown = false;
        log.push_back("terms hidden");
    }
    void HideSetupWindow() override { log.push_back("setup window hidden"); }
    void ShowProgress(std::uint64_t done, std::uint64_t total) override {
        log.push_back("progress " + std::to_string(done) + " of " + std::to_string(total));
    }
    void HideProgress() override { log.push_back("progress hidden"); }
    void CloseDialog() override { log.push_back("closed"); }
    void Terminate() override { log.push_back("terminated"); }
};

// The flow's view of the machine: files and folders from the fixture, the in-memory store, and
// counters for beeps, game starts and the clock.
class TestSystem : public SetupSystem {
public:
    FilePath executable, tempFolder;
    MemoryStore store;
    int beeps = 0;
    std::vector<FilePath> gamesStarted;
    std::uint64_t clock = 0;
    // With 0 the clock never moves, so no step ever looks long enough for a progress bar.
    std::uint64_t msPerReading = 0;  // how far the clock goes each time it is read

    FilePath OwnExecutable() override { return executable; }
    FilePath TempFolder() override { return tempFolder; }
    SettingsStore& Store() override { return store; }
    void Beep() override { ++beeps; }
    void StartGame(const FilePath& folder) override { gamesStarted.push_back(folder); }
    // Returns the current reading and then advances by msPerReading. At 100 the readings go 0,
    // 100, 200 and so on, so time passes only as often as the flow reads it, whatever the real
    // time.
    std::uint64_t Milliseconds() override { return std::exchange(clock, clock + msPerReading); }
};

class SetupFlowTest : public ::testing::Test {
protected:
    // The counter plus the test's name gives each test its own root, and remove_all clears
    // anything a crashed earlier run left there. The store starts with the game folder recorded
    // under "Kordalia" in the root subkey.
    void SetUp() override {
        static std::atomic<int> counter{0};
        root_ = fs::temp_directory_path() / ("kordalia-flow-" + std::to_string(++counter) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "temp");
        // Ends with a separator because the flow appends file names to it directly, as tempFolder
        // + "temp.trn" shows in the held-file test.
        system_.tempFolder = ToPath(root_ / "temp") + std::string(1, static_cast<char>(fs::path::preferred_separator));
        game_ = root_ / "Games" / "Kordalia";
        fs::create_directories(game_);
        system_.store.Set("", "Kordalia", GameValue());
    }
    // Removes the release, temporary and game folders together.
    void TearDown() override { fs::remove_all(root_); }

    // The game folder as the game's installation writes it, with its separator.
    FilePath GameValue() const { return IncludeTrailingPathDelimiter(ToPath(game_)); }
    // Where a tournament lands by default: the Tournament subfolder of the game folder.
    fs::path Installed(const std::string& name) const { return game_ / "Tournament" / Fs(name); }

    // A release of that file name (UTF-8) in a folder of its own.
    void UseRelease(const std::string& fileName, const Bytes& bytes) {
        const fs::path release = root_ / "release" / Fs(fileName);
        WriteBytes(release, bytes);
        // The flow treats its own executable as the release, so pointing it here is how each test
        // picks the release it runs on.
        system_.executable = ToPath(release);
    }
    void UseRelease(const std::string& fileName, const Shape& shape) {
        // Kept so that ExpectInstalledAt can rebuild the expected installed bytes from the same
        // payload.
        payload_ = TournamentFile(shape);
        UseRelease(fileName, Concat(Stub(), payload_));
    }

    // emplace destroys any earlier flow before building the new one, so cases in a loop start
    // fresh. An empty FilePath together with no loading passed in makes BeginSetup do its own
    // loading.
    TSetupFlow& Begin() {
        flow_.emplace(view_, system_);
        flow_->BeginSetup(FilePath());
        return *flow_;
    }
    // Returns the log so far and empties it, so each check sees only what the last step added.
    std::vector<std::string> TakeLog() { return std::exchange(view_.log, {}); }
    // Lists what is left in the temporary folder; after start-up it should hold nothing of this
    // installer's own.
    std::vector<fs::path> TempFiles() const {
        return {fs::directory_iterator(root_ / "temp"), fs::directory_iterator()};
    }
    // Looks up the record in "Tournaments" under the code page 1251 name. std::get throws
    // std::bad_variant_access if something other than a path was recorded there.
    std::optional<FilePath> Recorded(const std::string& name) {
        const auto value = system_.store.Get("Tournaments", Cp(name));
        return value ? std::optional(std::get<FilePath>(*value)) : std::nullopt;
    }
    // The installed file is what the writer makes of the tournament.
    void ExpectInstalledAt(const fs::path& file, const std::string& name) {
        // Loads the payload and saves it again, so the expected file is whatever the writer
        // produces from it rather than the raw payload. The record and "Last Tour" must both name
        // this tournament.
        TTournament t;
        ASSERT_TRUE(t.LoadFromBytes(payload_, true));
        EXPECT_EQ(ReadBytes(file), t.SaveToBytes()) << file;
        EXPECT_EQ(Recorded(name), ToPath(file));
        EXPECT_EQ(system_.store.Get("", "Last Tour"), MemoryStore::Value(Cp(name)));
    }

    fs::path root_, game_;
    Bytes payload_;
    RecordingView view_;
    TestSystem system_;
    std::optional<TSetupFlow> flow_;
};

// The log of a good start-up, and the log of a copy from its message through page Ended.
const std::vector<std::string> kStarted = {"page Scale", "setup window shown: Кубок", "page Start"};
const std::vector<std::string> kCopied = {"scale text: Ждите. Идет копирование...", "page Scale",
                                          "setup window hidden", "page Ended"};

// Start-up

TEST_F(SetupFlowTest, StartUpCopiesThePayloadLoadsItAndLeavesNoTemporaryFile) {
    // The release's name without ".exe" is reused for the installed file, as "cup2001.trn" in the
    // state-table test shows.
    UseRelease("cup2001.exe", {"Кубок", false});
    Begin();
    EXPECT_EQ(TakeLog(), kStarted);
    EXPECT_TRUE(TempFiles().empty());
    EXPECT_EQ(flow_->Tournament().Name(), Cp("Кубок"));
}

// The program entry starts the payload's loading before it makes the
// windows; start-up then takes what the loading found: the same start-up as
// with a loading of its own, for a good payload and for the failures.
TEST_F(SetupFlowTest, ALoadingStartedAheadEndsInTheSameStartUp) {
    const Bytes good = TournamentFile({"Кубок", false});
    // The stub is 512 bytes, so flipping byte 600 spoils the payload 88 bytes in and leaves the
    // header readable.
    Bytes damaged = Concat(Stub(), good);
    damaged[600] ^= 0x55;
    const struct {
        const char* what;
        Bytes release;
        std::vector<std::string> log;
    } cases[] = {
        {"a good payload", Concat(Stub(), good), kStarted},
        {"a damaged payload", damaged,
         {"page Scale", "error: Ошибка при открытии файла турнира " + U8(root_ / "temp" / "temp.trn")}},
        {"no payload", Stub(), {"page Scale", "error: Ошибка при открытии файла турнира "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UseRelease("cup.exe", c.release);
        // Started before any flow exists, as the program entry does. The flow then takes ownership
        // of it in BeginSetup.
        std::unique_ptr<PayloadLoading> loading = PayloadLoading::Start(system_.executable, system_.tempFolder);
        flow_.emplace(view_, system_);
        flow_->BeginSetup(FilePath(), std::move(loading));
        EXPECT_EQ(TakeLog(), c.log);
        EXPECT_TRUE(TempFiles().empty());
        // The tournament's name is only checked when the case expects a good start-up.
        if (c.log == kStarted) {
            EXPECT_EQ(flow_->Tournament().Name(), Cp("Кубок"));
        }
    }
}

// A loading that nobody waits for (the windows could not be made) stops
// and takes its temporary file with it, however far it had got.
TEST_F(SetupFlowTest, AnAbandonedLoadingLeavesNoTemporaryFile) {
    // M is 4 MiB, so the picture is 32 MiB. The loading is then long enough that waits of 0, 5, 50
    // and 2000 ms end it at different points.
    constexpr std::uint64_t M = std::uint64_t{4} << 20;
    UseRelease("cup.exe", {"Кубок", false, 8 * M});
    for (const int waitMs : {0, 5, 50, 2000}) {
        SCOPED_TRACE(waitMs);
        {
            // Destroyed at the end of this block without any flow taking it, which is the
            // abandoned case.
            const std::unique_ptr<PayloadLoading> loading =
                PayloadLoading::Start(system_.executable, system_.tempFolder);
            std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
        }
        EXPECT_TRUE(TempFiles().empty());
    }
}

// One start-up failure: the release to use and which path should follow the error message.
struct StartFailure {
    const char* what;
    Bytes release;          // empty: no file at all
    const char* shownFile;  // after the message: "temp" the temporary file, "exe" the release, "" nothing
};

TEST_F(SetupFlowTest, StartUpFailuresShowPageErrorNamingTheFileAndLeaveNoTemporaryFile) {
    const Bytes good = TournamentFile({"Кубок", false});
    Bytes damagedPayload = Concat(Stub(), good);
    damagedPayload[600] ^= 0x55;
    Bytes damagedHeader = Concat(Stub(), good);
    // With "M" replaced, the header is not recognised and the whole file is taken as payload,
    // which the tournament loader then rejects.
    damagedHeader[0] = 'X';
    const StartFailure cases[] = {
        {"no payload", Stub(), ""},
        {"a payload that is not a tournament", damagedPayload, "temp"},
        {"a damaged header: all of the file is payload", damagedHeader, "temp"},
        {"an image size beyond the file", Concat(Stub(100000), good), "temp"},
        {"the release cannot be opened", {}, "exe"},
    };
    for (const StartFailure& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty release writes nothing, so the executable names a file that does not exist.
        if (c.release.empty()) system_.executable = ToPath(root_ / "release" / "gone.exe");
        else UseRelease("cup.exe", c.release);
        Begin();
        // Picks the path expected after the message: the temporary file, the release itself, or
        // nothing.
        const std::string shown = std::string(c.shownFile) == "temp"  ? U8(root_ / "temp" / "temp.trn")
                                  : std::string(c.shownFile) == "exe" ? system_.executable.Utf8()
                                                                      : "";
        EXPECT_EQ(TakeLog(), (std::vector<std::string>{"page Scale", "error: Ошибка при открытии файла турнира " + shown}));
        EXPECT_TRUE(TempFiles().empty());
    }
}

TEST_F(SetupFlowTest, ATemporaryFolderThatCannotBeWrittenShowsPageErrorNotACrash) {
    UseRelease("cup.exe", {"Кубок", false});
    // A temporary folder that does not exist: the temporary file cannot be created, and the error
    // names the path it would have had.
    system_.tempFolder = ToPath(root_ / "no such folder") + std::string(1, static_cast<char>(fs::path::preferred_separator));
    Begin();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{
                             "page Scale",
                             "error: Ошибка при открытии файла турнира " + U8(root_ / "no such folder" / "temp.trn")}));
}

TEST_F(SetupFlowTest, AnExistingTemporaryFileIsReplaced) {
    UseRelease("cup.exe", {"Кубок", false});
    // Stale bytes at the first temporary name; start-up must write over them and then remove the
    // file.
    WriteBytes(root_ / "temp" / "temp.trn", Bytes(5000, 0x11));
    Begin();
    EXPECT_EQ(TakeLog(), kStarted);
    EXPECT_TRUE(TempFiles().empty());
}

// Another installer holds "temp.trn" (and "temp (2).trn"): this one takes the
// next free name, and the other's files stay as they are.
TEST_F(SetupFlowTest, ATemporaryFileHeldByAnotherInstallerIsLeftAloneAndAnotherNameUsed) {
    UseRelease("cup.exe", {"Кубок", false});
    // Both names are held open before start-up, so the installer must move on to the third name.
    HeldFile::Outcome outcome;
    const auto first = HeldFile::Create(system_.tempFolder + "temp.trn", outcome);
    const auto second = HeldFile::Create(system_.tempFolder + "temp (2).trn", outcome);
    ASSERT_TRUE(first && second);
    const Bytes other = TournamentFile({"Другой", false});
    first->Write(other);
    Begin();
    EXPECT_EQ(TakeLog(), kStarted);
    // Reading the first file while its holder keeps it open shows the other installer's tournament
    // is untouched.
    const FileBytes held = ReadWholeFile(system_.tempFolder + "temp.trn");  // shares it, as the holder allows
    EXPECT_EQ(Bytes(held.Span().begin(), held.Span().end()), other);
    // The two held files remain, and the installer's own third file is gone.
    EXPECT_EQ(TempFiles().size(), 2u) << "temp (3).trn is left";
}

// The way through the installation

struct Journey {
    // Describes one way from page Start: how many presses are made, the log expected after them,
    // and whether the tournament ends up installed.
    const char* what;
    bool terms;
    int presses;                       // of "Продолжить", then "Согласен"
    std::vector<std::string> log;      // after page Start
    bool installed;
};

TEST_F(SetupFlowTest, TheStateTableFromPageStart) {
    const Journey journeys[] = {
        {"without terms: straight to the copy", false, 1, kCopied, true},
        {"with terms: the first press shows them", true, 1, {"terms shown"}, false},
        {"with terms accepted", true, 2,
         {"terms shown", "terms hidden", kCopied[0], kCopied[1], kCopied[2], kCopied[3]}, true},
    };
    for (const Journey& j : journeys) {
        SCOPED_TRACE(j.what);
        // Each journey clears the target folder, the store and the view, so termsShown and earlier
        // records cannot carry over.
        fs::remove_all(game_ / "Tournament");
        system_.store = MemoryStore();
        system_.store.Set("", "Kordalia", GameValue());
        view_ = RecordingView();
        UseRelease("cup2001.exe", {"Кубок", j.terms});
        Begin();
        TakeLog();
        // With terms, the first press only shows them; the second is the agreement that leads to
        // the copy.
        for (int i = 0; i < j.presses; ++i) flow_->ContinueSetup();
        EXPECT_EQ(TakeLog(), j.log);
        EXPECT_EQ(flow_->Installed(), j.installed);
        if (j.installed) ExpectInstalledAt(Installed("cup2001.trn"), "Кубок");
        else EXPECT_FALSE(fs::exists(game_ / "Tournament"));
    }
}

TEST_F(SetupFlowTest, PageEndedStartsTheGameFromTheGameFolderAndEnds) {
    UseRelease("cup.exe", {"Кубок", false});
    Begin();
    flow_->ContinueSetup();
    TakeLog();
    // After a successful copy, ending starts the game in the folder recorded as the game folder,
    // separator included.
    flow_->StartGameAndEnd();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"terminated"}));
    EXPECT_EQ(system_.gamesStarted, (std::vector<FilePath>{GameValue()}));
    // One beep counted over the copy and the game start together.
    EXPECT_EQ(system_.beeps, 1);
}

// One way the game folder can be unusable: no value, an empty path, or a folder that does not
// exist.
struct GameFolderCase {
    const char* what;
    std::optional<MemoryStore::Value> value;
};

TEST_F(SetupFlowTest, WithoutAUsableGameFolderPageErrorSaysTheGameIsNotInstalled) {
    const GameFolderCase cases[] = {
        {"no value", std::nullopt},
        {"an empty value", MemoryStore::Value(FilePath())},
        {"a folder that does not exist", MemoryStore::Value(ToPath(root_ / "nowhere"))},
    };
    for (const GameFolderCase& c : cases) {
        SCOPED_TRACE(c.what);
        system_.store = MemoryStore();
        // With no value the store holds nothing under "Kordalia" at all.
        if (c.value) system_.store.Set("", "Kordalia", *c.value);
        UseRelease("cup.exe", {"Кубок", false});
        Begin();
        TakeLog();
        flow_->ContinueSetup();
        // Each unusable case ends on the same message, and no Tournament folder is made.
        EXPECT_EQ(TakeLog(), (std::vector<std::string>{"error: " + Utf8(NotInstalledMessage())}));
        EXPECT_FALSE(fs::exists(game_ / "Tournament"));
    }
}

TEST_F(SetupFlowTest, AGameFolderValueThatIsNotAStringRaisesAndStaysOnPageStart) {
    // Reading this value throws ERegistryException whichever read method the flow uses.
    system_.store.Set("", "Kordalia", MemoryStore::NotAString{});
    UseRelease("cup.exe", {"Кубок", false});
    Begin();
    TakeLog();
    // The exception leaves ContinueSetup unhandled, and no page is shown first.
    EXPECT_THROW(flow_->ContinueSetup(), ERegistryException);
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(SetupFlowTest, AGameFolderValueWithoutItsSeparatorIsTheFolder) {
    // The game folder recorded without its trailing separator.
    system_.store.Set("", "Kordalia", ToPath(game_));
    UseRelease("cup.exe", {"Кубок", false});
    Begin();
    flow_->ContinueSetup();
    ExpectInstalledAt(Installed("cup.trn"), "Кубок");
    EXPECT_EQ(flow_->GameFolder(), GameValue());
    // The flow adds the separator before "Tournament"; joining the raw value would give the
    // sibling folder checked here.
    EXPECT_FALSE(fs::exists(root_ / "Games" / "KordaliaTournament"));
}

// Names outside code page 1251 in every path: the release, the game folder,
// the temporary folder. Nothing is converted, so nothing becomes a look-alike.
TEST_F(SetupFlowTest, PathsOutsideTheCodePageKeepEveryCharacter) {
    // Game and temporary folders with names outside code page 1251.
    game_ = root_ / Fs("Zoë") / Fs("Қазақ Café");
    fs::create_directories(game_);
    system_.store.Set("", "Kordalia", GameValue());
    fs::create_directories(root_ / Fs("José"));
    system_.tempFolder = IncludeTrailingPathDelimiter(ToPath(root_ / Fs("José")));
    // A look-alike release beside it: its tournament must not be the one installed.
    WriteBytes(root_ / "release" / "Copa-Espana.exe", Concat(Stub(), TournamentFile({"Не тот", false})));
    UseRelease("Copa-España.exe", {"Кубок", false});
    Begin();
    EXPECT_EQ(TakeLog(), kStarted);
    flow_->ContinueSetup();
    ExpectInstalledAt(Installed("Copa-España.trn"), "Кубок");
    // The temporary folder under the non-1251 name is left empty.
    EXPECT_TRUE(fs::is_empty(root_ / Fs("José")));
}

TEST_F(SetupFlowTest, AnErrorPageShowsAPathOutsideTheCodePageWhole) {
    // A recorded file under a Georgian folder name. Because the file exists, the press leads to
    // page YN.
    const fs::path target = root_ / Fs("ქართ") / "cup.trn";
    WriteBytes(target, {1});
    system_.store.Set("Tournaments", Cp("Кубок"), ToPath(target));
    UseRelease("cup.exe", {"Кубок", false});
    Begin();
    flow_->ContinueSetup();
    TakeLog();
    // Writes are refused only from here on, so the file is copied but recording it fails; the
    // error must show the path unchanged.
    system_.store.refuseWrites = true;
    flow_->CopyTournament();
    EXPECT_EQ(TakeLog().back(), "error: Ошибка при копировании файла " + U8(target));
}

// A tournament installed before

TEST_F(SetupFlowTest, ARecordedTournamentWhoseFileExistsIsAskedAboutAndOverwrittenOnYes) {
    const fs::path elsewhere = root_ / "elsewhere" / "old name.trn";
    WriteBytes(elsewhere, {1, 2, 3});
    // Recorded under the upper-case name; lookups ignore letter case, so "Кубок" finds it.
    system_.store.Set("Tournaments", Cp("КУБОК"), ToPath(elsewhere));  // names ignore letter case
    UseRelease("cup.exe", {"Кубок", false});
    Begin();
    TakeLog();
    flow_->ContinueSetup();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"page YN"}));
    // Asking does not touch the old file.
    EXPECT_EQ(ReadBytes(elsewhere), (Bytes{1, 2, 3}));
    // CopyTournament is the "yes" answer on page YN.
    flow_->CopyTournament();
    EXPECT_EQ(TakeLog(), kCopied);
    ExpectInstalledAt(elsewhere, "Кубок");
    // The recorded path wins over the game folder, so nothing is made there.
    EXPECT_FALSE(fs::exists(game_ / "Tournament"));
}

TEST_F(SetupFlowTest, ARecordedTournamentWhoseFileIsGoneIsInstalledAnew) {
    // The record names a missing file, so the flow does not ask and installs into the game folder.
    system_.store.Set("Tournaments", Cp("Кубок"), ToPath(root_ / "gone.trn"));
    UseRelease("cup.exe", {"Кубок", false});
    Begin();
    TakeLog();
    flow_->ContinueSetup();
    EXPECT_EQ(TakeLog(), kCopied);
    ExpectInstalledAt(Installed("cup.trn"), "Кубок");
}

// The record names a file in the current folder, without a folder part.
TEST_F(SetupFlowTest, ARecordedPathWithoutAFolderRaisesOnYesAndStaysOnPageYN) {
    // A file in the process's current folder, named by the record without any folder part.
    const fs::path here = fs::current_path() / "kordalia-flow-no-folder.trn";
    WriteBytes(here, {1});
    system_.store.Set("Tournaments", Cp("Кубок"), FilePath::FromUtf8("kordalia-flow-no-folder.trn"));
    UseRelease("cup.exe", {"Кубок", false});
    Begin();
    flow_->ContinueSetup();
    EXPECT_EQ(TakeLog().back(), "page YN");
    // Answering yes throws, no page follows, and the file keeps its single byte.
    EXPECT_THROW(flow_->CopyTournament(), Exception);
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_EQ(ReadBytes(here), (Bytes{1}));
    // Removed by hand because it lies outside the test's root.
    fs::remove(here);
}

// What is there already

struct TargetCase {
    // One target case: a tournament file already at Tournament\setup.trn, a record naming that
    // file for some tournament, and the file name this release should get.
    const char* what;
    std::optional<Shape> existing;     // a tournament file at Tournament\setup.trn before
    const char* recordedFor;           // a record that names that file, or null
    const char* installedAs;           // where this release lands
};

// Every download site calls its releases "setup.exe": a file of another
// tournament at the target is never overwritten.
TEST_F(SetupFlowTest, AFileThatHoldsAnotherTournamentIsKeptAndAFreeNameBesideItUsed) {
    const TargetCase cases[] = {
        {"nothing there", std::nullopt, nullptr, "setup.trn"},
        {"another tournament's file", Shape{"Другой турнир"}, nullptr, "setup (2).trn"},
        {"an older file of this tournament, not recorded", Shape{"Кубок"}, nullptr, "setup.trn"},
        {"this tournament's file recorded for another", Shape{"Кубок"}, "Другой турнир", "setup (2).trn"},
    };
    for (const TargetCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Target folder and store are reset for each case.
        fs::remove_all(game_ / "Tournament");
        system_.store = MemoryStore();
        system_.store.Set("", "Kordalia", GameValue());
        Bytes before;
        if (c.existing) {
            before = TournamentFile(*c.existing);
            WriteBytes(Installed("setup.trn"), before);
        }
        // A record that makes the existing file belong to the named tournament.
        if (c.recordedFor) system_.store.Set("Tournaments", Cp(c.recordedFor), ToPath(Installed("setup.trn")));
        UseRelease("setup.exe", {"Кубок", false});
        Begin();
        flow_->ContinueSetup();
        ExpectInstalledAt(Installed(c.installedAs), "Кубок");
        // When the release goes to a free name, the file already at setup.trn must be
        // byte-for-byte as before.
        if (std::string(c.installedAs) != "setup.trn") {
            EXPECT_EQ(ReadBytes(Installed("setup.trn")), before);
        }
    }
}

// Failures of the copy

TEST_F(SetupFlowTest, ATargetFolderThatCannotBeCreatedShowsTheFolderError) {
    // A file named Tournament stops the folder from being created.
    WriteBytes(game_ / "Tournament", {1});  // a file where the folder should be
    UseRelease("cup.exe", {"Кубок", false});
    Begin();
    TakeLog();
    flow_->ContinueSetup();
    // The error names the folder with its trailing separator.
    const std::string folder = IncludeTrailingPathDelimiter(ToPath(game_ / "Tournament")).Utf8();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"error: Ошибка при создании директория " + folder}));
    EXPECT_FALSE(flow_->Installed());
}

TEST_F(SetupFlowTest, ARefusedRecordShowsTheCopyErrorAndLeavesInstalledFalse) {
    UseRelease("cup.exe", {"Кубок", false});
    Begin();
    TakeLog();
    // Set after start-up, so only writes during the copy are refused.
    system_.store.refuseWrites = true;
    flow_->ContinueSetup();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{kCopied[0], kCopied[1],
                                                   "error: Ошибка при копировании файла " +
                                                       U8(Installed("cup.trn"))}));
    EXPECT_FALSE(flow_->Installed());
    // A failed copy does not beep.
    EXPECT_EQ(system_.beeps, 0);
}

// Progress of the long steps

// The payload's extraction and the copy go in pieces of 4 MiB, the copy from
// the file's end; the clock moves as often as it is read.
TEST_F(SetupFlowTest, StepsLongerThanAThirdOfASecondShowTheirProgressAsTheBytesGo) {
    constexpr std::uint64_t M = std::uint64_t{4} << 20;
    const Shape shape{"Кубок", false, 5 * M};
    // n is the file's full size, just over 5 M (20 MiB), so the last piece of each step is
    // partial.
    const std::uint64_t n = TournamentFile(shape).size();
    ASSERT_GT(n, 5 * M);
    const auto progress = [&](std::uint64_t done) {
        return "progress " + std::to_string(done) + " of " + std::to_string(n);
    };
    struct Row {
        const char* what;
        std::uint64_t msPerReading;
        std::vector<std::string> startUp, copy;
    };
    // At 100 ms per reading the first bar comes at 4 M, the fourth piece, 400 ms in, the first
    // reading past 333 ms. The copy's first bar, n - 2 M, is four pieces in when the first piece
    // is the short one at the end.
    const Row rows[] = {
        {"quick steps show no bar", 0, kStarted, kCopied},
        {"100 ms a piece: the bar once a third of a second has gone", 100,
         {"page Scale", progress(4 * M), progress(5 * M), progress(n), "progress hidden", kStarted[1], kStarted[2]},
         {kCopied[0], kCopied[1], progress(n - 2 * M), progress(n - M), progress(n), "progress hidden", kCopied[2],
          kCopied[3]}},
    };
    // Started ahead, the copy has gone far or all the way before start-up
    // waits for it: the bar shows the same.
    for (const Row& row : rows) {
        // The real 100 ms sleep does not move the test clock, so a loading started ahead must show
        // the same bar as one started by the flow.
        for (const bool ahead : {false, true}) {
            SCOPED_TRACE(std::string(row.what) + (ahead ? ", the loading started ahead" : ""));
            fs::remove_all(game_ / "Tournament");
            system_.store = MemoryStore();
            system_.store.Set("", "Kordalia", GameValue());
            system_.msPerReading = row.msPerReading;
            UseRelease("cup.exe", shape);
            if (ahead) {
                std::unique_ptr<PayloadLoading> loading = PayloadLoading::Start(system_.executable, system_.tempFolder);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                flow_.emplace(view_, system_);
                flow_->BeginSetup(FilePath(), std::move(loading));
            } else {
                Begin();
            }
            EXPECT_EQ(TakeLog(), row.startUp);
            flow_->ContinueSetup();
            EXPECT_EQ(TakeLog(), row.copy);
            ExpectInstalledAt(Installed("cup.trn"), "Кубок");
        }
    }
}

// A copy that fails at its end (a folder stands where the file goes) takes
// its bar away before page Error shows.
TEST_F(SetupFlowTest, ALongCopyThatFailsHidesItsBarBeforeTheError) {
    constexpr std::uint64_t M = std::uint64_t{4} << 20;
    // A 4 MiB picture makes the file just over one piece long.
    const Shape shape{"Кубок", false, M};
    const std::uint64_t n = TournamentFile(shape).size();
    const auto progress = [&](std::uint64_t done) {
        return "progress " + std::to_string(done) + " of " + std::to_string(n);
    };
    // A folder where the file should go makes the copy fail only at its end.
    fs::create_directories(Installed("cup.trn"));
    // 1000 ms per reading puts every reading past a third of a second, so the bar shows from the
    // first piece, the short one, at n - M.
    system_.msPerReading = 1000;
    UseRelease("cup.exe", shape);
    Begin();
    TakeLog();
    flow_->ContinueSetup();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{kCopied[0], kCopied[1], progress(n - M), progress(n),
                                                   "progress hidden",
                                                   "error: Ошибка при копировании файла " + U8(Installed("cup.trn"))}));
    EXPECT_FALSE(flow_->Installed());
}

// Closing the setup window

TEST_F(SetupFlowTest, ClosingTheSetupWindow) {
    // A tournament with terms, so the window can be closed over the terms.
    UseRelease("cup.exe", {"Кубок", true});
    Begin();
    TakeLog();
    // Closing over page Start returns true and adds nothing to the log.
    EXPECT_TRUE(flow_->SetupWindowClosing());  // over page Start: nothing happens
    flow_->ContinueSetup();
    TakeLog();
    EXPECT_FALSE(flow_->SetupWindowClosing()) << "over the terms the window stays and the program ends";
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"closed"}));
    // The second press accepts the terms and copies.
    flow_->ContinueSetup();
    TakeLog();
    // Closing after the copy returns true and shows page Ended again.
    EXPECT_TRUE(flow_->SetupWindowClosing());
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"page Ended"}));
}

}  // namespace
