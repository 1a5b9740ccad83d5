#include "app/setup_flow.h"

#include <algorithm>
#include <functional>
#include <new>
#include <optional>
#include <vector>

#include "platform/cp1251.h"
#include "platform/files.h"
#include "platform/mapped_file.h"
#include "platform/pe_image.h"
#include "tournament/release_payload.h"

namespace kordalia {
namespace {

constexpr std::string_view kOpenError = "Ошибка при открытии файла турнира "_cp;
constexpr std::string_view kFolderError = "Ошибка при создании директория "_cp;
constexpr std::string_view kCopyError = "Ошибка при копировании файла "_cp;
constexpr std::string_view kCopying = "Ждите. Идет копирование..."_cp;

constexpr char kTempFileName[] = "temp.trn";
// How many numbered names are tried beside a name that is taken.
constexpr int kNameAttempts = 100;
// The payload goes across in pieces of this size.
constexpr std::size_t kCopyPiece = std::size_t{4} << 20;

// The Nth name for a file: the name itself, then "name (2).ext", "name (3).ext", ...
FilePath NumberedName(const FilePath& path, int n) {
    if (n == 1) return path;
    const FilePath::String& native = path.Native();
    const std::size_t nameStart = ExtractFilePath(path).Native().size();
    const std::size_t dot = native.rfind(PathChar('.'));
    const std::size_t stem = dot != FilePath::String::npos && dot > nameStart ? dot : native.size();
    return FilePath(native.substr(0, stem)) + (" (" + std::to_string(n) + ")") + FilePath(native.substr(stem));
}

// Where the payload lies in the executable; none without a payload. A file
// that cannot be mapped or read as an executable has the image size 0, so
// that all of it counts as payload.
std::optional<PayloadPlace> PayloadIn(const FilePath& executable, std::uint64_t fileSize) {
    const std::unique_ptr<MappedFile> mapped = MappedFile::Open(executable);
    if (!mapped) return fileSize == 0 ? std::nullopt : std::optional(PayloadPlace{0, fileSize});
    return LocatePayload(ReadPeLayout(mapped->Bytes()), mapped->Bytes());
}

// Tells the view how far a long step has gone once the step has run long
// enough to be noticed, and takes the bar away when the step ends, however
// it ends.
class StepProgress {
public:
    StepProgress(SetupView& view, SetupSystem& system) : FView(view), FSystem(system), FStart(system.Milliseconds()) {}
    ~StepProgress() {
        if (FShown) FView.HideProgress();
    }
    StepProgress(const StepProgress&) = delete;
    StepProgress& operator=(const StepProgress&) = delete;

    void operator()(std::uint64_t done, std::uint64_t total) {
        if (!FShown && FSystem.Milliseconds() - FStart <= kQuickStepMs) return;
        FShown = true;
        FView.ShowProgress(done, total);
    }

private:
    SetupView& FView;
    SetupSystem& FSystem;
    const std::uint64_t FStart;
    bool FShown = false;
};

}  // namespace

std::string NotInstalledMessage() {
    return std::string("На Вашем компьютере не установлена программа \"КОРДАЛИЯ\"."
                       "Текущую версию Вы можете получить по адресу "_cp) +
           kDownloadAddress;
}

std::uint32_t OwnImageSize(const FilePath& fileName) {
    const std::unique_ptr<MappedFile> mapped = MappedFile::Open(fileName);
    return mapped ? ReadPeLayout(mapped->Bytes()).imageSize : 0;
}

TSetupFlow::TSetupFlow(SetupView& view, SetupSystem& system)
    : FView(view), FSystem(system), FTournament(std::make_unique<TTournament>()) {}

TSetupFlow::~TSetupFlow() = default;

// Another installer may hold "temp.trn" at this moment: each takes the first
// name nobody holds, and keeps it to itself until start-up ends.
std::unique_ptr<HeldFile> TSetupFlow::CopyPayload(const FilePath& executable, bool& failed, FileBytes& contents) {
    failed = true;
    std::unique_ptr<FileReader> source;
    try {
        source = std::make_unique<FileReader>(executable);
    } catch (const std::exception&) {
        FView.ShowError(std::string(kOpenError), executable);
        return nullptr;
    }
    const std::optional<PayloadPlace> place = PayloadIn(executable, source->Size());
    if (!place) {
        failed = false;
        return nullptr;
    }

    FilePath folder = FSystem.TempFolder();
    if (folder.Empty()) folder = ExtractFilePath(executable);
    const FilePath wanted = IncludeTrailingPathDelimiter(folder) + kTempFileName;
    std::unique_ptr<HeldFile> target;
    for (int n = 1; !target && n <= kNameAttempts; ++n) {
        HeldFile::Outcome outcome;
        target = HeldFile::Create(NumberedName(wanted, n), outcome);
        if (outcome == HeldFile::Outcome::Failed) break;
    }
    if (!target) {
        FView.ShowError(std::string(kOpenError), wanted);
        return nullptr;
    }
    const std::uint64_t end = std::min(place->end, source->Size());
    const std::uint64_t begin = std::min(place->begin, end);
    // The pieces go through the memory that the load then takes over, so that
    // the file is not read back; without room for that, through one piece.
    if (end - begin <= SIZE_MAX / 2) {
        try {
            contents.size = static_cast<std::size_t>(end - begin);
            contents.data = std::make_unique_for_overwrite<std::uint8_t[]>(contents.size);
        } catch (const std::bad_alloc&) {
            contents = {};
        }
    }
    std::vector<std::uint8_t> piece(
        contents.data ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(end - begin, kCopyPiece)));
    std::optional<FilePath> unreadOrUnwritten;  // the file page Error names
    {
        StepProgress progress(FView, FSystem);
        for (std::uint64_t at = begin; at < end;) {
            const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(end - at, kCopyPiece));
            const std::span<std::uint8_t> bytes(contents.data ? contents.data.get() + (at - begin) : piece.data(), size);
            try {
                source->ReadAt(at, bytes);
            } catch (const std::exception&) {
                unreadOrUnwritten = executable;
                break;
            }
            try {
                target->Write(bytes);
            } catch (const std::exception&) {
                // A full disk: the partial file goes with the holder.
                unreadOrUnwritten = target->Path();
                break;
            }
            at += size;
            progress(at - begin, end - begin);
        }
    }
    if (unreadOrUnwritten) {
        contents = {};
        FView.ShowError(std::string(kOpenError), *unreadOrUnwritten);
        return nullptr;
    }
    failed = false;
    return target;
}

