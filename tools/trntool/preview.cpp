#include "tools/trntool/preview.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "platform/exceptions.h"
#include "tools/trntool/description.h"
#include "tools/trntool/release.h"
#include "tools/trntool/tool.h"
#include "tools/trntool/tool_files.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace kordalia::trntool {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// The driver waits at most a few seconds for each page; a new Wine prefix
// takes the longest, tens of seconds on a busy machine.
constexpr auto kDriverTimeout = 300s;

struct Image {
    const char* name;
    const char* what;
};
constexpr std::array<Image, 3> kImages = {{
    {"start.png", "page Start with the banner running"},
    {"terms.png", "the terms panel"},
    {"ended.png", "page Ended"},
}};

std::string Lowercase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string TextOfFile(const fs::path& path) {
    std::error_code ec;
    if (!fs::exists(path, ec)) return {};
    const Bytes bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

std::string LastLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const std::size_t start = text.find_last_of('\n');
    return start == std::string::npos ? text : text.substr(start + 1);
}

// The release the input stands for: a release as it is; a tournament file or
// a description made into one with the stub.
Bytes ReleaseOf(const PreviewRequest& request) {
    const std::string name = PathToUtf8(request.input);
    Bytes input = ReadFileBytes(request.input);
    if (input.size() >= 2 && input[0] == 'M' && input[1] == 'Z') {
        try {
            CheckRelease(input);
        } catch (const Exception& e) {
            throw Exception(name + ": " + e.Message());
        }
        return input;
    }
    if (Lowercase(PathToUtf8(request.input.extension())) == ".json") {
        Warnings warnings;  // about the deals: pack and build tell them
        input = PackDescriptionFile(request.input, warnings, false);
    }
    std::error_code ec;
    if (!fs::exists(request.stub, ec))
        throw Exception("no installer stub: " + PathToUtf8(request.stub) +
                        " does not exist (trnsetup.exe is looked for beside trntool; name another with --stub PATH)");
    return BuildRelease(ReadFileBytes(request.stub), PathToUtf8(request.stub), input, name);
}

fs::path DriverPath(const PreviewRequest& request) {
    std::error_code ec;
    if (request.driver) {
        if (!fs::is_regular_file(*request.driver, ec))
            throw Exception("no preview driver: " + PathToUtf8(*request.driver) + " does not exist");
        return *request.driver;
    }
    for (const fs::path& folder : {request.stub.parent_path(), ExecutableFolder()}) {
        const fs::path candidate = folder / "trnpreview.exe";
        if (fs::is_regular_file(candidate, ec)) return candidate;
    }
    throw Exception("no preview driver: trnpreview.exe is neither beside the stub (" +
                    PathToUtf8(request.stub.parent_path()) +
                    ") nor beside trntool; it is built with the stub (name it with --driver PATH)");
}

