// What the windows show: the form's own painting, the window's place, size, border and caption,
// repainting only when something happened, and hints.
#include <memory>
#include <string>

#include "tests/sdl/SdlWorld.h"
#include "toolkit/Buttons.h"
#include "toolkit/ComCtrls.h"
#include "toolkit/Cp1250.h"
#include "toolkit/Exception.h"
#include "toolkit/ExtCtrls.h"
#include "toolkit/Png.h"
#include "toolkit/StdCtrls.h"

namespace {

// A 32 x 32 picture in four coloured quarters with a white diagonal, so a misplaced or scaled
// copy shows.
std::unique_ptr<TBitmap> QuarterBitmap() {
    auto b = std::make_unique<TBitmap>(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // The quarters are red and blue above, green and yellow below. Pixel (4, 10) is
            // therefore red and (28, 4) blue, two of the points sampled later.
            uint32_t c = x < 16 ? (y < 16 ? 0xFFC00000u : 0xFF00A000u) : (y < 16 ? 0xFF0000C0u : 0xFFE0C000u);
            // The diagonal replaces the quarter's colour, so (20, 20) is white although it lies in
            // the yellow quarter.
            if (x == y) c = 0xFFFFFFFFu;
            b->Pixels().SetPixel(x, y, c);
        }
    return b;
}

// The position is relative to the control, so the table stays right when a control is moved on the
// form. The test adds the control's origin before it reads a pixel.
struct Sample {
    const char* what;
    TControl* control;
    int x, y;  // in the control
};

}  // namespace

class SdlPaint : public SdlWorld {};

