/*
 * Builds windowed controls on the Win32 API: each TWinControl owns a window whose messages reach
 * it through one window procedure, either from its own registered class or by subclassing a system
 * class (button, rich edit). TControl keeps bounds, alignment, visibility, colour and font, and a
 * parent realigns its aligned children whenever these change. Graphic controls have no window and
 * are painted by their parent inside their bounds. Forms add the dialog keyboard: Tab and arrows
 * move the focus through the controls that take input, Enter and Escape press the default or
 * cancel button.
 */
#include "platform/win32/controls.h"

#include <richedit.h>

#include <algorithm>
#include <numeric>

#include "platform/exceptions.h"
#include "platform/win32/application.h"
#include "platform/win32/wide.h"

namespace kordalia {

namespace {

// Registered once by RegisterWindowClass; windows of this class get ControlWindowProc from
// creation on.
constexpr wchar_t kWindowClass[] = L"KordaliaWindow";
// The window property under which CreateHandle stores the global atom of the control's name;
// ReleaseWindowProperties deletes the atom.
constexpr wchar_t kNameProp[] = L"KordaliaName";

// Reads the style from the window, so a style changed after creation counts.
bool IsTabStop(const TWinControl& control) {
    return (GetWindowLongW(control.Handle(), GWL_STYLE) & WS_TABSTOP) != 0;
}

// The windowed controls below Parent that take input, depth first in the
// order they were made, which is the order of Tab.
void CollectTakingInput(const TWinControl& parent, std::vector<TWinControl*>& out) {
    // Only windowed children are visited; a child that cannot take input is skipped together with
    // everything below it, since a hidden or disabled window leaves its descendants unable to take
    // input too.
    for (TControl* child : parent.Controls()) {
        auto* control = dynamic_cast<TWinControl*>(child);
        if (!control || !control->CanFocus()) continue;
        out.push_back(control);
        CollectTakingInput(*control, out);
    }
}

std::vector<TWinControl*> ControlsTakingInput(const TWinControl& parent) {
    std::vector<TWinControl*> controls;
    CollectTakingInput(parent, controls);
    return controls;
}

// The first button below Area that takes input and has the role (Default or Cancel).
TButton* ButtonWithRole(const TWinControl& area, bool TButton::*role) {
    // The role is a pointer to a bool member, so one search serves Default and Cancel; the search
    // runs in Tab order, so the first such button in that order wins.
    for (TWinControl* control : ControlsTakingInput(area))
        if (auto* button = dynamic_cast<TButton*>(control); button && button->*role) return button;
    return nullptr;
}

// Presses the button as a dialog does, through its parent's notification,
// so that an error in the handler is handled as one of any other click.
void PressButton(const TButton& button) {
    // The control id was given to the window in CreateHandle; the parent's WndProc finds the
    // button by the handle in lParam and calls its Notify.
    SendMessageW(GetParent(button.Handle()), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button.Handle()), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button.Handle()));
}

}  // namespace

// A window takes input only when shown and when neither it nor any ancestor up to the desktop is
// disabled; a null window never does.
bool TakesInput(HWND window) noexcept {
    if (!window || !IsWindowVisible(window)) return false;
    for (HWND w = window; w && w != GetDesktopWindow(); w = GetAncestor(w, GA_PARENT))
        if (!IsWindowEnabled(w)) return false;
    return true;
}

LRESULT CALLBACK ControlWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // WM_NCCREATE comes among the first messages of a new window; binding the object passed
    // through CreateWindowExW here lets messages sent during creation reach it. Subclassed system
    // windows pass no object and are bound in CreateHandle.
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
        if (auto* control = static_cast<TWinControl*>(cs->lpCreateParams)) {
            control->FHandle = hwnd;
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(control));
        }
    }
    TWinControl* control = TWinControl::FromHandle(hwnd);
    // Messages before the binding, or after ReleaseWindowProperties cleared it, go to the default
    // procedure.
    if (!control) return DefWindowProcW(hwnd, msg, wp, lp);
    // An exception must not cross the system's window procedure: it is reported through
    // HandleException and the message counts as handled.
    try {
        return control->WndProc(msg, wp, lp);
    } catch (...) {
        HandleException();
        return 0;
    }
}

void RegisterWindowClass() {
    // The static runs the registration once for the program, however often CreateHandle calls
    // this; a failed registration is not tried again.
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = ControlWindowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = kWindowClass;
        return RegisterClassW(&wc) != 0;
    }();
    (void)registered;
}

// TControl

TControl::TControl(TWinControl* parent, std::string name) : FName(std::move(name)), FParent(parent) {
    // A child joins its parent's list in creation order, which is the order of Tab and of
    // painting, and starts with the parent's font.
    if (FParent) {
        FParent->FControls.push_back(this);
        Font.Assign(FParent->Font);
    }
    // Set after the parent's font was copied, so the copy cannot call FontChanged through this
    // handler.
    Font.OnChange = [this] { FontChanged(); };
}

TControl::~TControl() {
    // Leaving the parent's list keeps the parent from visiting a destroyed child.
    if (FParent) std::erase(FParent->FControls, this);
}

void TControl::SetBounds(int left, int top, int width, int height) {
    // Negative sizes become zero; setting the same rectangle does nothing, which also keeps
    // realigning from looping.
    const TRect r = Bounds(left, top, std::max(width, 0), std::max(height, 0));
    if (r == FBounds) return;
    ReplaceBounds(r);
    // An aligned control's new size changes the room left to its siblings, so the parent places
    // them all again.
    if (FAlign != TAlign::alNone) RequestRealign();
}

void TControl::ReplaceBounds(const TRect& r) {
    // A control without a window leaves its old place to be repainted.
    const bool graphic = dynamic_cast<TGraphicControl*>(this) != nullptr;
    // Invalidating before and after the change repaints both the old and the new place in the
    // parent's window.
    if (graphic) Invalidate();
    FBounds = r;
    BoundsChanged();
    if (graphic) Invalidate();
}

void TControl::SetAlign(TAlign align) {
    if (align == FAlign) return;
    FAlign = align;
    RequestRealign();
}

void TControl::SetVisible(bool visible) {
    if (visible == FVisible) return;
    FVisible = visible;
    VisibleChanged();
    if (FAlign != TAlign::alNone) RequestRealign();
}

TColor TControl::Color() const noexcept {
    // With ParentColor the colour is read from the parent at every call, so a parent's change
    // shows without copying.
    return FParentColor && FParent ? FParent->Color() : FColor;
}