// A folder of this run's own under the system's temporary folder, removed
// with everything in it when the run ends, however it ends.
class WorkFolder {
public:
    WorkFolder() {
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
#ifdef _WIN32
        const auto process = GetCurrentProcessId();
#else
        const auto process = getpid();
#endif
        FPath = fs::temp_directory_path() /
                ("trntool-preview-" + std::to_string(process) + "-" + std::to_string(stamp));
        std::error_code ec;
        if (!fs::create_directory(FPath, ec))
            throw Exception("cannot create the folder " + PathToUtf8(FPath) + ": " + ec.message());
    }
    ~WorkFolder() {
        std::error_code ec;
        fs::remove_all(FPath, ec);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    const fs::path& Path() const noexcept { return FPath; }

private:
    fs::path FPath;
};

// The size a PNG file's header gives, "W x H".
std::string PngSize(std::span<const std::uint8_t> png) {
    if (png.size() < 24) return "?";
    const auto word = [&](std::size_t at) {
        return std::to_string(std::uint32_t{png[at]} << 24 | std::uint32_t{png[at + 1]} << 16 |
                              std::uint32_t{png[at + 2]} << 8 | std::uint32_t{png[at + 3]});
    };
    return word(16) + " x " + word(20);
}

// Copies the driver's images into the output folder. An image of an earlier
// preview that this one did not make (terms of a tournament that no longer
// has any) is removed, so that no folder mixes two previews.
void PublishImages(const fs::path& images, const fs::path& output, std::ostream& out) {
    std::vector<std::pair<const Image*, Bytes>> made;
    std::error_code ec;
    for (const Image& image : kImages)
        if (fs::exists(images / image.name, ec)) made.emplace_back(&image, ReadFileBytes(images / image.name));
    if (made.empty()) throw Exception("the preview driver saved no images");
    fs::create_directories(output, ec);
    if (ec) throw Exception("cannot create the folder " + PathToUtf8(output) + ": " + ec.message());
    for (const Image& image : kImages)
        if (std::none_of(made.begin(), made.end(), [&](const auto& m) { return m.first == &image; }))
            fs::remove(output / image.name, ec);
    for (const auto& [image, bytes] : made) {
        WriteFileAtomically(output / image->name, bytes);
        out << "wrote " << PathToUtf8(output / image->name) << " (" << PngSize(bytes) << "): " << image->what << "\n";
    }
}

// Why the driver failed, from its exit status and what it printed: status 1
// is the release stopping elsewhere than on the way to page Ended.
[[noreturn]] void DriverFailed(unsigned long status, const fs::path& log, const fs::path& errors) {
    if (status == 1) throw Exception("the release stops on " + LastLine(TextOfFile(log)));
    std::string why = LastLine(TextOfFile(errors));
    if (why.empty()) why = "exit status " + std::to_string(status);
    throw Exception("the preview driver failed: " + why);
}

#ifdef _WIN32

std::wstring Quoted(const fs::path& path) { return L"\"" + path.wstring() + L"\""; }

HANDLE InheritableFile(const fs::path& path) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw Exception("cannot write " + PathToUtf8(path));
    return file;
}

// The release on this very system: the driver leaves it before it would
// install, and sets nothing in the registry.
void RunDriver(const PreviewRequest& request, const fs::path& driver, const fs::path& release,
               const fs::path& images, const fs::path& work, std::ostream& err) {
    if (request.screenGiven)
        err << "trntool preview: note: on Windows the release shows on this screen, at its size and pixels per inch; "
               "--size and --dpi are for Wine\n";
    const fs::path log = work / "driver.log", errors = work / "driver.err";
    std::wstring commandLine = Quoted(driver) + L" " + Quoted(release) + L" --out " + Quoted(images);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = nullptr;
    si.hStdOutput = InheritableFile(log);
    si.hStdError = InheritableFile(errors);
    PROCESS_INFORMATION pi{};
    const BOOL started = CreateProcessW(driver.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                        nullptr, nullptr, &si, &pi);
    CloseHandle(si.hStdOutput);
    CloseHandle(si.hStdError);
    if (!started)
        throw Exception("cannot start the preview driver " + PathToUtf8(driver) + " (Windows error " +
                        std::to_string(GetLastError()) + ")");
    const auto waitMs = static_cast<DWORD>(std::chrono::milliseconds(kDriverTimeout).count());
    const bool ended = WaitForSingleObject(pi.hProcess, waitMs) == WAIT_OBJECT_0;
    if (!ended) TerminateProcess(pi.hProcess, 1);
    DWORD status = 0;
    GetExitCodeProcess(pi.hProcess, &status);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    if (!ended)
        throw Exception("the preview driver did not end within " + std::to_string(kDriverTimeout.count()) + " s");
    if (status != 0) DriverFailed(status, log, errors);
}

constexpr bool kShowsEnded = false;

#else

// A program found in PATH as a shell finds it.
std::optional<fs::path> FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    while (true) {
        const std::size_t colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        const fs::path candidate = fs::path(folder.empty() ? "." : std::string(folder)) / name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        if (colon == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(colon + 1);
    }
}

fs::path RequireProgram(const std::string& name, const std::string& what) {
    if (auto found = FindProgram(name)) return *found;
    throw Exception(what + " is not installed (no " + name +
                    " in PATH): run scripts/setup.sh, which installs Wine and Xvfb");
}

volatile std::sig_atomic_t gStopAsked = 0;

void AskToStop(int) { gStopAsked = 1; }

