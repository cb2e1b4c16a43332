#pragma once
// A toolkit world on the real screen for the SDL backend's tests: the backend with a fixed screen
// area, the application and the screen object, plus the user's real actions through xdotool and
// screenshots through ImageMagick. Every wait polls against a generous deadline while the loop
// runs, so a slow machine only makes a test slower.

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "tests/common/TempDir.h"
#include "toolkit/Controls.h"
#include "toolkit/Forms.h"
#include "toolkit/SdlBackend.h"

class SdlWorld : public ::testing::Test {
protected:
    static constexpr int kScreenWidth = 800;
    static constexpr int kScreenHeight = 600;
    static constexpr int64_t kDeadlineMs = 15000;

    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "no X display (DISPLAY is not set)";
        savedApp_ = Application;
        savedScreen_ = Screen;
        savedBackend_ = CurrentBackendOrNull();
        Application = nullptr;
        Screen = nullptr;
        try {
            backend = MakeBackend();
        } catch (const std::exception& e) {
            FAIL() << "the SDL backend did not start on " << display << ": " << e.what();
        }
        SetCurrentBackend(backend.get());
        app = new TApplication(backend.get());
        screen = new TScreen(nullptr);
        AdoptApplication(app, screen);
        // Whatever an earlier test left under the pointer is not this test's business.
        MovePointerAway();
    }

    void TearDown() override {
        if (backend) {
            AdoptApplication(app, screen);
            delete app;
            Application = nullptr;
            delete screen;
            Screen = nullptr;
            backend.reset();
            Application = savedApp_;
            Screen = savedScreen_;
            SetCurrentBackend(savedBackend_);
        }
        tempDir_.reset();
    }

    // A borderless form at left,top of width x height, not shown yet.
    TForm* BareForm(int left, int top, int width, int height) {
        TForm* form = nullptr;
        app->CreateForm(form);
        form->SetBorderStyle(TFormBorderStyle::bsNone);
        form->SetBounds(left, top, width, height);
        return form;
    }

    // A fixed screen area unless a fixture wants the whole screen.
    virtual std::unique_ptr<SdlBackend> MakeBackend() {
        return std::make_unique<SdlBackend>(kScreenWidth, kScreenHeight);
    }

    // Runs the loop until done() answers true or the deadline passes; answers done().
    bool PumpUntil(const std::function<bool()>& done, int64_t deadlineMs = kDeadlineMs) {
        const int64_t end = backend->TickMs() + deadlineMs;
        while (!done()) {
            if (backend->TickMs() > end) return done();
            Application->ProcessMessages();
            SDL_Delay(5);
        }
        return true;
    }
    // Runs the loop for about ms milliseconds.
    void PumpFor(int64_t ms) {
        const int64_t end = backend->TickMs() + ms;
        PumpUntil([&] { return backend->TickMs() >= end; }, ms + 1000);
    }
    // Shows the form and runs the loop until its window shows its first picture.
    void ShowAndWait(TForm& form) {
        form.Show();
        ASSERT_TRUE(PumpUntil([&] { return !backend->Presented(form).Empty(); })) << "the form was never painted";
        // The window system may still be mapping the window; give it a moment.
        PumpFor(200);
    }

    // Where a point of a control (its coordinates) lies on the screen, as the window system sees it.
    TPoint ScreenPoint(TControl& c, int x, int y) {
        TForm* form = dynamic_cast<TForm*>(&c) ? static_cast<TForm*>(&c) : c.ParentForm();
        SDL_Window* w = form ? backend->WindowOf(*form) : nullptr;
        int wx = 0, wy = 0;
        if (w) SDL_GetWindowPosition(w, &wx, &wy);
        TPoint o = form == &c ? TPoint{0, 0} : c.ClientOrigin();
        return {wx + o.X + x, wy + o.Y + y};
    }
    TPoint ScreenCentre(TControl& c) { return ScreenPoint(c, c.Width() / 2, c.Height() / 2); }

    // Runs a command and answers its exit status.
    static int Run(const std::string& command) {
        int status = std::system(command.c_str());
        return status == -1 ? -1 : WEXITSTATUS(status);
    }
    static void Xdo(const std::string& arguments) {
        ASSERT_EQ(Run("xdotool " + arguments), 0) << "xdotool " << arguments << " failed (is xdotool installed?)";
    }
    static void MoveTo(TPoint p) { Xdo("mousemove " + std::to_string(p.X) + " " + std::to_string(p.Y)); }
    static void ClickAt(TPoint p) { Xdo("mousemove " + std::to_string(p.X) + " " + std::to_string(p.Y) + " click 1"); }
    static void MovePointerAway() { Run("xdotool mousemove 1 1 >/dev/null 2>&1"); }

    // A private folder for this test's files.
    std::string TempDir() {
        if (!tempDir_) tempDir_ = std::make_unique<tvxtest::TempDir>("tvx_sdl");
        return tempDir_->Path();
    }

    // The part of the screen under a form's window, read back from the X server (0xFFRRGGBB); an
    // empty raster when it cannot be taken.
    Raster Screenshot(TForm& form) {
        SDL_Window* w = backend->WindowOf(form);
        if (!w) return {};
        int x = 0, y = 0, width = 0, height = 0;
        SDL_GetWindowPosition(w, &x, &y);
        SDL_GetWindowSize(w, &width, &height);
        const std::string file = TempDir() + "/screen.ppm";
        const std::string command = "import -window root -crop " + std::to_string(width) + "x" +
                                    std::to_string(height) + "+" + std::to_string(x) + "+" + std::to_string(y) +
                                    " +repage -depth 8 ppm:" + file;
        if (Run(command) != 0) return {};
        return ReadPpm(file);
    }

    static Raster ReadPpm(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::string magic;
        int width = 0, height = 0, maxValue = 0;
        in >> magic >> width >> height >> maxValue;
        in.get();
        if (!in || magic != "P6" || width <= 0 || height <= 0 || maxValue != 255) return {};
        Raster r(width, height);
        std::string row(static_cast<size_t>(width) * 3, '\0');
        for (int y = 0; y < height; ++y) {
            if (!in.read(row.data(), static_cast<std::streamsize>(row.size()))) return {};
            for (int x = 0; x < width; ++x) {
                const auto* p = reinterpret_cast<const unsigned char*>(row.data()) + x * 3;
                r.Row(y)[x] = 0xFF000000u | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
            }
        }
        return r;
    }

    static bool Near(uint32_t a, uint32_t b, int tolerance = 8) {
        for (int shift = 0; shift <= 16; shift += 8) {
            const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
            if (d > tolerance || d < -tolerance) return false;
        }
        return true;
    }

    std::unique_ptr<SdlBackend> backend;
    TApplication* app = nullptr;
    TScreen* screen = nullptr;

private:
    TApplication* savedApp_ = nullptr;
    TScreen* savedScreen_ = nullptr;
    Backend* savedBackend_ = nullptr;
    std::unique_ptr<tvxtest::TempDir> tempDir_;
};
