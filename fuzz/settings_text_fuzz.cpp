// A settings text, as the store, the journal, another workstation or a person (the headless
// host's --settings) may give it: its one grammar (ParseSettingsText), the readings of the report
// (the start level, the settings in words), and the window's restoring of the module's settings
// panel from it. The text the panel then gives restores a fresh panel to the same settings, with
// nothing left out: what a workstation stored comes back as it was.
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "report/TrainingSettings.h"
#include "session/PanelSettings.h"
#include "settings/Panelcont.h"
#include "toolkit/Cp1250.h"
#include "toolkit/Panel.h"
#include "toolkit/Testing.h"

namespace {

bool Blank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

// The module's settings panel, made as the module makes it for a material of 4 pairs levels and
// 3 collections levels.
struct Panel {
    HeadlessApp world;
    TTolvamirPanelForm* form = nullptr;
    TWinControl* panel = nullptr;
    Panel() {
        form = new TTolvamirPanelForm(world.app);
        form->SetLevelCounts(4, 3);
        form->ApplyLoadedLevels();
        form->Show();
        panel = form->Panel_Tolvamir;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> malformed;
    for (const auto& [name, value] : ParseSettingsText(text, &malformed)) {
        if (name.empty() || name.find_first_of(";=") != std::string::npos || value.find(';') != std::string::npos)
            std::abort();
        if (Blank(name.front()) || Blank(name.back()) ||
            (!value.empty() && (Blank(value.front()) || Blank(value.back()))))
            std::abort();
    }
    for (const std::string& piece : malformed)
        if (piece.empty() || piece.find(';') != std::string::npos) std::abort();
    const int level = StartLevelOf(text, size ? data[0] % 8 : 4);
    if (level < 0) std::abort();
    for (const SettingWords& w : DescribeSettings(text))
        if (w.name.empty() || !IsUtf8(w.name) || !IsUtf8(w.value)) std::abort();

    // Into the panel, as a stored text comes into the window.
    std::string written;
    {
        Panel p;
        const RestoreReport report = RestorePanelSettings(p.panel, text);
        if (report.restored < 0) std::abort();
        for (const std::string& line : report.skipped)
            if (line.empty() || !IsUtf8(line)) std::abort();
        written = PanelSettingsText(p.panel);
    }
    Panel fresh;
    const RestoreReport again = RestorePanelSettings(fresh.panel, written);
    if (!again.skipped.empty()) std::abort();
    if (PanelSettingsText(fresh.panel) != written) std::abort();
    return 0;
}
