/*
 * Shows a folder of words, pictures and recordings as pages of tiles, and lets a person replace a
 * word's sound or picture, then build an archive from the folder and hand it to training. The
 * folder on disk is the source of truth: each change is written there first, then Reload reads it
 * again and rebuilds the levels and tiles. Controls take code page 1250 text, while paths and
 * status messages are handled in UTF-8. A selected word comes first, then recording or a picture;
 * training needs a successful build. While a take is running, selecting, playing and building are
 * refused, so the take stays with its word.
 */
#include "MaterialPage.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "material/Tolvamirclasses.h"
#include "toolkit/Backend.h"
#include "toolkit/Cp1250.h"
#include "toolkit/FileChooser.h"
#include "toolkit/Pictures.h"
#include "toolkit/Sound.h"
#include "toolkit/Streams.h"
#include "tools/tvxpack/authoring/AuthoringLibrary.h"
#include "tools/tvxpack/authoring/Build.h"
#include "tools/tvxpack/authoring/Picture.h"
#include "tools/tvxpack/authoring/Recording.h"

namespace fs = std::filesystem;

namespace {

constexpr TColor kTileColor = 0xFFFFFF;
constexpr TColor kMissingColor = 0x0000C0;   // dark red (red in the lowest byte)
constexpr TColor kSelectedColor = 0xF0D8B0;  // light blue
constexpr TColor kMeterColor = 0x00A000;
// Tiles stand 150 pixels apart from x = 90, so the sixth spans 840 to 980. Inside a tile the
// picture ends at 3 + 90 = 93, just above the caption at 95.
constexpr int kTileW = 140, kTileH = 128, kPicture = 90;
// The row height must exceed kTileH: 132 against 128 leaves 4 pixels between rows.
constexpr int kSetsTop = 72, kSetRowH = 132;
constexpr int kMaxStatusLines = 8;

// The first kMaxStatusLines problems, a line each, then how many more there are.
std::string FirstProblems(const std::vector<std::string>& problems) {
    std::string said;
    for (size_t i = 0; i < problems.size() && i < kMaxStatusLines; ++i) said += problems[i] + "\n";
    // Eleven problems give eight lines and then "... i jeszcze 3".
    if (problems.size() > kMaxStatusLines)
        said += "... i jeszcze " + std::to_string(problems.size() - kMaxStatusLines) + "\n";
    return said;
}

std::string Utf8(const std::string& cp1250) {
    return Cp1250ToUtf8(cp1250);
}

std::string Cp(const std::string& utf8) {
    std::string out;
    Utf8ToCp1250(utf8, out);
    return out;
}

// Writes a file whole or not at all: a temporary file beside it, renamed over it when complete.
void WriteReplacing(const fs::path& target, const std::string& bytes) {
    std::error_code made;
    fs::create_directories(target.parent_path(), made);
    if (made)
        throw std::runtime_error("nie można utworzyć folderu " + target.parent_path().string() + " (" + made.message() +
                                 ")");
    // The temporary file lies in the target's own folder so that the rename stays within one file
    // system and replaces the target in one step.
    std::string pattern = (target.parent_path() / ".tvx_page_XXXXXX").string();
    const int fd = mkstemp(pattern.data());
    if (fd < 0) throw std::runtime_error("nie można zapisać w folderze " + target.parent_path().string());
    size_t done = 0;
    // write may take fewer bytes than offered, so the loop goes on from `done` until everything is
    // out or a call makes no progress.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    // The data is flushed before the rename; otherwise a crash could leave the final name on
    // incomplete contents.
    const bool ok = done == bytes.size() && ::fsync(fd) == 0;
    ::close(fd);
    std::error_code ec;
    if (ok) fs::rename(pattern, target, ec);
    // On either failure the temporary file is removed and the target keeps its earlier contents.
    if (!ok || ec) {
        fs::remove(pattern, ec);
        throw std::runtime_error("nie można zapisać pliku " + target.string());
    }
}

// Polish plural by the last digits: 1 has its own form, 2 to 4 and 22 to 24 take "zestawy", while
// 5, 12 to 14, 21 and 112 take "zestawów".
std::string Sets(size_t n) {
    if (n == 1) return "1 zestaw";
    const size_t last = n % 10, tens = n % 100;
    const bool few = last >= 2 && last <= 4 && (tens < 12 || tens > 14);
    return std::to_string(n) + (few ? " zestawy" : " zestawów");
}

// Swaps the point for the Polish decimal comma: 1.5 becomes "1,5 s".
std::string Seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", s);
    std::string t = text;
    std::replace(t.begin(), t.end(), '.', ',');
    return t;
}

}  // namespace

