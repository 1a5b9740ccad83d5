// Windows and controls over the Win32 W functions: the least of a window class
// library that the installer's windows and the display components need.
//
// Every control that takes input or shows text (forms, panels, labels, buttons,
// notebook pages, the rich-text box, grids) is a real window whose text
// WM_GETTEXT returns, so automation and screen readers see it; graphic
// controls (pictures, the running label) draw on their parent's window.
// Children are created after their parent and destroyed before it; a parent
// does not own its children (the form that declares them does).
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/colors.h"
#include "platform/geometry.h"
#include "platform/graphic.h"
#include "platform/strings.h"
#include "platform/win32/graphics.h"

namespace kordalia {

class TWinControl;

// Whether the window and every window it lies in are shown and enabled: a
// window that a user can type in.
bool TakesInput(HWND window) noexcept;

class TControl {
public:
    TControl(TWinControl* parent, std::string name);
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;
    virtual ~TControl();

    const std::string& Name() const noexcept { return FName; }
    TWinControl* Parent() const noexcept { return FParent; }

    int Left() const noexcept { return FBounds.Left; }
    int Top() const noexcept { return FBounds.Top; }
    int Width() const noexcept { return FBounds.Width(); }
    int Height() const noexcept { return FBounds.Height(); }
    TRect BoundsRect() const noexcept { return FBounds; }
    // Position and size in the parent's client coordinates, in one step.
    void SetBounds(int left, int top, int width, int height);
    void SetLeft(int v) { SetBounds(v, Top(), Width(), Height()); }
    void SetTop(int v) { SetBounds(Left(), v, Width(), Height()); }
    void SetWidth(int v) { SetBounds(Left(), Top(), v, Height()); }
    void SetHeight(int v) { SetBounds(Left(), Top(), Width(), v); }

    TAlign Align() const noexcept { return FAlign; }
    void SetAlign(TAlign align);

    bool Visible() const noexcept { return FVisible; }
    void SetVisible(bool visible);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }

    // The background colour; a control with ParentColor takes its parent's.
    TColor Color() const noexcept;
    void SetColor(TColor color);
    bool ParentColor() const noexcept { return FParentColor; }
    void SetParentColor(bool v);

    // The text font; starts as a copy of the parent's.
    TFont Font;

    // Requests a repaint of the control's area.
    virtual void Invalidate() = 0;
    // Scales position, size and font height by m / d (a form's pixels per inch).
    virtual void ScaleBy(int m, int d);

protected:
    virtual void BoundsChanged() {}
    virtual void VisibleChanged() {}
    virtual void FontChanged() { Invalidate(); }
    void RequestRealign();
    TRect& BoundsField() noexcept { return FBounds; }
    void ReplaceBounds(const TRect& r);

private:
    friend class TWinControl;

    std::string FName;
    TWinControl* FParent;
    TRect FBounds;
    TAlign FAlign = TAlign::alNone;
    bool FVisible = true;
    TColor FColor = clBtnFace;
    bool FParentColor = false;
};

// A control without a window of its own: it paints on its parent's window,
// inside its own bounds, after the parent has painted itself.
class TGraphicControl : public TControl {
public:
    using TControl::TControl;

    // Erases the control's area of the parent (the parent's background shows
    // behind it) and paints it at the next paint request.
    void Invalidate() override;
    // Paints the control now, directly on the parent's window.
    void Repaint();

    // Paints with the canvas's origin at the control's top left, clipped to it.
    virtual void Paint(TCanvas& canvas) = 0;

protected:
    // A canvas for measuring while no paint runs (screen-compatible).
    TCanvas& MeasureCanvas();
    void VisibleChanged() override;

private:
    std::unique_ptr<TMemoryBitmap> FMeasure;
};

class TWinControl : public TControl {
public:
    TWinControl(TWinControl* parent, std::string name);
    ~TWinControl() override;

    HWND Handle() const noexcept { return FHandle; }

    // The window text.
    std::string Caption() const;
    void SetCaption(const std::string& text);
    // The window text as UTF-16: for a text that shows a path, whose
    // characters need not be in code page 1251.
    std::wstring WideCaption() const;
    void SetWideCaption(const std::wstring& text);

    bool Enabled() const;
    void SetEnabled(bool enabled);

    int ClientWidth() const;
    int ClientHeight() const;
    TRect ClientRect() const { return {0, 0, ClientWidth(), ClientHeight()}; }

    void Invalidate() override;
    // Paints every invalid part of the window and its children now.
    void Update();
    // Invalidates and paints the window and its children now.
    void Repaint();
    void SetFocus();
    bool Focused() const;
    // Whether the control can take the keyboard focus: it and every window it
    // lies in are shown and enabled.
    bool CanFocus() const;
    // Puts the window above its siblings, so that it is the one seen where
    // they overlap (Windows puts a new child window below those made before it).
    void BringToFront();

    // Places the aligned children again (after a change of size or of an aligned child).
    void Realign();