void TControl::SetColor(TColor color) {
    // Any explicit colour ends following the parent, even when it equals the stored one.
    FParentColor = false;
    if (color == FColor) return;
    FColor = color;
    Invalidate();
}

void TControl::SetParentColor(bool v) {
    if (v == FParentColor) return;
    FParentColor = v;
    Invalidate();
}

void TControl::ScaleBy(int m, int d) {
    const TRect r = FBounds;
    // Left, top, width and height are each scaled by MulDiv, which rounds: at 3/2, a control at
    // 5,5 sized 75x25 becomes 8,8 sized 113x38.
    FBounds = Bounds(MulDiv(r.Left, m, d), MulDiv(r.Top, m, d), MulDiv(r.Width(), m, d), MulDiv(r.Height(), m, d));
    BoundsChanged();
    // The font height takes the same factor; MulDiv keeps the sign of a negative height.
    Font.SetHeight(MulDiv(Font.Height(), m, d));
}

void TControl::RequestRealign() {
    // Alignment places siblings within the parent's room, so the parent does the work; a control
    // without parent is not aligned.
    if (FParent) FParent->Realign();
}

// TGraphicControl

void TGraphicControl::Invalidate() {
    // Without a parent window there is nothing to invalidate; the rectangle is the control's
    // bounds in the parent's client coordinates.
    TWinControl* parent = Parent();
    if (!parent || !parent->Handle()) return;
    const RECT r{Left(), Top(), Left() + Width(), Top() + Height()};
    InvalidateRect(parent->Handle(), &r, TRUE);
}

void TGraphicControl::VisibleChanged() { Invalidate(); }

void TGraphicControl::Repaint() {
    TWinControl* parent = Parent();
    if (!parent || !parent->Handle() || !Visible()) return;
    // Paints at once into the parent's window: the clip keeps drawing inside the bounds and the
    // moved origin lets Paint draw from 0,0; the saved state is restored when the scope ends.
    const TWindowDC dc(parent->Handle());
    const TSavedDC saved(dc.Handle());
    IntersectClipRect(dc.Handle(), Left(), Top(), Left() + Width(), Top() + Height());
    OffsetViewportOrgEx(dc.Handle(), Left(), Top(), nullptr);
    TCanvas canvas(dc.Handle());
    Paint(canvas);
}

TCanvas& TGraphicControl::MeasureCanvas() {
    // A 1x1 bitmap is made on first use, only to give a canvas for measuring while the control has
    // no window of its own.
    if (!FMeasure) FMeasure = std::make_unique<TMemoryBitmap>(1, 1);
    return FMeasure->Canvas;
}

// TWinControl

TWinControl::TWinControl(TWinControl* parent, std::string name) : TControl(parent, std::move(name)) {}

TWinControl::~TWinControl() {
    // A window already gone with its parent, where WM_NCDESTROY cleared FHandle, is not destroyed
    // a second time.
    if (!FHandle) return;
    HWND hwnd = FHandle;
    ReleaseWindowProperties();
    // The system class's procedure is put back first, so the destroy messages no longer reach this
    // object while it is being destroyed.
    if (FSystemProc) SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FSystemProc));
    FHandle = nullptr;
    DestroyWindow(hwnd);
}

void TWinControl::ReleaseWindowProperties() noexcept {
    // With the user data cleared, FromHandle gives null for this window from now on.
    SetWindowLongPtrW(FHandle, GWLP_USERDATA, 0);
    // The property holds an atom in place of a handle; a window without a name gives 0 and nothing
    // is deleted.
    if (ATOM atom = static_cast<ATOM>(reinterpret_cast<UINT_PTR>(RemovePropW(FHandle, kNameProp))))
        GlobalDeleteAtom(atom);
}

// The object lives in the window's user data, which the window of this process
// gives without asking the window server (a window property would, for every
// message); only windows whose procedure is ours hold one.
TWinControl* TWinControl::FromHandle(HWND hwnd) noexcept {
    // A window of another class, or one whose procedure was replaced, holds no object in its user
    // data.
    if (!hwnd || GetWindowLongPtrW(hwnd, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(ControlWindowProc))
        return nullptr;
    DWORD process = 0;
    GetWindowThreadProcessId(hwnd, &process);
    // A window of another process may show the same procedure address; its user data means nothing
    // here.
    if (process != GetCurrentProcessId()) return nullptr;
    return reinterpret_cast<TWinControl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

void TWinControl::CreateHandle(const wchar_t* className, DWORD style, DWORD exStyle, const std::string& text) {
    RegisterWindowClass();
    // A null class means the program's own class; any other class is subclassed after creation.
    FOwnClass = className == nullptr;
    HWND parentHandle = Parent() ? Parent()->Handle() : nullptr;
    // A top-level window is never created visible; only children get WS_CHILD and, when Visible,
    // WS_VISIBLE.
    if (parentHandle) style |= WS_CHILD;
    if (Visible() && parentHandle) style |= WS_VISIBLE;
    // Each child window gets a new control id from 100 up, which its WM_COMMAND notifications
    // carry.
    static int nextId = 100;
    const TRect r = BoundsRect();
    const std::wstring wtext = WideFromCp1251(text);
    // The object goes in as creation parameter only for the own class, where ControlWindowProc
    // binds it at WM_NCCREATE.
    HWND hwnd = CreateWindowExW(exStyle, FOwnClass ? kWindowClass : className, wtext.c_str(), style, r.Left, r.Top,
                                r.Width(), r.Height(), parentHandle,
                                parentHandle ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(nextId++)) : nullptr,
                                GetModuleHandleW(nullptr), FOwnClass ? this : nullptr);
    if (!hwnd) throw Exception("Error creating window");
    if (!FOwnClass) {
        // Handle and user data are set before the procedure is swapped, so the first message
        // through ControlWindowProc already finds the object; FSystemProc keeps the system
        // procedure for DefaultHandler.
        FHandle = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        FSystemProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ControlWindowProc)));
        // System controls draw with the font they were sent; own-class windows paint with Font
        // themselves.
        SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(Font.Handle()), FALSE);
    }
    // The designer name, for automation: an atom any process can read back.
    if (!Name().empty()) {
        const ATOM atom = GlobalAddAtomW(WideFromCp1251(Name()).c_str());
        SetPropW(hwnd, kNameProp, reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(atom)));
    }
}

LRESULT TWinControl::DefaultHandler(UINT msg, WPARAM wp, LPARAM lp) {
    // Own-class windows have no system procedure, so their default handling is DefWindowProcW.
    return FSystemProc ? CallWindowProcW(FSystemProc, FHandle, msg, wp, lp) : DefWindowProcW(FHandle, msg, wp, lp);
}

