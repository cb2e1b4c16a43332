// The real mouse and keyboard (sent through the X server with xdotool) reach the right control
// with the toolkit's key codes and shift states.
#include <string>
#include <vector>

#include "tests/sdl/SdlWorld.h"
#include "toolkit/Backend.h"
#include "toolkit/Buttons.h"
#include "toolkit/Cp1250.h"
#include "toolkit/ExtCtrls.h"
#include "toolkit/SdlServerTime.h"
#include "toolkit/StdCtrls.h"

class SdlInput : public SdlWorld {};

TEST_F(SdlInput, ClickReachesTheControlUnderThePointer) {
    TForm* form = BareForm(60, 60, 360, 160);
    std::vector<std::string> clicked;
    auto* left = new TButton(form);
    left->SetParent(form);
    left->SetBounds(20, 20, 90, 30);
    left->SetCaption("Lewy");
    left->OnClick = [&](TObject*) { clicked.push_back("left"); };
    auto* right = new TButton(form);
    right->SetParent(form);
    right->SetBounds(130, 20, 90, 30);
    right->SetCaption("Prawy");
    right->OnClick = [&](TObject*) { clicked.push_back("right"); };
    auto* speed = new TSpeedButton(form);
    speed->SetParent(form);
    speed->SetBounds(240, 20, 60, 30);
    speed->SetCaption("Start");
    speed->OnClick = [&](TObject*) { clicked.push_back("speed"); };
    bool formClicked = false;
    form->OnClick = [&](TObject*) { formClicked = true; };
    ShowAndWait(*form);

    struct Case {
        TControl* target;
        const char* name;
    };
    const Case cases[] = {{right, "right"}, {speed, "speed"}, {left, "left"}};
    for (const Case& c : cases) {
        clicked.clear();
        ClickAt(ScreenCentre(*c.target));
        EXPECT_TRUE(PumpUntil([&] { return !clicked.empty(); })) << "no click reached " << c.name;
        PumpFor(100);
        EXPECT_EQ(clicked, std::vector<std::string>{c.name});
    }
    // The bare form, away from every control.
    clicked.clear();
    ClickAt(ScreenPoint(*form, 180, 120));
    EXPECT_TRUE(PumpUntil([&] { return formClicked; }));
    EXPECT_TRUE(clicked.empty());
}

namespace {
// A panel that keeps the wheel's turns it is offered, with where they landed.
class WheelPanel : public TPanel {
public:
    using TPanel::TPanel;
    bool MouseWheel(TShiftState, int notches, int x, int y) override {
        turns.push_back({notches, x, y});
        return true;
    }
    struct Turn {
        int notches, x, y;
    };
    std::vector<Turn> turns;
};
}  // namespace

// The wheel turned over a control reaches the control under the pointer, or its parent when the
// control itself does not use it, in the taker's coordinates; away from the user counts positive.
// A handler learns when its event happened and from which device, even when the event waited in
// the queue: the SDL event's own time stamp dates it. Touches arrive as the touch screen's mouse.
TEST_F(SdlInput, AHandlerKnowsWhenItsEventHappenedAndFromWhichDevice) {
    TForm* form = BareForm(60, 60, 300, 160);
    auto* panel = new TPanel(form);
    panel->SetParent(form);
    panel->SetBounds(20, 20, 200, 100);
    std::vector<Backend::InputEvent> seen;
    panel->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) {
        seen.push_back(backend->CurrentInput());
    };
    form->OnKeyDown = [&](TObject*, uint16_t&, TShiftState) { seen.push_back(backend->CurrentInput()); };
    ShowAndWait(*form);
    EXPECT_EQ(backend->CurrentInput().device, Backend::InputDevice::None);
    const Uint32 windowId = SDL_GetWindowID(backend->WindowOf(*form));

    struct Case {
        const char* name;
        Uint32 type;
        Uint32 which;  // the mouse; unused for a key
        Uint32 agoMs;  // how long before it is queued the event happened
        Backend::InputDevice device;
    };
    const Case cases[] = {
        {"a click 400 ms ago", SDL_MOUSEBUTTONDOWN, 0, 400, Backend::InputDevice::Mouse},
        {"a touch 250 ms ago", SDL_MOUSEBUTTONDOWN, SDL_TOUCH_MOUSEID, 250, Backend::InputDevice::Touch},
        {"a key 120 ms ago", SDL_KEYDOWN, 0, 120, Backend::InputDevice::Keyboard},
        {"a click without a time stamp", SDL_MOUSEBUTTONDOWN, 0, 0, Backend::InputDevice::Mouse},
    };
    PumpUntil([] { return SDL_GetTicks() > 1000; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        SDL_Event e{};
        e.type = c.type;
        if (c.type == SDL_KEYDOWN) {
            e.key.windowID = windowId;
            e.key.state = SDL_PRESSED;
            e.key.keysym.sym = SDLK_a;
            e.key.keysym.scancode = SDL_SCANCODE_A;
        } else {
            e.button.windowID = windowId;
            e.button.which = c.which;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = SDL_PRESSED;
            e.button.clicks = 1;
            e.button.x = 100;
            e.button.y = 60;
        }
        // Added as it stands: SDL_PushEvent would stamp it anew. The clock is read on both sides
        // of the stamp, so a thread put aside between the readings moves no bound.
        const double before = backend->Now();
        e.common.timestamp = c.agoMs ? SDL_GetTicks() - c.agoMs : 0;
        const double after = backend->Now();
        ASSERT_EQ(SDL_PeepEvents(&e, 1, SDL_ADDEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT), 1) << SDL_GetError();
        ASSERT_TRUE(PumpUntil([&] { return !seen.empty(); }));
        EXPECT_EQ(seen[0].device, c.device);
        if (c.agoMs) {
            // Within the millisecond steps of the two clocks.
            const double ms = seen[0].time * 86400000.0;
            EXPECT_GE(ms, before * 86400000.0 - c.agoMs - 20.0);
            EXPECT_LE(ms, after * 86400000.0 - c.agoMs + 20.0);
        } else {
            EXPECT_GE(seen[0].time, after);
        }
        EXPECT_EQ(backend->CurrentInput().device, Backend::InputDevice::None);
    }
}