TMaterialPage::TMaterialPage(TComponent* owner, MaterialPageHooks hooks) : TPanel(owner), hooks_(std::move(hooks)) {
    SetName("MaterialPage");
    SetBounds(0, 0, kWidth, kHeight);
    SetBevelOuter(bvNone);
    SetCaption("");
    // The controls must exist before UpdateButtons, which uses their pointers without a check.
    BuildControls();
    UpdateButtons();
}

TMaterialPage::~TMaterialPage() {
    // Only closes the device: a take still running here is dropped. FinishWork is the call that
    // saves it, and it has to come before destruction.
    if (capture_) capture_->Stop();
}

void TMaterialPage::BuildControls() {
    CreateChild<TLabel>(this, this, 8, 12, 0, 0, Pl("Folder materiału:"), "FolderLabel");
    FolderEdit = CreateChild<TEdit>(this, this, 120, 8, 640, 23, {}, "FolderEdit");
    OpenButton = CreateChild<TButton>(this, this, 770, 7, 110, 25, Pl("Otwórz"), "OpenButton");
    OpenButton->OnClick = [this](TObject*) { OpenFolder(Utf8(FolderEdit->Text())); };
    // A typed path opens with Enter too, as "Otwórz" opens it.
    FolderEdit->OnKeyDown = [this](TObject*, uint16_t& key, TShiftState) {
        if (key != vkReturn || !OpenButton->Enabled()) return;
        // Zeroing the key marks it as handled, by the VCL convention.
        key = 0;
        OpenFolder(Utf8(FolderEdit->Text()));
    };
    ChooseFolderButton = CreateChild<TButton>(this, this, 886, 7, 106, 25, Pl("Wybierz..."), "ChooseFolderButton");
    ChooseFolderButton->OnClick = [this](TObject*) { ChooseFolder(); };

    LevelList = CreateChild<TComboBox>(this, this, 8, 40, 300, 23, {}, "LevelList");
    LevelList->SetStyle(TComboBoxStyle::csDropDownList);
    LevelList->OnChange = [this](TObject*) { ShowLevel(LevelList->ItemIndex()); };
    PrevButton = CreateChild<TButton>(this, this, 320, 39, 110, 25, Pl("< Poprzednie"), "PrevButton");
    PrevButton->OnClick = [this](TObject*) { ShowPage(page_ - 1); };
    NextButton = CreateChild<TButton>(this, this, 436, 39, 110, 25, Pl("Następne >"), "NextButton");
    NextButton->OnClick = [this](TObject*) { ShowPage(page_ + 1); };
    PageLabel = CreateChild<TLabel>(this, this, 556, 44, 0, 0, {}, "PageLabel");

    for (int r = 0; r < kSetsPerPage; ++r) {
        const int top = kSetsTop + r * kSetRowH;
        setLabels_[static_cast<size_t>(r)] =
            CreateChild<TLabel>(this, this, 8, top + 56, 0, 0, {}, ("SetLabel" + std::to_string(r + 1)));
        for (int k = 0; k < 6; ++k) {
            Tile& t = tiles_[static_cast<size_t>(r)][static_cast<size_t>(k)];
            const std::string n = std::to_string(r + 1) + "_" + std::to_string(k + 1);
            t.panel = CreateChild<TPanel>(this, this, 90 + k * (kTileW + 10), top, kTileW, kTileH, {}, ("Tile" + n));
            t.panel->SetCaption("");
            t.panel->SetColor(kTileColor);
            t.image = CreateChild<TImage>(this, t.panel, (kTileW - kPicture) / 2, 3, kPicture, kPicture, {},
                                          ("TileImage" + n));
            t.image->SetStretch(true);
            t.caption = CreateChild<TLabel>(this, t.panel, 4, 95, kTileW - 8, 0, {}, ("TileCaption" + n));
            t.caption->SetAutoSize(false);
            t.caption->SetBounds(4, 95, kTileW - 8, 15);
            t.caption->SetAlignment(TAlignment::taCenter);
            t.caption->SetTransparent(true);
            t.state = CreateChild<TLabel>(this, t.panel, 4, 110, kTileW - 8, 0, {}, ("TileState" + n));
            t.state->SetAutoSize(false);
            t.state->SetBounds(4, 110, kTileW - 8, 15);
            t.state->SetAlignment(TAlignment::taCenter);
            t.state->SetTransparent(true);
            t.state->Font()->SetColor(kMissingColor);
            // The handler holds a reference to the tile and reads its word when clicked, so
            // FillTiles can give the tile another word without setting the handlers again. Picture
            // and labels cover much of the panel, so all four controls share it.
            auto select = [this, &t](TObject*) {
                if (!t.word.empty()) SelectWord(t.word);
            };
            t.panel->OnClick = select;
            t.image->OnClick = select;
            t.caption->OnClick = select;
            t.state->OnClick = select;
            // Tiles start hidden; FillTiles shows those that have a word.
            t.panel->Hide();
        }
    }

    // The lower controls are placed from the number of set rows, so changing kSetsPerPage moves
    // them along. With 3 rows wordTop would be 72 + 396 + 4 = 472.
    const int wordTop = kSetsTop + kSetsPerPage * kSetRowH + 4;
    WordLabel = CreateChild<TLabel>(this, this, 8, wordTop + 5, 0, 0, Pl("Słowo: (kliknij obrazek)"), "WordLabel");
    PlayButton = CreateChild<TButton>(this, this, 200, wordTop, 90, 25, Pl("Odtwórz"), "PlayButton");
    PlayButton->OnClick = [this](TObject*) { PlaySelected(); };
    RecordButton = CreateChild<TButton>(this, this, 296, wordTop, 90, 25, Pl("Nagraj"), "RecordButton");
    // One button both starts and stops, which is why UpdateButtons leaves it enabled during a
    // take.
    RecordButton->OnClick = [this](TObject*) { Recording() ? StopRecording() : StartRecording(); };
    Meter = CreateChild<TPanel>(this, this, 394, wordTop + 4, 160, 17, {}, "Meter");
    Meter->SetCaption("");
    Meter->SetBevelOuter(bvLowered);
    MeterBar = CreateChild<TShape>(this, Meter, 1, 1, 0, 15, {}, "MeterBar");
    MeterBar->Brush()->Color = kMeterColor;
    MeterBar->Pen()->Color = kMeterColor;
    PictureEdit = CreateChild<TEdit>(this, this, 566, wordTop + 1, 270, 23, {}, "PictureEdit");
    ChoosePictureButton = CreateChild<TButton>(this, this, 840, wordTop, 28, 25, "...", "ChoosePictureButton");
    ChoosePictureButton->OnClick = [this](TObject*) { ChoosePicture(); };
    PictureButton = CreateChild<TButton>(this, this, 872, wordTop, 120, 25, Pl("Zmień obrazek"), "PictureButton");
    PictureButton->OnClick = [this](TObject*) { ReplacePicture(Utf8(PictureEdit->Text())); };

    const int buildTop = wordTop + 36;
    SlowCheck =
        CreateChild<TCheckBox>(this, this, 8, buildTop + 4, 200, 17, Pl("Wolniejsza mowa (× 1,25)"), "SlowCheck");
    SpeakCheck =
        CreateChild<TCheckBox>(this, this, 214, buildTop + 4, 230, 17, Pl("Syntezuj brakujące nagrania"), "SpeakCheck");
    ArchiveEdit = CreateChild<TEdit>(this, this, 450, buildTop + 1, 300, 23, {}, "ArchiveEdit");
    BuildButton = CreateChild<TButton>(this, this, 756, buildTop, 120, 25, Pl("Zbuduj archiwum"), "BuildButton");
    BuildButton->OnClick = [this](TObject*) { Build(); };
    TrainButton = CreateChild<TButton>(this, this, 882, buildTop, 110, 25, Pl("Trenuj"), "TrainButton");
    TrainButton->OnClick = [this](TObject*) { Train(); };

    StatusLabel = CreateChild<TLabel>(this, this, 8, buildTop + 34, kWidth - 16, 0, {}, "StatusLabel");
    StatusLabel->SetAutoSize(false);
    StatusLabel->SetWordWrap(true);
    // The label takes the height that is left, ending 6 pixels above the page's lower edge.
    StatusLabel->SetBounds(8, buildTop + 34, kWidth - 16, kHeight - buildTop - 40);

    CaptureTimer = new TTimer(this);
    CaptureTimer->SetName("CaptureTimer");
    // The timer runs only between StartRecording and StopRecording.
    CaptureTimer->SetEnabled(false);
    CaptureTimer->SetInterval(kCaptureTickMs);
    CaptureTimer->OnTimer = [this](TObject*) { CaptureTick(); };
}

