#include "app/setup_form.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "app/buttons.h"
#include "app/scale_form.h"
#include "controls/drawing.h"
#include "platform/cp1251.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/pe_image.h"
#include "platform/win32/application.h"
#include "platform/win32/wide.h"
#include "store/cipher_reg.h"

namespace kordalia {

TSetupForm* SetupForm = nullptr;
std::string GameFolder;

namespace {

constexpr int kDesignClientWidth = 688;
constexpr int kDesignClientHeight = 453;
constexpr int kDesignPixelsPerInch = 96;

constexpr std::string_view kTempFileName = "temp.trn";

class FileHandle {
public:
    explicit FileHandle(HANDLE h) : h_(h) {}
    ~FileHandle() { Close(); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    bool Valid() const noexcept { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    HANDLE Get() const noexcept { return h_; }
    void Close() noexcept {
        if (Valid()) CloseHandle(h_);
        h_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE h_;
};

// What start-up needs of an executable file: its image size and where its
// payload may end (more than one place for a signed file whose signing tool
// padded it), read through a read-only mapping of all of it; image size 0
// when the file cannot be opened or mapped.
struct OwnLayout {
    PeLayout layout;
    std::vector<std::uint64_t> payloadEnds;  // most likely first; empty when the file could not be read
};

OwnLayout ReadOwnLayout(const std::string& fileName) {
    FileHandle file(CreateFileW(WideFromCp1251(fileName).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) return {};
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart <= 0) return {};
    FileHandle mapping(CreateFileMappingW(file.Get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (!mapping.Valid()) return {};
    const void* view = MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, 0);
    if (!view) return {};
    const std::span<const std::uint8_t> bytes(static_cast<const std::uint8_t*>(view),
                                              static_cast<std::size_t>(size.QuadPart));
    OwnLayout own{ReadPeLayout(bytes), {}};
    own.payloadEnds = PayloadEnds(own.layout, bytes);
    UnmapViewOfFile(view);
    return own;
}

// Copies the bytes [from, to) of the executable into a new file Target that
// nobody else may open meanwhile. Raises "Cannot open file" for the
// executable and "Cannot create file" for the target.
void CopyPayload(const std::string& executable, std::uint64_t from, std::uint64_t to, const std::string& target) {
    FileHandle source(CreateFileW(WideFromCp1251(executable).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                  nullptr));
    if (!source.Valid()) throw EFOpenError(executable);
    FileHandle out(CreateFileW(WideFromCp1251(target).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out.Valid()) throw EFCreateError(target);
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(from);
    if (to <= from || !SetFilePointerEx(source.Get(), at, nullptr, FILE_BEGIN)) return;
    // Large blocks: a payload of tens of megabytes goes across in a few dozen calls.
    std::vector<std::uint8_t> buffer(std::min<std::uint64_t>(to - from, 4u << 20));
    for (std::uint64_t left = to - from; left > 0;) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::uint64_t>(left, buffer.size()));
        DWORD got = 0, put = 0;
        if (!ReadFile(source.Get(), buffer.data(), chunk, &got, nullptr) || got == 0) throw EReadError();
        if (!WriteFile(out.Get(), buffer.data(), got, &put, nullptr) || put != got) throw EWriteError();
        left -= got;
    }
}

void AppendZeroBytes(const std::string& fileName, std::uint64_t count) {
    FileHandle file(CreateFileW(WideFromCp1251(fileName).c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    const std::uint8_t zeros[8] = {};
    DWORD put = 0;
    if (!file.Valid() || count > sizeof zeros ||
        !WriteFile(file.Get(), zeros, static_cast<DWORD>(count), &put, nullptr) || put != count)
        throw EFCreateError(fileName);
}

std::uint64_t FileSizeOf(const std::string& fileName) {
    FileHandle file(CreateFileW(WideFromCp1251(fileName).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) throw EFOpenError(fileName);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.Get(), &size)) throw EFOpenError(fileName);
    return static_cast<std::uint64_t>(size.QuadPart);
}

// A picture of the tournament, or none when the slot is empty or its data
// cannot be decoded (the installation does not need it).
std::unique_ptr<TGraphic> PictureOrNone(const TTournament& tournament, int slot) {
    try {
        return tournament.GetPicture(slot);
    } catch (const EInvalidGraphic&) {
        return nullptr;
    }
}

}  // namespace

std::string NotInstalledMessage() {
    return std::string("На Вашем компьютере не установлена программа \"КОРДАЛИЯ\"."
                       "Текущую версию Вы можете получить по адресу "_cp) +
           kDownloadAddress;
}

std::uint32_t OwnImageSize(const std::string& fileName) { return ReadOwnLayout(fileName).layout.imageSize; }

std::string GetTempFolder() {
    wchar_t buffer[1024] = {};
    const DWORD length = GetTempPathW(1023, buffer);
    return length > 0 && length < 1024 ? Cp1251FromWide(std::wstring_view(buffer, length)) : std::string();
}

void StartGame(const std::string& gameFolder) {
    const std::wstring program = WideFromCp1251(gameFolder + "kordalia.exe");
    // The program named exactly, and quoted on its command line, so that a
    // folder with blanks ("C:\Program Files\...") starts the game and not a
    // program named after the folder's first word.
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOW;
    PROCESS_INFORMATION process{};
    if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &process)) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
}

TSetupForm::TSetupForm() : TForm("SetupForm", TBorderStyle::bsNone) {
    SetCaption("SetupForm");
    SetBounds(235, 141, Width(), Height());
    SetClientSize(kDesignClientWidth, kDesignClientHeight);
    WindowState = TWindowState::wsMaximized;
    SetEnabled(false);

    Wall = std::make_unique<TWallPaper>(this, "Wall");
    Wall->SetAlign(TAlign::alClient);

    RunString = std::make_unique<TPanel>(this, "RunString");
    RunString->SetAlign(TAlign::alBottom);
    RunString->SetHeight(51);
    RunString->SetBorderWidth(3);
    RunString->Font.SetColor(clRed);
    Panel5 = std::make_unique<TPanel>(RunString.get(), "Panel5");
    Panel5->SetAlign(TAlign::alClient);
    Panel5->SetBevelOuter(TBevelCut::bvLowered);
    RunLabel1 = std::make_unique<TRunLabel>(Panel5.get(), "RunLabel1");
    RunLabel1->SetAlign(TAlign::alClient);
    RunLabel1->SetLabelStyle(rlRaised);
    RunLabel1->SetSteps(20);
    RunLabel1->SetColor(clNavy);
    RunLabel1->SetShadowColor(clGray);
    RunLabel1->SetHighLightColor(clWhite);
    RunLabel1->Font.SetName("Times New Roman");
    RunLabel1->Font.SetHeight(32);
    RunLabel1->Font.SetStyle(fsBold | fsItalic);
    RunLabel1->Font.SetColor(clYellow);
    RunLabel1->Font.SetCharset(RUSSIAN_CHARSET);
    RunLabel1->SetText(TStringList{std::string("Running_label"), std::string("Label_Running")});
    RunLabel1->SetActive(true);

    CommP = std::make_unique<TPanel>(this, "CommP");
    CommP->SetBounds(16, 8, 617, 373);
    CommP->SetBorderWidth(6);
    CommP->Hide();
    CommP1 = std::make_unique<TPanel>(CommP.get(), "CommP1");
    CommP1->SetAlign(TAlign::alClient);
    CommP1->SetBevelOuter(TBevelCut::bvLowered);
    CommP1->SetBorderWidth(6);
    Label1 = std::make_unique<TLabel>(CommP1.get(), "Label1", std::string("Условия проведения турнира"_cp));
    Label1->SetAlign(TAlign::alTop);
    Label1->SetHeight(20);
    Label1->Alignment = TAlignment::taCenter;
    Label1->Font.SetName("MS Sans Serif");
    Label1->Font.SetHeight(16);
    Label1->Font.SetStyle(fsBold);
    Label1->Font.SetColor(clWindowText);
    RComm = std::make_unique<TRichEdit>(CommP1.get(), "RComm", "RComm");
    RComm->SetBounds(7, 31, 587, 274);
    Button2 = MakeButton(CommP1.get(), "Button2", "Согласен"_cp, 344, 311, [this] { Button2Click(); });
    Button3 = MakeButton(CommP1.get(), "Button3", "Не согласен"_cp, 472, 311, [this] { Button3Click(); });

    const int ppi = ScreenPixelsPerInch();
    if (ppi > 0 && ppi != kDesignPixelsPerInch) ScaleBy(ppi, kDesignPixelsPerInch);

    OnCreate = [this] { FormCreate(); };
    OnDestroy = [this] { FormDestroy(); };
    OnClose = [this](TCloseAction& action) { FormClose(action); };
}

TSetupForm::~TSetupForm() = default;

void TSetupForm::FormCreate() { FTournament = std::make_unique<TTournament>(); }

void TSetupForm::FormDestroy() {
    if (Visible()) ShowWindow(Handle(), SW_MINIMIZE);
    FTournament.reset();
}

void TSetupForm::FormClose(TCloseAction& action) {
    if (FInstalled) {
        ShowPage(kPageEnded);
    } else if (CommP->Visible()) {
        // Closing the window over the terms refuses them, as "Не согласен"
        // does; only hiding it would leave the program running with nothing
        // on the screen.
        action = TCloseAction::caNone;
        ScaleForm->Close();
    }
}

void TSetupForm::Button2Click() { ContinueSetup(); }

void TSetupForm::Button3Click() { ScaleForm->Close(); }

void TSetupForm::ShowPage(int index) {
    ScaleForm->NB->SetPageIndex(index);
    ScaleForm->ShowForm();
    ScaleForm->Repaint();
}

void TSetupForm::ShowError(const std::string& text) {
    ScaleForm->NB->SetPageIndex(kPageError);
    ScaleForm->ErrorText->SetCaption(text);
    ScaleForm->ShowForm();
    ScaleForm->Repaint();
}

void TSetupForm::BeginSetup(const std::string& fallbackName) {
    ShowPage(kPageScale);
    const std::string executable = Application().ExeName();
    const OwnLayout own = ReadOwnLayout(executable);
    const std::uint64_t fileSize = FileSizeOf(executable);
    std::vector<std::uint64_t> ends = own.payloadEnds;
    if (ends.empty()) ends.push_back(fileSize);

    std::string fileToLoad = fallbackName;
    if (own.layout.imageSize != fileSize) {
        fileToLoad = GetTempFolder() + std::string(kTempFileName);
        CopyPayload(executable, own.layout.imageSize, ends.front(), fileToLoad);
    }
    bool checked = FTournament->LoadCheck(fileToLoad);
    // A signed release whose signing tool padded the payload: the padding's
    // zero bytes are given back one at a time.
    for (std::size_t i = 1; !checked && fileToLoad != fallbackName && i < ends.size(); ++i) {
        AppendZeroBytes(fileToLoad, ends[i] - ends[i - 1]);
        checked = FTournament->LoadCheck(fileToLoad);
    }

    const std::string openError = std::string("Ошибка при открытии файла турнира "_cp) + fileToLoad;
    if (!checked) {
        ShowError(openError);
    } else if (!FTournament->LoadFull()) {
        // Checked but not readable in full: page Error, so that no part of it is installed.
        ShowError(openError);
    } else {
        FillFromTournament();
        ShowPage(kPageStart);
    }
    if (fileToLoad != fallbackName) DeleteFileW(WideFromCp1251(fileToLoad).c_str());
}

void TSetupForm::FillFromTournament() {
    FTournament->GetTerms(RComm->Lines());
    ScaleForm->TourName->SetCaption(FTournament->Name());
    if (const auto wallpaper = PictureOrNone(*FTournament, 8)) {
        // In this order: centring resets stretching, and the two shifts share one stored value.
        Wall->SetPicture(wallpaper.get());
        Wall->SetStretch(static_cast<tWallStretch>(FTournament->GetStretch()));
        Wall->SetCenter(FTournament->GetCenter());
        Wall->SetHShift(static_cast<std::uint16_t>(FTournament->GetShift(1)));
        Wall->SetVShift(static_cast<std::uint16_t>(FTournament->GetShift(0)));
    }
    if (const auto banner = PictureOrNone(*FTournament, 11)) ScaleForm->iP1->SetPicture(banner.get());
    else ScaleForm->B1Panel->Hide();
    if (const auto front = PictureOrNone(*FTournament, 10)) ScaleForm->iP2->SetPicture(front.get());
    else ScaleForm->B2Panel->Hide();
    if (FTournament->Lines().Count() > 0) {
        RunLabel1->SetText(FTournament->Lines());
    } else {
        RunLabel1->Text().Clear();
        RunLabel1->Text().Add(std::string("Установка турнирного выпуска"_cp));
    }
    ShowForm();
    Repaint();
}

void TSetupForm::ContinueSetup() {
    if (RComm->Lines().Count() >= 1) {
        if (!CommP->Visible()) {
            CenterControl(*CommP, *this);
            SetEnabled(true);
            CommP->Show();
            ScaleForm->HideForm();
            return;
        }
        SetEnabled(false);
        CommP->Hide();
        ScaleForm->ShowForm();
    }
    GameFolder = CipherReg().ReadStoreString("", "Kordalia", "");
    if (GameFolder.empty() || !DirectoryExists(GameFolder)) {
        ShowError(NotInstalledMessage());
        return;
    }
    FTargetFile = GameFolder + "Tournament\\";
    if (FTournament->IsInstalled(FTournament->Name(), false)) {
        FTargetFile = FTournament->FileName();
        ShowPage(kPageYN);
        return;
    }
    FTargetFile += ChangeFileExt(ExtractFileName(Application().ExeName()), ".trn");
    CopyTournament();
}

void TSetupForm::CopyTournament() {
    const std::string folder = ExtractFilePath(FTargetFile);
    ForceDirectories(folder);
    if (!DirectoryExists(folder)) {
        ShowError(std::string("Ошибка при создании директория "_cp) + folder);
        return;
    }
    ScaleForm->ScaleText->SetCaption(std::string("Ждите. Идет копирование..."_cp));
    ShowPage(kPageScale);
    try {
        FTournament->SaveToFile(FTargetFile);
        FTournament->RecordInstalled();
        MessageBeep(0);
        HideForm();
        FInstalled = true;
        ShowPage(kPageEnded);
    } catch (const std::exception&) {
        ShowError(std::string("Ошибка при копировании файла "_cp) + FTargetFile);
    }
}

}  // namespace kordalia
