#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "toolkit/Controls.h"
#include "toolkit/Forms.h"
#include "toolkit/Headless.h"

// Test helpers: a whole toolkit world on the headless backend, and the user's actions on it, so
// that a test reads like what the user does.

// Creates the headless backend, the application and the screen and makes them current; destroys
// them (and every form the application owns) at the end of the test.
class HeadlessApp {
public:
    explicit HeadlessApp(int screenWidth = 1024, int screenHeight = 768);
    ~HeadlessApp();
    HeadlessApp(const HeadlessApp&) = delete;
    HeadlessApp& operator=(const HeadlessApp&) = delete;

    HeadlessBackend backend;
    TApplication* app = nullptr;
    TScreen* screen = nullptr;

    void AdvanceMs(int64_t ms) { backend.AdvanceMs(ms); }
    void AdvanceSeconds(double s) { backend.AdvanceMs(static_cast<int64_t>(s * 1000.0 + 0.5)); }
    // Runs an action after ms milliseconds of virtual time.
    void After(int64_t ms, std::function<void()> action) { backend.After(ms, std::move(action)); }

    // Message boxes: the next answer, and what the boxes said (CP1250).
    void AnswerNextMessage(int result) { backend.AnswerNextBox(result); }
    std::string LastMessage() const;
    int MessageCount() const { return static_cast<int>(backend.Boxes().size()); }
    HeadlessSoundDevice& Sound() { return backend.Sounds(); }

private:
    TApplication* savedApp_;
    TScreen* savedScreen_;
    Backend* savedBackend_;
};

// The control named `name` among root's descendants: owned components (recursively) and child
// controls (recursively), case-insensitive. Throws std::runtime_error when there is none.
TComponent* FindNamed(TComponent& root, const std::string& name);
template <class T>
T& Find(TComponent& root, const std::string& name) {
    TComponent* c = FindNamed(root, name);
    T* t = dynamic_cast<T*>(c);
    if (!t) throw std::runtime_error("Control " + name + " is not a " + typeid(T).name());
    return *t;
}

// Mouse: a press and release at the control's centre (or at x,y inside it), delivered through its
// form as the user's mouse would, so whatever lies on top at that point receives it.
void Click(TControl& c, TMouseButton button = TMouseButton::mbLeft, TShiftState shift = 0);
void ClickAt(TControl& c, int x, int y, TMouseButton button = TMouseButton::mbLeft, TShiftState shift = 0);
// A press and release at the control's centre from a touch screen (the input device the window
// asks about says Touch).
void Tap(TControl& c);
void MouseDownAt(TControl& c, int x, int y, TMouseButton button = TMouseButton::mbLeft, TShiftState shift = 0);
void MouseUpAt(TControl& c, int x, int y, TMouseButton button = TMouseButton::mbLeft, TShiftState shift = 0);
// The mouse wheel turned by notches (positive away from the user) over the control's centre.
void Wheel(TControl& c, int notches, TShiftState shift = 0);
// Keys to a form: down and up.
void PressKey(TForm& form, uint16_t key, TShiftState shift = 0);
void KeyDown(TForm& form, uint16_t key, TShiftState shift = 0);
void KeyUp(TForm& form, uint16_t key, TShiftState shift = 0);
// Focus: entering a control (as by Tab) and leaving it (the focus goes nowhere).
void Enter(TWinControl& c);
void Leave(TWinControl& c);
// Typed text (UTF-8 in the test, CP1250 on arrival) into the focused control of c's form; the
// control is entered first when it is not focused.
void Type(TWinControl& c, const std::string& utf8);
// Clears an edit the way a user would: select everything and delete it.
void ClearText(TWinControl& c);
// Paints a form into a PNG file.
void PaintToPng(TForm& form, const std::string& utf8Path);
