// The material page on its own: a therapist's material folder, its tiles, recordings and build.
//   tevuno-material [FOLDER]             the page in a window; "Trenuj" starts tevuno-host (beside
//                                        this program) with --material and the archive just built
//   tevuno-material [FOLDER] --png FILE  paint the page without a screen and write FILE

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "MaterialPage.h"
#include "MaterialWindow.h"
#include "Version.h"
#include "host/session/ExitCodes.h"
#include "host/session/Signals.h"
#include "toolkit/Cp1250.h"
#include "toolkit/Forms.h"
#include "toolkit/Headless.h"
#include "toolkit/Png.h"
#include "toolkit/SdlBackend.h"
#include "toolkit/Translate.h"

namespace {

// The page's window is the application's main form: closing it ends the program.
TForm* MakeForm(TApplication* app, const std::string& folder, MaterialPageHooks hooks, TMaterialPage** page) {
    TForm* form = nullptr;
    app->CreateForm(form);
    form->SetCaption(Pl("Materiał własny"));
    form->SetBounds(0, 0, TMaterialPage::kWidth, TMaterialPage::kHeight);
    form->Font()->SetName("MS Sans Serif");
    form->Font()->SetSize(8);
    *page = CreateMaterialPage(form, form, std::move(hooks));
    if (!folder.empty()) (*page)->OpenFolder(folder);
    return form;
}

int PaintHeadless(const std::string& folder, const std::string& png) {
    HeadlessBackend backend;
    SetCurrentBackend(&backend);
    auto* app = new TApplication(&backend);
    auto* screen = new TScreen(nullptr);
    TMaterialPage* page = nullptr;
    TForm* form = MakeForm(app, folder, {}, &page);
    // A chosen word shows what the page offers for it.
    if (!page->Folder().words.empty()) page->SelectWord(page->Folder().words.front().cp1250);
    form->Show();
    SavePng(form->Render(), png);
    delete app;
    delete screen;
    std::printf("%s\n", Fmt(Tr("wrote %s"), png).c_str());
    return kExitOk;
}

int ShowWindow(const std::string& folder) {
    // The window speaks Polish, and so does what the program says meanwhile.
    UseMessageLanguage(MessageLanguage::Polish);
    // SDL's own handlers turn SIGTERM and SIGINT into a request to close the window, which then
    // closes the way its close box does.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "0");
    std::unique_ptr<SdlBackend> backend;
    try {
        backend = std::make_unique<SdlBackend>();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tevuno-material: %s\n", e.what());
        return kExitDisplay;
    }
    InstallEndingSignals();
    SetCurrentBackend(backend.get());
    auto* app = new TApplication(backend.get());
    auto* screen = new TScreen(nullptr);
    TMaterialPage* page = nullptr;
    MaterialPageHooks hooks;
    hooks.train = [](const std::string& archive) {
        std::string why;
        if (!TrainOnArchive(archive, why)) std::fprintf(stderr, "tevuno-material: %s\n", why.c_str());
    };
    TForm* form = MakeForm(app, folder, hooks, &page);
    form->SetPosition(TPosition::poScreenCenter);
    form->OnClose = [page](TObject*, TCloseAction&) { page->FinishWork(); };
    form->Show();
    app->Run();
    delete app;
    delete screen;
    SetCurrentBackend(nullptr);
    return EndingSignal() != 0 ? kExitSignalBase + EndingSignal() : kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    StartMessages();
    std::string folder, png;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc) {
            png = argv[++i];
        } else if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("%s\n%s",
                        Tr("usage: tevuno-material [FOLDER] [--png FILE]\n       tevuno-material --version\n"),
                        ExitCodeTable().c_str());
            return kExitOk;
        } else if (std::strcmp(argv[i], "--version") == 0) {
            const VersionReport version = ProgramVersion("tevuno-material");
            std::fputs(version.text.c_str(), stdout);
            return version.moduleLoaded ? kExitOk : kExitModule;
        } else if (argv[i][0] != '-' && folder.empty()) {
            folder = argv[i];
        } else {
            std::fprintf(stderr, "%s\n", Tr("usage: tevuno-material [FOLDER] [--png FILE]"));
            return kExitUsage;
        }
    }
    try {
        return png.empty() ? ShowWindow(folder) : PaintHeadless(folder, png);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tevuno-material: %s\n", e.what());
        return kExitFailure;
    }
}