// The thread was busy when the events came (a word played to its end): SDL takes and stamps them
// late, but the window system dated each when it happened, and that date is the one a handler is
// told. An event the window system did not date keeps SDL's stamp.
TEST_F(SdlInput, AnEventTakenLateIsDatedWhenTheWindowSystemSawIt) {
    TForm* form = BareForm(60, 60, 300, 160);
    auto* panel = new TPanel(form);
    panel->SetParent(form);
    panel->SetBounds(20, 20, 200, 100);
    std::vector<Backend::InputEvent> seen;
    panel->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) {
        seen.push_back(backend->CurrentInput());
    };
    form->OnKeyDown = [&](TObject*, uint16_t&, TShiftState) { seen.push_back(backend->CurrentInput()); };
    ShowAndWait(*form);
    const Uint32 windowId = SDL_GetWindowID(backend->WindowOf(*form));
    PumpUntil([] { return SDL_GetTicks() > 1000; });

    // The server's clock runs 5000 ms behind SDL's here; an event it tells of at once shows it.
    const uint32_t behind = 5000;
    auto queue = [&](bool key, uint32_t serverMs, bool told) {
        const Uint32 now = SDL_GetTicks();
        SDL_Event message;
        if (told) {
            if (!MakeServerInputMessage(key, serverMs, message)) return false;
            message.common.timestamp = now;
            EXPECT_EQ(SDL_PeepEvents(&message, 1, SDL_ADDEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT), 1) << SDL_GetError();
        }
        SDL_Event e{};
        e.type = key ? SDL_KEYDOWN : SDL_MOUSEBUTTONDOWN;
        if (key) {
            e.key.windowID = windowId;
            e.key.state = SDL_PRESSED;
            e.key.keysym.sym = SDLK_a;
            e.key.keysym.scancode = SDL_SCANCODE_A;
        } else {
            e.button.windowID = windowId;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = SDL_PRESSED;
            e.button.clicks = 1;
            e.button.x = 100;
            e.button.y = 60;
        }
        e.common.timestamp = now;
        EXPECT_EQ(SDL_PeepEvents(&e, 1, SDL_ADDEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT), 1) << SDL_GetError();
        return true;
    };
    struct Case {
        const char* name;
        bool key;
        uint32_t lateMs;  // how long before SDL took it the event happened
        bool told;        // the window system's message came with it
        double expectedAgoMs;
    };
    const Case cases[] = {
        {"a click taken at once", false, 0, true, 0},
        {"a click taken 700 ms late", false, 700, true, 700},
        {"a key taken 350 ms late", true, 350, true, 350},
        {"a click the window system did not date", false, 600, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        const double queuedAt = backend->Now();
        if (!queue(c.key, SDL_GetTicks() - behind - c.lateMs, c.told)) GTEST_SKIP() << "no X11 messages in this SDL";
        ASSERT_TRUE(PumpUntil([&] { return !seen.empty(); }));
        EXPECT_NEAR((queuedAt - seen[0].time) * 86400000.0, c.expectedAgoMs, 20.0);
    }
}

TEST_F(SdlInput, TheWheelReachesTheControlUnderThePointerOrItsParent) {
    TForm* form = BareForm(60, 60, 300, 160);
    auto* panel = new WheelPanel(form);
    panel->SetParent(form);
    panel->SetBounds(20, 20, 200, 100);
    auto* label = new TLabel(form);
    label->SetParent(panel);
    label->SetBounds(10, 10, 80, 20);
    label->SetCaption("Etykieta");
    ShowAndWait(*form);

    MoveTo(ScreenPoint(*panel, 150, 60));
    Xdo("click 4");
    ASSERT_TRUE(PumpUntil([&] { return !panel->turns.empty(); })) << "the wheel never reached the panel";
    EXPECT_EQ(panel->turns[0].notches, 1);
    EXPECT_EQ(panel->turns[0].x, 150);
    EXPECT_EQ(panel->turns[0].y, 60);

    MoveTo(ScreenPoint(*label, 5, 5));
    Xdo("click 5");
    ASSERT_TRUE(PumpUntil([&] { return panel->turns.size() >= 2; }))
        << "the turn over the label never reached its panel";
    EXPECT_EQ(panel->turns[1].notches, -1);
    EXPECT_EQ(panel->turns[1].x, 15);
    EXPECT_EQ(panel->turns[1].y, 15);
}