// One of every control kind, shown in a real window: the X server's copy of the window equals the
// form's rendering, and the screenshot is kept for the documentation.
TEST_F(SdlPaint, EveryControlKindShowsOnScreenAsRendered) {
    TForm* form = BareForm(20, 20, 520, 380);
    form->SetColor(clBtnFace);

    auto* panel = CreateChild<TPanel>(form, form, 8, 8, 504, 44, Pl("Panel: wypukły z wklęsłym środkiem"));
    panel->SetBevelOuter(bvRaised);
    panel->SetBevelInner(bvLowered);
    panel->SetBevelWidth(2);

    auto* title = CreateChild<TLabel>(form, form, 12, 62, 0, 0, Pl("Zażółć gęślą jaźń"));
    title->Font()->SetName("Arial");
    title->Font()->SetSize(14);
    title->Font()->SetStyle(fsBold);
    title->Font()->SetColor(clNavy);
    CreateChild<TLabel>(form, form, 12, 90, 0, 0, Pl("Etykieta &zwykła, MS Sans Serif 8"));

    auto* disc = CreateChild<TShape>(form, form, 300, 62, 60, 60);
    disc->SetShape(stCircle);
    disc->Brush()->Color = clRed;
    disc->Pen()->Color = clMaroon;
    disc->Pen()->Width = 3;
    auto* box = CreateChild<TShape>(form, form, 370, 62, 80, 60);
    box->SetShape(stRoundRect);
    box->Brush()->Color = clYellow;

    auto* image = CreateChild<TImage>(form, form, 460, 62, 48, 48);
    image->Picture()->SetGraphic(QuarterBitmap());

    auto* edit = CreateChild<TEdit>(form, form, 12, 120, 120, 21);
    edit->SetText(Pl("Tekst w polu"));
    auto* number = CreateChild<TEdit>(form, form, 150, 120, 40, 21);
    auto* updown = CreateChild<TUpDown>(form, form, 190, 120, 17, 21);
    updown->SetMin(1);
    updown->SetMax(9);
    updown->SetAssociate(number);
    updown->SetPosition(5);

    auto* check = CreateChild<TCheckBox>(form, form, 12, 154, 150, 17, Pl("Pole wyboru"));
    check->SetChecked(true);
    CreateChild<TCheckBox>(form, form, 12, 176, 150, 17, Pl("Niezaznaczone"));

    auto* radioA = CreateChild<TRadioButton>(form, form, 180, 154, 120, 17, Pl("Opcja A"));
    CreateChild<TRadioButton>(form, form, 180, 176, 120, 17, Pl("Opcja B"));
    radioA->SetChecked(true);

    auto* combo = CreateChild<TComboBox>(form, form, 12, 204, 160, 21);
    combo->SetStyle(TComboBoxStyle::csDropDownList);
    combo->Items()->Add(Pl("dwa obrazki"));
    combo->Items()->Add(Pl("cztery obrazki"));
    combo->Items()->Add(Pl("sześć obrazków"));
    combo->SetItemIndex(1);

    auto* group = CreateChild<TGroupBox>(form, form, 310, 140, 200, 96, Pl("Grupa"));
    auto* inner = new TRadioButton(form);
    inner->SetParent(group);
    inner->SetBounds(12, 22, 150, 17);
    inner->SetCaption(Pl("Wewnątrz grupy"));
    inner->SetChecked(true);
    auto* innerCheck = new TCheckBox(form);
    innerCheck->SetParent(group);
    innerCheck->SetBounds(12, 46, 150, 17);
    innerCheck->SetCaption(Pl("Też wewnątrz"));

    auto* radios = CreateChild<TRadioGroup>(form, form, 310, 244, 200, 70, Pl("Poziom"));
    radios->Items()->Add(Pl("łatwy"));
    radios->Items()->Add(Pl("trudny"));
    radios->SetItemIndex(0);

    auto* button = CreateChild<TButton>(form, form, 12, 244, 90, 25, Pl("&Zastosuj"));
    button->SetDefault(true);
    CreateChild<TButton>(form, form, 110, 244, 90, 25, Pl("Anuluj"));
    auto* speed = CreateChild<TSpeedButton>(form, form, 12, 284, 60, 26, Pl("Start"));
    speed->SetGroupIndex(1);
    speed->SetDown(true);
    CreateChild<TSpeedButton>(form, form, 76, 284, 60, 26, Pl("Stop"))->SetGroupIndex(1);
    auto* flat = CreateChild<TSpeedButton>(form, form, 140, 284, 60, 26, Pl("Płaski"));
    flat->SetFlat(true);

    auto* bottom = CreateChild<TPanel>(form, form, 8, 324, 504, 48, Pl(""));
    bottom->SetBevelOuter(bvLowered);
    bottom->SetColor(clWhite);
    auto* onPanel = new TLabel(form);
    onPanel->SetParent(bottom);
    onPanel->SetLeft(10);
    onPanel->SetTop(16);
    onPanel->SetCaption(Pl("Etykieta na białym panelu"));

    ShowAndWait(*form);

    const Raster rendered = form->Render();
    ASSERT_EQ(rendered.Width(), 520);
    ASSERT_EQ(rendered.Height(), 380);

    // Pixels whose colour is known from what was built, in the rendering and on the screen.
    const Sample samples[] = {
        {"circle's inside", disc, 30, 30},       {"rounded box's inside", box, 40, 30},
        {"picture's red quarter", image, 4, 10}, {"picture's blue quarter", image, 28, 4},
        {"picture's diagonal", image, 20, 20},   {"white panel", bottom, 400, 24},
        {"form's face", form, 515, 130},
    };
    const uint32_t expected[] = {0xFFFF0000u, 0xFFFFFF00u, 0xFFC00000u,           0xFF0000C0u,
                                 0xFFFFFFFFu, 0xFFFFFFFFu, ColorToArgb(clBtnFace)};

    Raster shot;
    int matching = 0;
    // The window system may show the window a little later than it was sent; look until it agrees.
    PumpUntil([&] {
        shot = Screenshot(*form);
        if (shot.Width() != rendered.Width() || shot.Height() != rendered.Height()) return false;
        matching = 0;
        for (size_t i = 0; i < rendered.Pixels().size(); ++i)
            if (Near(rendered.Pixels()[i], shot.Pixels()[i])) ++matching;
        return matching == static_cast<int>(rendered.Pixels().size());
    });
    ASSERT_EQ(shot.Width(), rendered.Width()) << "no screenshot (is ImageMagick's import installed?)";
    ASSERT_EQ(shot.Height(), rendered.Height());
    EXPECT_EQ(matching, static_cast<int>(rendered.Pixels().size())) << "pixels on screen that differ from Render()";

    for (size_t i = 0; i < std::size(samples); ++i) {
        const Sample& s = samples[i];
        TPoint p = s.control == form ? TPoint{s.x, s.y} : s.control->ClientOrigin();
        if (s.control != form) p = {p.X + s.x, p.Y + s.y};
        EXPECT_TRUE(Near(rendered.Pixel(p.X, p.Y), expected[i], 0))
            << s.what << ": rendered " << std::hex << rendered.Pixel(p.X, p.Y);
        EXPECT_TRUE(Near(shot.Pixel(p.X, p.Y), expected[i]))
            << s.what << ": on screen " << std::hex << shot.Pixel(p.X, p.Y);
    }

    const std::string out = std::string(TVX_BINARY_DIR) + "/sample-form.png";
    SavePng(shot, out);
    std::printf("screenshot: %s\n", out.c_str());
}