LRESULT TWinControl::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_ERASEBKGND:
        if (FOwnClass) return 1;  // WM_PAINT paints everything
        break;
    case WM_PAINT:
        if (FOwnClass) {
            // The scope pairs BeginPaint with EndPaint even when Paint raises, so the region is
            // validated and does not come back at once.
            struct PaintScope {
                HWND hwnd;
                PAINTSTRUCT ps;
                explicit PaintScope(HWND h) : hwnd(h) { BeginPaint(hwnd, &ps); }
                ~PaintScope() { EndPaint(hwnd, &ps); }
            } scope(FHandle);
            // Only the update rectangle is passed on, so windowless children outside it are
            // skipped.
            Paint(scope.ps.hdc, scope.ps.rcPaint);
            return 0;
        }
        break;
    case WM_PRINTCLIENT:
        if (FOwnClass) {
            // WM_PRINTCLIENT asks for the whole client area drawn into the DC in wParam.
            const RECT all{0, 0, ClientWidth(), ClientHeight()};
            Paint(reinterpret_cast<HDC>(wp), all);
            return 0;
        }
        break;
    case WM_SIZE:
        // A new size changes the room of the aligned children.
        Realign();
        break;
    case WM_COMMAND:
        // A child control's notification carries its window in lParam; a menu or accelerator
        // command has none and goes to the default handling.
        if (lp) {
            if (TWinControl* child = FromHandle(reinterpret_cast<HWND>(lp))) {
                // The high word of wParam is the notification code, such as BN_CLICKED.
                child->Notify(HIWORD(wp));
                return 0;
            }
        }
        break;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        // The text background takes the child's colour, inherited where ParentColor is set; the
        // brush returned fills the rest with the button face colour.
        if (TWinControl* child = FromHandle(reinterpret_cast<HWND>(lp))) {
            SetBkColor(reinterpret_cast<HDC>(wp), ColorToRGB(child->Color()));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        }
        break;
    case WM_NCDESTROY: {
        // The window goes with its parent, before this object.
        const LRESULT result = DefaultHandler(msg, wp, lp);
        // The default handling has already run; then the binding and the name atom are released
        // and the handle forgotten, so the destructor neither touches nor destroys the window
        // again.
        ReleaseWindowProperties();
        FHandle = nullptr;
        return result;
    }
    default:
        break;
    }
    return DefaultHandler(msg, wp, lp);
}

void TWinControl::Paint(HDC dc, const RECT& update) {
    {
        // The window's own painting ends in its own scope first, so the windowless children are
        // drawn over it.
        TCanvas canvas(dc);
        PaintWindow(canvas);
    }
    for (TControl* child : FControls) {
        auto* graphic = dynamic_cast<TGraphicControl*>(child);
        // Hidden windowless children and those outside the update rectangle are skipped.
        if (!graphic || !graphic->Visible()) continue;
        const TRect b = graphic->BoundsRect();
        RECT cr{b.Left, b.Top, b.Right, b.Bottom}, hit;
        if (!IntersectRect(&hit, &cr, &update)) continue;
        // Clip and origin are saved and restored around each child, so the next child starts from
        // the window's own state.
        const TSavedDC saved(dc);
        IntersectClipRect(dc, b.Left, b.Top, b.Right, b.Bottom);
        OffsetViewportOrgEx(dc, b.Left, b.Top, nullptr);
        TCanvas canvas(dc);
        graphic->Paint(canvas);
    }
}

void TWinControl::PaintWindow(TCanvas& canvas) {
    canvas.Brush.Color = Color();
    canvas.FillRect(ClientRect());
}

std::string TWinControl::Caption() const { return Cp1251FromWide(WideCaption()); }

void TWinControl::SetCaption(const std::string& text) { SetWideCaption(WideFromCp1251(text)); }

std::wstring TWinControl::WideCaption() const {
    const int n = GetWindowTextLengthW(FHandle);
    // The buffer has room for the terminating null, which is cut off after reading.
    std::wstring w(static_cast<std::size_t>(n) + 1, L'\0');
    GetWindowTextW(FHandle, w.data(), n + 1);
    w.resize(static_cast<std::size_t>(n));
    return w;
}

void TWinControl::SetWideCaption(const std::wstring& text) {
    SetWindowTextW(FHandle, text.c_str());
    Invalidate();
}

bool TWinControl::Enabled() const { return IsWindowEnabled(FHandle) != FALSE; }

void TWinControl::SetEnabled(bool enabled) {
    EnableWindow(FHandle, enabled);
    // A disabled control cannot keep the focus, so it passes to the nearest ancestor that takes
    // input.
    if (!enabled) ReleaseFocus();
}

int TWinControl::ClientWidth() const {
    RECT r{};
    GetClientRect(FHandle, &r);
    // The client rectangle starts at 0,0, so its right edge is the width.
    return r.right;
}

int TWinControl::ClientHeight() const {
    RECT r{};
    GetClientRect(FHandle, &r);
    return r.bottom;
}

void TWinControl::Invalidate() {
    if (FHandle) InvalidateRect(FHandle, nullptr, TRUE);
}

void TWinControl::Update() {
    if (FHandle) UpdateWindow(FHandle);
}

