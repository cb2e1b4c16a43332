#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/Backend.h"
#include "toolkit/Controls.h"

class TTimer;
class TButton;

enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum class TPosition { poDesigned, poDefault, poScreenCenter, poDesktopCenter, poMainFormCenter };
enum class TWindowState { wsNormal, wsMinimized, wsMaximized };
enum class TCloseAction { caNone, caHide, caFree, caMinimize };

using TModalResult = int;
constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7,
                       mrAll = 8, mrNoToAll = 9, mrYesToAll = 10, mrClose = 11;

using TCloseEvent = std::function<void(TObject* sender, TCloseAction& action)>;

// A top-level window. Its client area is its whole size (the window frame belongs to the backend).
class TForm : public TWinControl {
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle s) { borderStyle_ = s; }
    TPosition Position() const { return position_; }
    void SetPosition(TPosition p) { position_ = p; }
    TWindowState WindowState() const { return windowState_; }
    void SetWindowState(TWindowState s);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool a);
    bool KeyPreview() const { return keyPreview_; }
    void SetKeyPreview(bool k) { keyPreview_ = k; }

    // Shows the form (not modally): it becomes visible, gets its window, fires OnShow.
    void Show();
    void Hide();
    void SetVisible(bool v) override;
    // Shows the form and runs a nested message loop until ModalResult becomes non-zero (a button
    // with a modal result, Close, or code setting it); then hides it and answers the result.
    virtual int ShowModal();
    bool IsModal() const { return modal_; }
    // Asks the form to close: a modal form ends its loop with mrCancel; a shown one runs OnClose
    // and hides (or is released when the action is caFree).
    void Close();
    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult r) { modalResult_ = r; }
    // Destroys the form once the current event has been handled.
    void Release();

    TWinControl* ActiveControl() const { return activeControl_; }
    // Moves the focus: OnExit of the old control, then OnEnter of the new one.
    void SetActiveControl(TWinControl* c);
    // Focus to the next (or previous) control that accepts it, in tab order.
    void SelectNext(bool forward);

    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnActivate;
    TCloseEvent OnClose;

    // Input from a backend, in client coordinates of the form.
    void DispatchMouseDown(int x, int y, TMouseButton button, TShiftState shift);
    void DispatchMouseUp(int x, int y, TMouseButton button, TShiftState shift);
    void DispatchMouseMove(int x, int y, TShiftState shift);
    void DispatchMouseWheel(int x, int y, int notches, TShiftState shift);
    void DispatchKeyDown(uint16_t key, TShiftState shift);
    void DispatchKeyUp(uint16_t key, TShiftState shift);
    void DispatchText(const std::string& cp1250);

    // The control under the mouse button that went down last, until it goes up.
    TControl* MouseCapture() const { return capture_; }
    // Paints the whole form.
    Raster Render();
    // Paints the part `area` (form coordinates) of the form into a raster of the form's size,
    // exactly as Render paints it there; nothing outside the area is touched.
    void PaintArea(Raster& target, const TRect& area);
    // Fills the client area with the form's colour; the frame's repaints rely on it.
    void Paint(TCanvas& canvas) final;
    // A popup drawn above all controls (an open combo box list); at most one per form.
    TControl* Popup() const { return popup_; }
    void SetPopup(TControl* popup);

    void ControlGone(TControl* c);

    // Changes of visibility of the form's controls are painted as what differs from the last
    // painting of the form's frame. NoteVisibilityChange remembers, at a control's first change
    // since then, whether and where it was shown; it answers false (the caller invalidates at
    // once) when the form is hidden, has no backend or has a popup open.
    bool NoteVisibilityChange(TControl& c);
    // Hands over the areas the noted changes need painted (where a control was shown and is not,
    // or is shown and was not, or was shown somewhere else) and forgets them. A frame calls it at
    // each update.
    void TakeVisibilityChanges(std::vector<TRect>& areas);
    // Whether changes are noted and not yet taken; shared with the frames that paint the form.
    std::shared_ptr<const bool> VisibilityPending() const { return visibilityPending_; }
    // Invalidates at once, through the backend, everything the noted changes of a control and its
    // children could need (it leaves the form), and forgets them.
    void FlushVisibilityChanges(const TControl& root);

protected:
    // Where the control was and is painted; with uncoveredOnly, less what siblings over it cover
    // (not while it leaves the form: its parent may be going too).
    static void AddVisibilityAreas(const TControl& c, std::vector<TRect>& areas, bool uncoveredOnly);
    void ApplyPlacement();
    void DoAutoSize();
    void BoundsChanged() override;
    virtual bool CloseQuery() { return true; }
    // The Default/Cancel buttons answer Enter and Esc when the focus is not on a button.
    TButton* FindDefaultButton(bool cancel) const;

private:
    bool DoClose(TCloseAction& action);

    TFormBorderStyle borderStyle_ = TFormBorderStyle::bsSizeable;
    TPosition position_ = TPosition::poDesigned;
    TWindowState windowState_ = TWindowState::wsNormal;
    bool autoSize_ = false;
    bool keyPreview_ = false;
    bool modal_ = false;
    bool shownOnce_ = false;
    TModalResult modalResult_ = mrNone;
    TWinControl* activeControl_ = nullptr;
    TControl* capture_ = nullptr;
    TControl* popup_ = nullptr;
    TControl* hover_ = nullptr;
    std::vector<TControl*> visibilityChanged_;
    std::shared_ptr<bool> visibilityPending_ = std::make_shared<bool>(false);
};

