/*
 * Asks for a database password in a modal form, either inside the application already open or on a
 * temporary SDL screen set up for the one question. The callback from WindowPasswordPrompt chooses
 * between the two, and both end in AskPasswordInDialog, which builds the form, runs it and frees
 * it. The temporary way replaces the global application, screen and backend while the dialog runs,
 * so the order of setting up and taking down matters.
 */
#include "app/PasswordDialog.h"

#include <thread>

#include "toolkit/Button.h"
#include "toolkit/Cp1250.h"
#include "toolkit/Edit.h"
#include "toolkit/Forms.h"
#include "toolkit/Label.h"
#include "toolkit/SdlBackend.h"

std::optional<std::string> AskPasswordInDialog(TApplication* app, const std::string& login, const std::string& server,
                                               bool again) {
    auto* box = new TForm(app);
    box->SetName("PasswordDialog");
    box->SetCaption(Pl("Hasło do bazy wyników"));
    box->SetBorderStyle(TFormBorderStyle::bsDialog);
    box->SetPosition(TPosition::poScreenCenter);
    box->Font()->SetName("MS Sans Serif");
    box->Font()->SetSize(8);
    box->SetClientWidth(440);
    // The extra 20 pixels match the shift of `top` below: the buttons end at 112 of 130, or at 132
    // of 150 with the refusal line.
    box->SetClientHeight(again ? 150 : 130);
    int top = 12;
    if (again) {
        auto* refused =
            CreateChild<TLabel>(box, box, 12, top, 0, 0, Pl("Serwer nie przyjął hasła. Proszę wpisać je ponownie."));
        refused->Font()->SetColor(clMaroon);
        top += 20;
    }
    CreateChild<TLabel>(box, box, 12, top, 0, 0, Utf8ToCp1250("Serwer: " + server));
    CreateChild<TLabel>(box, box, 12, top + 18, 0, 0, Utf8ToCp1250("Użytkownik: " + login));
    CreateChild<TLabel>(box, box, 12, top + 40, 0, 0, Pl("Hasło:"));
    auto* edit = CreateChild<TEdit>(box, box, 60, top + 37, 368, 22, {}, "Password");
    edit->SetPasswordChar('*');
    auto* ok = CreateChild<TButton>(box, box, 248, top + 74, 88, 26, "OK", "PasswordOk");
    ok->SetModalResult(mrOk);
    ok->SetDefault(true);
    auto* cancel = CreateChild<TButton>(box, box, 342, top + 74, 86, 26, "Anuluj", "PasswordCancel");
    cancel->SetModalResult(mrCancel);
    cancel->SetCancel(true);
    box->SetActiveControl(edit);
    const int result = box->ShowModal();
    // Read before the field is blanked and the form deleted; the result is checked only after
    // that, so cancelling frees the form too.
    std::string typed = Cp1250ToUtf8(edit->Text());
    // The edit's own copy goes with the form; none is left in a text the toolkit keeps.
    edit->SetText(std::string());
    delete box;
    if (result != mrOk) return std::nullopt;
    return typed;
}

PasswordPrompt WindowPasswordPrompt() {
    const std::thread::id asker = std::this_thread::get_id();
    return [asker](const std::string& login, const std::string& server, bool again) -> std::optional<std::string> {
        if (std::this_thread::get_id() != asker) return std::nullopt;
        if (Application && CurrentBackendOrNull()) return AskPasswordInDialog(Application, login, server, again);
        // No screen yet: one for the question alone, gone before the host opens its own.
        std::optional<std::string> typed;
        try {
            SdlBackend backend;
            SetCurrentBackend(&backend);
            auto* app = new TApplication(&backend);
            auto* screen = new TScreen(nullptr);
            // Kept so that both globals get their earlier values back, null or not, once the
            // temporary pair is deleted.
            TApplication* savedApp = Application;
            TScreen* savedScreen = ::Screen;
            Application = app;
            ::Screen = screen;
            app->SetTitle("Tevuno");
            typed = AskPasswordInDialog(app, login, server, again);
            delete app;
            delete screen;
            Application = savedApp;
            ::Screen = savedScreen;
            // `backend` ends with this block, so the global pointer to it is cleared first.
            SetCurrentBackend(nullptr);
        } catch (const std::exception&) {
            SetCurrentBackend(nullptr);
            return std::nullopt;  // no screen: the connection says the password is missing
        }
        return typed;
    };
}