void TWinControl::Repaint() {
    // Unlike Invalidate, this repaints the window and all its children before returning.
    if (FHandle) RedrawWindow(FHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void TWinControl::SetFocus() { ::SetFocus(FHandle); }
bool TWinControl::Focused() const { return GetFocus() == FHandle; }
bool TWinControl::CanFocus() const { return TakesInput(FHandle); }

void TWinControl::ReleaseFocus() {
    HWND focus = GetFocus();
    // Only focus on this window or inside it is moved; elsewhere the focus stays.
    if (!FHandle || !focus || (focus != FHandle && !IsChild(FHandle, focus))) return;
    // The focus climbs to the first ancestor that takes input; reaching the desktop clears it
    // instead.
    HWND to = GetAncestor(FHandle, GA_PARENT);
    while (to && to != GetDesktopWindow() && !TakesInput(to)) to = GetAncestor(to, GA_PARENT);
    ::SetFocus(to != GetDesktopWindow() ? to : nullptr);
}

void TWinControl::Realign() {
    // FAligning blocks the nested calls that moving the children causes, and lets ScaleBy put
    // realigning off until all is scaled.
    if (!FHandle || FAligning) return;
    std::vector<AlignItem> items;
    std::vector<TControl*> aligned;
    for (TControl* child : FControls) {
        if (child->Align() == TAlign::alNone) continue;
        // Items and aligned are filled in the same order, so index i of one matches index i of the
        // other.
        items.push_back({child->Align(), child->Visible(), child->BoundsRect()});
        aligned.push_back(child);
    }
    if (items.empty()) return;
    // AlignChildren rewrites the items' bounds within the room AlignRect gives, the client area
    // less any inset.
    AlignChildren(AlignRect(), items);
    FAligning = true;
    for (std::size_t i = 0; i < aligned.size(); ++i) {
        TControl* child = aligned[i];
        // Children already in place are not touched, so nothing repaints needlessly.
        if (items[i].Bounds == child->FBounds) continue;
        // ReplaceBounds moves the child without asking for another realign, as SetBounds would.
        child->ReplaceBounds(items[i].Bounds);
    }
    FAligning = false;
}

void TWinControl::BoundsChanged() {
    if (!FHandle) return;
    const TRect r = BoundsRect();
    // A child moves in its parent's client coordinates; a top-level window moves on the screen
    // without changing its stacking or being activated.
    if (Parent())
        MoveWindow(FHandle, r.Left, r.Top, r.Width(), r.Height(), TRUE);
    else
        SetWindowPos(FHandle, nullptr, r.Left, r.Top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

void TWinControl::VisibleChanged() {
    // A top-level window is shown by ShowForm and hidden by HideForm, not here.
    if (!FHandle || !Parent()) return;
    // SW_SHOWNA shows without activating, so showing a page does not take the activation from its
    // form.
    ShowWindow(FHandle, Visible() ? SW_SHOWNA : SW_HIDE);
    if (!Visible()) ReleaseFocus();
}

void TWinControl::FontChanged() {
    // Only system controls take the font by message; own-class windows read Font when they paint,
    // so invalidating is enough for them.
    if (FHandle && !FOwnClass) {
        SendMessageW(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(Font.Handle()), TRUE);
        Font.ReleaseReplacedHandles();  // the window has let go of the old one
    }
    Invalidate();
}

void TWinControl::BringToFront() {
    SetWindowPos(FHandle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TWinControl::ScaleBy(int m, int d) {
    // Aligned children are placed once all is scaled: placed on the way, by
    // the new size of this control, they would then be scaled a second time.
    const bool aligning = FAligning;
    // The saved flag is restored afterwards rather than cleared, so an outer scaling in progress
    // stays blocked and the children are placed once, by the scaled room.
    FAligning = true;
    TControl::ScaleBy(m, d);
    for (TControl* child : FControls) child->ScaleBy(m, d);
    // Realigning comes after the restore, so it runs only when no outer alignment or scaling holds
    // the flag.
    FAligning = aligning;
    Realign();
}

// TPanel

TPanel::TPanel(TWinControl* parent, std::string name, TBorderStyle border) : TWinControl(parent, std::move(name)) {
    // The default size is set before the window exists, so CreateHandle creates it at these
    // bounds.
    SetBounds(0, 0, 185, 41);
    CreateHandle(nullptr, WS_CLIPCHILDREN | WS_CLIPSIBLINGS | (border == TBorderStyle::bsSingle ? WS_BORDER : 0), 0,
                 "");
}

void TPanel::SetBorderWidth(int width) {
    if (width == FBorderWidth) return;
    // The border width narrows the room the children are aligned in, so they are placed again and
    // the panel repainted.
    FBorderWidth = width;
    Realign();
    Invalidate();
}

void TPanel::SetBevelOuter(TBevelCut cut) {
    if (cut == BevelOuter) return;
    BevelOuter = cut;
    Realign();
    Invalidate();
}

void TPanel::ScaleBy(int m, int d) {
    // The border and the bevels scale as one inset, so that what lies inside
    // keeps its proportions (a picture does); a bevel stays a line, however
    // small the scale.
    const int bevels = (BevelOuter != TBevelCut::bvNone ? 1 : 0) + (BevelInner != TBevelCut::bvNone ? 1 : 0);
    // At 3/2 with border 4 and two bevels of 1, the inset 6 becomes 9, each bevel MulDiv(1,3,2) =
    // 2, and the border 9 - 4 = 5; at 1/3 a bevel would round to 0 and is kept at 1.
    const int inset = MulDiv(FBorderWidth + bevels * BevelWidth, m, d);
    if (BevelWidth > 0) BevelWidth = std::max(1, MulDiv(BevelWidth, m, d));
    // Where the bevels alone exceed the scaled inset, the border stays at zero.
    FBorderWidth = std::max(0, inset - bevels * BevelWidth);
    TWinControl::ScaleBy(m, d);
}

TRect TPanel::AlignRect() const {
    TRect r = ClientRect();
    // The same inset ScaleBy scales: the border plus the width of each bevel that is drawn.
    int inset = FBorderWidth;
    if (BevelOuter != TBevelCut::bvNone) inset += BevelWidth;
    if (BevelInner != TBevelCut::bvNone) inset += BevelWidth;
    return {r.Left + inset, r.Top + inset, r.Right - inset, r.Bottom - inset};
}

void TPanel::PaintWindow(TCanvas& canvas) {
    TRect r = ClientRect();
    canvas.Brush.Color = Color();
    canvas.FillRect(r);
    auto bevel = [&](TBevelCut cut) {
        if (cut == TBevelCut::bvNone) return;
        const bool raised = cut == TBevelCut::bvRaised;
        // The two colours swap between a raised and a lowered bevel.
        canvas.Frame3D(r, raised ? clBtnHighlight : clBtnShadow, raised ? clBtnShadow : clBtnHighlight, BevelWidth);
    };
    bevel(BevelOuter);
    // The inner bevel is drawn inside the border width, taken from the rectangle here.
    r = {r.Left + FBorderWidth, r.Top + FBorderWidth, r.Right - FBorderWidth, r.Bottom - FBorderWidth};
    bevel(BevelInner);
}

// TLabel

TLabel::TLabel(TWinControl* parent, std::string name, const std::string& caption)
    : TWinControl(parent, std::move(name)) {
    // A label takes its parent's colour, so it blends into whatever it sits on.
    SetParentColor(true);
    SetBounds(0, 0, 65, 13);
    // An own-class window, so the label draws its text itself in PaintWindow.
    CreateHandle(nullptr, WS_CLIPSIBLINGS, 0, caption);
}

LRESULT TLabel::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_SETTEXT) {
        // The default handler stores the new text; the window is then invalidated, since the own
        // class shows the text only when it paints.
        const LRESULT result = DefaultHandler(msg, wp, lp);
        InvalidateRect(Handle(), nullptr, TRUE);
        return result;
    }
    // HTTRANSPARENT lets mouse input pass to the window beneath, so a label over another control
    // does not catch its clicks.
    if (msg == WM_NCHITTEST) return HTTRANSPARENT;
    return TWinControl::WndProc(msg, wp, lp);
}

void TLabel::PaintWindow(TCanvas& canvas) {
    TWinControl::PaintWindow(canvas);
    // DT_NOPREFIX draws an ampersand as it is instead of underlining the next letter.
    UINT format = DT_NOPREFIX | DT_EXPANDTABS;
    if (WordWrap) format |= DT_WORDBREAK;
    if (Alignment == TAlignment::taCenter) format |= DT_CENTER;
    if (Alignment == TAlignment::taRightJustify) format |= DT_RIGHT;
    // The canvas takes the control's font before drawing.
    canvas.Font.Assign(Font);
    canvas.DrawText({0, 0, Width(), Height()}, std::wstring_view(WideCaption()), format);
}

// TProgressBar

TProgressBar::TProgressBar(TWinControl* parent, std::string name) : TWinControl(parent, std::move(name)) {
    SetBounds(0, 0, 150, 16);
    CreateHandle(nullptr, WS_CLIPSIBLINGS, 0, "0%");
}

void TProgressBar::SetProgress(std::uint64_t done, std::uint64_t total) {
    // Done is capped at total and a zero total gives 0, so the value stays in 0..1000: 250 of 1000
    // bytes gives 250 permille, 25%.
    const std::uint64_t part = std::min(done, total);
    const int permille =
        total == 0 ? 0 : static_cast<int>(1000.0 * static_cast<double>(part) / static_cast<double>(total));
    // Only a changed permille repaints; the caption changes only with the whole percent, so 254 to
    // 259 keeps 25%.
    if (permille == FPermille) return;
    const bool percentChanged = permille / 10 != FPermille / 10;
    FPermille = permille;
    if (percentChanged) SetCaption(std::to_string(permille / 10) + "%");
    Invalidate();
}

LRESULT TProgressBar::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCHITTEST) return HTTRANSPARENT;
    return TWinControl::WndProc(msg, wp, lp);
}

void TProgressBar::PaintWindow(TCanvas& canvas) {
    TRect r = ClientRect();
    canvas.Frame3D(r, clBtnShadow, clBtnHighlight, 1);
    // The filled width is in proportion: a width of 150 at 250 permille fills MulDiv(150, 250,
    // 1000) = 38 pixels.
    const int filled = MulDiv(r.Width(), FPermille, 1000);
    canvas.Brush.Color = clHighlight;
    canvas.FillRect({r.Left, r.Top, r.Left + filled, r.Bottom});
    canvas.Brush.Color = clWindow;
    canvas.FillRect({r.Left + filled, r.Top, r.Right, r.Bottom});
}

// TButton

TButton::TButton(TWinControl* parent, std::string name, const std::string& caption)
    : TWinControl(parent, std::move(name)) {
    SetBounds(0, 0, 75, 25);
    // A system button, subclassed in CreateHandle, and a Tab stop, unlike the own-class controls.
    CreateHandle(L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP | WS_CLIPSIBLINGS, 0, caption);
}

void TButton::Click() {
    if (OnClick) OnClick();
}

void TButton::Notify(WORD code) {
    // Reached through the parent's WM_COMMAND, from a click or from PressButton.
    if (code == BN_CLICKED) Click();
}

void TButton::FontChanged() { TWinControl::FontChanged(); }

// TNotebook

TPage::TPage(TNotebook& notebook, std::string name) : TWinControl(&notebook, name) {
    // A page starts hidden and fills the notebook; SetPageIndex shows one at a time, and
    // WS_EX_CONTROLPARENT lets dialog navigation step into its children.
    SetParentColor(true);
    SetVisible(false);
    SetBounds(0, 0, notebook.Width(), notebook.Height());
    SetAlign(TAlign::alClient);
    CreateHandle(nullptr, WS_CLIPCHILDREN | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT, Name());
}

TNotebook::TNotebook(TWinControl* parent, std::string name) : TWinControl(parent, std::move(name)) {
    SetBounds(0, 0, 150, 150);
    CreateHandle(nullptr, WS_CLIPCHILDREN | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT, "");
}

TPage& TNotebook::AddPage(const std::string& name) {
    // The new page is aligned to the notebook's client area at once.
    FPages.push_back(std::make_unique<TPage>(*this, name));
    Realign();
    return *FPages.back();
}

void TNotebook::SetPageIndex(int index) {
    // An index out of range leaves the pages as they are.
    if (index < 0 || index >= PageCount()) return;
    FPageIndex = index;
    // Hiding the other pages releases any focus they held, through VisibleChanged.
    for (int i = 0; i < PageCount(); ++i) Page(i).SetVisible(i == index);
    Realign();
}

// TImage

TImage::TImage(TWinControl* parent, std::string name) : TGraphicControl(parent, std::move(name)) {
    SetBounds(0, 0, 105, 105);
}

void TImage::SetPicture(const TGraphic* picture) {
    FSurface.reset();
    // A null or empty picture leaves neither picture nor surface, so Paint draws nothing.
    FPicture = picture && !picture->Empty() ? picture->Clone() : nullptr;
    // The surface is built once from the picture's image and reused at every paint.
    if (FPicture) FSurface = std::make_unique<TPictureSurface>(FPicture->Image());
    Invalidate();
}

void TImage::SetStretch(bool v) {
    if (v == FStretch) return;
    FStretch = v;
    Invalidate();
}

void TImage::SetCenter(bool v) {
    if (v == FCenter) return;
    FCenter = v;
    Invalidate();
}

int TImage::DrawnWidth() const noexcept { return MulDiv(PictureWidth(), FScale.M, FScale.D); }
int TImage::DrawnHeight() const noexcept { return MulDiv(PictureHeight(), FScale.M, FScale.D); }

void TImage::ScaleBy(int m, int d) {
    TGraphicControl::ScaleBy(m, d);
    // The factor builds up across scalings and is kept reduced: 3/2 then 2/3 gives 6/6, reduced to
    // 1/1, so the drawn size comes back exactly.
    const int common = std::gcd(FScale.M * m, FScale.D * d);
    FScale = {FScale.M * m / common, FScale.D * d / common};
}

TRect TImage::DestRect() const {
    const int pw = DrawnWidth(), ph = DrawnHeight();
    // Stretch fills the bounds; Center places the scaled picture in the middle, at a negative
    // offset when it is larger than the control; otherwise it sits at the top left.
    if (FStretch) return {0, 0, Width(), Height()};
    if (FCenter) return Bounds(HalfOf(Width() - pw), HalfOf(Height() - ph), pw, ph);
    return {0, 0, pw, ph};
}

void TImage::Paint(TCanvas& canvas) { DrawPicture(canvas, DestRect()); }

void TImage::DrawPicture(TCanvas& canvas, const TRect& dest) const {
    if (FSurface) canvas.StretchDraw(dest, *FSurface);
}

// TRichEdit

class TRichEdit::DocumentLines : public TStrings {
public:
    // A string list over the rich edit's text: every call reads the text from the window, and
    // changing one line rewrites the whole text.
    explicit DocumentLines(TRichEdit& edit) : FEdit(edit) {}
    int Count() const override { return static_cast<int>(Split().size()); }
    // The lines are split anew only when the document changed, so the
    // entries handed out stay valid until then.
    const std::string& Strings(int index) const override {
        // Reading and comparing the whole text at every call is what tells whether the cache is
        // still the document's.
        const std::string text = FEdit.PlainText();
        if (text != FCachedText) {
            FCache = Split();
            FCachedText = text;
        }
        if (index < 0 || index >= static_cast<int>(FCache.size())) throw EListError(index);
        return FCache[static_cast<std::size_t>(index)];
    }
    void Put(int index, std::string s) override {
        auto lines = Split();
        if (index < 0 || index >= static_cast<int>(lines.size())) throw EListError(index);
        lines[static_cast<std::size_t>(index)] = std::move(s);
        SetLines(lines);
    }
    void Add(std::string s) override {
        auto lines = Split();
        lines.push_back(std::move(s));
        SetLines(lines);
    }
    void Clear() override { SetWindowTextW(FEdit.Handle(), L""); }
    void LoadFromStream(TStream& stream) override {
        // Bytes from the position to the end; a position past the end gives none.
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stream.Size() - std::min(stream.Size(), stream.Position())));
        stream.ReadBuffer(bytes.data(), bytes.size());
        // The bytes go to LoadDocument, which keeps rich text rich, instead of being split into
        // lines.
        FEdit.LoadDocument(bytes);
    }

private:
    std::vector<std::string> Split() const {
        std::vector<std::string> out;
        const std::string text = FEdit.PlainText();
        std::size_t start = 0;
        while (start < text.size()) {
            // CR LF counts as one break, a lone CR or LF as one each, and a final break adds no
            // empty line: "a\r\n\r\nb" gives a, an empty line and b.
            std::size_t end = text.find_first_of("\r\n", start);
            if (end == std::string::npos) end = text.size();
            out.push_back(text.substr(start, end - start));
            start = end + (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
        }
        return out;
    }
    void SetLines(const std::vector<std::string>& lines) {
        std::string text;
        // Lines are joined by CR LF with none after the last, so Split gives the same lines back.
        for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\r\n" : "") + lines[i];
        SetWindowTextW(FEdit.Handle(), WideFromCp1251(text).c_str());
    }

    TRichEdit& FEdit;
    mutable std::vector<std::string> FCache;
    mutable std::string FCachedText;
};

namespace {

// The bytes handed to the control and how many it has taken so far.
struct StreamSource {
    std::span<const std::uint8_t> bytes;
    std::size_t position = 0;
};

DWORD CALLBACK ReadStreamSource(DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* got) {
    auto* source = reinterpret_cast<StreamSource*>(cookie);
    // The count is capped at what remains, so once all is taken a call gives 0 bytes, which ends
    // the stream; returning 0 reports no error.
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(wanted), source->bytes.size() - source->position);
    std::copy_n(source->bytes.data() + source->position, n, buffer);
    source->position += n;
    *got = static_cast<LONG>(n);
    return 0;
}

bool StreamIn(HWND hwnd, std::span<const std::uint8_t> bytes, WPARAM format) {
    StreamSource source{bytes};
    EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&source), 0, ReadStreamSource};
    const LRESULT read = SendMessageW(hwnd, EM_STREAMIN, format, reinterpret_cast<LPARAM>(&es));
    // Success needs no error from the callback and some text read, unless there was nothing to
    // read.
    return es.dwError == 0 && (read > 0 || bytes.empty());
}

