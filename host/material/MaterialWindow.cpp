/*
 * Shows the material page in a modal window and runs a training in a child process. The two
 * functions share no state: the window hands the chosen archive to its caller's callback, and the
 * child process reports back through its exit status alone. Both block the calling thread, one
 * until the window closes, the other until the host program ends.
 */
#include "MaterialWindow.h"

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>

#include "MaterialPage.h"
#include "toolkit/Cp1250.h"
#include "toolkit/Forms.h"
#include "toolkit/Translate.h"

extern char** environ;

namespace fs = std::filesystem;

bool TrainOnArchive(const std::string& archive, std::string& why) {
    std::error_code ec;
    // The running program's own path, so the host is found beside it whatever the working
    // directory is.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    const std::string host = (self.parent_path() / "tevuno-host").string();
    const std::string material = fs::absolute(archive, ec).string();
    const char* argv[] = {host.c_str(), "--material", material.c_str(), nullptr};
    pid_t pid = 0;
    // posix_spawn returns its error number directly, so anything but 0 means no child was started.
    if (posix_spawn(&pid, host.c_str(), nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) {
        why = Fmt(Tr("the host program %s cannot be started"), host);
        return false;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        // A child ended by a signal has no exit status and is reported as -1.
        why = Fmt(Tr("the host program ended with status %d"), WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        return false;
    }
    return true;
}

void ShowMaterialWindow(TComponent* owner, const std::function<void(const std::string& archive)>& train,
                        std::function<std::unique_ptr<CaptureSource>()> capture) {
    auto* form = new TForm(owner);
    form->SetCaption(Pl("Materiał własny"));
    form->SetBorderStyle(TFormBorderStyle::bsSingle);
    form->SetPosition(TPosition::poScreenCenter);
    form->SetClientWidth(TMaterialPage::kWidth);
    form->SetClientHeight(TMaterialPage::kHeight);
    form->Font()->SetName("MS Sans Serif");
    form->Font()->SetSize(8);
    std::string chosen;
    MaterialPageHooks hooks;
    hooks.capture = std::move(capture);
    // The hook only notes the archive and ends the modal loop; the training waits until the window
    // is gone.
    hooks.train = [&chosen, form](const std::string& archive) {
        chosen = archive;
        form->SetModalResult(mrOk);
    };
    TMaterialPage* page = CreateMaterialPage(form, form, hooks);
    form->ShowModal();
    // The form owns the page, so this must come before the delete.
    page->FinishWork();  // however it was closed: "Trenuj", the close box, a signal
    delete form;
    if (!chosen.empty()) train(chosen);
}
