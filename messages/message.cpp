/*
 * Renders typed message arguments to text, composes messages from a translated template, and
 * routes them to a message box, an exception or the exception report. FormatMsg turns each MsgArg
 * into text through ArgToText, translates the template with TranslateCommon, then fills the
 * placeholders; RaiseMsg, ShowMsg and MsgBox take the result from there. Every box goes through
 * Deliver, which uses the replacement delivery when one is set and otherwise the platform box with
 * the registered owner window. ShowExceptOrBeep reaches Deliver through ReportException unless a
 * report hook is set.
 */
#include "messages/message.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>
#include <utility>

#include "messages/dictionary.h"
#include "messages/message_platform.h"
#include "platform/exceptions.h"
#include "platform/random.h"

namespace kordalia {
namespace {

constexpr std::size_t kShortStringMax = 255;
constexpr int kFloatDigits = 15;

std::string_view TrueFalse(bool value) { return value ? "True" : "False"; }

std::string PointerText(std::uintptr_t address) {
    if (address == 0) return "nil";
    char text[2 * sizeof address + 1];
    // Prints at least eight upper-case hex digits, more when the address needs them; the buffer
    // holds every digit of a uintptr_t plus the terminator. 0x1A2B gives "00001A2B".
    std::snprintf(text, sizeof text, "%08llX", static_cast<unsigned long long>(address));
    return text;
}

// A finite, non-zero value rounded to 15 significant digits: the digits
// without trailing zeros and the decimal exponent of the first (1234.5 gives
// "12345" and 3).
struct RoundedDecimal {
    bool negative;
    std::string digits;
    int exponent;
};

RoundedDecimal RoundTo15Digits(long double value) {
    // printf rather than to_chars: to_chars for floating point would add 180 KB
    // of tables to the installer for a message kind it rarely shows.
    char buffer[64];
    // Fourteen digits after the point make 15 significant digits: 1234.5 prints as
    // "1.23450000000000e+03", which gives the digits "12345" and the exponent 3.
    const int length = std::snprintf(buffer, sizeof buffer, "%.*Le", kFloatDigits - 1, value);
    // The clamp keeps the end inside the buffer even if snprintf reports an error or a longer
    // text.
    const char* end = buffer + std::clamp(length, 0, static_cast<int>(sizeof buffer) - 1);
    std::string_view scientific(buffer, static_cast<std::size_t>(end - buffer));  // [-]d.dddde[+-]xx
    RoundedDecimal rounded{scientific.front() == '-', {}, 0};
    if (rounded.negative) scientific.remove_prefix(1);
    const std::size_t e = scientific.find('e');
    for (char c : scientific.substr(0, e))
        if (c != '.') rounded.digits += c;
    // The value is non-zero, so the first digit is too, and stripping the zeros never empties the
    // digits.
    rounded.digits.erase(rounded.digits.find_last_not_of('0') + 1);
    // A leading "+" is skipped because from_chars does not accept it; a "-" is parsed with the
    // number.
    const std::size_t exponentStart = e + (scientific[e + 1] == '+' ? 2 : 1);
    std::from_chars(scientific.data() + exponentStart, scientific.data() + scientific.size(), rounded.exponent);
    return rounded;
}

// A float in general format: up to 15 significant digits, fixed while the
// decimal exponent is from -4 to 14, otherwise scientific as in 1.5E20 or 2E-7.
std::string FloatText(long double value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    if (value == 0) return "0";
    const auto [negative, digits, exponent] = RoundTo15Digits(value);
    const std::string separator(1, DecimalSeparator());
    std::string text = negative ? "-" : "";
    // The exponent is the one after rounding: 999999999999999.9 rounds to 1E15 and is shown in
    // scientific form. 1.5E20 and 2E-7 take this branch too.
    if (exponent >= kFloatDigits || exponent < -4) {
        text += digits.front();
        if (digits.size() > 1) text += separator + digits.substr(1);
        return text + "E" + std::to_string(exponent);
    }
    if (exponent < 0) {
        // For 0.00125 (digits "125", exponent -3) two zeros follow the separator, giving
        // "0.00125".
        const std::string zeros(static_cast<std::size_t>(-exponent - 1), '0');
        return text + "0" + separator + zeros + digits;
    }
    const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
    // When the digits end before the separator they are padded: 1200 has the digits "12" and the
    // exponent 3, giving "1200". Otherwise 1234.5 splits into "1234" and "5".
    if (digits.size() <= whole) return text + digits + std::string(whole - digits.size(), '0');
    return text + digits.substr(0, whole) + separator + digits.substr(whole);
}

std::string ObjectText(const std::optional<ObjectRef>& object) {
    if (!object) return "nil";
    if (!object->componentName) return object->className;
    return object->className + "(" + *object->componentName + ")";
}

std::string VariantText(const VariantValue& value) {
    struct Render {
        std::string operator()(VariantNull) const { return {}; }
        std::string operator()(std::int64_t v) const { return std::to_string(v); }
        std::string operator()(long double v) const { return FloatText(v); }
        std::string operator()(bool v) const { return std::string(TrueFalse(v)); }
        std::string operator()(const std::string& v) const { return v; }
    };
    return std::visit(Render{}, value);
}

bool HasRenderingOfItsOwn(std::uint8_t kind) {
    // Kinds 0 to 8, 11 and 13 have a case of their own in ArgToText; the rest are rendered by
    // their slot.
    return kind <= 13 && kind != 9 && kind != 10 && kind != 12;
}

std::string SlotText(std::uint8_t kind, std::uintptr_t slot) {
    // For example, kind 12 with a non-zero slot gives " ?12".
    return slot == 0 ? "nil" : " ?" + std::to_string(kind);
}

MessageBoxDelivery gDelivery;
std::function<void*()> gOwnerWindow;
ExceptionReport gExceptionReport;

int Deliver(const std::string& text, const std::string& caption, unsigned flags) {
    // The cursor object lives until the delivery has returned.
    const message_platform::ArrowCursor arrow;
    if (gDelivery) return gDelivery(text, caption, flags);
    // The owner window is asked for at each delivery; a replacement delivery is never given it.
    return message_platform::ShowMessageBox(text, caption, flags, gOwnerWindow ? gOwnerWindow() : nullptr);
}

void ReportException(const std::string& message) {
    if (gExceptionReport) gExceptionReport(message);
    else Deliver(message, message_platform::ProgramName(), kMbIconStop | kMbOk);
}

}  // namespace

MsgArg MsgArg::Integer(std::int32_t value) { return {MsgKind::Integer, value}; }
MsgArg MsgArg::Boolean(std::uint8_t value) { return {MsgKind::Boolean, value}; }
MsgArg MsgArg::Char(char value) { return {MsgKind::Char, value}; }
MsgArg MsgArg::Extended(long double value) { return {MsgKind::Extended, value}; }

MsgArg MsgArg::ShortString(std::string_view text) {
    return {MsgKind::ShortString, std::string(text.substr(0, kShortStringMax))};
}

MsgArg MsgArg::Pointer(const void* address) { return Pointer(reinterpret_cast<std::uintptr_t>(address)); }
MsgArg MsgArg::Pointer(std::uintptr_t address) { return {MsgKind::Pointer, address}; }
MsgArg MsgArg::PChar(const char* text) { return {MsgKind::PChar, std::string(text ? text : "")}; }
MsgArg MsgArg::Object(std::optional<ObjectRef> object) { return {MsgKind::Object, std::move(object)}; }
MsgArg MsgArg::Class(std::optional<std::string> className) { return {MsgKind::Class, std::move(className)}; }
MsgArg MsgArg::String(std::string text) { return {MsgKind::String, std::move(text)}; }
MsgArg MsgArg::Variant(VariantValue value) { return {MsgKind::Variant, std::move(value)}; }
// A wide character has no rendering of its own, so it is stored as a kind 9 slot: zero gives nil,
// and any other value gives " ?9".
MsgArg MsgArg::WideChar(char16_t value) { return Slot(9, value); }

MsgArg MsgArg::Slot(std::uint8_t kind, std::uintptr_t slot) {
    if (HasRenderingOfItsOwn(kind))
        throw Exception("Message argument kind " + std::to_string(kind) + " carries a value of its own");
    return {static_cast<MsgKind>(kind), slot};
}

std::string ArgToText(const MsgArg& arg) {
    const auto& v = arg.FValue;
    switch (static_cast<MsgKind>(arg.Kind())) {
        case MsgKind::Integer: return std::to_string(std::get<std::int32_t>(v));
        case MsgKind::Boolean: return std::string(TrueFalse(std::get<std::uint8_t>(v) != 0));
        case MsgKind::Char: return std::string{'"', std::get<char>(v), '"'};
        case MsgKind::Extended: return FloatText(std::get<long double>(v));
        case MsgKind::ShortString:
        case MsgKind::PChar:
        case MsgKind::String: return std::get<std::string>(v);
        case MsgKind::Pointer: return PointerText(std::get<std::uintptr_t>(v));
        case MsgKind::Object: return ObjectText(std::get<std::optional<ObjectRef>>(v));
        case MsgKind::Class: return std::get<std::optional<std::string>>(v).value_or("nil");
        case MsgKind::Variant: return VariantText(std::get<VariantValue>(v));
        // Only slot kinds reach here, and the factories that make them, Slot and WideChar, always
        // store a uintptr_t.
        default: return SlotText(arg.Kind(), std::get<std::uintptr_t>(v));
    }
}

std::string FormatMsg(std::span<const MsgArg> args) {
    if (args.empty()) return {};
    // The template is translated before its "|" are replaced, so dictionary keys keep the "|"
    // form.
    std::string text = TranslateCommon(ArgToText(args[0]));
    // The search resumes after the inserted CR LF: "a|b|" becomes "a\r\nb\r\n".
    for (std::size_t bar = text.find('|'); bar != std::string::npos; bar = text.find('|', bar + 2))
        text.replace(bar, 1, "\r\n");
    std::size_t i = 1;
    for (; i < args.size(); ++i) {
        // Each search starts at the beginning, so a "%" inside an argument already inserted is the
        // next one filled: "%: %" with "50%" and "x" gives "50x: %".
        const std::size_t placeholder = text.find('%');
        if (placeholder == std::string::npos) break;
        text.replace(placeholder, 1, ArgToText(args[i]));
    }
    // The index carries on from the loop above, so only the arguments left once no "%" remained
    // are appended.
    for (; i < args.size(); ++i) text += "\r\n" + ArgToText(args[i]);
    return text;
}

std::string FormatMsg(std::initializer_list<MsgArg> args) { return FormatMsg(std::span(args.begin(), args.size())); }

void RaiseMsg(std::span<const MsgArg> args) { throw Exception(FormatMsg(args)); }
void RaiseMsg(std::initializer_list<MsgArg> args) { RaiseMsg(std::span(args.begin(), args.size())); }

void ShowMsg(std::span<const MsgArg> args) { MsgBox(FormatMsg(args), kMbIconInformation); }
void ShowMsg(std::initializer_list<MsgArg> args) { ShowMsg(std::span(args.begin(), args.size())); }

int MsgBox(const std::string& text, unsigned flags) { return Deliver(text, "", flags); }

void ShowExceptOrBeep() {
    const std::exception_ptr current = std::current_exception();
    // Outside a catch block there is no current exception, and the beep is all that happens.
    if (!current) {
        DefaultBeep();
        return;
    }
    try {
        // Rethrowing sorts the exception by type; Exception is tried first, so its Message() is
        // what gets reported.
        std::rethrow_exception(current);
    } catch (const Exception& e) {
        ReportException(e.Message());
    } catch (const std::exception& e) {
        ReportException(e.what());
    } catch (...) {
        DefaultBeep();
    }
}

MessageBoxDelivery SetMessageBoxDelivery(MessageBoxDelivery delivery) {
    // Deliver tests the stored function, so an empty one brings back the platform box.
    return std::exchange(gDelivery, std::move(delivery));
}

void SetMessageBoxOwner(std::function<void*()> ownerWindow) { gOwnerWindow = std::move(ownerWindow); }

ExceptionReport SetExceptionReport(ExceptionReport report) {
    return std::exchange(gExceptionReport, std::move(report));
}

char DecimalSeparator() { return message_platform::UserDecimalSeparator(); }

}  // namespace kordalia