// Keeps the message in UTF-8 in status_ and shows its code page 1250 form. Each call replaces the
// previous message, so a method that reports a result after Reload must call Say after it.
void TMaterialPage::Say(const std::string& utf8, bool problem) {
    status_ = utf8;
    StatusLabel->Font()->SetColor(problem ? kMissingColor : clBlack);
    StatusLabel->SetCaption(Cp(utf8));
}

bool TMaterialPage::ChooseFolder() {
    if (Recording()) return false;
    TFileChooser chooser;
    chooser.kind = TFileChooser::Kind::Folder;
    chooser.caption = Pl("Folder materiału");
    // The dialog starts from the path in the edit, or from the open folder when the edit is empty.
    chooser.start = FolderEdit->Text().empty() ? folder_.root.string() : Utf8(FolderEdit->Text());
    const std::optional<std::string> chosen = chooser.Execute();
    return chosen && OpenFolder(*chosen);
}

bool TMaterialPage::ChoosePicture() {
    if (!Selected() || Recording()) return false;
    TFileChooser chooser;
    // selected_ is already code page 1250, so it is joined after Pl and not passed through it.
    chooser.caption = Pl("Nowy obrazek słowa ") + selected_;
    chooser.extensions = PictureExtensions();
    chooser.start = PictureEdit->Text().empty() ? folder_.root.string() : Utf8(PictureEdit->Text());
    const std::optional<std::string> chosen = chooser.Execute();
    if (!chosen) return false;
    PictureEdit->SetText(Cp(*chosen));
    // The path in the edit is only for show here; the UTF-8 path as chosen is used, without a
    // round trip through code page 1250.
    return ReplacePicture(*chosen);
}

