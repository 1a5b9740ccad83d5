// Message building and display. A message is composed from a list of typed
// arguments: argument 0 is an English template, translated through the
// dictionary's page "Common"; the others fill its "%" placeholders or follow
// it on lines of their own. A message is raised as an Exception or shown in an
// information box. Texts are cp1251. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace kordalia {

// The kinds of message arguments by their numbers. Every number 0 to 255 is a
// kind; 9, 10, 12 and every kind above 13 have no rendering of their own.
enum class MsgKind : std::uint8_t {
    Integer = 0,
    Boolean = 1,
    Char = 2,
    Extended = 3,
    ShortString = 4,
    Pointer = 5,
    PChar = 6,
    Object = 7,
    Class = 8,
    WideChar = 9,
    PWideChar = 10,
    String = 11,
    Currency = 12,
    Variant = 13,
    Interface = 14,
};

// An object as a message names it: its class, and the name of a component.
struct ObjectRef {
    std::string className;
    std::optional<std::string> componentName;  // set when the object is a component
};

// The value of a variant argument; VariantNull is the Null variant.
struct VariantNull {};
using VariantValue = std::variant<VariantNull, std::int64_t, long double, bool, std::string>;

// One typed message argument. It holds a copy of its value, never a pointer to
// it: a pointer argument keeps only the address, an object only its names.
class MsgArg {
public:
    static MsgArg Integer(std::int32_t value);
    static MsgArg Boolean(std::uint8_t value);  // true for any non-zero value
    static MsgArg Char(char value);
    static MsgArg Extended(long double value);
    static MsgArg ShortString(std::string_view text);  // keeps the first 255 characters
    static MsgArg Pointer(const void* address);
    static MsgArg Pointer(std::uintptr_t address);
    static MsgArg PChar(const char* text);  // null: no characters
    static MsgArg Object(std::optional<ObjectRef> object);  // nothing: nil
    static MsgArg Class(std::optional<std::string> className);  // nothing: nil
    static MsgArg String(std::string text);
    static MsgArg Variant(VariantValue value);
    static MsgArg WideChar(char16_t value);
    // An argument of a kind that is rendered by its value slot only (9, 10, 12
    // and every kind above 13), with that slot. Raises Exception for the other kinds.
    static MsgArg Slot(std::uint8_t kind, std::uintptr_t slot);

    std::uint8_t Kind() const noexcept { return FKind; }

private:
    friend std::string ArgToText(const MsgArg& arg);
    using Payload = std::variant<std::int32_t, std::uint8_t, char, long double, std::string, std::uintptr_t,
                                 std::optional<ObjectRef>, std::optional<std::string>, VariantValue>;

    MsgArg(MsgKind kind, Payload value) : FKind(static_cast<std::uint8_t>(kind)), FValue(std::move(value)) {}

    std::uint8_t FKind;
    Payload FValue;
};

// The text of one argument, by its kind: decimal integers, True/False, a
// character in double quotes, floats in general format with 15 significant
// digits and the user's decimal separator, strings as they are, pointers as
// eight upper-case hexadecimal digits or nil, Class or Class(Name) for objects;
// the kinds without a rendering of their own give nil for a zero slot and
// " ?" with the kind number otherwise.
std::string ArgToText(const MsgArg& arg);

// Composes a message: args[0] is the template; it is translated, its "|"
// become CR LF, each further argument replaces the first "%" of the text so
// far (searched from the start), and those that find none follow on lines of
// their own. No arguments: an empty text.
std::string FormatMsg(std::span<const MsgArg> args);
std::string FormatMsg(std::initializer_list<MsgArg> args);

// Raises an Exception whose message is FormatMsg(args).
[[noreturn]] void RaiseMsg(std::span<const MsgArg> args);
[[noreturn]] void RaiseMsg(std::initializer_list<MsgArg> args);

// Shows FormatMsg(args) in an information box (flags 64); returns when it is closed.
void ShowMsg(std::span<const MsgArg> args);
void ShowMsg(std::initializer_list<MsgArg> args);

// Win32 message-box flags and results that callers use.
inline constexpr unsigned kMbOk = 0;
inline constexpr unsigned kMbIconStop = 16;
inline constexpr unsigned kMbIconInformation = 64;
inline constexpr int kIdOk = 1;

// Shows Text in the application-modal message box with an empty caption and
// the Win32 Flags, with the arrow cursor while it is open; returns the code of
// the button pressed.
int MsgBox(const std::string& text, unsigned flags);

// Call inside a catch block: hands the exception being handled to the
// exception report (an Exception by its message, another std::exception by
// its what()). Outside a catch block, and for exceptions of no standard class,
// sounds the default beep instead.
void ShowExceptOrBeep();

// Frees the object held in the variable, if any; the variable is already
// empty while the object is destroyed.
template <class T>
void FreeAndClear(std::unique_ptr<T>& object) noexcept {
    object.reset();
}

// Seams and hooks

// How a message box is delivered: shows Text with Caption and Flags and
// returns the code of the button pressed. The real delivery is the Windows
// message box (natively: the text on stderr, and IDOK). Tests replace it to
// see what would be shown.
using MessageBoxDelivery = std::function<int(const std::string& text, const std::string& caption, unsigned flags)>;
// Sets the delivery and returns the previous one; an empty one restores the real box.
MessageBoxDelivery SetMessageBoxDelivery(MessageBoxDelivery delivery);

// The owner of the message boxes: the native handle of the application's
// window (HWND on Windows), or null when there is none; then the box is
// task-modal, so every window of the program is disabled while it is open.
// An empty function means no owner.
void SetMessageBoxOwner(std::function<void*()> ownerWindow);

// The standard exception report that ShowExceptOrBeep hands messages to. The
// default shows the message in a box with the stop icon (flags 16) and the
// program's name as caption, through the message-box delivery.
using ExceptionReport = std::function<void(const std::string& message)>;
// Sets the report and returns the previous one; an empty one restores the default.
ExceptionReport SetExceptionReport(ExceptionReport report);

// The user's decimal separator, which floats in messages use ("." natively).
char DecimalSeparator();

}  // namespace kordalia
