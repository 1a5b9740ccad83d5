// A loaded tournament holds its file's bytes once: pictures and terms refer
// into the loaded body, and a save writes the file piece by piece without
// putting the body together.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "body_builder.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "tests/support/file_paths.h"
#include "tournament/tournament.h"

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#else
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace kordalia;
using kordalia::testing::Body;
using kordalia::tests::FilePathOf;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

std::vector<std::uint8_t> Blob(std::size_t n, int seed) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<std::uint8_t>(i * 31 + (i >> 9) + static_cast<std::size_t>(seed));
    return v;
}

std::vector<std::uint8_t> FileContent(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::span<const std::uint8_t> AsBytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

fs::path Fixture(const char* name) { return fs::path(KORDALIA_FIXTURES) / name; }

// A sanitizer's allocator keeps what is freed for a while, and adds memory
// of its own to every allocation: the process's memory then says nothing of
// the tournament's.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The memory the process has in use now; 0 where the system does not say.
std::size_t ResidentBytes() {
#ifdef _WIN32
    PROCESS_MEMORY_COUNTERS counters{};
    if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
    return counters.WorkingSetSize;
#else
    std::ifstream statm("/proc/self/statm");
    std::size_t total = 0, resident = 0;
    if (!(statm >> total >> resident)) return 0;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#endif
}

class TempFolder {
public:
    TempFolder() {
        static std::atomic<int> counter{0};
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        folder_ = fs::temp_directory_path() /
                  ("kordalia-memory-" + std::to_string(stamp) + "-" + std::to_string(++counter));
        fs::create_directories(folder_);
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    fs::path Fs(const std::string& name) const { return folder_ / name; }
    FilePath Path(const std::string& name) const { return FilePathOf(folder_ / name); }
    // The names in the folder, to see that no temporary file stays behind.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    fs::path folder_;
};

// The head every case starts with, in the tournament and as bytes.
void SetHead(TTournament& t) {
    t.SetName("Cup");
    t.Lines().Add("Hi");
}
Body Head() {
    Body b;
    b.ShortText("Cup").Raw("KordaliaTOUR_1.1").ShortText("").ShortText("").ShortText("");
    b.Int8(1).ShortText("Hi").Fill(36, 0);
    return b;
}
void Append(Body& b, const std::vector<std::uint8_t>& bytes) { b.out.insert(b.out.end(), bytes.begin(), bytes.end()); }
std::uint32_t Descriptor(PictureKind kind, std::size_t size) {
    return static_cast<std::uint32_t>(kind) | static_cast<std::uint32_t>(size << 4);
}

// A round record whose 60 bytes all tell which round it is.
std::array<std::uint8_t, kRoundRecordSize> RoundRecord(int i) {
    std::array<std::uint8_t, kRoundRecordSize> r;
    for (std::size_t k = 0; k < r.size(); ++k) r[k] = static_cast<std::uint8_t>(i * 7 + static_cast<int>(k) + (i >> 8));
    return r;
}

// The size of the one picture that makes the whole body BodySize bytes long.
std::size_t PictureSizeForBody(std::size_t bodySize) {
    return bodySize - Head().U32(0).U32(0).NoPictures().U32(0).out.size();
}

struct SaveCase {
    const char* what;
    std::function<void(TTournament&)> fill;
    std::function<Body()> expected;
};

// The cases share their larger data, made once.
const std::vector<std::uint8_t>& LargePicture() {
    static const auto blob = Blob(9 * kMiB + 123, 5);
    return blob;
}

std::vector<SaveCase> SaveCases() {
    std::vector<SaveCase> cases = {
        {"no pictures",
         [](TTournament& t) {
             SetHead(t);
             t.AddRound();
             t.SetWallpaper(0x02400032);
         },
         [] { return Head().U32(1).Fill(60, 0).U32(0x02400032).NoPictures().U32(0); }},
        {"pictures in several slots",
         [](TTournament& t) {
             SetHead(t);
             t.SetPicture(11, PictureKind::Bitmap, Blob(102, 1));
             t.SetPicture(6, PictureKind::Gif, Blob(45, 2));
             t.SetPicture(1, PictureKind::Jpeg, Blob(70000, 3));
             t.SetPicture(0, PictureKind::Icon, Blob(318, 4));
         },
         [] {
             Body b = Head().U32(0).U32(0);
             b.U32(Descriptor(PictureKind::Bitmap, 102));
             Append(b, Blob(102, 1));
             b.Fill(16, 0).U32(Descriptor(PictureKind::Gif, 45));  // slots 10 to 7 empty
             Append(b, Blob(45, 2));
             b.Fill(16, 0).U32(Descriptor(PictureKind::Jpeg, 70000));  // slots 5 to 2 empty
             Append(b, Blob(70000, 3));
             b.U32(Descriptor(PictureKind::Icon, 318));
             Append(b, Blob(318, 4));
             return b.U32(0);
         }},
        {"terms",
         [](TTournament& t) {
             SetHead(t);
             t.SetTerms(AsBytes("{\\rtf1 terms}"));
         },
         [] { return Head().U32(0).U32(0).NoPictures().U32(13).Raw("{\\rtf1 terms}"); }},
        {"a large picture across piece boundaries, and terms",
         [](TTournament& t) {
             SetHead(t);
             t.SetPicture(7, PictureKind::Jpeg, LargePicture());
             t.SetTerms(Blob(3 * kMiB, 6));
         },
         [] {
             Body b = Head().U32(0).U32(0).Fill(16, 0).U32(Descriptor(PictureKind::Jpeg, LargePicture().size()));
             Append(b, LargePicture());
             b.Fill(28, 0).U32(static_cast<std::uint32_t>(3 * kMiB));
             Append(b, Blob(3 * kMiB, 6));
             return b;
         }},
        {"rounds across a piece boundary",
         [](TTournament& t) {
             SetHead(t);
             for (int i = 0; i < 90000; ++i) t.GetRound(t.AddRound()).SetRecord(RoundRecord(i));
         },
         [] {
             Body b = Head().U32(90000);
             for (int i = 0; i < 90000; ++i) {
                 const auto record = RoundRecord(i);
                 b.out.insert(b.out.end(), record.begin(), record.end());
             }
             return b.U32(0).NoPictures().U32(0);
         }},
        {"count-only",
         [](TTournament& t) {
             SetHead(t);
             t.SetCountOnly(true, 300);
             t.AddRound();  // not written
         },
         [] { return Head().U32(static_cast<std::uint32_t>(-300)).U32(0).NoPictures().U32(0); }},
    };
    // Bodies that end right at, or a byte off, a multiple of a few megabytes.
    for (const std::size_t bodySize : {4 * kMiB - 1, 4 * kMiB, 4 * kMiB + 1, 8 * kMiB}) {
        const std::size_t n = PictureSizeForBody(bodySize);
        cases.push_back({"a body of exactly some megabytes",
                         [n](TTournament& t) {
                             SetHead(t);
                             t.SetPicture(3, PictureKind::Bitmap, Blob(n, 7));
                         },
                         [n] {
                             Body b = Head().U32(0).U32(0).Fill(32, 0).U32(Descriptor(PictureKind::Bitmap, n));
                             Append(b, Blob(n, 7));
                             return b.Fill(12, 0).U32(0);
                         }});
    }
    return cases;
}

TEST(TournamentSave, FileBytesAndBodyAreWhatTheLayoutSays) {
    TempFolder folder;
    for (const SaveCase& c : SaveCases()) {
        SCOPED_TRACE(c.what);
        TTournament t;
        c.fill(t);
        const Body expected = c.expected();
        const std::vector<std::uint8_t> scrambled = expected.Scrambled();

        EXPECT_TRUE(t.BuildBody() == expected.out);
        EXPECT_TRUE(t.SaveToBytes() == scrambled);
        t.SaveToFile(folder.Path("cup.trn"));
        EXPECT_TRUE(FileContent(folder.Fs("cup.trn")) == scrambled);
        EXPECT_EQ(t.FileName(), folder.Path("cup.trn"));
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"cup.trn"});
    }
}