    const std::vector<TControl*>& Controls() const noexcept { return FControls; }
    void ScaleBy(int m, int d) override;

    // The control of one of our windows, or none.
    static TWinControl* FromHandle(HWND hwnd) noexcept;

protected:
    // Creates the window: our own class when className is null, else a
    // system class (button, rich edit) whose messages pass through WndProc first.
    void CreateHandle(const wchar_t* className, DWORD style, DWORD exStyle, const std::string& text);

    // The part of the client area that aligned children share.
    virtual TRect AlignRect() const { return ClientRect(); }
    // Message handling; the default gives the system's handling.
    virtual LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp);
    LRESULT DefaultHandler(UINT msg, WPARAM wp, LPARAM lp);
    // Paints the window's own content before its graphic children; the
    // default fills it with the colour.
    virtual void PaintWindow(TCanvas& canvas);
    // A notification (WM_COMMAND code) that the system sent about this window.
    virtual void Notify(WORD code) { (void)code; }

    void BoundsChanged() override;
    void VisibleChanged() override;
    void FontChanged() override;

private:
    friend class TControl;
    // A control that is hidden or disabled while it holds the focus gives it
    // to the nearest window it lies in that takes input, so that no key goes
    // to a window the user cannot see or use.
    void ReleaseFocus();
    friend LRESULT CALLBACK ControlWindowProc(HWND, UINT, WPARAM, LPARAM);
    void Paint(HDC dc, const RECT& update);
    void ReleaseWindowProperties() noexcept;

    HWND FHandle = nullptr;
    WNDPROC FSystemProc = nullptr;  // the system class's procedure, for system windows
    bool FOwnClass = true;
    std::vector<TControl*> FControls;  // not owned
    bool FAligning = false;
};

enum class TBevelCut : std::uint8_t { bvNone, bvLowered, bvRaised };
enum class TBorderStyle : std::uint8_t { bsNone, bsSingle };

// A rectangular frame with bevels and a border; shows no text of its own.
class TPanel : public TWinControl {
public:
    TPanel(TWinControl* parent, std::string name, TBorderStyle border = TBorderStyle::bsNone);

    TBevelCut BevelOuter = TBevelCut::bvRaised;
    TBevelCut BevelInner = TBevelCut::bvNone;
    int BevelWidth = 1;
    int BorderWidth() const noexcept { return FBorderWidth; }
    void SetBorderWidth(int width);
    void SetBevelOuter(TBevelCut cut);

    // Scales the border and the bevels with the rest.
    void ScaleBy(int m, int d) override;

protected:
    TRect AlignRect() const override;
    void PaintWindow(TCanvas& canvas) override;

private:
    int FBorderWidth = 0;
};

enum class TAlignment : std::uint8_t { taLeftJustify, taRightJustify, taCenter };

// Static text of fixed size.
class TLabel : public TWinControl {
public:
    TLabel(TWinControl* parent, std::string name, const std::string& caption);

    TAlignment Alignment = TAlignment::taLeftJustify;
    bool WordWrap = false;

protected:
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
    void PaintWindow(TCanvas& canvas) override;
};

// A bar in a lowered frame that fills from the left as a long step goes on.
// Its window text is the part done in percent ("42%"), for screen readers
// and automation.
class TProgressBar : public TWinControl {
public:
    TProgressBar(TWinControl* parent, std::string name);

    // Done of Total; more than Total counts as all, a Total of 0 as nothing.
    void SetProgress(std::uint64_t done, std::uint64_t total);
    // The part done, in thousandths.
    int Permille() const noexcept { return FPermille; }

protected:
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
    void PaintWindow(TCanvas& canvas) override;

private:
    int FPermille = 0;
};

class TButton : public TWinControl {
public:
    TButton(TWinControl* parent, std::string name, const std::string& caption);

    std::function<void()> OnClick;
    // Presses the button as a click would.
    void Click();

    // Enter presses the default button of what is shown, unless the focus is
    // on another button; Escape presses the cancel button.
    bool Default = false;
    bool Cancel = false;

protected:
    void Notify(WORD code) override;
    void FontChanged() override;
};

class TNotebook;

// One page of a notebook; its window text is the page's name.
class TPage : public TWinControl {
public:
    TPage(TNotebook& notebook, std::string name);
};

// Pages without tabs, one shown at a time.
class TNotebook : public TWinControl {
public:
    TNotebook(TWinControl* parent, std::string name);

    TPage& AddPage(const std::string& name);
    TPage& Page(int index) const { return *FPages.at(static_cast<std::size_t>(index)); }
    int PageCount() const noexcept { return static_cast<int>(FPages.size()); }
    int PageIndex() const noexcept { return FPageIndex; }
    // Shows the page with that index and hides the others; an index out of range does nothing.
    void SetPageIndex(int index);

private:
    std::vector<std::unique_ptr<TPage>> FPages;
    int FPageIndex = -1;
};

// Shows a picture at natural size (top left or centred) or stretched.
class TImage : public TGraphicControl {
public:
    TImage(TWinControl* parent, std::string name);

