#include "app/setup_flow.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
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

// What the loading's thread and start-up share.
struct PayloadLoading::Shared {
    Shared(FilePath exe, FilePath temp) : executable(std::move(exe)), tempFolder(std::move(temp)) {}

    void Run() noexcept;
    void Copy(FileBytes& contents);
    void NotePiece(std::uint64_t done);

    const FilePath executable, tempFolder;

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::uint64_t> pieces;  // the bytes copied after each piece
    std::uint64_t total = 0;            // the payload's size
    bool finished = false;
    std::atomic<bool> abandoned{false};
    std::thread thread;

    // What it found, for start-up once the thread has ended.
    std::unique_ptr<HeldFile> payload;   // the temporary file; none without a payload
    std::optional<FilePath> failedFile;  // the file that could not be read or written
    std::unique_ptr<TTournament> tournament = std::make_unique<TTournament>();  // the payload's, checked
    bool checked = false;
    std::exception_ptr error;  // what start-up does not handle (no memory)
};

void PayloadLoading::Shared::Run() noexcept {
    try {
        FileBytes contents;
        Copy(contents);
        if (payload)
            checked = contents.data ? tournament->LoadCheck(payload->Path(), std::move(contents))
                                    : tournament->LoadCheck(payload->Path());
    } catch (...) {
        payload.reset();
        error = std::current_exception();
    }
    {
        const std::lock_guard lock(mutex);
        finished = true;
    }
    changed.notify_all();
}

void PayloadLoading::Shared::NotePiece(std::uint64_t done) {
    {
        const std::lock_guard lock(mutex);
        pieces.push_back(done);
    }
    changed.notify_all();
}

void PayloadLoading::Shared::Copy(FileBytes& contents) {
    std::unique_ptr<FileReader> source;
    try {
        source = std::make_unique<FileReader>(executable);
    } catch (const std::exception&) {
        failedFile = executable;
        return;
    }
    const std::optional<PayloadPlace> place = PayloadIn(executable, source->Size());
    if (!place) return;

    const FilePath folder = tempFolder.Empty() ? ExtractFilePath(executable) : tempFolder;
    const FilePath wanted = IncludeTrailingPathDelimiter(folder) + kTempFileName;
    std::unique_ptr<HeldFile> target;
    for (int n = 1; !target && n <= kNameAttempts; ++n) {
        HeldFile::Outcome outcome;
        target = HeldFile::Create(NumberedName(wanted, n), outcome);
        if (outcome == HeldFile::Outcome::Failed) break;
    }
    if (!target) {
        failedFile = wanted;
        return;
    }
    const std::uint64_t end = std::min(place->end, source->Size());
    const std::uint64_t begin = std::min(place->begin, end);
    total = end - begin;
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
    for (std::uint64_t at = begin; at < end;) {
        if (abandoned) return;  // the partial file goes with the holder
        const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(end - at, kCopyPiece));
        const std::span<std::uint8_t> bytes(contents.data ? contents.data.get() + (at - begin) : piece.data(), size);
        try {
            source->ReadAt(at, bytes);
        } catch (const std::exception&) {
            failedFile = executable;
            return;
        }
        try {
            target->Write(bytes);
        } catch (const std::exception&) {
            // A full disk: the partial file goes with the holder.
            failedFile = target->Path();
            return;
        }
        at += size;
        NotePiece(at - begin);
    }
    payload = std::move(target);
}

std::unique_ptr<PayloadLoading> PayloadLoading::Start(FilePath executable, FilePath tempFolder) {
    auto shared = std::make_unique<Shared>(std::move(executable), std::move(tempFolder));
    try {
        shared->thread = std::thread([s = shared.get()] { s->Run(); });
    } catch (const std::system_error&) {
        shared->Run();  // no thread to be had: here and now
    }
    return std::unique_ptr<PayloadLoading>(new PayloadLoading(std::move(shared)));
}

PayloadLoading::PayloadLoading(std::unique_ptr<Shared> shared) : FShared(std::move(shared)) {}

PayloadLoading::~PayloadLoading() {
    FShared->abandoned = true;
    if (FShared->thread.joinable()) FShared->thread.join();
}

void TSetupFlow::FinishLoading(PayloadLoading& loading) {
    PayloadLoading::Shared& shared = *loading.FShared;
    {
        // The bar follows the pieces in their order, however far the copy
        // had gone before start-up came to wait for it.
        StepProgress progress(FView, FSystem);
        std::size_t shown = 0;
        std::unique_lock lock(shared.mutex);
        for (;;) {
            shared.changed.wait(lock, [&] { return shared.finished || shared.pieces.size() > shown; });
            while (shown < shared.pieces.size()) {
                const std::uint64_t done = shared.pieces[shown++], total = shared.total;
                lock.unlock();
                progress(done, total);
                lock.lock();
            }
            if (shared.finished) break;
        }
    }
    if (shared.thread.joinable()) shared.thread.join();
    if (shared.error) std::rethrow_exception(shared.error);
}

void TSetupFlow::BeginSetup(const FilePath& fallbackName, std::unique_ptr<PayloadLoading> loading) {
    FView.ShowPage(kPageScale);
    if (!loading) loading = PayloadLoading::Start(FSystem.OwnExecutable(), FSystem.TempFolder());
    FinishLoading(*loading);
    PayloadLoading::Shared& found = *loading->FShared;
    if (found.failedFile) {
        FView.ShowError(std::string(kOpenError), *found.failedFile);
        return;
    }
    const FilePath fileToLoad = found.payload ? found.payload->Path() : fallbackName;

    // A full load that fails after a good check shows page Error too: a
    // partly loaded tournament is never installed.
    bool checked = found.checked;
    if (found.payload) FTournament = std::move(found.tournament);
    else checked = FTournament->LoadCheck(fileToLoad);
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
