#include "messages/message_platform.h"

#include "platform/files.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/win32/wide.h"
#else
#include <cstdio>

#include "platform/cp1251.h"
#endif

namespace kordalia::message_platform {

#ifdef _WIN32

int ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags, void* owner) {
    // Without an owner an application-modal box would leave the program's
    // windows usable; a task-modal one disables them all.
    if (!owner && (flags & MB_MODEMASK) == 0) flags |= MB_TASKMODAL;
    return MessageBoxW(static_cast<HWND>(owner), WideFromCp1251(text).c_str(), WideFromCp1251(caption).c_str(),
                       flags);
}

ArrowCursor::ArrowCursor() : FRemembered(GetCursor()) { SetCursor(LoadCursorW(nullptr, IDC_ARROW)); }

ArrowCursor::~ArrowCursor() { SetCursor(static_cast<HCURSOR>(FRemembered)); }

char UserDecimalSeparator() {
    wchar_t separator[8] = {};
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8) < 2) return '.';
    try {
        return Cp1251FromWide(std::wstring_view(separator, 1))[0];
    } catch (const std::exception&) {
        return '.';  // a separator the code page cannot hold
    }
}

#else

int ShowMessageBox(const std::string& text, const std::string& caption, unsigned, void*) {
    const std::string shown = caption.empty() ? text : caption + ": " + text;
    std::fprintf(stderr, "%s\n", Cp1251ToUtf8(shown).c_str());
    return 1;  // IDOK
}

ArrowCursor::ArrowCursor() = default;
ArrowCursor::~ArrowCursor() = default;

char UserDecimalSeparator() { return '.'; }

#endif

std::string ProgramName() {
    // A name the code page cannot hold shows those characters as their codes,
    // never as look-alike letters.
    return ChangeFileExt(ExtractFileName(ExecutablePath()), "").TextForMessage();
}

}  // namespace kordalia::message_platform