bool TMaterialPage::OpenFolder(const std::string& utf8Folder) {
    // Comes before folder_ is replaced, because the take is saved under the root and the word
    // table of the folder still open.
    if (Recording()) StopRecording();
    folder_ = ReadMaterialFolder(utf8Folder);
    FolderEdit->SetText(Cp(utf8Folder));
    // Looks at built_ before it is cleared below: the archive path stays only when it is not empty
    // and the last build succeeded.
    if (ArchiveEdit->Text().empty() || built_.empty())
        ArchiveEdit->SetText(Cp((fs::path(utf8Folder) / "tvx_Tolvamir.dat").string()));
    built_.clear();
    selected_.clear();
    // With no level chosen, Reload falls back to the first one.
    level_ = -1;
    Reload();
    // True only when the folder's table holds at least one set; the problems found are already on
    // the status line by then.
    return folder_.table.sets.size() > 0;
}

void TMaterialPage::Reload() {
    // The root is copied out first because folder_ itself is overwritten by the new reading.
    const std::string root = folder_.root.string();
    const int keepLevel = level_, keepPage = page_;
    folder_ = ReadMaterialFolder(root);
    // Levels hold pointers into folder_.table.sets, so they have to be rebuilt whenever folder_ is
    // assigned, before anything draws from them.
    levels_.clear();
    for (int kind : {kKindPairs, kKindCollections}) {
        // The map puts the levels of one kind in rising order, and the outer loop puts pairs ahead
        // of collections. Sets keep their table order within a level.
        std::map<int, Level> byLevel;
        for (const TableSet& s : folder_.table.sets)
            if (s.kind == kind) {
                Level& l = byLevel.try_emplace(s.level, Level{kind, s.level, {}}).first->second;
                l.sets.push_back(&s);
            }
        for (auto& [n, l] : byLevel) levels_.push_back(std::move(l));
    }
    LevelList->Items()->Clear();
    for (const Level& l : levels_)
        LevelList->Items()->Add(Pl(std::string(l.kind == kKindPairs ? "Pary" : "Kolekcje") + " – poziom " +
                                   std::to_string(l.level) + " (" + Sets(l.sets.size()) + ")"));
    level_ = -1;
    if (!levels_.empty()) {
        // The folder may have fewer levels than before: a kept index of 4 with 3 levels becomes 2,
        // and -1 becomes 0.
        level_ = std::clamp(keepLevel, 0, static_cast<int>(levels_.size()) - 1);
        LevelList->SetItemIndex(level_);
    }
    // The old page number may be too high now; FillTiles clamps it.
    page_ = keepPage;
    FillTiles();
    std::string said = FirstProblems(folder_.problems);
    if (said.empty())
        said = "Słów: " + std::to_string(folder_.words.size()) +
               ", zestawów: " + std::to_string(folder_.table.sets.size()) + ". Kliknij obrazek, aby wybrać słowo.";
    Say(said, !folder_.problems.empty());
    UpdateButtons();
}