// A real file (a tournament with pictures in six slots and terms) loads and
// is written back byte for byte.
TEST(TournamentSave, ARealFileIsWrittenBackAsItWas) {
    TempFolder folder;
    const fs::path original = Fixture("e2e/signed-payload.trn");
    TTournament t;
    ASSERT_TRUE(t.LoadCheck(FilePathOf(original)));
    ASSERT_TRUE(t.LoadFull());
    t.SaveToFile(folder.Path("again.trn"));
    EXPECT_TRUE(FileContent(folder.Fs("again.trn")) == FileContent(original));
}

TEST(TournamentSave, AFileThatCannotBeCreatedLeavesTheTargetAndNoTemporaryFile) {
    const struct {
        const char* what;
        std::function<void(const TempFolder&)> prepare;
        const char* target;
    } cases[] = {
        {"the folder does not exist", [](const TempFolder&) {}, "no-folder/cup.trn"},
        {"the temporary name is taken by a folder",
         [](const TempFolder& f) { fs::create_directory(f.Fs("cup.trn.partial")); }, "cup.trn"},
        {"the target is a folder", [](const TempFolder& f) { fs::create_directory(f.Fs("folder.trn")); },
         "folder.trn"},
    };
    TTournament t;
    SetHead(t);
    t.SetPicture(9, PictureKind::Gif, Blob(5 * kMiB, 1));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        TTournament before;
        before.SetName("before");
        before.SaveToFile(folder.Path("cup.trn"));
        const auto kept = FileContent(folder.Fs("cup.trn"));
        c.prepare(folder);
        const auto names = folder.Names();
        t.SetFileName(FilePath::FromUtf8("unchanged.trn"));
        EXPECT_THROW(t.SaveToFile(folder.Path(c.target)), EFCreateError);
        EXPECT_EQ(t.FileName(), FilePath::FromUtf8("unchanged.trn"));
        EXPECT_TRUE(FileContent(folder.Fs("cup.trn")) == kept);
        EXPECT_EQ(folder.Names(), names);
    }
}

