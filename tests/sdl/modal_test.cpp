// Nested loops on the real screen: a message box is the toolkit's own modal form in a window of its
// own; timers keep ticking while it is open and the real keyboard and mouse answer it.
#include <string>

#include "tests/sdl/SdlWorld.h"
#include "toolkit/Cp1250.h"
#include "toolkit/ExtCtrls.h"
#include "toolkit/StdCtrls.h"

namespace {

// The button of a form with that caption (CP1250, accelerator markers included).
TButton* ButtonCaptioned(TForm& form, const std::string& caption) {
    for (TControl* c : form.ControlList())
        if (auto* b = dynamic_cast<TButton*>(c); b && b->Caption() == caption) return b;
    return nullptr;
}

}  // namespace

class SdlModal : public SdlWorld {};

TEST_F(SdlModal, MessageBoxKeepsTimersTickingAndTheUserAnswersIt) {
    struct Case {
        const char* what;
        unsigned flags;
        const char* key;     // xdotool key name, or null to click the button
        const char* button;  // UTF-8 caption of the button to click
        int expected;
    };
    const Case cases[] = {
        {"Return on OK", mbxOk, "Return", nullptr, mrOk},
        {"click on Nie", mbxYesNo | mbxIconQuestion, nullptr, "&Nie", mrNo},
        {"Escape on Tak/Nie", mbxYesNo, "Escape", nullptr, mrNo},
        {"Return on Tak/Nie", mbxYesNo, "Return", nullptr, mrYes},
    };

    TForm* main = nullptr;
    app->CreateForm(main);
    main->SetBounds(0, 0, 500, 300);
    main->SetCaption("Tolvamir");
    ShowAndWait(*main);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int ticks = 0;           // every tick
        int ticksWhileOpen = 0;  // ticks that came while the box was open
        bool answered = false;
        std::string failure;
        auto* timer = new TTimer(main);
        timer->SetInterval(100);
        timer->OnTimer = [&](TObject*) {
            ++ticks;
            TForm* box = Application->ModalForm();
            if (!box) return;
            ++ticksWhileOpen;
            if (ticksWhileOpen == 5 && !answered) {
                // The user answers only once the box has been up for a while and has been painted.
                answered = true;
                std::string command;
                if (c.key) {
                    command = std::string("xdotool key ") + c.key;
                } else if (TButton* b = ButtonCaptioned(*box, Pl(c.button))) {
                    TPoint p = ScreenCentre(*b);
                    command = "xdotool mousemove " + std::to_string(p.X) + " " + std::to_string(p.Y) + " click 1";
                } else {
                    failure = "the box has no button " + std::string(c.button);
                }
                if (!command.empty() && Run(command) != 0) failure = command + " failed";
            }
            // A box nobody could answer must not hang the test.
            if (ticksWhileOpen >= 150) box->SetModalResult(mrAbort);
        };
        const int result = Application->MessageBox(Pl("Czy zakończyć ćwiczenie?"), "Tolvamir", c.flags);
        delete timer;
        EXPECT_EQ(failure, "");
        EXPECT_EQ(result, c.expected);
        EXPECT_GE(ticksWhileOpen, 5) << "the timer stopped while the box was open";
        EXPECT_EQ(Application->ModalForm(), nullptr);
        // The main window takes the keyboard again.
        EXPECT_TRUE(PumpUntil([&] { return SDL_GetKeyboardFocus() == backend->WindowOf(*main); }));
    }
}

// A form shown modally from a timer of the main window: both windows stay painted and the timer of
// the main window keeps changing it while the modal loop runs.
TEST_F(SdlModal, MainWindowKeepsRepaintingUnderAModalForm) {
    TForm* main = BareForm(0, 0, 400, 300);
    auto* lamp = new TShape(main);
    lamp->SetParent(main);
    lamp->SetBounds(10, 10, 40, 40);
    lamp->Brush()->Color = clBlue;
    ShowAndWait(*main);

    TForm* dialog = BareForm(150, 100, 200, 120);
    auto* timer = new TTimer(main);
    timer->SetInterval(100);
    int ticks = 0;
    bool dialogPainted = false, lampRed = false;
    timer->OnTimer = [&](TObject*) {
        ++ticks;
        if (ticks == 3) lamp->Brush()->Color = clRed;
        dialogPainted = dialogPainted || !backend->Presented(*dialog).Empty();
        lampRed = lampRed || backend->Presented(*main).Pixel(30, 30) == 0xFFFF0000u;
        if ((dialogPainted && lampRed) || ticks >= 150) dialog->SetModalResult(mrOk);
    };
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    EXPECT_TRUE(dialogPainted);
    EXPECT_TRUE(lampRed) << "the main window was not repainted during the modal loop";
}

