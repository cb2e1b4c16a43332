/*
 * Shows a modal form for picking a folder or a file and returns the path chosen. Open reads a
 * folder into entries_, mirrors it row by row in the list box and puts its path into the field;
 * clicks, keys and buttons lead back to Open or on to Choose, which ends the dialog. Paths are
 * kept in UTF-8 as on disk, while the controls hold CP1250 text made from them, so an unedited
 * field is answered from the stored path and not from its text.
 */
#include "toolkit/FileChooser.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "toolkit/Button.h"
#include "toolkit/Cp1250.h"
#include "toolkit/Edit.h"
#include "toolkit/Forms.h"
#include "toolkit/Label.h"
#include "toolkit/ListBox.h"

namespace fs = std::filesystem;

namespace {

constexpr int kClientWidth = 560, kClientHeight = 432;
constexpr TColor kProblemColor = 0x000080;  // maroon

// For display only: characters outside CP1250 are lost, so the result must not be used to find a
// file.
std::string Shown(const std::string& utf8) {
    std::string cp1250;
    Utf8ToCp1250(utf8, cp1250);
    return cp1250;
}

fs::path Home() {
    const char* home = getenv("HOME");
    return home && *home ? fs::path(home) : fs::path("/");
}

// Changes only the bytes of A to Z, so multi-byte UTF-8 characters stay intact.
std::string LowerAscii(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return s;
}

class ChooserForm : public TForm {
public:
    ChooserForm(TComponent* owner, const TFileChooser& options) : TForm(owner), options_(options) {
        SetName("FileChooser");
        SetCaption(options.caption);
        SetBorderStyle(TFormBorderStyle::bsDialog);
        SetPosition(TPosition::poScreenCenter);
        Font()->SetName("MS Sans Serif");
        Font()->SetSize(8);
        SetClientWidth(kClientWidth);
        SetClientHeight(kClientHeight);

        CreateChild<TLabel>(this, this, 10, 12, 0, 0, Pl("Folder:"), "ChooserFolderLabel");
        folderLabel_ = CreateChild<TLabel>(this, this, 60, 12, 0, 0, {}, "ChooserFolder");
        folderLabel_->SetAutoSize(false);
        folderLabel_->SetBounds(60, 12, 390, 16);
        up_ = CreateChild<TButton>(this, this, 460, 7, 90, 25, Pl("W górę"), "ChooserUp");
        up_->OnClick = [this](TObject*) { Open(folder_.parent_path()); };

        list_ = CreateChild<TListBox>(this, this, 10, 38, kClientWidth - 20, 300, {}, "ChooserList");
        list_->OnClick = [this](TObject*) { Selected(); };
        list_->OnDblClick = [this](TObject*) { Activate(); };
        list_->OnKeyDown = [this](TObject*, uint16_t& key, TShiftState) {
            if (key != vkReturn || list_->ItemIndex() < 0) return;
            key = 0;
            Activate();
        };

        CreateChild<TLabel>(this, this, 10, 353, 0, 0, Pl("Ścieżka:"), "ChooserPathLabel");
        path_ = CreateChild<TEdit>(this, this, 70, 349, kClientWidth - 80, 23, {}, "ChooserPath");
        // Down from the field goes into the list, which Tab reaches too.
        path_->OnKeyDown = [this](TObject*, uint16_t& key, TShiftState) {
            if (key != vkDown || list_->Items()->Count() == 0) return;
            key = 0;
            SetActiveControl(list_);
            if (list_->ItemIndex() < 0) {
                list_->SetItemIndex(0);
                Selected();
            }
        };
        problem_ = CreateChild<TLabel>(this, this, 10, 378, 0, 0, {}, "ChooserProblem");
        problem_->SetAutoSize(false);
        problem_->SetWordWrap(true);
        problem_->SetBounds(10, 378, kClientWidth - 20, 16);
        problem_->Font()->SetColor(kProblemColor);

        auto* ok = CreateChild<TButton>(this, this, 340, 398, 115, 25,
                                        Pl(options.kind == TFileChooser::Kind::Folder ? "Wybierz folder" : "Otwórz"),
                                        "ChooserOk");
        ok->SetDefault(true);
        ok->OnClick = [this](TObject*) { Accept(); };
        auto* cancel = CreateChild<TButton>(this, this, 465, 398, 85, 25, Pl("Anuluj"), "ChooserCancel");
        cancel->SetCancel(true);
        cancel->SetModalResult(mrCancel);

        // Needs the controls created above, since opening the first folder fills them.
        Start();
    }