TEST_F(SdlPaint, WindowFollowsTheFormsBoundsAndCaption) {
    TForm* form = BareForm(40, 30, 200, 150);
    form->SetCaption("Tolvamir");
    ShowAndWait(*form);
    SDL_Window* w = backend->WindowOf(*form);
    ASSERT_NE(w, nullptr);

    form->SetBounds(120, 90, 320, 220);
    form->SetCaption(Pl("Ćwiczenie: wskaż obrazek"));
    int x = 0, y = 0, width = 0, height = 0;
    EXPECT_TRUE(PumpUntil([&] {
        SDL_GetWindowPosition(w, &x, &y);
        SDL_GetWindowSize(w, &width, &height);
        return x == 120 && y == 90 && width == 320 && height == 220;
    })) << "window at "
        << x << "," << y << " size " << width << "x" << height;
    EXPECT_STREQ(SDL_GetWindowTitle(w), "Ćwiczenie: wskaż obrazek");
    EXPECT_EQ(backend->Presented(*form).Width(), 320);
}

// Border styles and the maximized state decide the window's border and size.
TEST_F(SdlPaint, BorderStyleAndMaximizedStateShapeTheWindow) {
    struct Case {
        TFormBorderStyle style;
        TWindowState state;
        bool borderless;
        int width, height;
    };
    // The third case keeps its 300 x 200 bounds and a sizeable border style, yet expects a
    // borderless window as large as the screen: the maximized state overrides both.
    const Case cases[] = {
        {TFormBorderStyle::bsNone, TWindowState::wsNormal, true, 300, 200},
        {TFormBorderStyle::bsSingle, TWindowState::wsNormal, false, 300, 200},
        {TFormBorderStyle::bsSizeable, TWindowState::wsMaximized, true, kScreenWidth, kScreenHeight},
    };
    for (const Case& c : cases) {
        TForm* form = nullptr;
        app->CreateForm(form);
        form->SetBounds(10, 10, 300, 200);
        form->SetBorderStyle(c.style);
        form->SetWindowState(c.state);
        ShowAndWait(*form);
        SDL_Window* w = backend->WindowOf(*form);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ((SDL_GetWindowFlags(w) & SDL_WINDOW_BORDERLESS) != 0, c.borderless);
        int width = 0, height = 0;
        SDL_GetWindowSize(w, &width, &height);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        delete form;
        EXPECT_EQ(backend->WindowOf(*form), nullptr) << "the window outlived its form";
    }
}