TEST_F(SdlInput, KeysArriveWithTheirCodeAndShiftState) {
    TForm* form = BareForm(80, 80, 240, 120);
    form->SetKeyPreview(true);
    struct Got {
        uint16_t key;
        TShiftState shift;
    };
    std::vector<Got> downs;
    std::vector<uint16_t> ups;
    form->OnKeyDown = [&](TObject*, uint16_t& key, TShiftState shift) {
        // The modifier keys arrive as keys of their own; the cases look at the key they modify.
        if (key != vkShift && key != vkControl && key != vkMenu) downs.push_back({key, shift});
    };
    form->OnKeyUp = [&](TObject*, uint16_t& key, TShiftState) {
        if (key != vkShift && key != vkControl && key != vkMenu) ups.push_back(key);
    };
    ShowAndWait(*form);

    struct Case {
        const char* keys;  // as xdotool names them
        uint16_t key;
        TShiftState shift;
    };
    const Case cases[] = {
        {"Escape", vkEscape, 0},
        {"ctrl+F11", vkF11, ssCtrl},
        {"F1", vkF1, 0},
        {"Pause", vkPause, 0},
        {"Return", vkReturn, 0},
        {"KP_Enter", vkReturn, 0},
        {"g", 'G', 0},
        {"shift+g", 'G', ssShift},
        {"ctrl+shift+x", 'X', ssShift | ssCtrl},
        {"alt+5", '5', ssAlt},
        {"space", vkSpace, 0},
        {"KP_Multiply", vkMultiply, 0},
        {"KP_Add", vkAdd, 0},
        {"KP_Subtract", vkSubtract, 0},
        {"KP_Divide", vkDivide, 0},
        {"Left", vkLeft, 0},
        {"Down", vkDown, 0},
        {"BackSpace", vkBack, 0},
        {"Delete", vkDelete, 0},
        {"Home", vkHome, 0},
        {"Prior", vkPrior, 0},
        {"Next", vkNext, 0},
    };
    for (const Case& c : cases) {
        downs.clear();
        ups.clear();
        Xdo(std::string("key ") + c.keys);
        EXPECT_TRUE(PumpUntil([&] { return !downs.empty() && !ups.empty(); })) << c.keys << " never arrived";
        ASSERT_EQ(downs.size(), 1u) << c.keys;
        EXPECT_EQ(downs[0].key, c.key) << c.keys;
        EXPECT_EQ(downs[0].shift, c.shift) << c.keys;
        EXPECT_EQ(ups, std::vector<uint16_t>{c.key}) << c.keys;
    }
}

TEST_F(SdlInput, TypedTextArrivesInTheEditAndTabLeavesIt) {
    TForm* form = BareForm(100, 100, 300, 100);
    auto* first = new TEdit(form);
    first->SetParent(form);
    first->SetBounds(10, 10, 200, 21);
    first->SetTabStop(true);
    auto* second = new TEdit(form);
    second->SetParent(form);
    second->SetBounds(10, 50, 200, 21);
    second->SetTabStop(true);
    std::string left;
    bool exited = false;
    first->OnExit = [&](TObject*) {
        exited = true;
        left = first->Text();
    };
    ShowAndWait(*form);
    ASSERT_EQ(form->ActiveControl(), first);

    Xdo("type --delay 30 'kot 12'");
    // Letters outside ASCII come as UTF-8 text and arrive in the code page. xdotool types them by
    // lending a spare key their symbol for a moment, so the loop must read them meanwhile.
    ASSERT_EQ(Run("xdotool type --delay 250 ' żółw' &"), 0);
    EXPECT_TRUE(PumpUntil([&] { return first->Text().size() >= 11; })) << Cp1250ToUtf8(first->Text());
    Xdo("key Tab");
    EXPECT_TRUE(PumpUntil([&] { return exited; })) << "Tab did not leave the edit";
    EXPECT_EQ(Cp1250ToUtf8(left), "kot 12 żółw");
    EXPECT_EQ(form->ActiveControl(), second);
}

// The window's close button asks the form to close, as a click on a frame's cross would.
TEST_F(SdlInput, CloseRequestClosesTheForm) {
    TForm* form = BareForm(120, 120, 200, 100);
    form->SetBorderStyle(TFormBorderStyle::bsSingle);
    bool asked = false;
    form->OnClose = [&](TObject*, TCloseAction&) { asked = true; };
    ShowAndWait(*form);
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    e.window.windowID = SDL_GetWindowID(backend->WindowOf(*form));
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    EXPECT_TRUE(PumpUntil([&] { return !form->Visible(); }));
    EXPECT_TRUE(asked);
    EXPECT_TRUE(SDL_GetWindowFlags(backend->WindowOf(*form)) & SDL_WINDOW_HIDDEN);
}