// The picture a backend shows for a form, kept from one repaint to the next: only the parts of the
// form invalidated since the last update are painted again, so an unchanged form costs nothing
// and a changed control costs its own rectangle. The first update, and every update after the
// form's size changed, paints the whole form.
class FormFrame {
public:
    // A part of the form (form coordinates) to paint again at the next update.
    // Ignored while the update paints: what the painting itself invalidates is painted already.
    void Invalidate(const TRect& area);
    void InvalidateAll() { all_ = true; }
    // Also while the form painted last has changes of visibility to take.
    bool Dirty() const { return all_ || !dirty_.empty() || (formPending_ && *formPending_); }
    // An update is painting the form right now.
    bool Painting() const { return painting_; }
    // Paints what was invalidated and answers the rectangles whose pixels changed (clipped to the
    // frame, not overlapping one another; see kCompareUpTo); empty when nothing changed.
    std::vector<TRect> Update(TForm& form);
    // The rectangles the last update painted, changed or not.
    const std::vector<TRect>& LastPainted() const { return painted_; }
    const Raster& Pixels() const { return frame_; }
    // A frame of no size: the next update paints everything.
    void Reset();

    // Invalidated rectangles are merged as they come: overlapping ones into one; beyond this many,
    // the two whose bounding box adds the least area beyond their own into that box.
    static constexpr size_t kMaxRects = 8;
    // A painted part of at most 1/kCompareUpTo of the frame and at most kComparePixels is compared
    // with what it replaced and left out of the answer when it came out the same; a larger part
    // always counts as changed. What repaints itself unchanged is small (a clock, a label whose
    // text stayed); a large part is a picture or a panel that did change, and keeping its old
    // pixels to compare would cost as much as sending it.
    static constexpr int kCompareUpTo = 4;
    static constexpr int64_t kComparePixels = 65536;

private:
    // Adds a rectangle to the dirty ones, merged with those it overlaps.
    void Absorb(const TRect& area);

    Raster frame_;
    std::vector<TRect> dirty_;
    std::vector<TRect> painted_;
    std::vector<uint32_t> saved_;  // the pixels a compared part replaced
    bool all_ = true;
    bool painting_ = false;
    std::shared_ptr<const bool> formPending_;
};

// Message box buttons and kinds.
enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn : unsigned {
    mbYes = 1,
    mbNo = 2,
    mbOK = 4,
    mbCancel = 8,
    mbAbort = 16,
    mbRetry = 32,
    mbIgnore = 64,
};
using TMsgDlgButtons = unsigned;
// Flags of TApplication::MessageBox: the buttons in the low nibble, the icon in the next one.
enum : unsigned {
    mbxOk = 0,
    mbxOkCancel = 1,
    mbxYesNoCancel = 3,
    mbxYesNo = 4,
    mbxIconError = 0x10,
    mbxIconQuestion = 0x20,
    mbxIconWarning = 0x30,
    mbxIconInformation = 0x40,
};

// The application: owns the forms, runs the message loop and the timers, shows message boxes.
class TApplication : public TComponent {
public:
    explicit TApplication(Backend* backend);
    ~TApplication() override;

    Backend& GetBackend() const { return *backend_; }
    template <class T>
    void CreateForm(T*& ref) {
        ref = nullptr;
        ref = new T(this);
        if (!mainForm_) mainForm_ = ref;
    }
    TForm* MainForm() const { return mainForm_; }
    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& t) { title_ = t; }

    // Delivers everything that is due (input, timers) without waiting.
    void ProcessMessages();
    // Waits for the next input or timer and delivers it. Throws when nothing can ever arrive
    // (only a headless loop can tell).
    void HandleMessage();
    // Runs until Terminate or until the main form is closed.
    void Run();
    void Terminate() { terminated_ = true; }
    bool Terminated() const { return terminated_; }

    // The standard error box for an exception.
    void ShowException(const std::exception& e);
    // A message box; answers the modal result of the button pressed.
    int MessageBox(const std::string& text, const std::string& caption, unsigned flags);
    int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons);

    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool s) { showHint_ = s; }

    // Timers: registered by TTimer; fired by the message loop in due order.
    void RegisterTimer(TTimer* t);
    void UnregisterTimer(TTimer* t);
    // Fires the timers that are due; answers whether any fired.
    bool FireDueTimers();
    // The tick of the next due timer, or -1.
    int64_t NextTimerDue() const;

    void ControlGone(TControl* c);
    // Forms released with Release() are destroyed here.
    void DestroyReleased();
    void AddReleased(TForm* f);
    // Forms currently shown, in the order they were shown.
    std::vector<TForm*> VisibleForms() const;
    // The innermost modal form, or null; input to other forms is ignored while one is shown.
    TForm* ModalForm() const { return modalStack_.empty() ? nullptr : modalStack_.back(); }
    void PushModal(TForm* f) { modalStack_.push_back(f); }
    void PopModal(TForm* f);

private:
    Backend* backend_;
    TForm* mainForm_ = nullptr;
    std::string title_;
    bool terminated_ = false;
    bool showHint_ = true;
    std::vector<TTimer*> timers_;
    std::vector<TForm*> released_;
    std::vector<TForm*> modalStack_;
    std::vector<TForm*> forms_;
    friend class TForm;
};

// Screen metrics and the global cursor.
class TScreen : public TComponent {
public:
    explicit TScreen(TComponent* owner);
    int Width() const;
    int Height() const;
    int PixelsPerInch() const { return ppi_; }
    void SetPixelsPerInch(int ppi);
    TCursor Cursor() const { return cursor_; }
    // crNone hides the mouse cursor over every window.
    void SetCursor(TCursor c);

private:
    int ppi_ = 96;
    TCursor cursor_ = crDefault;
};

extern TApplication* Application;
extern TScreen* Screen;

// A host hands its application and screen to a module, which makes them its own; the backend goes
// with the application.
void AdoptApplication(TApplication* app, TScreen* screen);

// Message boxes of the current application.
void ShowMessage(const std::string& text);
int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext = 0);
