// What message display needs of the platform: the real message box, the
// screen cursor, the user's decimal separator and the program's name.
// Windows has the real ones; natively the box is a line on stderr.
#pragma once

#include <string>

namespace kordalia::message_platform {

// Shows the box and returns the code of the button pressed. Owner is the
// native handle of the owner window, or null for a task-modal box.
int ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags, void* owner);

// Sets the screen cursor to the arrow for its lifetime and then back to the
// cursor it found.
class ArrowCursor {
public:
    ArrowCursor();
    ~ArrowCursor();
    ArrowCursor(const ArrowCursor&) = delete;
    ArrowCursor& operator=(const ArrowCursor&) = delete;

private:
    void* FRemembered = nullptr;  // the cursor handle found (HCURSOR)
};

char UserDecimalSeparator();

// The executable's file name without folder and extension.
std::string ProgramName();

}  // namespace kordalia::message_platform