    const std::string& Chosen() const { return chosen_; }

private:
    struct Entry {
        std::string name;  // on disk; ".." for the folder above
        bool folder;
    };

    bool Listed(const fs::path& file) const {
        if (options_.kind == TFileChooser::Kind::Folder || options_.extensions.empty()) return true;
        const std::string ending = LowerAscii(file.extension().string());
        return std::find(options_.extensions.begin(), options_.extensions.end(), ending) != options_.extensions.end();
    }

    void Start() {
        // folder_ is still empty here, so a relative start counts from the process's working
        // directory.
        fs::path start = options_.start.empty() ? Home() : Resolved(options_.start);
        std::error_code ec;
        std::string select;
        if (fs::exists(start, ec) && !fs::is_directory(start, ec)) {
            select = start.filename().string();
            start = start.parent_path();
        }
        // Climbs to the nearest existing folder: with only /data present, /data/missing/x.jpg
        // opens /data. The root is its own parent, which ends the climb there.
        while (!start.empty() && !fs::is_directory(start, ec)) {
            const fs::path up = start.parent_path();
            if (up == start) break;
            start = up;
        }
        if (!fs::is_directory(start, ec)) start = Home();
        Open(start);
        for (size_t i = 0; i < entries_.size(); ++i)
            if (!select.empty() && entries_[i].name == select) {
                list_->SetItemIndex(static_cast<int>(i));
                Selected();
            }
        // A path can be typed at once: it replaces the one shown.
        SetActiveControl(path_);
        path_->SelectAll();
    }

    // A typed path: "~" and "~/..." from the home folder, a relative one from the folder shown.
    fs::path Resolved(const std::string& utf8) const {
        fs::path p;
        if (utf8 == "~" || utf8.rfind("~/", 0) == 0)
            p = Home() / utf8.substr(utf8.size() > 1 ? 2 : 1);
        else
            p = fs::path(utf8);
        if (p.is_relative()) p = folder_ / p;
        return p.lexically_normal();
    }

    void Open(const fs::path& folder) {
        std::error_code ec;
        folder_ = fs::absolute(folder, ec).lexically_normal();
        // A trailing slash leaves an empty last part. Here "/data/pics/" becomes "/data/pics",
        // whose parent is /data; with the slash kept, going up would stay in the same folder.
        if (folder_.has_relative_path() && folder_.filename().empty()) folder_ = folder_.parent_path();
        entries_.clear();
        std::vector<Entry> folders, files;
        bool readable = true;
        fs::directory_iterator it(folder_, ec), end;
        if (ec) readable = false;
        // The error-code forms report failure through ec instead of throwing; if reading fails
        // midway, what was read so far is still listed along with the message.
        for (; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (name.empty() || name[0] == '.') continue;
            // Kept apart from ec so that one entry whose type cannot be read does not end the
            // loop; such an entry is treated as a file.
            std::error_code kind;
            if (it->is_directory(kind))
                folders.push_back({name, true});
            else if (Listed(it->path()))
                files.push_back({name, false});
        }
        if (ec) readable = false;
        // Orders by the name as shown, ignoring case; the name on disk settles ties such as "A"
        // and "a", so their order does not vary.
        auto byName = [](const Entry& a, const Entry& b) {
            const std::string la = Cp1250LowerCase(Shown(a.name)), lb = Cp1250LowerCase(Shown(b.name));
            return la != lb ? la < lb : a.name < b.name;
        };
        std::sort(folders.begin(), folders.end(), byName);
        std::sort(files.begin(), files.end(), byName);
        if (folder_.has_relative_path()) entries_.push_back({"..", true});
        entries_.insert(entries_.end(), folders.begin(), folders.end());
        entries_.insert(entries_.end(), files.begin(), files.end());
        list_->Items()->Clear();
        // Rows must follow entries_ exactly, because Current uses the row number as its index. The
        // added slash is not part of the name.
        for (const Entry& e : entries_) list_->Items()->Add(Shown(e.name) + (e.folder && e.name != ".." ? "/" : ""));
        list_->SetTopIndex(0);
        folderLabel_->SetCaption(Shown(folder_.string()));
        up_->SetEnabled(folder_.has_relative_path());
        SetPath(folder_);
        Say(readable ? "" : "Tego folderu nie można odczytać.");
    }

