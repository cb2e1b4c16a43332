// The window host's password dialog, as a person at the workstation uses it: the question names
// the login and the server, the typing is hidden, OK gives the password and Esc or "Anuluj" none;
// after a refusal it says so.
#include <gtest/gtest.h>

#include <string>

#include "app/PasswordDialog.h"
#include "toolkit/Button.h"
#include "toolkit/Cp1250.h"
#include "toolkit/Edit.h"
#include "toolkit/Forms.h"
#include "toolkit/Label.h"
#include "toolkit/Testing.h"

namespace {

// Every caption of the labels on the form, one a line (UTF-8).
std::string Captions(TForm& form) {
    std::string out;
    for (int i = 0; i < form.ControlCount(); ++i)
        if (auto* l = dynamic_cast<TLabel*>(form.Controls(i))) out += Cp1250ToUtf8(l->Caption()) + "\n";
    return out;
}

TEST(PasswordDialog, GivesWhatWasTypedOnOkAndNothingWhenCancelled) {
    struct Case {
        const char* typed;
        bool again;
        const char* leave;  // "ok", "enter", "cancel", "esc"
        std::optional<std::string> answer;
    };
    const Case cases[] = {
        {"Tajne hasło 7", false, "ok", "Tajne hasło 7"},
        {"żółw", true, "enter", "żółw"},
        {"nic", false, "cancel", std::nullopt},
        {"nic", false, "esc", std::nullopt},
    };
    for (const Case& c : cases) {
        HeadlessApp world;
        std::string shown;
        world.backend.OnFormShown = [&](TForm& form) {
            if (form.Name() != "PasswordDialog") return;
            shown = Captions(form);
            auto& edit = Find<TEdit>(form, "Password");
            EXPECT_EQ(edit.PasswordChar(), '*');
            Type(edit, c.typed);
            const std::string leave = c.leave;
            if (leave == "ok") Click(Find<TButton>(form, "PasswordOk"));
            if (leave == "cancel") Click(Find<TButton>(form, "PasswordCancel"));
            if (leave == "enter") PressKey(form, vkReturn);
            if (leave == "esc") PressKey(form, vkEscape);
        };
        std::optional<std::string> answer =
            AskPasswordInDialog(world.app, "anna", "postgresql://serwer.klinika.lan/tevuno", c.again);
        EXPECT_EQ(answer, c.answer) << c.leave;
        EXPECT_NE(shown.find("Serwer: postgresql://serwer.klinika.lan/tevuno\n"), std::string::npos) << shown;
        EXPECT_NE(shown.find("Użytkownik: anna\n"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("nie przyjął hasła") != std::string::npos, c.again) << shown;
    }
}

}  // namespace