void TMaterialPage::ShowLevel(int index) {
    // An index of -1, meaning no item chosen, is ignored and the present level stays.
    if (index < 0 || index >= static_cast<int>(levels_.size())) return;
    level_ = index;
    if (LevelList->ItemIndex() != index) LevelList->SetItemIndex(index);
    page_ = 0;
    FillTiles();
}

// Accepts a number outside the range, as the clamp in FillTiles brings it back: page -1 shows page
// 0.
void TMaterialPage::ShowPage(int page) {
    page_ = page;
    FillTiles();
}

void TMaterialPage::FillTiles() {
    const Level* level = level_ >= 0 ? &levels_[static_cast<size_t>(level_)] : nullptr;
    const int sets = level ? static_cast<int>(level->sets.size()) : 0;
    // Rounds up: with 3 rows a page, 7 sets make (7 + 2) / 3 = 3 pages. The minimum of 1 keeps the
    // clamp's range valid when there are no sets.
    const int pages = std::max(1, (sets + kSetsPerPage - 1) / kSetsPerPage);
    page_ = std::clamp(page_, 0, pages - 1);
    for (int r = 0; r < kSetsPerPage; ++r) {
        const int s = page_ * kSetsPerPage + r;
        const TableSet* set = s < sets ? level->sets[static_cast<size_t>(s)] : nullptr;
        setLabels_[static_cast<size_t>(r)]->SetCaption(set ? Pl("Zestaw " + std::to_string(s + 1)) : "");
        for (size_t k = 0; k < 6; ++k) {
            Tile& t = tiles_[static_cast<size_t>(r)][k];
            if (!set || k >= set->cp1250.size()) {
                // An empty word also makes the tile's click handler do nothing.
                t.word.clear();
                t.panel->Hide();
                continue;
            }
            t.word = set->cp1250[k];
            const FolderWord* w = folder_.Find(t.word);
            t.caption->SetCaption(t.word);
            std::string state;
            if (!w || w->pictures.empty()) state = "brak obrazka";
            if (!w || w->recordings.empty()) state += std::string(state.empty() ? "" : ", ") + "brak nagrania";
            t.state->SetCaption(Pl(state));
            // Compared through WordKey and not letter by letter, so every tile whose word has the
            // selected word's key is highlighted.
            t.panel->SetColor(WordKey(t.word) == WordKey(selected_) && !selected_.empty() ? kSelectedColor
                                                                                          : kTileColor);
            // Must follow the state caption set above, because an unreadable picture replaces that
            // caption.
            if (w) LoadTilePicture(t, *w);
            t.panel->Show();
        }
    }
    PageLabel->SetCaption(Pl("Strona " + std::to_string(page_ + 1) + " z " + std::to_string(pages)));
    PrevButton->SetEnabled(page_ > 0);
    NextButton->SetEnabled(page_ + 1 < pages);
}

void TMaterialPage::LoadTilePicture(Tile& tile, const FolderWord& w) {
    tile.image->Picture()->Clear();
    // With no picture, or several competing ones, the tile stays blank.
    if (w.pictures.size() != 1) return;
    const fs::path& file = w.pictures.front();
    std::error_code ec;
    const fs::file_time_type stamp = fs::last_write_time(file, ec);
    // Thumbnails are cached by path and remade when the file's time changes. Paging and selecting
    // both refill the tiles, and would otherwise decode every picture again.
    auto it = pictureCache_.find(file.string());
    if (it == pictureCache_.end() || it->second.first != stamp) {
        std::string bytes, jpeg;
        try {
            if (ReadWholeFile(file, bytes)) {
                const AuthoringFunctions& a = Authoring();
                jpeg = a.encodeBaselineJpeg(a.middleSquare(a.decodePicture(bytes, kPicture), kPicture), 85);
            }
        } catch (const std::exception&) {
            // An empty result is cached as well, so a broken file is not tried again until its
            // time changes.
            jpeg.clear();
        }
        it = pictureCache_.insert_or_assign(file.string(), std::make_pair(stamp, jpeg)).first;
    }
    if (it->second.second.empty()) {
        tile.state->SetCaption(Pl("obrazek nieczytelny"));
        return;
    }
    TMemoryStream s;
    s.Write(it->second.second.data(), static_cast<int64_t>(it->second.second.size()));
    s.Seek(0, TSeekOrigin::soBeginning);
    auto jpeg = std::make_unique<TJPEGImage>();
    jpeg->LoadFromStream(s);
    tile.image->Picture()->SetGraphic(std::move(jpeg));
}