#ifndef _WIN32
// A file-size limit stands for a full disk: writes past it fail as writes
// on a full disk do.
TEST(TournamentSave, AFullDiskRaisesWriteErrorAndLeavesTheTarget) {
    TempFolder folder;
    TTournament before;
    before.SetName("before");
    before.SaveToFile(folder.Path("cup.trn"));
    const auto kept = FileContent(folder.Fs("cup.trn"));

    TTournament t;
    SetHead(t);
    t.SetPicture(9, PictureKind::Gif, Blob(9 * kMiB, 1));
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 6 * kMiB;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    EXPECT_THROW(t.SaveToFile(folder.Path("cup.trn")), EWriteError);
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previousHandler);

    EXPECT_TRUE(FileContent(folder.Fs("cup.trn")) == kept);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"cup.trn"});
}
#endif

// Distances between the bytes a full load hands out are those of the file:
// they lie in one body, not in copies of their own.
TEST(TournamentLoad, PicturesAndTermsReferIntoTheLoadedBody) {
    const fs::path file = Fixture("e2e/signed-payload.trn");
    const struct {
        const char* what;
        std::function<bool(TTournament&)> load;
    } loads[] = {
        {"check, then full", [&](TTournament& t) { return t.LoadCheck(FilePathOf(file)) && t.LoadFull(); }},
        {"check of the bytes just written, then full",
         [&](TTournament& t) { return t.LoadCheck(FilePathOf(file), ReadWholeFile(FilePathOf(file))) && t.LoadFull(); }},
        {"full from the file", [&](TTournament& t) { return t.LoadFromFile(FilePathOf(file), true); }},
        {"full from a file image", [&](TTournament& t) { return t.LoadFromBytes(FileContent(file), true); }},
    };
    for (const auto& l : loads) {
        SCOPED_TRACE(l.what);
        TTournament t;
        ASSERT_TRUE(l.load(t));
        const auto at = [&](int slot) { return t.GetPictureData(slot).data(); };
        // Slot 11 (102 bytes), then 10 (45 bytes), 9 empty, 8 (287 bytes), 7 and 6 empty, 5 (45 bytes),
        // 4 to 2 empty, 1 (102 bytes), 0 (318 bytes), the terms' length, the terms.
        EXPECT_EQ(at(10) - at(11), 102 + 4);
        EXPECT_EQ(at(8) - at(10), 45 + 4 + 4);
        EXPECT_EQ(at(5) - at(8), 287 + 4 + 4 + 4);
        EXPECT_EQ(at(1) - at(5), 45 + 4 * 4);
        EXPECT_EQ(at(0) - at(1), 102 + 4);
        EXPECT_EQ(t.TermsData().data() - at(0), 318 + 4);
    }
}

