#pragma once
#include <string>

#include "engine/Enginelinks.h"
#include "settings/Cthispanelcont.h"

// The module's settings form. Its one designed component is Panel_Tolvamir, on which every settings
// control is built and which the host re-parents into its own settings window. Created once, before
// the exercise window, and kept until the module is finalised; the controls belong to the form.
//
// The engine reaches it only through SettingsPanelLink. After the material has loaded, whoever ran
// the loader calls ApplyLoadedLevels, so the level spins offer exactly the loaded levels.
class TTolvamirPanelForm : public CThisPanelCont, public SettingsPanelLink {
public:
    explicit TTolvamirPanelForm(TComponent* owner);

    PanelValues ReadValues() const override;
    void WriteBackLevel(bool setsMode, int levelNumber, int tempo) override {
        CThisPanelCont::WriteBackLevel(setsMode, levelNumber, tempo);
    }
    void SetLevelCounts(int pairs, int collections) override { CThisPanelCont::SetLevelCounts(pairs, collections); }
    // The settings text of Panel_Tolvamir (name=value; for every setting control, sorted by name).
    std::string SettingsText() const override;

    TPanel* Panel_Tolvamir = nullptr;
};