void TSetupFlow::BeginSetup(const FilePath& fallbackName) {
    FView.ShowPage(kPageScale);
    bool failed = false;
    FileBytes contents;
    const std::unique_ptr<HeldFile> payload = CopyPayload(FSystem.OwnExecutable(), failed, contents);
    if (failed) return;
    const FilePath fileToLoad = payload ? payload->Path() : fallbackName;

    // A full load that fails after a good check shows page Error too: a
    // partly loaded tournament is never installed.
    const bool checked = payload && contents.data ? FTournament->LoadCheck(fileToLoad, std::move(contents))
                                                  : FTournament->LoadCheck(fileToLoad);
    if (!checked || !FTournament->LoadFull()) {
        FView.ShowError(std::string(kOpenError), fileToLoad);
        return;
    }
    FView.ShowTournament(*FTournament);
    FView.ShowPage(kPageStart);
}

void TSetupFlow::ContinueSetup() {
    if (FView.HasTermsLines()) {
        if (!FView.TermsShown()) {
            FView.ShowTerms();
            return;
        }
        FView.HideTerms();
    }
    const FilePath folder = FSystem.Store().ReadStorePath("", "Kordalia");
    if (folder.Empty() || !DirectoryExists(folder)) {
        FGameFolder = folder;
        FView.ShowError(NotInstalledMessage());
        return;
    }
    // The value names the folder, with or without its trailing separator.
    FGameFolder = IncludeTrailingPathDelimiter(folder);
    FTargetFile = IncludeTrailingPathDelimiter(FGameFolder + "Tournament");
    if (FTournament->IsInstalled(FSystem.Store(), FTournament->Name(), false)) {
        FTargetFile = FTournament->FileName();
        FView.ShowPage(kPageYN);
        return;
    }
    FTargetFile = FreeTargetFile(FTargetFile + ChangeFileExt(ExtractFileName(FSystem.OwnExecutable()), ".trn"));
    CopyTournament();
}

// A file there already is overwritten only when it holds this very
// tournament and no other tournament's record names it: every download site
// calls its releases "setup.exe", and what another tournament installed
// stays where its record says.
FilePath TSetupFlow::FreeTargetFile(const FilePath& wanted) {
    const std::string& name = FTournament->Name();
    const auto holdsThisTournament = [&](const FilePath& file) {
        for (const std::string& recorded : TTournament::RecordedFor(FSystem.Store(), file))
            if (!SameTextCp1251(recorded, name)) return false;
        TTournament probe;
        return probe.LoadCheck(file) && SameTextCp1251(probe.Name(), name);
    };
    for (int n = 1; n <= kNameAttempts; ++n) {
        const FilePath candidate = NumberedName(wanted, n);
        if (!FileExists(candidate) || holdsThisTournament(candidate)) return candidate;
    }
    return NumberedName(wanted, kNameAttempts + 1);
}

void TSetupFlow::CopyTournament() {
    const FilePath folder = ExtractFilePath(FTargetFile);
    ForceDirectories(folder);
    if (!DirectoryExists(folder)) {
        FView.ShowError(std::string(kFolderError), folder);
        return;
    }
    FView.SetScaleText(std::string(kCopying));
    FView.ShowPage(kPageScale);
    try {
        {
            StepProgress progress(FView, FSystem);
            FTournament->SaveToFile(FTargetFile, std::ref(progress));
        }
        FTournament->RecordInstalled(FSystem.Store());
        FSystem.Beep();
        FView.HideSetupWindow();
        FInstalled = true;
        FView.ShowPage(kPageEnded);
    } catch (const std::exception&) {
        FView.ShowError(std::string(kCopyError), FTargetFile);
    }
}

void TSetupFlow::StartGameAndEnd() {
    FSystem.StartGame(FGameFolder);
    FView.Terminate();
}

bool TSetupFlow::SetupWindowClosing() {
    if (FInstalled) {
        FView.ShowPage(kPageEnded);
        return true;
    }
    if (FView.TermsShown()) {
        // Closing the window over the terms refuses them, as "Не согласен"
        // does; only hiding it would leave the program running with nothing
        // on the screen.
        FView.CloseDialog();
        return false;
    }
    return true;
}

}  // namespace kordalia