// The body the check read is the body the full load keeps: slot 11 stays
// where the check put it.
TEST(TournamentLoad, AFullLoadAfterACheckKeepsTheChecksBody) {
    TTournament t;
    ASSERT_TRUE(t.LoadCheck(FilePathOf(Fixture("e2e/signed-payload.trn"))));
    const std::uint8_t* checked = t.GetPictureData(11).data();
    ASSERT_TRUE(t.LoadFull());
    EXPECT_EQ(t.GetPictureData(11).data(), checked);
    EXPECT_EQ(t.GetPictureData(10).data(), checked + 102 + 4);
}

// The bytes that the one who wrote the file hands to the check are the body:
// the file is not read again, and the full load keeps them too.
TEST(TournamentLoad, ACheckOfTheWrittenBytesKeepsThemAsItsBody) {
    const FilePath file = FilePathOf(Fixture("e2e/signed-payload.trn"));
    FileBytes written = ReadWholeFile(file);
    const std::uint8_t* const begin = written.data.get();
    const std::uint8_t* const end = begin + written.size;
    TTournament t;
    ASSERT_TRUE(t.LoadCheck(file, std::move(written)));
    EXPECT_EQ(t.FileName(), file);
    ASSERT_TRUE(t.LoadFull());
    const std::uint8_t* const picture = t.GetPictureData(11).data();
    EXPECT_TRUE(picture >= begin && picture < end);
    TTournament fromFile;
    ASSERT_TRUE(fromFile.LoadCheck(file) && fromFile.LoadFull());
    EXPECT_EQ(t.Name(), fromFile.Name());
    EXPECT_EQ(t.Count(), fromFile.Count());
    EXPECT_TRUE(std::ranges::equal(t.TermsData(), fromFile.TermsData()));
}

// The decoders and the terms read the loaded bytes as they are.
TEST(TournamentLoad, PicturesAndTermsOfARealFile) {
    TTournament t;
    ASSERT_TRUE(t.LoadCheck(FilePathOf(Fixture("e2e/signed-payload.trn"))));
    ASSERT_TRUE(t.LoadFull());
    const struct {
        int slot;
        PictureKind kind;
        const char* file;
        int width, height;
    } pictures[] = {
        {0, PictureKind::Icon, "trntool/tiny.ico", 16, 16},  {1, PictureKind::Bitmap, "trntool/tiny.bmp", 4, 4},
        {5, PictureKind::Gif, "trntool/tiny.gif", 4, 4},     {8, PictureKind::Jpeg, "trntool/tiny.jpg", 8, 8},
        {10, PictureKind::Gif, "trntool/tiny.gif", 4, 4},    {11, PictureKind::Bitmap, "trntool/tiny.bmp", 4, 4},
    };
    for (const auto& p : pictures) {
        SCOPED_TRACE(p.slot);
        EXPECT_EQ(t.GetPictureKind(p.slot), p.kind);
        EXPECT_TRUE(std::ranges::equal(t.GetPictureData(p.slot), FileContent(Fixture(p.file))));
        const auto graphic = t.GetPicture(p.slot);
        ASSERT_NE(graphic, nullptr);
        EXPECT_EQ(graphic->Width(), p.width);
        EXPECT_EQ(graphic->Height(), p.height);
        EXPECT_NE(t.GetPicture(p.slot), nullptr);  // each call reads the bytes from their start
    }
    EXPECT_TRUE(std::ranges::equal(t.TermsData(), FileContent(Fixture("trntool/terms.rtf"))));
    TStringList terms;
    t.GetTerms(terms);
    ASSERT_EQ(terms.Count(), 1);
    EXPECT_EQ(terms.Strings(0).substr(0, 23), "{\\rtf1\\ansi\\ansicpg1251");
}

