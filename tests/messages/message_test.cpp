/*
 * Checks how messages are composed and delivered. ArgToText renders each tagged argument as cp1251
 * text. FormatMsg takes the first argument as a template, fills its placeholders from the other
 * arguments and appends the rest. With a dictionary started, the template is translated before any
 * of that. ShowMsg, MsgBox, RaiseMsg and ShowExceptOrBeep end in a box delivery or an exception
 * report, both process-wide hooks. Each test that replaces a hook puts the previous one back, and
 * the dictionary fixture ends the dictionary it started after each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "messages/dictionary.h"
#include "messages/message.h"
#include "platform/cp1251.h"
#include "platform/exceptions.h"
#include "temp_folder.h"

#ifdef _WIN32
#include <windows.h>
#endif

using namespace kordalia;
using kordalia::testing::TempFolder;

namespace {

// Turns the UTF-8 literals of this file into the cp1251 bytes the code under test works in, so
// expected texts compare byte for byte.
std::string Cp(std::string_view utf8) { return Utf8ToCp1251(utf8); }

// A float's expected text written with "." and shown with the user's separator.
std::string WithSeparator(std::string text) {
    // Only the '.' placeholder is swapped, so "0.333333333333333" becomes "0,333333333333333"
    // where the user's separator is a comma.
    for (char& c : text)
        if (c == '.') c = DecimalSeparator();
    return text;
}

// kind is the number that Kind() reports for the argument's tag; text is what ArgToText must give
// for it.
struct ArgCase {
    MsgArg arg;
    int kind;
    std::string text;
};

void ExpectTexts(std::span<const ArgCase> cases) {
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // The index goes with each failure so that a wrong row in a case table can be found.
        EXPECT_EQ(cases[i].arg.Kind(), cases[i].kind) << "case " << i;
        EXPECT_EQ(ArgToText(cases[i].arg), cases[i].text) << "case " << i;
    }
}

// Any nonzero Boolean byte reads as True, not just 1. A Char is put in double quotes and the quote
// character is not escaped, so '"' gives three quotes. The nul character is kept as a byte, which
// is why its expected string is built with an explicit length of 3. Pointers print as eight
// upper-case hex digits with leading zeros (0xBEEF gives "0000BEEF"), and a null one prints as
// nil.
TEST(ArgToText, ValueKinds) {
    const ArgCase cases[] = {
        {MsgArg::Integer(0), 0, "0"},
        {MsgArg::Integer(-2147483647 - 1), 0, "-2147483648"},
        {MsgArg::Integer(2147483647), 0, "2147483647"},
        {MsgArg::Boolean(0), 1, "False"},
        {MsgArg::Boolean(1), 1, "True"},
        {MsgArg::Boolean(2), 1, "True"},
        {MsgArg::Boolean(255), 1, "True"},
        {MsgArg::Char('A'), 2, "\"A\""},
        {MsgArg::Char('"'), 2, "\"\"\""},
        {MsgArg::Char("Ж"_cp[0]), 2, Cp("\"Ж\"")},
        {MsgArg::Char('\0'), 2, std::string("\"\0\"", 3)},
        {MsgArg::Pointer(nullptr), 5, "nil"},
        {MsgArg::Pointer(std::uintptr_t{0x1234ABCD}), 5, "1234ABCD"},
        {MsgArg::Pointer(std::uintptr_t{0xBEEF}), 5, "0000BEEF"},
    };
    ExpectTexts(cases);
}

// ShortString keeps at most 255 characters, so 300 x's come back as 255, while String keeps its
// full length and an embedded nul. A null PChar reads as empty text.
TEST(ArgToText, TextKinds) {
    const std::string long300(300, 'x');
    const ArgCase cases[] = {
        {MsgArg::ShortString("abc"), 4, "abc"},
        {MsgArg::ShortString(long300), 4, std::string(255, 'x')},
        {MsgArg::ShortString(""), 4, ""},
        {MsgArg::PChar(nullptr), 6, ""},
        {MsgArg::PChar(Cp("Путь").c_str()), 6, Cp("Путь")},
        {MsgArg::String(Cp("Ключ|% открыт")), 11, Cp("Ключ|% открыт")},
        {MsgArg::String(long300), 11, long300},
        {MsgArg::String(std::string("a\0b", 3)), 11, std::string("a\0b", 3)},
    };
    ExpectTexts(cases);
}

// An object with a name shows as Class(Name), with an empty name as Class(), and without a name as
// the class alone. A missing object or class shows as nil.
TEST(ArgToText, ObjectsAndClasses) {
    const ArgCase cases[] = {
        {MsgArg::Object(std::nullopt), 7, "nil"},
        {MsgArg::Object(ObjectRef{"TButton", "Ok"}), 7, "TButton(Ok)"},
        {MsgArg::Object(ObjectRef{"TButton", ""}), 7, "TButton()"},
        {MsgArg::Object(ObjectRef{"TList", std::nullopt}), 7, "TList"},
        {MsgArg::Class(std::nullopt), 8, "nil"},
        {MsgArg::Class("TTitleGrid"), 8, "TTitleGrid"},
    };
    ExpectTexts(cases);
}

// Floats get 15 significant digits with trailing zeros dropped. The exponent form starts at 1E15
// and below 1E-4: 0.0001 stays fixed, while 0.00001 gives "1E-5". The exponent has no plus sign
// and no leading zeros, and negative zero prints as "0".
TEST(ArgToText, FloatsInGeneralFormatWith15Digits) {
    struct Case { long double value; const char* text; } cases[] = {
        {0.0L, "0"},
        {-0.0L, "0"},
        {1.0L, "1"},
        {-2.5L, "-2.5"},
        {100.0L, "100"},
        {1.0L / 3, "0.333333333333333"},
        {2.0L / 3, "0.666666666666667"},
        {123456789012345.0L, "123456789012345"},
        {999999999999999.4L, "999999999999999"},
        {999999999999999.6L, "1E15"},  // rounding to 15 digits carries into the exponent
        {1e15L, "1E15"},
        {1234567890123456.0L, "1.23456789012346E15"},
        {0.0001L, "0.0001"},
        {0.00012345L, "0.00012345"},
        {0.00001L, "1E-5"},
        {-1.5e-7L, "-1.5E-7"},
        {1.5e300L, "1.5E300"},
        {std::numeric_limits<long double>::infinity(), "INF"},
        {-std::numeric_limits<long double>::infinity(), "-INF"},
        {std::numeric_limits<long double>::quiet_NaN(), "NAN"},
    };
    for (const auto& c : cases) {
        // The text is compared after WithSeparator, so the same table holds whatever decimal
        // separator the user has set.
        EXPECT_EQ(MsgArg::Extended(c.value).Kind(), 3);
        EXPECT_EQ(ArgToText(MsgArg::Extended(c.value)), WithSeparator(c.text)) << c.text;
    }
}

// A null variant gives empty text rather than nil. A float variant follows the same separator rule
// as Extended.
TEST(ArgToText, Variants) {
    const ArgCase cases[] = {
        {MsgArg::Variant(VariantNull{}), 13, ""},
        {MsgArg::Variant(std::int64_t{-5}), 13, "-5"},
        {MsgArg::Variant(true), 13, "True"},
        {MsgArg::Variant(false), 13, "False"},
        {MsgArg::Variant(std::string("x|%")), 13, "x|%"},
        {MsgArg::Variant(2.5L), 13, WithSeparator("2.5")},
    };
    ExpectTexts(cases);
}

// These kinds show "nil" when their slot holds zero and " ?" plus the kind number otherwise;
// 0x00400000 for kind 10 gives " ?10".
TEST(ArgToText, KindsWithoutARenderingOfTheirOwnShowOnlyWhetherTheSlotIsZero) {
    const ArgCase cases[] = {
        {MsgArg::WideChar(u'Ж'), 9, " ?9"},
        {MsgArg::WideChar(0), 9, "nil"},
        {MsgArg::Slot(10, 0), 10, "nil"},
        {MsgArg::Slot(10, 0x00400000), 10, " ?10"},
        {MsgArg::Slot(12, 0x0012FF40), 12, " ?12"},  // a currency value
        {MsgArg::Slot(14, 1), 14, " ?14"},           // an interface
        {MsgArg::Slot(200, 7), 200, " ?200"},
        {MsgArg::Slot(255, 0), 255, "nil"},
    };
    ExpectTexts(cases);
    // Slot refuses, by throwing Exception, every kind that has a constructor of its own: 0 to 8,
    // 11 and 13.
    for (int kind : {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 13})
        EXPECT_THROW(MsgArg::Slot(static_cast<std::uint8_t>(kind), 1), Exception) << kind;
}

// Each argument owns a copy of its text, PChar included.
TEST(ArgToText, ArgumentsKeepCopiesOfTheirValues) {
    std::string text = "before";
    std::vector<MsgArg> args;
    args.push_back(MsgArg::String(text));
    args.push_back(MsgArg::PChar(text.c_str()));
    args.push_back(MsgArg::ShortString(text));
    // Growing the string to 1000 characters reallocates its buffer, so a PChar that had kept only
    // the pointer would now read other bytes.
    text.assign(1000, 'z');  // the old buffer is gone
    for (const MsgArg& arg : args) EXPECT_EQ(ArgToText(arg), "before");
}

struct FormatCase {
    std::vector<MsgArg> args;
    std::string text;
};

// Wraps every text as a String-kind argument; the first one becomes the template.
std::vector<MsgArg> Strings(std::initializer_list<std::string> texts) {
    std::vector<MsgArg> args;
    for (const std::string& t : texts) args.push_back(MsgArg::String(t));
    return args;
}

// Bars in the template become CRLF before any filling, so a bar inside an argument stays a bar
// ("x|%" with "p|q" gives "x\r\np|q"). Each argument replaces the first '%' still left anywhere in
// the text, including one just inserted: "A % B %" with "50%" and "x" gives "A 50% B %", then "A
// 50x B %". Arguments left over are appended, each after CRLF. A '%' with no argument stays as it
// is, and an integer template has no placeholder, so "x" is appended.
TEST(FormatMsg, FillsPlaceholdersFromTheStartAndAppendsTheRest) {
    const FormatCase cases[] = {
        {Strings({"Registry error 1", "Software\\Kordalia\\", "Software\\Kordalia\\Tournaments"}),
         "Registry error 1\r\nSoftware\\Kordalia\\\r\nSoftware\\Kordalia\\Tournaments"},
        {Strings({"A % B %", "1", "2"}), "A 1 B 2"},
        {Strings({"A % B %", "1", "2", "3"}), "A 1 B 2\r\n3"},
        {Strings({"A % B %", "50%", "x"}), "A 50x B %"},
        {Strings({"A % B %", "1"}), "A 1 B %"},
        {Strings({"%%", "a", "b", "c"}), "ab\r\nc"},
        {Strings({"x|y", "p|q"}), "x\r\ny\r\np|q"},
        {Strings({"x|%", "p|q"}), "x\r\np|q"},
        {Strings({"a||b|"}), "a\r\n\r\nb\r\n"},
        {Strings({"only"}), "only"},
        {Strings({""}), ""},
        {Strings({"", "a"}), "\r\na"},
        {{MsgArg::String("Value % of %"), MsgArg::Integer(-1), MsgArg::Boolean(1)}, "Value -1 of True"},
        {{MsgArg::Integer(42), MsgArg::String("x")}, "42\r\nx"},
        {{MsgArg::String("Grid %"), MsgArg::Object(ObjectRef{"TTitleGrid", "Grid1"})}, "Grid TTitleGrid(Grid1)"},
        {{}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatMsg(c.args), c.text) << c.text;
}

// The process-wide dictionary reading a file of the test's own.
class WithDictionary : public ::testing::Test {
protected:
    // The dictionary has to be started before it is given a file; the file goes in this fixture's
    // own temporary folder.
    void UseDictionary(std::string_view bytes) {
        StartDictionary();
        Dictionary()->SetFileName(FFolder.Write("test.dic", bytes));
    }
    void UseDictionaryFile(const FilePath& path) {
        StartDictionary();
        Dictionary()->SetFileName(path);
    }
    // Ends the dictionary started by UseDictionary or UseDictionaryFile after every test of the
    // fixture.
    void TearDown() override { EndDictionary(); }

private:
    TempFolder FFolder;
};

// For "Registry error 1", the key "Registry error" is replaced by its translation and the " 1"
// after it stays. The translation's bar then becomes CRLF, and only after that is '%' filled, with
// "HKLM|A" keeping its bar. "B" has no '%' left and is appended. A text with no entry still has
// its bars broken.
TEST_F(WithDictionary, TranslatesTheTemplateThenBreaksItsBarsThenFillsIt) {
    UseDictionary(Cp("[Common]\r\n"
                     "Registry error=Ошибка реестра|ключ %\r\n"
                     "Font Memory Error=Ошибка памяти шрифтов\r\n"
                     "Cannot open file %=Не удаётся открыть файл «%»\r\n"));
    const FormatCase cases[] = {
        {Strings({"Registry error 1", "HKLM|A", "B"}), Cp("Ошибка реестра\r\nключ HKLM|A 1\r\nB")},
        {Strings({"Registry error 2"}), Cp("Ошибка реестра\r\nключ % 2")},
        {Strings({" Font Memory Error"}), Cp(" Ошибка памяти шрифтов")},
        {Strings({"Cannot open file %", Cp("C:\\Игры\\cup.trn")}), Cp("Не удаётся открыть файл «C:\\Игры\\cup.trn»")},
        {Strings({"Untranslated|text %", "x"}), "Untranslated\r\ntext x"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatMsg(c.args), c.text) << Cp1251ToUtf8(c.text);
}

// The messages the system composes, with the checked-in Russian dictionary.
TEST_F(WithDictionary, TheSystemsMessagesInRussian) {
    // With the shipped dictionary, "Cannot open file %" gains a line break before the quoted path,
    // while the bar in the path itself survives.
    UseDictionaryFile(FilePath::FromUtf8(KORDALIA_FIXTURES "/messages/russian.dic"));
    const FormatCase cases[] = {
        {Strings({"Registry error 1", "Software\\Kordalia\\", "Software\\Kordalia\\Tournaments"}),
         Cp("Ошибка реестра 1\r\nSoftware\\Kordalia\\\r\nSoftware\\Kordalia\\Tournaments")},
        {Strings({"Registry error 2", Cp("Software\\Kordalia\\Турниры")}),
         Cp("Ошибка реестра 2\r\nSoftware\\Kordalia\\Турниры")},
        {Strings({" Font Memory Error"}), Cp(" Ошибка памяти шрифтов")},
        {Strings({"Cannot open file %", Cp("C:\\Игры\\cup|2001.trn")}),
         Cp("Не удаётся открыть файл\r\n«C:\\Игры\\cup|2001.trn»")},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatMsg(c.args), c.text) << Cp1251ToUtf8(c.text);
}

// RaiseMsg throws the same composed and translated text FormatMsg would give: the translation,
// then "\r\n7" for the leftover integer.
TEST_F(WithDictionary, RaiseMsgThrowsTheComposedText) {
    UseDictionary("[Common]\nFont Memory Error=Out of font memory\n");
    try {
        RaiseMsg({MsgArg::String(" Font Memory Error"), MsgArg::Integer(7)});
        FAIL() << "RaiseMsg returned";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), " Out of font memory\r\n7");
    }
}

// Records the boxes that would be shown, answering each with Answer.
class RecordedBoxes {
public:
    struct Box {
        std::string text, caption;
        unsigned flags;
    };
    // The delivery installed here holds this, so the recorder must stay where it was built while
    // the delivery is installed. The delivery it replaced is kept for the destructor.
    explicit RecordedBoxes(int answer = kIdOk)
        : FPrevious(SetMessageBoxDelivery([this, answer](const std::string& text, const std::string& caption,
                                                         unsigned flags) {
              boxes.push_back({text, caption, flags});
              return answer;
          })) {}
    // Restoring the saved delivery lets recorders nest: the inner one hands back to the outer one,
    // as the SettingTheDeliveryReturnsThePreviousOne test checks.
    ~RecordedBoxes() { SetMessageBoxDelivery(FPrevious); }

    std::vector<Box> boxes;

private:
    MessageBoxDelivery FPrevious;
};

TEST(Delivery, ShowMsgShowsTheComposedTextInAnInformationBox) {
    RecordedBoxes recorded;
    ShowMsg({MsgArg::String("Registry error 2"), MsgArg::String(Cp("Software\\Kordalia\\Турниры"))});
    ASSERT_EQ(recorded.boxes.size(), 1u);
    EXPECT_EQ(recorded.boxes[0].text, Cp("Registry error 2\r\nSoftware\\Kordalia\\Турниры"));
    EXPECT_EQ(recorded.boxes[0].caption, "");
    // 64 is the Win32 information-icon flag; ShowMsg gives an empty caption.
    EXPECT_EQ(recorded.boxes[0].flags, 64u);
}

TEST(Delivery, MsgBoxPassesTheFlagsAndReturnsTheButtonPressed) {
    RecordedBoxes recorded(7);  // IDNO
    // 4 | 32 is the Win32 Yes/No buttons with the question icon; MsgBox passes the flags through
    // and returns the delivery's answer unchanged.
    EXPECT_EQ(MsgBox("Install again?", 4 | 32), 7);
    ASSERT_EQ(recorded.boxes.size(), 1u);
    EXPECT_EQ(recorded.boxes[0].flags, 4u | 32u);
    EXPECT_EQ(recorded.boxes[0].caption, "");
}

TEST(Delivery, SettingTheDeliveryReturnsThePreviousOne) {
    RecordedBoxes outer;
    {
        RecordedBoxes inner;
        MsgBox("inner", 0);
        EXPECT_EQ(inner.boxes.size(), 1u);
    }
    MsgBox("outer", 0);
    ASSERT_EQ(outer.boxes.size(), 1u);
    EXPECT_EQ(outer.boxes[0].text, "outer");
}

#ifndef _WIN32
// Without Windows the text is written to stderr as its raw cp1251 bytes followed by a newline, and
// OK is returned.
TEST(Delivery, NativelyTheBoxIsALineOnStderr) {
    ::testing::internal::CaptureStderr();
    const int code = MsgBox(Cp("Ошибка реестра 1"), 64);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Ошибка реестра 1\n");
    EXPECT_EQ(code, kIdOk);
}
#else
// MsgBox shows the arrow cursor while the delivery runs, then puts back the cursor that was set
// before it.
TEST(Delivery, TheArrowCursorIsShownWhileTheBoxIsOpen) {
    const HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
    const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    SetCursor(wait);
    HCURSOR whileOpen = nullptr;
    const MessageBoxDelivery previous = SetMessageBoxDelivery([&](const std::string&, const std::string&, unsigned) {
        whileOpen = GetCursor();
        return kIdOk;
    });
    MsgBox("text", 64);
    SetMessageBoxDelivery(previous);
    EXPECT_EQ(whileOpen, arrow);
    EXPECT_EQ(GetCursor(), wait);
    // Resets the thread's cursor to the arrow after the test.
    SetCursor(arrow);
}
#endif

// What ShowExceptOrBeep does inside a catch block for an exception thrown by throwIt.
template <class Throw>
std::vector<RecordedBoxes::Box> ReportOf(Throw throwIt) {
    // The recorder is in place before the throw, and its boxes are copied out before its
    // destructor puts the previous delivery back.
    RecordedBoxes recorded;
    try {
        throwIt();
    } catch (...) {
        ShowExceptOrBeep();
    }
    return recorded.boxes;
}

// Each kind of exception ends in one box with a caption of "messages_tests" and flags 16, the
// Win32 stop icon. Exceptions other than Exception give their what() text.
TEST(ShowExceptOrBeep, ReportsTheExceptionBeingHandledInAStopBox) {
    struct Case { const char* what; std::function<void()> throwIt; std::string message; } cases[] = {
        {"Exception", [] { throw Exception(Cp("Ошибка реестра")); }, Cp("Ошибка реестра")},
        {"derived Exception", [] { throw EFOpenError(FilePath::FromUtf8("C:\\cup.trn")); },
         "Cannot open file C:\\cup.trn"},
        {"composed by RaiseMsg", [] { RaiseMsg({MsgArg::String("A %"), MsgArg::String("B")}); }, "A B"},
        {"other std::exception", [] { throw std::runtime_error("boom"); }, "boom"},
    };
    for (const auto& c : cases) {
        const auto boxes = ReportOf(c.throwIt);
        ASSERT_EQ(boxes.size(), 1u) << c.what;
        EXPECT_EQ(boxes[0].text, c.message) << c.what;
        EXPECT_EQ(boxes[0].caption, "messages_tests") << c.what;
        EXPECT_EQ(boxes[0].flags, 16u) << c.what;
    }
}

TEST(ShowExceptOrBeep, BeepsInsteadOutsideACatchAndForExceptionsOfNoStandardClass) {
    // An exception of no standard class, and a call made outside any catch block, both record no
    // box.
    EXPECT_TRUE(ReportOf([] { throw 42; }).empty());
    RecordedBoxes recorded;
    ShowExceptOrBeep();
    EXPECT_TRUE(recorded.boxes.empty());
}

// A replaced report receives the plain message instead of a box being shown; the previous report
// is put back before the checks.
TEST(ShowExceptOrBeep, HandsTheMessageToAReplacedReport) {
    std::vector<std::string> reported;
    const ExceptionReport previous = SetExceptionReport([&](const std::string& m) { reported.push_back(m); });
    const auto boxes = ReportOf([] { throw Exception("key open"); });
    SetExceptionReport(previous);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(reported, std::vector<std::string>{"key open"});
}

// The destructor records whether the unique_ptr was already empty while the object was being
// destroyed, which shows that FreeAndClear clears the variable first.
TEST(FreeAndClear, EmptiesTheVariableBeforeTheObjectIsDestroyed) {
    struct Watched {
        std::unique_ptr<Watched>* variable;
        bool* emptyWhenDestroyed;
        ~Watched() { *emptyWhenDestroyed = *variable == nullptr; }
    };
    std::unique_ptr<Watched> object;
    bool emptyWhenDestroyed = false;
    object = std::make_unique<Watched>(&object, &emptyWhenDestroyed);
    FreeAndClear(object);
    EXPECT_EQ(object, nullptr);
    EXPECT_TRUE(emptyWhenDestroyed);
    FreeAndClear(object);  // nothing held: nothing happens
    EXPECT_EQ(object, nullptr);
}

}  // namespace