// Points into folder_, so the result is invalid once Reload or OpenFolder has assigned it again.
// Callers finish with the pointer before they reload. Null when nothing is selected or the word
// has left the table.
FolderWord* TMaterialPage::Selected() {
    return selected_.empty() ? nullptr : folder_.Find(selected_);
}

bool TMaterialPage::SelectWord(const std::string& cp1250Word) {
    if (Recording()) return false;
    if (!folder_.Find(cp1250Word)) return false;
    selected_ = cp1250Word;
    WordLabel->SetCaption(Pl("Słowo: ") + cp1250Word);
    // A click passes the tile's own word by reference and FillTiles rewrites the tiles, so the
    // argument is used up before this call.
    FillTiles();
    UpdateButtons();
    return true;
}

// Derives every button's state from the selection, the recording state, the open folder and the
// last build. It has to be called after any of these changes, since nothing else refreshes the
// buttons.
void TMaterialPage::UpdateButtons() {
    FolderWord* w = Selected();
    const bool recording = Recording();
    PlayButton->SetEnabled(w && w->recordings.size() == 1 && !recording);
    RecordButton->SetEnabled(w != nullptr);
    RecordButton->SetCaption(Pl(recording ? "Zatrzymaj" : "Nagraj"));
    PictureButton->SetEnabled(w && !recording);
    ChoosePictureButton->SetEnabled(w && !recording);
    ChooseFolderButton->SetEnabled(!recording);
    BuildButton->SetEnabled(!folder_.root.empty() && !recording);
    TrainButton->SetEnabled(!built_.empty() && hooks_.train != nullptr && !recording);
    OpenButton->SetEnabled(!recording);
}

bool TMaterialPage::PlaySelected() {
    FolderWord* w = Selected();
    // Plays only when the word has exactly one recording; with two there is no telling which is
    // meant.
    if (!w || w->recordings.size() != 1) return false;
    std::string bytes;
    try {
        if (!ReadWholeFile(w->recordings.front(), bytes)) throw std::runtime_error("nie można odczytać pliku");
        std::vector<std::string> notes;
        // What the patient will hear: trimmed, normalised and, when chosen, slowed.
        const std::string wav = Authoring().convertRecording(bytes, SlowCheck->Checked() ? 1.25 : 1.0, notes);
        CurrentBackend().Sound().Play(wav.data(), wav.size(), true);
        Say("Odtwarzam " + w->recordings.front().filename().string() + ".");
        return true;
    } catch (const std::exception& e) {
        Say(w->recordings.front().filename().string() + ": " + e.what(), true);
        return false;
    }
}

bool TMaterialPage::StartRecording() {
    if (Recording() || !Selected()) return false;
    std::unique_ptr<CaptureSource> source = hooks_.capture ? hooks_.capture() : MakeSdlCapture();
    std::string why;
    // The source becomes capture_ only after Start succeeds, so a failed start leaves the page as
    // it was.
    if (!source || !source->Start(kRecordingRate, why)) {
        Say("Nie można otworzyć mikrofonu: " + why, true);
        return false;
    }
    // A word still playing would be picked up by the microphone.
    CurrentBackend().Sound().Stop();
    capture_ = std::move(source);
    captured_.clear();
    meterFrom_ = 0;
    meterLevel_ = 0;
    CaptureTimer->SetEnabled(true);
    Say("Nagrywam \"" + Utf8(selected_) + "\": proszę powiedzieć słowo i nacisnąć Zatrzymaj.");
    UpdateButtons();
    return true;
}

// Moves the waiting samples into captured_ and updates the meter from the new ones alone. Uses
// capture_ without a check, so callers must hold a source, as CaptureTick and StopRecording make
// sure.
void TMaterialPage::ReadCaptured() {
    capture_->Read(captured_);
    // A take holds the limit's samples at most: what came after it is not part of the word.
    const size_t most = static_cast<size_t>(kRecordingRate) * kMaxRecordingMs / 1000;
    if (captured_.size() > most) captured_.resize(most);
    // Keeps the start within the samples, so that the unsigned n below cannot wrap.
    meterFrom_ = std::min(meterFrom_, captured_.size());
    double sum = 0;
    for (size_t i = meterFrom_; i < captured_.size(); ++i) sum += static_cast<double>(captured_[i]) * captured_[i];
    const size_t n = captured_.size() - meterFrom_;
    meterFrom_ = captured_.size();
    // -60 dBFS at the left end, full scale at the right.
    const double db = n ? 10.0 * std::log10(std::max(sum / static_cast<double>(n), 1e-12)) : -120.0;
    meterLevel_ = std::clamp((db + 60.0) / 60.0, 0.0, 1.0);
    MeterBar->SetWidth(static_cast<int>(meterLevel_ * (Meter->Width() - 2)));
}