// Pictures moved to the front of the group keep their bytes where they are.
TEST(TournamentLoad, TheFrontGroupMovesHeldPictures) {
    Body b;
    b.Head("F").U32(0).U32(0).Fill(32, 0);    // slots 11 to 4
    b.U32(Descriptor(PictureKind::Bitmap, 2)).Raw({'b', '3'});
    b.U32(0);                                 // slot 2
    b.U32(Descriptor(PictureKind::Jpeg, 2)).Raw({'j', '1'});
    b.U32(0).U32(0);                          // slot 0, no terms
    TTournament t;
    ASSERT_TRUE(t.LoadFromBytes(b.Scrambled(), true));
    EXPECT_EQ(t.GetPictureKind(0), PictureKind::Jpeg);
    EXPECT_EQ(t.GetPictureKind(1), PictureKind::Bitmap);
    EXPECT_EQ(std::string(t.GetPictureData(0).begin(), t.GetPictureData(0).end()), "j1");
    EXPECT_EQ(std::string(t.GetPictureData(1).begin(), t.GetPictureData(1).end()), "b3");
    EXPECT_EQ(t.GetPictureData(0).data() - t.GetPictureData(1).data(), 2 + 4 + 4);
    for (int slot : {2, 3}) {
        EXPECT_EQ(t.GetPictureKind(slot), PictureKind::Empty);
        EXPECT_TRUE(t.GetPictureData(slot).empty());
    }
}