bool LooksLikeRtf(std::span<const std::uint8_t> bytes) {
    static constexpr char kMagic[] = "{\\rtf";
    // Only the opening brace and the control word are checked; the control judges the rest as it
    // reads.
    return bytes.size() >= 5 && std::equal(kMagic, kMagic + 5, bytes.begin());
}

// The scroll command of a key that moves through a document; -1 for any other key.
int ScrollCommand(WPARAM key) {
    switch (key) {
    case VK_UP: return SB_LINEUP;
    case VK_DOWN: return SB_LINEDOWN;
    case VK_PRIOR: return SB_PAGEUP;
    case VK_NEXT: return SB_PAGEDOWN;
    case VK_HOME: return SB_TOP;
    case VK_END: return SB_BOTTOM;
    default: return -1;
    }
}

// Loading the rich-text library takes the time of creating a dozen windows;
// the thread that loads it ahead, and what it loaded.
HANDLE gRichEditLoader = nullptr;
HMODULE gRichEditLibrary = nullptr;

// Runs on the loader thread or, when none was started, on the calling thread.
DWORD WINAPI LoadRichEditLibrary(void*) {
    gRichEditLibrary = LoadLibraryW(L"msftedit.dll");
    return 0;
}

HMODULE RichEditLibrary() {
    // The loader thread is waited for and its handle closed before its result is read, so its
    // write to gRichEditLibrary is complete.
    if (gRichEditLoader) {
        WaitForSingleObject(gRichEditLoader, INFINITE);
        CloseHandle(gRichEditLoader);
        gRichEditLoader = nullptr;
    }
    // A load that failed or never started is tried here, on this thread.
    if (!gRichEditLibrary) LoadRichEditLibrary(nullptr);
    return gRichEditLibrary;
}

}  // namespace