void TMaterialPage::CaptureTick() {
    if (!capture_) return;
    ReadCaptured();
    // The same limit as in ReadCaptured, which cuts the take to exactly this size, so the
    // comparison holds as soon as the limit is reached.
    if (captured_.size() >= static_cast<size_t>(kRecordingRate) * kMaxRecordingMs / 1000) StopRecording();
}

// Path for the selected word's file, with spaces turned into underscores: "biały kot" with ".wav"
// gives "biały_kot.wav" in the given subfolder. A word must be selected, or the stem is empty.
std::string TMaterialPage::WordFile(const char* sub, const std::string& extension) const {
    std::string stem = Utf8(selected_);
    std::replace(stem.begin(), stem.end(), ' ', '_');
    return (folder_.root / sub / (stem + extension)).string();
}

// Works in three stages: copies the file at `target` aside and plans the moves of the others,
// writes the new file, then carries out the moves. If `earlier` holds kot.jpg and kot.png and the
// target is kot.png, kot.png is copied first and kot.jpg is moved last. An exception before the
// write leaves the earlier files where they were.
void TMaterialPage::ReplaceWordFile(const fs::path& target, const std::string& bytes,
                                    const std::vector<fs::path>& earlier) {
    // Where an earlier file is kept: replaced/ with the same path, numbered when taken. Nothing is
    // written while an earlier file cannot be kept there, so no take or picture is lost.
    auto rel = [this](const fs::path& f) { return f.lexically_relative(folder_.root).string(); };
    auto aside = [this, &rel](const fs::path& f) {
        const fs::path dest = folder_.root / "replaced" / rel(f);
        std::error_code ec;
        fs::create_directories(dest.parent_path(), ec);
        if (ec || !fs::is_directory(dest.parent_path()))
            throw std::runtime_error("nie można utworzyć folderu " + rel(dest.parent_path()) +
                                     (ec ? " (" + ec.message() + ")" : std::string()) +
                                     ", w którym zostaje poprzedni plik; nic nie zostało zmienione");
        fs::path free = dest;
        // When kot.wav is already kept, the next becomes kot.wav.2 and then kot.wav.3.
        for (int n = 2; fs::exists(free, ec); ++n) free = dest.string() + "." + std::to_string(n);
        return free;
    };
    std::vector<std::pair<fs::path, fs::path>> moves;
    for (const fs::path& f : earlier) {
        // The list is the folder as last read: a file removed since then has nothing to keep.
        std::error_code there;
        // Looks at the link itself, so a dangling symbolic link still counts as an earlier file.
        if (!fs::exists(fs::symlink_status(f, there))) continue;
        const fs::path dest = aside(f);
        if (f != target) {
            // Only noted for now: moving it before the new file is written could leave the word
            // with no file if the write failed.
            moves.emplace_back(f, dest);
            continue;
        }
        std::error_code ec;
        // Copied and not moved, so the target's name stays in use until the new file is renamed
        // over it. Without an overwrite option copy_file fails on an existing destination, so a
        // kept file is not overwritten.
        if (!fs::copy_file(f, dest, ec) || ec)  // the new file takes its place
            throw std::runtime_error("nie można zachować poprzedniego pliku " + rel(f) + " w " + rel(dest) + " (" +
                                     ec.message() + "); nic nie zostało zmienione");
    }
    WriteReplacing(target, bytes);
    std::string failed;
    for (const auto& [from, to] : moves) {
        std::error_code ec;
        fs::rename(from, to, ec);
        // The new file is already in place, so one failed move does not stop the others; the
        // failures are gathered into one message.
        if (ec) failed += (failed.empty() ? "" : ", ") + rel(from) + " (" + ec.message() + ")";
    }
    if (!failed.empty())
        throw std::runtime_error("nowy plik zapisano jako " + rel(target) +
                                 ", ale poprzednich nie udało się przenieść do replaced/: " + failed);
}