// What the caller hands over is copied: it may go away or change afterwards.
TEST(TournamentLoad, CallersBytesAreCopied) {
    const struct {
        const char* what;
        std::function<std::span<const std::uint8_t>(const TTournament&)> held;
        std::function<void(TTournament&, std::span<const std::uint8_t>)> give;
    } cases[] = {
        {"a picture", [](const TTournament& t) { return t.GetPictureData(4); },
         [](TTournament& t, std::span<const std::uint8_t> d) { t.SetPicture(4, PictureKind::Gif, d); }},
        {"the terms", [](const TTournament& t) { return t.TermsData(); },
         [](TTournament& t, std::span<const std::uint8_t> d) { t.SetTerms(d); }},
        {"a body", [](const TTournament& t) { return t.GetPictureData(11); },
         [](TTournament& t, std::span<const std::uint8_t>) {
             auto body = Body().Head("B").U32(0).U32(0).U32(Descriptor(PictureKind::Gif, 4)).Raw("abcd").out;
             body.insert(body.end(), 48, 0);
             ASSERT_TRUE(t.LoadFromBody(body, true));
             std::fill(body.begin(), body.end(), 0xEE);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> data{'a', 'b', 'c', 'd'};
        TTournament t;
        c.give(t, data);
        std::fill(data.begin(), data.end(), 0xEE);
        data.clear();
        data.shrink_to_fit();
        EXPECT_EQ(std::string(c.held(t).begin(), c.held(t).end()), "abcd");
    }
}

// A tournament of some 64 MB in the front slots and the terms.
void MakeLargeFile(const FilePath& path) {
    TTournament t;
    SetHead(t);
    for (int slot = 0; slot < 4; ++slot)
        t.SetPicture(slot, PictureKind::Jpeg, Blob(15 * kMiB, slot));
    t.SetTerms(Blob(4 * kMiB, 9));
    t.SaveToFile(path);
}

// The loaded body goes as soon as nothing refers into it any more.
TEST(TournamentMemory, TheLoadedBodyGoesWithTheLastPartHeldOfIt) {
    if (kSanitized) GTEST_SKIP() << "memory in use is not measurable under a sanitizer";
    if (ResidentBytes() == 0) GTEST_SKIP() << "the system does not tell the memory in use";
    TempFolder folder;
    MakeLargeFile(folder.Path("large.trn"));
    TTournament small;
    SetHead(small);
    small.SetPicture(11, PictureKind::Gif, Blob(100, 1));
    small.SaveToFile(folder.Path("small.trn"));
    const std::size_t body = static_cast<std::size_t>(fs::file_size(folder.Fs("large.trn")));

    const struct {
        const char* what;
        std::function<void(TTournament&)> release;
    } cases[] = {
        {"a later load", [&](TTournament& t) { ASSERT_TRUE(t.LoadFromFile(folder.Path("small.trn"), true)); }},
        {"a later check and full load",
         [&](TTournament& t) { ASSERT_TRUE(t.LoadCheck(folder.Path("small.trn")) && t.LoadFull()); }},
        {"every slot and the terms set anew",
         [](TTournament& t) {
             for (int slot = 0; slot < kPictureSlots; ++slot) t.SetPicture(slot, PictureKind::Bitmap, Blob(10, slot));
             t.SetTerms({});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TTournament t;
        const std::size_t before = ResidentBytes();
        ASSERT_TRUE(t.LoadCheck(folder.Path("large.trn")) && t.LoadFull());
        const std::size_t loaded = ResidentBytes();
        EXPECT_GT(loaded, before + body * 9 / 10);
        c.release(t);
        EXPECT_LT(ResidentBytes(), loaded - body * 9 / 10);
    }
}

#ifndef _WIN32
// The growth of the peak memory over what is in use before Work, measured in
// a child process of its own so that nothing before it counts.
std::size_t PeakGrowthOf(const std::function<bool()>& work) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return SIZE_MAX;
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        const std::size_t start = ResidentBytes();
        std::size_t growth = SIZE_MAX;
        if (work()) {
            rusage usage{};
            getrusage(RUSAGE_SELF, &usage);
            const std::size_t peak = static_cast<std::size_t>(usage.ru_maxrss) * 1024;
            growth = peak > start ? peak - start : 0;
        }
        const bool written = write(pipeFds[1], &growth, sizeof growth) == sizeof growth;
        _exit(written ? 0 : 1);
    }
    close(pipeFds[1]);
    std::size_t growth = SIZE_MAX;
    if (child < 0 || read(pipeFds[0], &growth, sizeof growth) != sizeof growth) growth = SIZE_MAX;
    close(pipeFds[0]);
    int status = 0;
    if (child > 0) waitpid(child, &status, 0);
    return growth;
}

// The installer's sequence, check then full load, then a save of what it
// loaded: the file's bytes are held once, and a save adds a few megabytes.
TEST(TournamentMemory, LoadAndSaveHoldTheBodyOnce) {
    if (kSanitized) GTEST_SKIP() << "memory in use is not measurable under a sanitizer";
    TempFolder folder;
    MakeLargeFile(folder.Path("large.trn"));
    const std::size_t body = static_cast<std::size_t>(fs::file_size(folder.Fs("large.trn")));
    const struct {
        const char* what;
        std::function<bool()> work;
    } cases[] = {
        {"check, then full load",
         [&] {
             TTournament t;
             return t.LoadCheck(folder.Path("large.trn")) && t.LoadFull();
         }},
        {"full load, then save",
         [&] {
             TTournament t;
             if (!t.LoadFromFile(folder.Path("large.trn"), true)) return false;
             t.SaveToFile(folder.Path("saved.trn"));
             return true;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t growth = PeakGrowthOf(c.work);
        ASSERT_NE(growth, SIZE_MAX);
        EXPECT_LT(growth, body + body / 5) << "peak growth " << growth << " for a file of " << body;
    }
    EXPECT_TRUE(FileContent(folder.Fs("saved.trn")) == FileContent(folder.Fs("large.trn")));
}
#endif

}  // namespace
