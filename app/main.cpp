// The installer's program entry: the modules start, the two windows are
// created, start-up loads the payload, and the message loop runs until the
// dialog is closed or the application is told to end.
#include <windows.h>

#include "app/modules.h"
#include "app/scale_form.h"
#include "app/setup_form.h"
#include "messages/message.h"
#include "platform/win32/application.h"

namespace kordalia {
namespace {

int RunInstaller() {
    Application().Initialize();
    Application().OnException = [] { ShowExceptOrBeep(); };
    ScaleForm = Application().CreateForm<TScaleForm>();
    SetupForm = Application().CreateForm<TSetupForm>(*ScaleForm);
    // A message box comes in front of whichever window is on the screen.
    SetMessageBoxOwner([]() -> void* {
        if (ScaleForm && ScaleForm->Visible()) return ScaleForm->Handle();
        return SetupForm && SetupForm->Visible() ? SetupForm->Handle() : nullptr;
    });
    SetupForm->BeginSetup(FilePath());
    ScaleForm->HideForm();
    Application().Run();  // shows the main window, the dialog, again
    return 0;
}

}  // namespace
}  // namespace kordalia

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    using namespace kordalia;
    int exitCode = 1;
    try {
        StartModules();
        try {
            exitCode = RunInstaller();
        } catch (...) {
            // An error that start-up does not handle (the executable or the
            // temporary file cannot be opened) ends the program with its report.
            ShowExceptOrBeep();
            Application().DestroyForms();
        }
    } catch (...) {
        ShowExceptOrBeep();
    }
    SetMessageBoxOwner({});
    ScaleForm = nullptr;
    SetupForm = nullptr;
    EndModules();
    return exitCode;
}