// Ends the take and tries to save it for the selected word. The last samples must be read before
// the device is stopped, and capture_ must be empty before the buttons are refreshed. A failure in
// finishing or saving is shown on the status line and gives false.
bool TMaterialPage::StopRecording() {
    if (!capture_) return false;
    ReadCaptured();  // what came since the last tick; never the tick itself, which stops at the limit
    capture_->Stop();
    capture_.reset();
    CaptureTimer->SetEnabled(false);
    MeterBar->SetWidth(0);
    meterLevel_ = 0;
    bool saved = false;
    try {
        FolderWord* w = Selected();
        if (!w) throw std::runtime_error("słowa nie ma już w tabeli");
        std::vector<std::string> notes;
        // Saved at normal speed: the slower speech is applied when playing and when building, so
        // the check box does not alter the stored take.
        const std::string wav = Authoring().finishRecording(Audio{kRecordingRate, captured_}, 1.0, notes);
        const fs::path target = WordFile(kRecordingsFolder, ".wav");
        ReplaceWordFile(target, wav, w->recordings);
        // Invalidates `w`, which is not used past this point.
        Reload();
        // The length is taken from the finished file, so the message gives the duration of what
        // was saved and not of the raw take.
        const double seconds = static_cast<double>(Authoring().readAudio(wav).samples.size()) / kRecordingRate;
        Say("Nagrano \"" + Utf8(selected_) + "\" (" + Seconds(seconds) + ") do " +
            target.lexically_relative(folder_.root).string() + (notes.empty() ? "." : "; " + notes.front()));
        saved = true;
    } catch (const std::exception& e) {
        Say(std::string("Nagranie nie zostało zachowane: ") + e.what(), true);
    }
    captured_.clear();
    UpdateButtons();
    return saved;
}

// The chosen file is read whole before anything is moved, so it may itself be one of the word's
// present pictures.
bool TMaterialPage::ReplacePicture(const std::string& utf8File) {
    FolderWord* w = Selected();
    if (!w || Recording()) return false;
    std::string bytes;
    try {
        if (!ReadWholeFile(utf8File, bytes)) throw std::runtime_error("nie można odczytać pliku");
        std::vector<std::string> notes;
        // The converted picture is discarded: the call is there to throw on unusable input. The
        // original bytes are what gets stored.
        Authoring().convertPicture(bytes, notes);  // only what converts is taken
        std::string extension = fs::path(utf8File).extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // Lower-casing turns ".PNG" into ".png"; an extension that is not a known picture one is
        // stored as ".jpg".
        if (!IsPictureExtension(extension)) extension = ".jpg";
        const fs::path target = WordFile(kPicturesFolder, extension);
        ReplaceWordFile(target, bytes, w->pictures);
        Reload();
        Say("Obrazek słowa \"" + Utf8(selected_) + "\" to teraz " + target.lexically_relative(folder_.root).string() +
            (notes.empty() ? "." : "; " + notes.front()));
        return true;
    } catch (const std::exception& e) {
        Say(utf8File + ": " + e.what(), true);
        return false;
    }
}

bool TMaterialPage::Build() {
    if (folder_.root.empty() || Recording()) return false;
    BuildOptions options;
    options.folder = folder_.root.string();
    options.archive = Utf8(ArchiveEdit->Text());
    options.slow = SlowCheck->Checked() ? 1.25 : 1.0;
    options.speakMissing = SpeakCheck->Checked();
    BuildResult r;
    try {
        r = Authoring().buildMaterialArchive(options);
    } catch (const std::exception& e) {
        // A thrown error is reported in the same way as problems returned by the build.
        r.problems = {e.what()};
    }
    // Remembers the archive only when it was written. A failed build clears the earlier path,
    // which disables training until a build succeeds.
    built_ = r.written ? options.archive : std::string();
    std::string said;
    if (r.written) {
        for (const std::string& c : r.check) said += c + "\n";
    } else {
        said = FirstProblems(r.problems) + "Archiwum nie zostało zapisane.";
    }
    Say(said, !r.written);
    UpdateButtons();
    return r.written;
}

// Saves a take still running, as pressing the stop button would; does nothing otherwise.
void TMaterialPage::FinishWork() {
    if (Recording()) StopRecording();
}

bool TMaterialPage::Train() {
    // Checked here as well as in UpdateButtons, since the method can be called without the button.
    if (built_.empty() || !hooks_.train) return false;
    hooks_.train(built_);
    return true;
}

// `owner` is the component owner and `parent` the control it is shown in; alClient makes the page
// fill that parent, whatever bounds the constructor set.
TMaterialPage* CreateMaterialPage(TComponent* owner, TWinControl* parent, MaterialPageHooks hooks) {
    auto* page = new TMaterialPage(owner, std::move(hooks));
    page->SetParent(parent);
    page->SetAlign(TAlign::alClient);
    return page;
}
