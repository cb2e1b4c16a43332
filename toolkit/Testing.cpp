/*
 * Builds a toolkit world on a headless backend and plays user actions into it. An action on a
 * control finds the form that shows it, turns control coordinates into form coordinates, and
 * dispatches through that form while a DeliveringInput carries the device and the time. Keys go
 * straight to the form they are given. Input is stamped by whichever backend is current, so one
 * must be set first, as HeadlessApp does.
 */
#include "toolkit/Testing.h"

#include "toolkit/Backend.h"
#include "toolkit/Cp1250.h"
#include "toolkit/Png.h"

// The surrounding globals are saved so the destructor can put them back, which lets one
// HeadlessApp nest inside another as long as the inner one goes first.
HeadlessApp::HeadlessApp(int screenWidth, int screenHeight)
    : savedApp_(Application), savedScreen_(Screen), savedBackend_(CurrentBackendOrNull()) {
    backend.SetScreenSize(screenWidth, screenHeight);
    // The application and screen constructors below run with the new backend current and both
    // outer globals out of sight.
    Application = nullptr;
    Screen = nullptr;
    SetCurrentBackend(&backend);
    app = new TApplication(&backend);
    screen = new TScreen(nullptr);
    AdoptApplication(app, screen);
}

HeadlessApp::~HeadlessApp() {
    AdoptApplication(app, screen);
    // The application goes first, while the screen and the backend still exist; backend is a
    // member and so outlives this body.
    delete app;
    Application = nullptr;
    delete screen;
    Screen = nullptr;
    Application = savedApp_;
    Screen = savedScreen_;
    SetCurrentBackend(savedBackend_);
}

std::string HeadlessApp::LastMessage() const {
    const auto& boxes = backend.Boxes();
    return boxes.empty() ? std::string() : boxes.back().text;
}

namespace {
// Depth first, root included: owned components are searched before child controls, and the first
// match wins when names repeat.
TComponent* Search(TComponent& root, const std::string& name) {
    if (Cp1250SameText(root.Name(), name)) return &root;
    for (int i = 0; i < root.ComponentCount(); ++i)
        if (TComponent* found = Search(*root.Components(i), name)) return found;
    if (auto* w = dynamic_cast<TWinControl*>(&root))
        for (TControl* c : w->ControlList())
            if (TComponent* found = Search(*c, name)) return found;
    return nullptr;
}

TForm& FormOf(TControl& c) {
    TForm* f = c.ParentForm();
    if (!f) throw std::runtime_error("Control " + c.Name() + " is not on a form");
    if (!c.Showing()) throw std::runtime_error("Control " + c.Name() + " is not showing");
    return *f;
}

TPoint FormPoint(TControl& c, int x, int y) {
    // For a form, x and y are already form coordinates. Otherwise a control with client origin
    // (40, 60) turns (5, 5) into (45, 65).
    if (dynamic_cast<TForm*>(&c)) return {x, y};
    TPoint o = c.ClientOrigin();
    return {o.X + x, o.Y + y};
}

// Injected input happens when it is delivered, on the backend's clock.
DeliveringInput Delivering(Backend::InputDevice device) {
    Backend& backend = CurrentBackend();
    return DeliveringInput(backend, device, backend.Now());
}

void PressAt(TControl& c, int x, int y, TMouseButton button, TShiftState shift, Backend::InputDevice device) {
    TForm& f = FormOf(c);
    // The point is fixed before the press, so the release lands on the same spot even if a handler
    // moves or hides the control.
    const TPoint p = FormPoint(c, x, y);
    const DeliveringInput input = Delivering(device);
    f.DispatchMouseDown(p.X, p.Y, button, shift);
    f.DispatchMouseUp(p.X, p.Y, button, shift);
}
}  // namespace

TComponent* FindNamed(TComponent& root, const std::string& name) {
    TComponent* c = Search(root, Utf8ToCp1250(name));
    if (!c) throw std::runtime_error("No control named " + name);
    return c;
}

// Leaves the button down. MouseUpAt looks up the form and the point afresh, so it throws if the
// press hid the control.
void MouseDownAt(TControl& c, int x, int y, TMouseButton button, TShiftState shift) {
    TForm& f = FormOf(c);
    const DeliveringInput input = Delivering(Backend::InputDevice::Mouse);
    TPoint p = FormPoint(c, x, y);
    f.DispatchMouseDown(p.X, p.Y, button, shift);
}

void MouseUpAt(TControl& c, int x, int y, TMouseButton button, TShiftState shift) {
    TForm& f = FormOf(c);
    const DeliveringInput input = Delivering(Backend::InputDevice::Mouse);
    TPoint p = FormPoint(c, x, y);
    f.DispatchMouseUp(p.X, p.Y, button, shift);
}

void ClickAt(TControl& c, int x, int y, TMouseButton button, TShiftState shift) {
    PressAt(c, x, y, button, shift, Backend::InputDevice::Mouse);
}

void Click(TControl& c, TMouseButton button, TShiftState shift) {
    ClickAt(c, c.Width() / 2, c.Height() / 2, button, shift);
}

void Tap(TControl& c) {
    PressAt(c, c.Width() / 2, c.Height() / 2, TMouseButton::mbLeft, 0, Backend::InputDevice::Touch);
}

void Wheel(TControl& c, int notches, TShiftState shift) {
    const TPoint p = FormPoint(c, c.Width() / 2, c.Height() / 2);
    TForm& f = FormOf(c);
    const DeliveringInput input = Delivering(Backend::InputDevice::Mouse);
    f.DispatchMouseWheel(p.X, p.Y, notches, shift);
}

void KeyDown(TForm& form, uint16_t key, TShiftState shift) {
    const DeliveringInput input = Delivering(Backend::InputDevice::Keyboard);
    form.DispatchKeyDown(key, shift);
}
void KeyUp(TForm& form, uint16_t key, TShiftState shift) {
    const DeliveringInput input = Delivering(Backend::InputDevice::Keyboard);
    form.DispatchKeyUp(key, shift);
}

void PressKey(TForm& form, uint16_t key, TShiftState shift) {
    KeyDown(form, key, shift);
    KeyUp(form, key, shift);
}

void Enter(TWinControl& c) {
    TForm& f = FormOf(c);
    if (!c.CanFocus()) throw std::runtime_error("Control " + c.Name() + " cannot take the focus");
    f.SetActiveControl(&c);
}

void Leave(TWinControl& c) {
    TForm& f = FormOf(c);
    // Focus held by another control is left alone.
    if (f.ActiveControl() == &c) f.SetActiveControl(nullptr);
}

void Type(TWinControl& c, const std::string& utf8) {
    TForm& f = FormOf(c);
    if (f.ActiveControl() != &c) Enter(c);
    const DeliveringInput input = Delivering(Backend::InputDevice::Keyboard);
    f.DispatchText(Utf8ToCp1250(utf8));
}

void ClearText(TWinControl& c) {
    TForm& f = FormOf(c);
    if (f.ActiveControl() != &c) Enter(c);
    const DeliveringInput input = Delivering(Backend::InputDevice::Keyboard);
    // Home puts the caret at the start, Shift+End selects from there to the end, and Delete
    // removes the selection.
    f.DispatchKeyDown(vkHome, 0);
    f.DispatchKeyDown(vkEnd, ssShift);
    f.DispatchKeyDown(vkDelete, 0);
}

void PaintToPng(TForm& form, const std::string& utf8Path) {
    SavePng(form.Render(), utf8Path);
}