// Nothing happening means no painting at all; a timer that changes a picture gets it painted.
TEST_F(SdlPaint, PaintsOnlyWhenSomethingHappened) {
    TForm* form = BareForm(30, 30, 200, 120);
    auto* lamp = CreateChild<TShape>(form, form, 20, 20, 40, 40);
    lamp->Brush()->Color = clGreen;
    ShowAndWait(*form);
    PumpFor(300);

    const int renders = backend->RenderCount();
    const int presents = backend->PresentCount();
    for (int i = 0; i < 50; ++i) Application->ProcessMessages();
    PumpFor(300);
    EXPECT_EQ(backend->RenderCount(), renders) << "the form was rendered again with nothing happening";
    EXPECT_EQ(backend->PresentCount(), presents) << "the window was sent a picture with nothing happening";

    auto* timer = new TTimer(form);
    timer->SetInterval(50);
    timer->OnTimer = [&](TObject*) {
        lamp->Brush()->Color = clRed;
        timer->SetEnabled(false);
    };
    EXPECT_TRUE(PumpUntil([&] { return backend->Presented(*form).Pixel(40, 40) == 0xFFFF0000u; }))
        << "the timer's change never reached the window";
}

// An update sends what changed to the window at once, without the loop running: the thread may
// block next (a synchronous sound), and the window must show the change meanwhile. An update with
// nothing changed sends nothing.
TEST_F(SdlPaint, AnUpdateSendsTheChangeAtOnce) {
    TForm* form = BareForm(30, 30, 200, 120);
    form->SetColor(clWhite);
    auto* lamp = CreateChild<TShape>(form, form, 20, 20, 40, 40);
    lamp->Brush()->Color = clGreen;
    ShowAndWait(*form);
    PumpFor(300);

    int presents = backend->PresentCount();
    form->Update();
    EXPECT_EQ(backend->PresentCount(), presents);

    lamp->Brush()->Color = clRed;
    lamp->Update();
    EXPECT_EQ(backend->PresentCount(), presents + 1);
    EXPECT_EQ(backend->Presented(*form).Pixel(40, 40), 0xFFFF0000u);
    ASSERT_EQ(backend->LastPresented().size(), 1u);
    EXPECT_EQ(backend->LastPresented()[0], (TRect{20, 20, 60, 60}));
    EXPECT_EQ(Screenshot(*form).Pixel(40, 40), 0xFFFF0000u) << "the X server's copy of the window";

    // Repaint is an invalidation and an update in one.
    presents = backend->PresentCount();
    lamp->Brush()->Color = clBlue;
    lamp->Repaint();
    EXPECT_EQ(backend->PresentCount(), presents + 1);
    EXPECT_EQ(Screenshot(*form).Pixel(40, 40), 0xFF0000FFu);
}

// A timer ticking with nothing to show sends nothing; a tick that changes a label sends the label's
// rectangle, not the window, and the window then shows what a full painting gives.
// A panel hidden and shown again before the window is painted sends the window nothing; a hide
// that stands reaches it. The panel is large, so a repaint of it would be sent without comparing.
TEST_F(SdlPaint, AHideUndoneSendsNothingAndAHideThatStandsReachesTheWindow) {
    TForm* form = BareForm(30, 30, 200, 120);
    form->SetColor(clWhite);
    auto* panel = CreateChild<TPanel>(form, form, 10, 10, 170, 100);
    panel->SetColor(clBlue);
    ShowAndWait(*form);
    PumpFor(300);

    const int presents = backend->PresentCount();
    panel->Hide();
    panel->Show();
    PumpFor(300);
    EXPECT_EQ(backend->PresentCount(), presents) << "the window was sent the panel it already showed";

    panel->Hide();
    EXPECT_TRUE(PumpUntil([&] { return backend->Presented(*form).Pixel(90, 60) == 0xFFFFFFFFu; }))
        << "the hidden panel stayed in the window";
    EXPECT_TRUE(backend->Presented(*form) == form->Render());
}

