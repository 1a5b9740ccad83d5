// The application object: the forms it owns, the message loop, termination and
// the handling of errors that leave an event handler.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_path.h"

namespace kordalia {

class TForm;

class TApplication {
public:
    TApplication() = default;
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;
    ~TApplication();

    // Registers the window classes; run once before the first form.
    void Initialize();

    // Creates a form owned by the application and runs its create handler.
    // The first form created becomes the main form: closing it ends the program.
    template <class F, class... Args>
    F* CreateForm(Args&&... args) {
        auto form = std::make_unique<F>(std::forward<Args>(args)...);
        F* raw = form.get();
        AddForm(std::move(form));
        return raw;
    }

    TForm* MainForm() const noexcept { return FMainForm; }
    // Shows the main form and runs the message loop until Terminate, then
    // destroys the forms (last created first), each after its destroy handler.
    void Run();
    // Ends the message loop at its next turn.
    void Terminate();
    bool Terminated() const noexcept { return FTerminated; }
    // Delivers every message that is waiting, then returns.
    void ProcessMessages();
    // Delivers only the waiting paint and timer messages, and answers what
    // other programs send: inside a long step the windows stay painted and
    // the banner runs, while input waits in the queue.
    void ProcessPaintMessages();
    // Drops the keyboard and mouse input that waits in the queue: what was
    // pressed during a long step is not taken as pressed after it.
    void DiscardInput();
    // Destroys the forms now (their destroy handlers first).
    void DestroyForms() noexcept;

    // The program's full path.
    FilePath ExeName() const;

    // Called inside a catch block when an event handler raised; the default
    // sounds a beep. The installer routes it to its exception report.
    std::function<void()> OnException;

private:
    void AddForm(std::unique_ptr<TForm> form);

    std::vector<std::unique_ptr<TForm>> FForms;
    TForm* FMainForm = nullptr;
    bool FTerminated = false;
};

// The program's one application object.
TApplication& Application();

// Handles the exception now being caught, as an event handler's error.
void HandleException() noexcept;

}  // namespace kordalia