    // Remembers both forms so that FieldPath can tell an untouched field from an edited one.
    void SetPath(const fs::path& p) {
        pathUtf8_ = p.string();
        pathShown_ = Shown(pathUtf8_);
        path_->SetText(pathShown_);
    }

    // The path in the field: the one put there, unless the user changed it.
    fs::path FieldPath() const {
        // Converting the shown text back would lose information: a name displayed with '?' would
        // be looked up with a real question mark. An emptied field means the folder shown.
        if (path_->Text() == pathShown_) return pathUtf8_;
        const std::string typed = Cp1250ToUtf8(path_->Text());
        return typed.empty() ? folder_ : Resolved(typed);
    }

    fs::path PathOf(const Entry& e) const { return e.name == ".." ? folder_.parent_path() : folder_ / e.name; }

    // The pointer is valid only until Open clears entries_; null means that no row is selected.
    const Entry* Current() const {
        const int i = list_->ItemIndex();
        return i >= 0 && i < static_cast<int>(entries_.size()) ? &entries_[static_cast<size_t>(i)] : nullptr;
    }

    void Selected() {
        if (const Entry* e = Current()) {
            SetPath(PathOf(*e));
            Say("");
        }
    }

    void Activate() {
        const Entry* e = Current();
        if (!e) return;
        if (e->folder) {
            // PathOf makes a new path first, so Open may clear the entry it came from.
            Open(PathOf(*e));
        } else if (options_.kind == TFileChooser::Kind::File) {
            Choose(PathOf(*e));
        }
    }

    // Looks at the disk at the moment of the click. Folder mode accepts only a folder; file mode
    // goes into a folder and takes anything else that exists, whatever its extension.
    void Accept() {
        const fs::path p = FieldPath();
        std::error_code ec;
        const bool folder = fs::is_directory(p, ec);
        if (options_.kind == TFileChooser::Kind::Folder) {
            if (folder) return Choose(p);
            Say(fs::exists(p, ec) ? "To jest plik, a potrzebny jest folder: " + p.string()
                                  : "Nie ma takiego folderu: " + p.string());
            return;
        }
        if (folder) return Open(p);
        if (fs::exists(p, ec)) return Choose(p);
        Say("Nie ma takiego pliku: " + p.string());
    }

    // Setting the modal result ends ShowModal. Until then chosen_ is empty, which Execute treats
    // as no answer.
    void Choose(const fs::path& p) {
        chosen_ = p.string();
        SetModalResult(mrOk);
    }

    void Say(const std::string& utf8) { problem_->SetCaption(Shown(utf8)); }

    // Only a reference: the chooser must outlive the form, which holds because Execute deletes the
    // form before returning.
    const TFileChooser& options_;
    fs::path folder_;
    std::vector<Entry> entries_;
    std::string pathUtf8_, pathShown_, chosen_;
    TLabel* folderLabel_ = nullptr;
    TButton* up_ = nullptr;
    TListBox* list_ = nullptr;
    TEdit* path_ = nullptr;
    TLabel* problem_ = nullptr;
};

}  // namespace

std::optional<std::string> TFileChooser::Execute() const {
    auto* form = new ChooserForm(Application, *this);
    const int result = form->ShowModal();
    // Copied, since the form that owns the string is deleted next.
    const std::string chosen = form->Chosen();
    delete form;
    if (result != mrOk || chosen.empty()) return std::nullopt;
    return chosen;
}