TEST_F(SdlPaint, TimerTicksSendOnlyWhatChanged) {
    TForm* form = BareForm(30, 30, 300, 160);
    auto* clock = CreateChild<TLabel>(form, form, 200, 20, 60, 20, Pl("00:00"));
    clock->SetAutoSize(false);
    CreateChild<TShape>(form, form, 20, 20, 40, 40)->Brush()->Color = clGreen;
    int ticks = 0;
    std::string shown = clock->Caption();
    auto* timer = new TTimer(form);
    timer->SetInterval(40);
    timer->OnTimer = [&](TObject*) {
        ++ticks;
        clock->SetCaption(shown);
    };
    ShowAndWait(*form);

    const int renders = backend->RenderCount();
    const int presents = backend->PresentCount();
    const int before = ticks;
    PumpUntil([&] { return ticks >= before + 5; });
    ASSERT_GE(ticks, before + 5) << "the timer did not tick";
    EXPECT_EQ(backend->RenderCount(), renders) << "idle ticks painted the form";
    EXPECT_EQ(backend->PresentCount(), presents) << "idle ticks sent pictures to the window";

    shown = "00:01";
    ASSERT_TRUE(PumpUntil([&] { return backend->PresentCount() > presents; })) << "the new time was never sent";
    const TRect label{200, 20, 260, 40};
    ASSERT_FALSE(backend->LastPresented().empty());
    for (const TRect& r : backend->LastPresented()) EXPECT_EQ(r.Intersect(label), r) << "sent beyond the label";
    EXPECT_TRUE(backend->Presented(*form) == form->Render());
}

// Hints appear after the mouse rests over a control that asks for them, and go on a click.
TEST_F(SdlPaint, HintAppearsWhenTheMouseRestsAndGoesOnClick) {
    TForm* form = BareForm(50, 50, 400, 200);
    auto* silent = CreateChild<TButton>(form, form, 20, 20, 100, 30, Pl("Bez dymka"));
    silent->SetHint(Pl("Nie pokazuj"));
    auto* panel = CreateChild<TPanel>(form, form, 150, 10, 240, 100, Pl(""));
    panel->SetShowHint(true);
    auto* next = new TButton(form);
    next->SetParent(panel);
    next->SetBounds(20, 20, 100, 30);
    next->SetCaption(Pl("Dalej"));
    next->SetHint(Pl("Następne zadanie\nKlawisz: spacja"));
    int64_t arrived = -1;
    silent->OnMouseMove = [&](TObject*, TShiftState, int, int) {
        if (arrived < 0) arrived = backend->TickMs();
    };
    ShowAndWait(*form);

    // Over a control whose hint nobody asked to show: nothing, however long the mouse rests.
    MoveTo(ScreenCentre(*silent));
    ASSERT_TRUE(PumpUntil([&] { return arrived >= 0; })) << "the pointer never arrived";
    PumpUntil([&] { return backend->TickMs() > arrived + 3 * SdlBackend::kHintDelayMs; });
    EXPECT_EQ(backend->ShownHint(), "");

    // The panel asks for hints, so its button shows its own, in two lines over the form's picture.
    MoveTo(ScreenCentre(*next));
    ASSERT_TRUE(PumpUntil([&] { return !backend->ShownHint().empty(); })) << "no hint appeared";
    EXPECT_EQ(backend->ShownHint(), next->Hint());
    const Raster shown = backend->Presented(*form);
    const Raster plain = form->Render();
    int pale = 0;
    for (int y = 0; y < shown.Height(); ++y)
        for (int x = 0; x < shown.Width(); ++x)
            if (shown.Pixel(x, y) == 0xFFFFFFE1u && plain.Pixel(x, y) != 0xFFFFFFE1u) ++pale;
    EXPECT_GT(pale, 200) << "the hint box is not in the window's picture";

    ClickAt(ScreenCentre(*next));
    EXPECT_TRUE(PumpUntil([&] { return backend->ShownHint().empty(); })) << "the hint stayed after a click";
    EXPECT_TRUE(PumpUntil([&] { return backend->Presented(*form) == form->Render(); }));
}