// While it lives, Ctrl+C or a request to terminate ends the run through the
// destructors, which stop Wine and Xvfb and remove the prefix, instead of
// leaving them behind.
class StopSignals {
public:
    StopSignals() {
        struct sigaction action {};
        action.sa_handler = AskToStop;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &action, &FOld[i]);
    }
    ~StopSignals() {
        for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &FOld[i], nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    static constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};
    std::array<struct sigaction, 3> FOld{};
};

// A program started with its own environment; its output goes to a file (or
// nowhere), and one more open file can be handed to it as descriptor 3. One
// still running when this goes is killed.
class Child {
public:
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
          const fs::path& output = {}, const fs::path& errors = {}, int descriptor3 = -1) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, output.empty() ? "/dev/null" : output.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errors.empty() ? "/dev/null" : errors.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (descriptor3 >= 0) posix_spawn_file_actions_adddup2(&actions, descriptor3, 3);
        std::vector<char*> args, env;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        for (const std::string& e : environment) env.push_back(const_cast<char*>(e.c_str()));
        args.push_back(nullptr);
        env.push_back(nullptr);
        const int error = posix_spawnp(&FPid, args[0], &actions, nullptr, args.data(), env.data());
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0) throw Exception("cannot start " + argv[0] + ": " + std::strerror(error));
    }
    ~Child() {
        if (FPid <= 0) return;
        kill(FPid, SIGKILL);
        waitpid(FPid, nullptr, 0);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The exit status once the program has ended (-1 when a signal ended
    // it), waiting at most Timeout, or until this process is asked to stop
    // when Interruptible; none while it still runs.
    std::optional<int> Wait(std::chrono::milliseconds timeout, bool interruptible = false) {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (true) {
            int status = 0;
            const pid_t done = waitpid(FPid, &status, WNOHANG);
            if (done == FPid) {
                FPid = 0;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            if (done < 0 || std::chrono::steady_clock::now() >= until || (interruptible && gStopAsked))
                return std::nullopt;
            std::this_thread::sleep_for(10ms);
        }
    }
    void Signal(int signal) {
        if (FPid > 0) kill(FPid, signal);
    }

private:
    pid_t FPid = 0;
};

// A virtual display of the screen's size, and its name for DISPLAY.
class VirtualDisplay {
public:
    VirtualDisplay(const fs::path& xvfb, int width, int height) {
        int pipe[2];
        if (pipe2(pipe, O_CLOEXEC) != 0) throw Exception(std::string("cannot start Xvfb: ") + std::strerror(errno));
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        try {
            FServer.emplace(std::vector<std::string>{xvfb.string(), "-displayfd", "3", "-screen", "0", screen,
                                                     "-nolisten", "tcp"},
                            std::vector<std::string>(environ, environ + EnvironmentSize()), fs::path(), fs::path(),
                            pipe[1]);
        } catch (...) {
            close(pipe[0]);
            close(pipe[1]);
            throw;
        }
        close(pipe[1]);
        std::string number;
        pollfd ready{pipe[0], POLLIN, 0};
        char c = 0;
        while (poll(&ready, 1, 10000) > 0 && read(pipe[0], &c, 1) == 1 && c != '\n') number += c;
        close(pipe[0]);
        if (number.empty() || c != '\n') throw Exception("Xvfb did not open a " + screen + " display");
        FName = ":" + number;
    }
    ~VirtualDisplay() {
        FServer->Signal(SIGTERM);
        FServer->Wait(2s);
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    const std::string& Name() const noexcept { return FName; }

private:
    static std::size_t EnvironmentSize() {
        std::size_t n = 0;
        while (environ[n]) ++n;
        return n;
    }
    std::optional<Child> FServer;
    std::string FName;
};

// This process's environment for Wine in Prefix on Display.
std::vector<std::string> WineEnvironment(const fs::path& prefix, const std::string& display, bool newPrefix) {
    static constexpr std::array<std::string_view, 5> kSet = {"WINEPREFIX", "DISPLAY", "WINEDEBUG", "WINEDLLOVERRIDES",
                                                            "WINEARCH"};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string_view entry(*e);
        const std::string_view name = entry.substr(0, entry.find('='));
        if (std::find(kSet.begin(), kSet.end(), name) == kSet.end()) env.emplace_back(entry);
    }
    env.push_back("WINEPREFIX=" + prefix.string());
    env.push_back("DISPLAY=" + display);
    env.push_back("WINEDEBUG=-all");
    // No dialogs offering to install Mono or Gecko while a new prefix is made.
    env.push_back("WINEDLLOVERRIDES=mscoree,mshtml=");
    // A copied prefix keeps its own architecture; a new one is 32-bit, as the installer is.
    if (newPrefix) env.push_back("WINEARCH=win32");
    return env;
}

// Wine brings a prefix up to date, rewriting the system's files in it, when
// the prefix's .update-timestamp is not the time of Wine's own wine.inf.
bool PrefixIsCurrent(const fs::path& prefix, const fs::path& wine) {
    std::error_code ec;
    const fs::path inf = fs::canonical(wine, ec).parent_path().parent_path() / "share" / "wine" / "wine.inf";
    struct stat info {};
    if (ec || stat(inf.c_str(), &info) != 0) return false;
    std::string stamp = TextOfFile(prefix / ".update-timestamp");
    while (!stamp.empty() && std::isspace(static_cast<unsigned char>(stamp.back()))) stamp.pop_back();
    return stamp == std::to_string(info.st_mtime);
}

// The system's programs and libraries of a prefix, which Wine only reads
// while the prefix is current.
bool IsSystemBinary(const fs::path& relative) {
    static constexpr std::array<std::string_view, 10> kExtensions = {".dll", ".exe", ".drv", ".sys", ".ocx",
                                                                    ".acm", ".cpl", ".ax",  ".tlb", ".nls"};
    const std::string text = relative.generic_string();
    const std::string extension = Lowercase(relative.extension().string());
    return text.starts_with("drive_c/windows/") &&
           std::find(kExtensions.begin(), kExtensions.end(), extension) != kExtensions.end();
}

// A copy of a prepared prefix (its links kept as links: z: leads to /). The
// system's binaries, most of its 600 MB, are hard links when Wine will not
// rewrite them, which makes the copy take milliseconds instead of seconds.
void CopyPrefix(const fs::path& from, const fs::path& to, bool linkSystemBinaries) {
    std::error_code ec;
    if (!fs::is_regular_file(from / "system.reg", ec))
        throw Exception(PathToUtf8(from) + " is no Wine prefix (it has no system.reg)");
    try {
        fs::create_directory(to);
        for (auto it = fs::recursive_directory_iterator(from); it != fs::recursive_directory_iterator(); ++it) {
            const fs::path relative = it->path().lexically_relative(from);
            const fs::path target = to / relative;
            if (it->is_symlink()) {
                fs::copy_symlink(it->path(), target);
            } else if (it->is_directory()) {
                fs::create_directory(target);
            } else if (it->is_regular_file()) {
                if (linkSystemBinaries && IsSystemBinary(relative)) {
                    fs::create_hard_link(it->path(), target, ec);
                    if (!ec) continue;
                }
                fs::copy_file(it->path(), target);
            }
        }
    } catch (const fs::filesystem_error& e) {
        throw Exception("cannot copy the Wine prefix " + PathToUtf8(from) + ": " + e.what());
    }
}

std::string WindowsPath(const fs::path& path) {
    std::string text = "Z:" + fs::absolute(path).string();
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

// Where Wine's server for a prefix keeps its socket and lock: a folder named
// by the prefix's device and inode, in a folder under the temporary folder
// that the prefix's file "wineserver" names (Debian's Wine), else in
// /tmp/.wine-UID.
std::optional<fs::path> ServerFolder(const fs::path& prefix) {
    struct stat info {};
    if (stat(prefix.c_str(), &info) != 0) return std::nullopt;
    char name[64];
    std::snprintf(name, sizeof name, "server-%llx-%llx", static_cast<unsigned long long>(info.st_dev),
                  static_cast<unsigned long long>(info.st_ino));
    std::string base = TextOfFile(prefix / "wineserver");
    while (!base.empty() && std::isspace(static_cast<unsigned char>(base.back()))) base.pop_back();
    if (base.empty() || base.find('/') != std::string::npos)
        return fs::path("/tmp/.wine-" + std::to_string(getuid())) / name;
    const char* temp = std::getenv("TMPDIR");
    return fs::path(temp && *temp ? temp : "/tmp") / base / name;
}

// Stops the prefix's Wine server (and every Windows program in it) when it
// goes: before the display does, and before the prefix is removed. The
// server's folder goes too (a throw-away prefix would leave one at each run),
// and the folder above it when nothing else is left in it.
class WineServerStop {
public:
    WineServerStop(fs::path wineserver, std::vector<std::string> environment, fs::path prefix)
        : FServer(std::move(wineserver)), FEnvironment(std::move(environment)), FPrefix(std::move(prefix)) {}
    ~WineServerStop() {
        try {
            Child({FServer.string(), "-k"}, FEnvironment).Wait(10s);
        } catch (...) {
        }
        if (const std::optional<fs::path> folder = ServerFolder(FPrefix)) {
            std::error_code ec;
            fs::remove_all(*folder, ec);
            fs::remove(folder->parent_path(), ec);
        }
    }
    WineServerStop(const WineServerStop&) = delete;
    WineServerStop& operator=(const WineServerStop&) = delete;

private:
    fs::path FServer;
    std::vector<std::string> FEnvironment;
    fs::path FPrefix;
};

// The release under Wine on a virtual display, in a prefix of this run that
// goes with the work folder.
void RunDriver(const PreviewRequest& request, const fs::path& driver, const fs::path& release,
               const fs::path& images, const fs::path& work, std::ostream&) {
    const fs::path wine = RequireProgram("wine", "Wine");
    const fs::path wineserver = RequireProgram("wineserver", "Wine");
    const fs::path xvfb = RequireProgram("Xvfb", "Xvfb");
    std::optional<fs::path> prepared = request.winePrefix;
    if (!prepared)
        if (const char* given = std::getenv("KORDALIA_WINEPREFIX"); given && *given) prepared = given;
    const StopSignals stopSignals;
    const fs::path prefix = work / "prefix";
    if (prepared) CopyPrefix(*prepared, prefix, PrefixIsCurrent(*prepared, wine));

    const VirtualDisplay display(xvfb, request.width, request.height);
    const std::vector<std::string> env = WineEnvironment(prefix, display.Name(), !prepared);
    const fs::path log = work / "driver.log", errors = work / "driver.err";
    std::optional<int> status;
    {
        const WineServerStop stop(wineserver, env, prefix);
        Child run({wine.string(), driver.string(), WindowsPath(release), "--out", WindowsPath(images),
                   "--throwaway-prefix", "--dpi", std::to_string(request.ppi)},
                  env, log, errors);
        status = run.Wait(kDriverTimeout, true);
    }
    if (gStopAsked) throw Exception("stopped: the preview was asked to end");
    if (!status)
        throw Exception("the preview driver did not end within " + std::to_string(kDriverTimeout.count()) + " s");
    if (*status != 0) DriverFailed(static_cast<unsigned long>(*status), log, errors);
}

constexpr bool kShowsEnded = true;

#endif

}  // namespace

void ParseScreenSize(const std::string& text, int& width, int& height) {
    const std::size_t x = text.find('x');
    const auto number = [](std::string_view digits, int& value) {
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        return !digits.empty() && ec == std::errc() && end == digits.data() + digits.size() && value >= 320 &&
               value <= 16384;
    };
    if (x == std::string::npos || !number(std::string_view(text).substr(0, x), width) ||
        !number(std::string_view(text).substr(x + 1), height))
        throw UsageError("--size must be WIDTHxHEIGHT, each 320 to 16384 pixels, found '" + text + "'");
}

void RunPreview(const PreviewRequest& request, std::ostream& out, std::ostream& err) {
    const Bytes release = ReleaseOf(request);
    const fs::path driver = DriverPath(request);
    const WorkFolder work;
    // Copies with plain names: the Windows side gets paths it cannot misread.
    const fs::path releaseCopy = work.Path() / "release.exe";
    const fs::path driverCopy = work.Path() / "trnpreview.exe";
    const fs::path images = work.Path() / "images";
    WriteFileAtomically(releaseCopy, release);
    WriteFileAtomically(driverCopy, ReadFileBytes(driver));
    fs::create_directory(images);
    RunDriver(request, driverCopy, releaseCopy, images, work.Path(), err);
    PublishImages(images, request.output, out);
    if (!kShowsEnded) out << "page Ended is not shown on Windows: the release would install there for real\n";
}

}  // namespace kordalia::trntool