void TRichEdit::LoadLibraryAhead() {
    // Once loading has started or finished, nothing is started again.
    if (gRichEditLoader || gRichEditLibrary) return;
    gRichEditLoader = CreateThread(nullptr, 0, LoadRichEditLibrary, nullptr, 0, nullptr);
}

TRichEdit::TRichEdit(TWinControl* parent, std::string name, const std::string& text)
    : TWinControl(parent, std::move(name)), FLines(std::make_unique<DocumentLines>(*this)) {
    // The static keeps the first result for every later box: a failed load is not retried, and
    // each box then raises.
    static const HMODULE library = RichEditLibrary();
    if (!library) throw Exception("Cannot load the rich-text control");
    SetBounds(0, 0, 185, 89);
    CreateHandle(MSFTEDIT_CLASS, ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_TABSTOP | WS_CLIPSIBLINGS,
                 WS_EX_CLIENTEDGE, text);
    SendMessageW(Handle(), EM_SETTARGETDEVICE, 0, 0);  // wrap lines at the window's width
}

TRichEdit::~TRichEdit() = default;

// Nothing can be typed into the box: the keys that move through a document
// scroll it, and Tab, Enter and Escape stay with the form.
LRESULT TRichEdit::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    // Asking only for the arrows leaves Tab, Enter and Escape to DialogKey, while the arrows reach
    // the box.
    if (msg == WM_GETDLGCODE) return DLGC_WANTARROWS;
    if (msg == WM_KEYDOWN) {
        if (const int command = ScrollCommand(wp); command >= 0) {
            // Home and End scroll to the top and bottom, the other keys by a line or a page; no
            // caret moves.
            SendMessageW(Handle(), WM_VSCROLL, static_cast<WPARAM>(command), 0);
            return 0;
        }
    }
    return TWinControl::WndProc(msg, wp, lp);
}