// The default backend takes the whole desktop: a maximized form covers it in a full-screen window.
class SdlFullScreen : public SdlWorld {
protected:
    // Built without a width and height, which is what makes the backend use the real desktop.
    std::unique_ptr<SdlBackend> MakeBackend() override { return std::make_unique<SdlBackend>(); }
};

TEST_F(SdlFullScreen, MaximizedFormCoversTheDesktop) {
    SDL_Rect desktop{};
    ASSERT_EQ(SDL_GetDisplayBounds(0, &desktop), 0);
    EXPECT_EQ(Screen->Width(), desktop.w);
    EXPECT_EQ(Screen->Height(), desktop.h);

    TForm* form = nullptr;
    app->CreateForm(form);
    // The bounds are far smaller than the desktop, so the size found below must come from the
    // maximized state.
    form->SetBounds(100, 100, 300, 200);
    form->SetWindowState(TWindowState::wsMaximized);
    ShowAndWait(*form);
    SDL_Window* w = backend->WindowOf(*form);
    ASSERT_NE(w, nullptr);
    // The full-screen desktop flag has more than one bit and includes the one for plain full
    // screen. Comparing the masked value with the whole flag keeps a plain full-screen window from
    // passing.
    EXPECT_EQ(SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP, unsigned(SDL_WINDOW_FULLSCREEN_DESKTOP));
    int width = 0, height = 0;
    EXPECT_TRUE(PumpUntil([&] {
        SDL_GetWindowSize(w, &width, &height);
        return width == desktop.w && height == desktop.h;
    })) << width
        << "x" << height;
    EXPECT_EQ(backend->Presented(*form).Width(), desktop.w);
}

// Without a screen the backend cannot start, and says why instead of waiting for a user who can
// never see it: neither when X cannot be reached nor when SDL could only fall back to drawing
// nowhere.
TEST(SdlBackendStart, NoScreenIsAClearError) {
    // Keeps whether the variable was set apart from its value, as an empty variable and a missing
    // one must be restored differently.
    struct Saved {
        const char* name;
        std::string value;
        bool set;
    } saved[] = {{"DISPLAY", "", false}, {"SDL_VIDEODRIVER", "", false}, {"WAYLAND_DISPLAY", "", false}};
    for (Saved& s : saved)
        if (const char* v = std::getenv(s.name)) {
            // Copied at once, because the pointer from getenv may no longer be valid after the
            // setenv calls below.
            s.value = v;
            s.set = true;
        }
    // The first list leaves SDL only X, which cannot be reached here. The second lets it fall back
    // to a driver without a screen, which the backend has to refuse as well.
    const char* drivers[] = {"x11", "x11,offscreen"};
    for (const char* list : drivers) {
        // A display nobody serves.
        setenv("DISPLAY", ":4711", 1);
        setenv("SDL_VIDEODRIVER", list, 1);
        unsetenv("WAYLAND_DISPLAY");
        std::string message;
        try {
            // If the constructor does not throw, the message stays empty and the prefix check
            // below fails.
            SdlBackend backend(320, 240);
        } catch (const Exception& e) {
            message = e.Message();
        }
        const std::string prefix = "Cannot open the screen: ";
        // Searching backwards from position 0 can only match at the very start, so this tests that
        // the message begins with the prefix.
        EXPECT_EQ(message.rfind(prefix, 0), 0u) << list << ": " << message;
        EXPECT_GT(message.size(), prefix.size()) << list << ": the reason is missing";
    }
    // The environment belongs to the whole process, so later tests would meet the dead display
    // without this. The checks above are EXPECT ones, so that a failure still gets here.
    for (const Saved& s : saved) {
        if (s.set)
            setenv(s.name, s.value.c_str(), 1);
        else
            unsetenv(s.name);
    }
}
