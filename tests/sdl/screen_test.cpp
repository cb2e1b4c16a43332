// A maximized form on the full-screen backend covers the whole screen by itself, in the X server's
// own view, with no window manager to resize it: the test server has none.
#include <cstdio>
#include <string>

#include "tests/sdl/SdlWorld.h"
#include "tests/sdl/XRefusedRequest.h"
#include "toolkit/ExtCtrls.h"

namespace {

struct ServerGeometry {
    int x = -1, y = -1, width = 0, height = 0;
};

// Where the X server has the window of this title and how large it is (not what SDL believes).
ServerGeometry GeometryOnServer(const std::string& title) {
    ServerGeometry g;
    const std::string command = "xwininfo -name '" + title + "' 2>/dev/null";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return g;
    char line[256];
    while (std::fgets(line, sizeof line, p)) {
        std::sscanf(line, " Absolute upper-left X: %d", &g.x);
        std::sscanf(line, " Absolute upper-left Y: %d", &g.y);
        std::sscanf(line, " Width: %d", &g.width);
        std::sscanf(line, " Height: %d", &g.height);
    }
    pclose(p);
    return g;
}

}  // namespace

class SdlScreen : public SdlWorld {
protected:
    std::unique_ptr<SdlBackend> MakeBackend() override { return std::make_unique<SdlBackend>(); }

    // The whole screen as the X server shows it.
    Raster RootScreenshot() {
        const std::string file = TempDir() + "/root.ppm";
        if (Run("import -window root -depth 8 ppm:" + file) != 0) return {};
        return ReadPpm(file);
    }
};

// The exercise window becomes maximized in its OnShow, after its window was made at the designed
// size; a form may also be maximized before it is shown. Either way the window must take the
// display's bounds and show the form's picture on every part of the screen.
TEST_F(SdlScreen, MaximizedFormCoversTheScreenWithoutAWindowManager) {
    SDL_Rect desktop{};
    ASSERT_EQ(SDL_GetDisplayBounds(0, &desktop), 0);
    struct Case {
        const char* what;
        bool maximizeInOnShow;
    };
    const Case cases[] = {{"maximized in OnShow", true}, {"maximized before Show", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TForm* form = nullptr;
        app->CreateForm(form);
        form->SetBorderStyle(TFormBorderStyle::bsSingle);
        form->SetBounds(100, 100, 320, 240);
        form->SetCaption(std::string("Cwiczenie ") + (c.maximizeInOnShow ? "1" : "2"));
        form->SetColor(TColor(0x7DD2A4));
        // Shapes anchored to the four corners and the middle: a window that is too small, or not at
        // the screen's origin, shows other pixels there.
        auto* bar = new TShape(form);
        bar->SetParent(form);
        bar->SetAlign(TAlign::alBottom);
        bar->SetHeight(90);
        bar->Brush()->Color = TColor(0xD4A985);
        auto* corner = new TShape(form);
        corner->SetParent(form);
        corner->SetAlign(TAlign::alRight);
        corner->SetWidth(40);
        corner->Brush()->Color = clRed;
        if (c.maximizeInOnShow)
            form->OnShow = [form](TObject*) { form->SetWindowState(TWindowState::wsMaximized); };
        else
            form->SetWindowState(TWindowState::wsMaximized);
        form->Show();

        SDL_Window* w = backend->WindowOf(*form);
        ASSERT_NE(w, nullptr);
        ServerGeometry g;
        EXPECT_TRUE(PumpUntil([&] {
            g = GeometryOnServer(form->Caption());
            return g.x == desktop.x && g.y == desktop.y && g.width == desktop.w && g.height == desktop.h;
        })) << "the window is "
            << g.width << "x" << g.height << " at " << g.x << "," << g.y << " on a " << desktop.w << "x" << desktop.h
            << " screen";

        ASSERT_TRUE(PumpUntil([&] { return backend->Presented(*form).Width() == desktop.w; }));
        const Raster rendered = form->Render();
        ASSERT_EQ(rendered.Width(), desktop.w);
        ASSERT_EQ(rendered.Height(), desktop.h);
        Raster shot;
        int differing = -1;
        PumpUntil([&] {
            shot = RootScreenshot();
            if (shot.Width() != desktop.w || shot.Height() != desktop.h) return false;
            differing = 0;
            for (int y = 0; y < desktop.h; y += 7)
                for (int x = 0; x < desktop.w; x += 7)
                    if (!Near(shot.Pixel(x, y), rendered.Pixel(x, y))) ++differing;
            return differing == 0;
        });
        ASSERT_EQ(shot.Width(), desktop.w) << "no screenshot (is ImageMagick's import installed?)";
        EXPECT_EQ(differing, 0) << "points of the screen that do not show the form";
        EXPECT_TRUE(Near(shot.Pixel(2, 2), 0xFFA4D27Du));
        EXPECT_TRUE(Near(shot.Pixel(desktop.w - 2, 2), 0xFFFF0000u));
        EXPECT_TRUE(Near(shot.Pixel(2, desktop.h - 2), 0xFF85A9D4u));
        delete form;
    }
}

class SdlServerErrors : public SdlWorld {};

// An event sent to a window that is gone (another program's, closed a moment before) is refused by
// the X server; the program goes on and its windows keep working.
TEST_F(SdlServerErrors, ARequestTheServerRefusesDoesNotEndTheProgram) {
    TForm* form = BareForm(0, 0, 200, 100);
    ShowAndWait(*form);
    if (!SendToAWindowThatIsGone(backend->WindowOf(*form))) GTEST_SKIP() << "the window system is not X11";
    // Still here, and the window still answers.
    form->Hide();
    EXPECT_TRUE(PumpUntil([&] { return !form->Visible(); }));
    ShowAndWait(*form);
    EXPECT_TRUE(form->Visible());
}
