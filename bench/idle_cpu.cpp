// Shows an idle window for a while and prints the processor time the whole process (every thread,
// the audio thread included) used meanwhile. Usage: idle_cpu [seconds]  (default 10).
// Needs an X display; bench/idle_cpu.sh starts one when there is none.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

#include "toolkit/Cp1250.h"
#include "toolkit/ExtCtrls.h"
#include "toolkit/Forms.h"
#include "toolkit/SdlBackend.h"
#include "toolkit/StdCtrls.h"

namespace {
double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    if (seconds < 1) {
        std::fprintf(stderr, "usage: idle_cpu [seconds]\n");
        return 2;
    }
    try {
        SdlBackend backend(640, 480);
        SetCurrentBackend(&backend);
        auto* app = new TApplication(&backend);
        auto* screen = new TScreen(nullptr);
        AdoptApplication(app, screen);

        TForm* form = nullptr;
        app->CreateForm(form);
        form->SetBounds(0, 0, 640, 480);
        form->SetCaption(Pl("Bezczynne okno"));
        auto* label = new TLabel(form);
        label->SetParent(form);
        label->SetBounds(20, 20, 200, 20);
        label->SetCaption(Pl("Nic się nie dzieje."));
        auto* button = new TButton(form);
        button->SetParent(form);
        button->SetBounds(20, 60, 75, 25);
        button->SetCaption("OK");
        form->Show();
        app->ProcessMessages();

        // The only wake-up planned is the end of the measurement.
        auto* end = new TTimer(form);
        end->SetInterval(seconds * 1000);
        end->OnTimer = [app](TObject*) { app->Terminate(); };

        const double before = CpuSeconds();
        app->Run();
        const double used = CpuSeconds() - before;
        std::printf("idle window, %d s: %.1f ms of processor time (%.3f %% of one core)\n", seconds, used * 1000.0,
                    used * 100.0 / seconds);

        delete app;
        delete screen;
        Application = nullptr;
        Screen = nullptr;
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "idle_cpu: %s\n", Cp1250ToUtf8(e.what()).c_str());
        return 1;
    }
}