void TRichEdit::LoadDocument(std::span<const std::uint8_t> bytes) {
    // Rich text without a code page of its own is read as cp1251, like every text here.
    constexpr WPARAM kCp1251 = static_cast<WPARAM>(1251) << 16;
    // Bytes that start like rich text and stream in without error are rich; anything else, rich
    // text that fails included, is shown as plain cp1251 text.
    FRich = LooksLikeRtf(bytes) && StreamIn(Handle(), bytes, SF_RTF | SF_USECODEPAGE | kCp1251);
    if (FRich) return;
    const std::wstring text = WideFromCp1251(std::string(bytes.begin(), bytes.end()));
    SetWindowTextW(Handle(), text.c_str());
}

void TRichEdit::FontChanged() {
    // A rich document keeps its own fonts: the control's font is sent only while the text is
    // plain.
    if (!FRich) TWinControl::FontChanged();
}

std::string TRichEdit::PlainText() const {
    // Code page 1200 asks for UTF-16; the buffer adds one character for the null, and the count
    // actually copied sets the final size.
    GETTEXTLENGTHEX len{GTL_DEFAULT, 1200};
    const LRESULT n = SendMessageW(Handle(), EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&len), 0);
    std::wstring w(static_cast<std::size_t>(std::max<LRESULT>(n, 0)) + 1, L'\0');
    // The first field is the buffer's size in bytes, null included.
    GETTEXTEX get{static_cast<DWORD>(w.size() * sizeof(wchar_t)), GT_DEFAULT, 1200, nullptr, nullptr};
    const LRESULT got = SendMessageW(Handle(), EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get), reinterpret_cast<LPARAM>(w.data()));
    w.resize(static_cast<std::size_t>(std::max<LRESULT>(got, 0)));
    return Cp1251FromWide(w);
}

// TForm

TForm::TForm(std::string name, TBorderStyle border) : TWinControl(nullptr, std::move(name)) {
    // A form starts hidden; ShowForm places and shows it.
    SetVisible(false);
    SetBounds(0, 0, 320, 240);
    // Without a border the form is a popup with no caption; otherwise it has a caption, system
    // menu and minimize box, but no sizing border or maximize box.
    const DWORD style = border == TBorderStyle::bsNone ? WS_POPUP : WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    CreateHandle(nullptr, style | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, "");
}

void TForm::SetClientSize(int width, int height) {
    // The outer size follows from the wanted client size under the present styles: if the frame
    // adds 3 on each side and 23 for the caption, a 400x300 client gives r = -3,-26,403,303 and
    // bounds of 406x329.
    RECT r{0, 0, width, height};
    AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongW(Handle(), GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongW(Handle(), GWL_EXSTYLE)));
    SetBounds(Left(), Top(), r.right - r.left, r.bottom - r.top);
}

void TForm::ScaleTo(TScale scale) {
    // From the present factor: M/D over FScale.M/FScale.D.
    const long long m = static_cast<long long>(scale.M) * FScale.D;
    const long long d = static_cast<long long>(scale.D) * FScale.M;
    if (m == d) return;
    const long long common = std::gcd(m, d);
    ScaleBy(static_cast<int>(m / common), static_cast<int>(d / common));
    FScale = scale;
    // A shown form is placed again, since its size changed; a hidden one is placed when shown.
    if (Visible()) PlaceOnScreen();
}

void TForm::PlaceOnScreen() {
    if (WindowState == TWindowState::wsMaximized) {
        SetBounds(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    } else if (Position == TPosition::poScreenCenter) {
        // In the middle of the screen, yet clear of a task bar where the form is that large.
        const TPoint p = CenteredIn(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), Width(), Height());
        const TRect r = MoveInside(Bounds(p.X, p.Y, Width(), Height()), ScreenWorkArea());
        SetBounds(r.Left, r.Top, Width(), Height());
    }
}

void TForm::ShowForm() {
    PlaceOnScreen();
    SetVisible(true);
    // Above the program's other windows, as a window that is shown again expects to be.
    SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
}

void TForm::HideForm() {
    // The activation goes to another shown window of the program first:
    // hiding the active window would hand it, and the keyboard, to another
    // program, and showing the form again would not take them back.
    if (GetActiveWindow() == Handle()) {
        // The windows are walked from the top of the form's stacking level down, taking the first
        // shown window of this program's own class.
        for (HWND w = GetWindow(Handle(), GW_HWNDFIRST); w; w = GetWindow(w, GW_HWNDNEXT)) {
            if (w != Handle() && IsWindowVisible(w) && FromHandle(w)) {
                SetActiveWindow(w);
                break;
            }
        }
    }
    // SetVisible does not hide a top-level window, since VisibleChanged skips windows without
    // parent, so it is hidden here.
    SetVisible(false);
    ShowWindow(Handle(), SW_HIDE);
}