// A program told to stop (SIGTERM and SIGINT arrive as SDL_QUIT) and a close request to the window
// under a modal form both end the modal form the normal way first: its OnClose runs while its loop
// unwinds, before the form under it closes. The modal form is the one shown later, whenever it was
// made (a module makes its exercise window before the host makes its own).
TEST_F(SdlModal, QuitAndCloseUnderAModalFormCloseTheModalFormFirst) {
    struct Case {
        const char* what;
        bool quit;         // SDL_QUIT, else a close request to the main window
        bool dialogFirst;  // the modal form was made before the main window
    };
    for (const Case c :
         {Case{"quit", true, false}, Case{"close request to the main window", false, false},
          Case{"quit, the dialog made first", true, true}, Case{"close request, the dialog made first", false, true}}) {
        SCOPED_TRACE(c.what);
        TForm* main = nullptr;
        TForm* dialog = nullptr;
        if (c.dialogFirst) app->CreateForm(dialog);
        app->CreateForm(main);
        if (!c.dialogFirst) app->CreateForm(dialog);
        main->SetBounds(0, 0, 400, 300);
        ShowAndWait(*main);
        std::string order;
        main->OnClose = [&](TObject*, TCloseAction&) { order += "main;"; };
        dialog->SetBounds(150, 100, 200, 120);
        dialog->OnClose = [&](TObject*, TCloseAction&) { order += "dialog;"; };
        auto* timer = new TTimer(dialog);
        timer->SetInterval(300);
        timer->OnTimer = [&](TObject*) {
            timer->SetEnabled(false);
            SDL_Event e{};
            if (c.quit) {
                e.type = SDL_QUIT;
            } else {
                e.type = SDL_WINDOWEVENT;
                e.window.event = SDL_WINDOWEVENT_CLOSE;
                e.window.windowID = SDL_GetWindowID(backend->WindowOf(*main));
            }
            SDL_PushEvent(&e);
        };
        EXPECT_EQ(dialog->ShowModal(), mrCancel);
        EXPECT_TRUE(PumpUntil([&] { return !main->Visible(); }));
        EXPECT_EQ(order, "dialog;main;");
        EXPECT_FALSE(app->Terminated());
        delete dialog;
        delete main;
    }
}

// A quick click (press and release read in one round of events, as a touch screen or a fast
// mouse gives them) on a modal form's button ends its loop at once: the loop does not go on to
// wait for further input once an event it dispatched has given the form its result.
TEST_F(SdlModal, AClickReadInOneRoundWithOtherEventsEndsTheModalLoop) {
    TForm* main = BareForm(0, 0, 400, 300);
    ShowAndWait(*main);
    TForm* dialog = BareForm(100, 80, 200, 120);
    auto* ok = new TButton(dialog);
    ok->SetParent(dialog);
    ok->SetBounds(50, 40, 100, 30);
    ok->SetCaption("OK");
    ok->SetModalResult(mrOk);
    bool guardFired = false;
    auto* click = new TTimer(dialog);
    click->SetInterval(300);
    click->OnTimer = [&](TObject*) {
        click->SetEnabled(false);
        const Uint32 id = SDL_GetWindowID(backend->WindowOf(*dialog));
        for (Uint32 type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            if (type == SDL_MOUSEMOTION) {
                e.motion.windowID = id;
                e.motion.x = 100;
                e.motion.y = 55;
            } else {
                e.button.windowID = id;
                e.button.button = SDL_BUTTON_LEFT;
                e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
                e.button.clicks = 1;
                e.button.x = 100;
                e.button.y = 55;
            }
            SDL_PushEvent(&e);
        }
    };
    // Nothing else wakes the loop; this only keeps a loop that waits on from hanging the test.
    auto* guard = new TTimer(dialog);
    guard->SetInterval(5000);
    guard->OnTimer = [&](TObject*) {
        guardFired = true;
        dialog->SetModalResult(mrAbort);
    };
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    EXPECT_FALSE(guardFired) << "the loop waited for more input after the click";
}
