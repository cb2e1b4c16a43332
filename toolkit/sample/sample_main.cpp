// The toolkit's sample form: in a real window, or painted headless into a PNG.
//   tk-sample                 show the form in a window until it is closed (Esc closes it too)
//   tk-sample --png FILE      paint the form without a screen and write FILE
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "toolkit/Exception.h"
#include "toolkit/Forms.h"
#include "toolkit/Headless.h"
#include "toolkit/Png.h"
#include "toolkit/SdlBackend.h"
#include "toolkit/sample/SampleForm.h"

namespace {
int PaintHeadless(const std::string& path) {
    HeadlessBackend backend;
    SetCurrentBackend(&backend);
    auto* app = new TApplication(&backend);
    auto* screen = new TScreen(nullptr);
    SampleForm s = BuildSampleForm(app);
    s.form->Show();
    SavePng(s.form->Render(), path);
    delete app;
    delete screen;
    std::printf("wrote %s\n", path.c_str());
    return 0;
}

int ShowWindow() {
    SdlBackend backend;
    SetCurrentBackend(&backend);
    auto* app = new TApplication(&backend);
    auto* screen = new TScreen(nullptr);
    SampleForm s = BuildSampleForm(app);
    s.form->SetPosition(TPosition::poScreenCenter);
    s.form->SetKeyPreview(true);
    s.form->OnKeyDown = [&](TObject*, uint16_t& key, TShiftState) {
        if (key == vkEscape) s.form->Close();
    };
    s.form->Show();
    app->Run();
    delete app;
    delete screen;
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc == 3 && std::strcmp(argv[1], "--png") == 0) return PaintHeadless(argv[2]);
        if (argc == 1) return ShowWindow();
        std::fprintf(stderr, "usage: %s [--png FILE]\n", argv[0]);
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tk-sample: %s\n", e.what());
        return 1;
    }
}