    // A copy of the picture, or none; the image keeps its own copy.
    void SetPicture(const TGraphic* picture);
    const TGraphic* Picture() const noexcept { return FPicture.get(); }
    int PictureWidth() const noexcept { return FPicture ? FPicture->Width() : 0; }
    int PictureHeight() const noexcept { return FPicture ? FPicture->Height() : 0; }
    // The size the picture is drawn at when not stretched: its own size,
    // scaled as the image has been (a tile at 144 pixels per inch is half as
    // large again as the picture).
    int DrawnWidth() const noexcept;
    int DrawnHeight() const noexcept;
    void ScaleBy(int m, int d) override;

    bool Stretch() const noexcept { return FStretch; }
    void SetStretch(bool v);
    bool Center() const noexcept { return FCenter; }
    void SetCenter(bool v);

    // The rectangle the picture is drawn into.
    TRect DestRect() const;
    void Paint(TCanvas& canvas) override;

protected:
    // Draws the picture into a rectangle at natural size or scaled; nothing without a picture.
    void DrawPicture(TCanvas& canvas, const TRect& dest) const;

private:
    std::unique_ptr<TGraphic> FPicture;
    std::unique_ptr<TPictureSurface> FSurface;
    bool FStretch = false;
    bool FCenter = false;
    TScale FScale;
};

// A read-only rich-text box with word wrap and a vertical scroll bar.
class TRichEdit : public TWinControl {
public:
    TRichEdit(TWinControl* parent, std::string name, const std::string& text);
    ~TRichEdit() override;

    // Starts loading the box's library on a thread of its own, so that the
    // first box need not wait the whole load; the first box then waits for
    // it. Without this call the first box loads the library itself.
    static void LoadLibraryAhead();

    // The document as a list: loading from a stream takes rich text, or, when
    // the bytes are not rich text, plain cp1251 text.
    TStrings& Lines() noexcept { return *FLines; }

    // Loads rich text (or, failing that, plain text) from bytes.
    void LoadDocument(std::span<const std::uint8_t> bytes);
    // The plain text of the document (lines ended by CR).
    std::string PlainText() const;

protected:
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
    // Rich text keeps its own fonts, which a font given to the box would all
    // replace; plain text and an empty box take the font (a scaled one, say).
    void FontChanged() override;

private:
    class DocumentLines;
    std::unique_ptr<TStrings> FLines;
    bool FRich = false;  // the document was loaded as rich text
};

enum class TWindowState : std::uint8_t { wsNormal, wsMaximized };
enum class TPosition : std::uint8_t { poDesigned, poScreenCenter };
enum class TCloseAction : std::uint8_t { caNone, caHide, caFree, caMinimize };

// A top-level window.
class TForm : public TWinControl {
public:
    explicit TForm(std::string name, TBorderStyle border = TBorderStyle::bsSingle);

    void SetClientSize(int width, int height);
    TWindowState WindowState = TWindowState::wsNormal;
    TPosition Position = TPosition::poDesigned;

    // The factor by which the form's design values are scaled now (1/1 as designed).
    TScale Scale() const noexcept { return FScale; }
    // Scales the form and its controls from the present factor to Scale; a
    // form on the screen keeps its place there (the whole screen, or the middle).
    void ScaleTo(TScale scale);
    // The system has moved the form to other pixels per inch (the monitor's
    // setting changed, or the form went to another monitor): the new value.
    std::function<void(int ppi)> OnPixelsPerInchChanged;

    // Shows the form on top of the program's windows (maximised forms fill
    // the screen, centred ones move to the middle of the screen first).
    void ShowForm();
    void HideForm();
    // Asks the close handler what to do; the main form's close ends the program.
    void Close();

    // Gives the keyboard focus to the default button inside Area, or else to
    // its first control that takes the focus, or else to the form itself;
    // the form becomes the active window. Nothing while the form is hidden
    // or disabled.
    void FocusIn(TWinControl& area);
    // Handles a key pressed in the form as a dialog does: Tab and Shift+Tab,
    // and the arrows on a control that does not want them, move the focus
    // among the shown and enabled controls; Enter presses the focused button
    // or the default button, Escape the cancel button. False for any other
    // key, which goes to the focused control.
    bool DialogKey(const MSG& msg);

    std::function<void()> OnCreate;
    std::function<void(TCloseAction&)> OnClose;
    std::function<void()> OnDestroy;

    // Run by the application: after construction, and before destruction.
    void DoCreate();
    void DoDestroy();

protected:
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void MoveFocus(HWND from, bool forward);
    // Maximised forms fill the screen, centred ones stand in the middle.
    void PlaceOnScreen();

    bool FCreated = false;
    bool FDestroyed = false;
    TScale FScale;
    HWND FSavedFocus = nullptr;  // the focused control when the form last lost activation
};

// The screen without the task bar and other bars docked to its edges, in
// screen coordinates.
TRect ScreenWorkArea();

}  // namespace kordalia