void TForm::Close() {
    // The main form proposes caFree, any other form caHide; OnClose may change the action, and
    // caNone cancels the close.
    TCloseAction action = Application().MainForm() == this ? TCloseAction::caFree : TCloseAction::caHide;
    if (OnClose) OnClose(action);
    if (action == TCloseAction::caNone) return;
    // Closing the main form ends the message loop whatever action was chosen, unless it was
    // caNone.
    if (Application().MainForm() == this) {
        Application().Terminate();
    } else if (action == TCloseAction::caHide || action == TCloseAction::caFree) {
        // caFree on another form only hides it; the application destroys its forms when the loop
        // ends.
        HideForm();
    } else if (action == TCloseAction::caMinimize) {
        ShowWindow(Handle(), SW_MINIMIZE);
    }
}

void TForm::FocusIn(TWinControl& area) {
    if (!CanFocus()) return;
    const std::vector<TWinControl*> controls = ControlsTakingInput(area);
    const auto isDefault = [](TWinControl* c) {
        const auto* button = dynamic_cast<TButton*>(c);
        return button && button->Default;
    };
    // The default button wins, then the first Tab stop in Tab order; with neither, the form itself
    // takes the focus.
    auto target = std::find_if(controls.begin(), controls.end(), isDefault);
    if (target == controls.end())
        target = std::find_if(controls.begin(), controls.end(), [](TWinControl* c) { return IsTabStop(*c); });
    ::SetFocus(target != controls.end() ? (*target)->Handle() : Handle());
}

void TForm::MoveFocus(HWND from, bool forward) {
    std::vector<TWinControl*> ring = ControlsTakingInput(*this);
    // Only Tab stops make the ring: labels and panels can take input but are left out.
    std::erase_if(ring, [](TWinControl* c) { return !IsTabStop(*c); });
    if (ring.empty()) return;
    // A control holds the focus when it is the focused window or contains it, so focus inside a
    // composite child counts as on that child.
    const auto holds = [from](TWinControl* c) { return from && (c->Handle() == from || IsChild(c->Handle(), from)); };
    const auto at = std::find_if(ring.begin(), ring.end(), holds);
    const std::size_t n = ring.size();
    // With no control holding the focus, forward starts at the first and backward at the last;
    // otherwise the step wraps: in a ring of 3, forward from index 2 gives 0, backward from 0
    // gives 2.
    std::size_t next = forward ? 0 : n - 1;
    if (at != ring.end()) {
        const auto i = static_cast<std::size_t>(at - ring.begin());
        next = forward ? (i + 1) % n : (i + n - 1) % n;
    }
    ring[next]->SetFocus();
}

bool TForm::DialogKey(const MSG& msg) {
    if (msg.message != WM_KEYDOWN || !CanFocus()) return false;
    // The control the key was typed in; none when the form itself has the
    // focus or the window cannot take input.
    HWND focus = msg.hwnd != Handle() && IsChild(Handle(), msg.hwnd) && TakesInput(msg.hwnd) ? msg.hwnd : nullptr;
    // The focused control's answer to WM_GETDLGCODE says which keys it keeps for itself.
    const LRESULT wants =
        focus ? SendMessageW(focus, WM_GETDLGCODE, msg.wParam, reinterpret_cast<LPARAM>(&msg)) : 0;
    if (wants & DLGC_WANTALLKEYS) return false;
    switch (msg.wParam) {
    case VK_TAB:
        if (wants & DLGC_WANTTAB) return false;
        // A non-negative Shift state means Shift is up, which moves forward.
        MoveFocus(focus, GetKeyState(VK_SHIFT) >= 0);
        return true;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        if (wants & DLGC_WANTARROWS) return false;
        // Right and Down move forward, Left and Up back.
        MoveFocus(focus, msg.wParam == VK_RIGHT || msg.wParam == VK_DOWN);
        return true;
    case VK_RETURN:
    case VK_ESCAPE: {
        // A held key presses once: the page that its press shows may have a
        // button under the same key.
        if (msg.lParam & 0x40000000) return true;
        // Enter presses the focused control when it is a button; otherwise, and for Escape, the
        // first Default or Cancel button in Tab order.
        const TButton* button = msg.wParam == VK_RETURN ? dynamic_cast<TButton*>(FromHandle(focus)) : nullptr;
        if (!button) button = ButtonWithRole(*this, msg.wParam == VK_RETURN ? &TButton::Default : &TButton::Cancel);
        if (button) PressButton(*button);
        // The key is taken even when no button answers, so it never reaches the focused control.
        return true;
    }
    default:
        return false;
    }
}

void TForm::DoCreate() {
    // The flag lets the create handler run only once, however often this is called.
    if (FCreated) return;
    FCreated = true;
    if (OnCreate) OnCreate();
}

void TForm::DoDestroy() {
    // The destroy handler likewise runs only on the first call.
    if (FDestroyed) return;
    FDestroyed = true;
    if (OnDestroy) OnDestroy();
}

LRESULT TForm::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    // Closing from the system menu or the caption button goes through Close, so OnClose can refuse
    // it.
    if (msg == WM_CLOSE) {
        Close();
        return 0;
    }
    // The high word of wParam carries the new vertical dots per inch passed to the handler.
    if (msg == WM_DPICHANGED) {
        // The form places itself (centred, or over the whole screen), so the
        // rectangle the system suggests is not taken.
        if (OnPixelsPerInchChanged) OnPixelsPerInchChanged(HIWORD(wp));
        return 0;
    }
    if (msg == WM_ACTIVATE) {
        if (LOWORD(wp) == WA_INACTIVE) {
            HWND focus = GetFocus();
            // The child that had the focus is kept while the form is inactive.
            if (focus && IsChild(Handle(), focus)) FSavedFocus = focus;
        } else if (!HIWORD(wp)) {
            // Back to the control that had the focus, as in a dialog, or to
            // the default one when that control is no longer shown.
            if (FSavedFocus && IsChild(Handle(), FSavedFocus) && TakesInput(FSavedFocus))
                ::SetFocus(FSavedFocus);
            else
                FocusIn(*this);
            // Returning 0 skips the default handling, which would set the focus on its own.
            return 0;
        }
    }
    if (msg == WM_MOVE || msg == WM_SIZE) {
        RECT r{};
        GetWindowRect(Handle(), &r);
        // The system moves and sizes a top-level window itself; the stored bounds follow its
        // window rectangle, assigned directly, so no move is sent back.
        BoundsField() = {r.left, r.top, r.right, r.bottom};
    }
    return TWinControl::WndProc(msg, wp, lp);
}

TRect ScreenWorkArea() {
    // When the work area cannot be read, the whole primary screen is used instead.
    RECT r{};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0))
        return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return {r.left, r.top, r.right, r.bottom};
}

}  // namespace kordalia
