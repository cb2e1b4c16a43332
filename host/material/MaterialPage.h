#pragma once
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Capture.h"
#include "toolkit/ExtCtrls.h"
#include "toolkit/StdCtrls.h"
#include "tools/tvxpack/authoring/MaterialFolder.h"

// The host's page for a therapist's own material: open a material folder (see MaterialFolder.h),
// see its levels and sets as tiles with their pictures and captions, play each word's recording as
// the archive will hold it, record a word with the microphone (with a level meter; the recording
// is trimmed and normalised like every other), replace a picture from a file, build the archive
// (`tvxpack build`) and start a training on it at once.
//
// Files the page changes are written to a temporary file and renamed; a word's earlier picture or
// recording is kept in replaced/ in the folder rather than deleted.

struct MaterialPageHooks {
    // Starts a training on the archive just built (UTF-8 path). Null: the "Trenuj" button stays off.
    std::function<void(const std::string& archive)> train;
    // Makes the capture source for a recording; null: the SDL2 capture device.
    std::function<std::unique_ptr<CaptureSource>()> capture;
};

class TMaterialPage : public TPanel {
public:
    static constexpr int kWidth = 1000, kHeight = 760;
    static constexpr int kSetsPerPage = 4;
    static constexpr int kMaxRecordingMs = 10000;  // a word, not a speech
    static constexpr int kCaptureTickMs = 50;

    TMaterialPage(TComponent* owner, MaterialPageHooks hooks);
    ~TMaterialPage() override;

    // The user's actions, also reachable by the controls' names (see the .cpp).
    bool OpenFolder(const std::string& utf8Folder);
    // The folder, or a word's new picture, chosen in the toolkit's chooser, then opened or taken.
    bool ChooseFolder();
    bool ChoosePicture();
    void ShowLevel(int index);  // into LevelList's order
    void ShowPage(int page);
    bool SelectWord(const std::string& cp1250Word);
    bool PlaySelected();
    bool StartRecording();
    bool StopRecording();  // saves the recording of the selected word
    bool ReplacePicture(const std::string& utf8File);
    bool Build();
    bool Train();
    // What closing the page's window does first: a take under way is stopped and kept, as
    // "Zatrzymaj" keeps it. Nothing else is ever left half done (a build runs to its end before
    // the window can close).
    void FinishWork();

    const MaterialFolder& Folder() const { return folder_; }
    const std::string& Status() const { return status_; }  // UTF-8, the last thing said
    const std::string& BuiltArchive() const { return built_; }
    bool Recording() const { return capture_ != nullptr; }
    double MeterLevel() const { return meterLevel_; }  // 0..1 of the last stretch captured

    TEdit* FolderEdit = nullptr;
    TButton* OpenButton = nullptr;
    TButton* ChooseFolderButton = nullptr;
    TComboBox* LevelList = nullptr;
    TButton* PrevButton = nullptr;
    TButton* NextButton = nullptr;
    TLabel* PageLabel = nullptr;
    TLabel* WordLabel = nullptr;
    TButton* PlayButton = nullptr;
    TButton* RecordButton = nullptr;
    TPanel* Meter = nullptr;
    TShape* MeterBar = nullptr;
    TEdit* PictureEdit = nullptr;
    TButton* PictureButton = nullptr;
    TButton* ChoosePictureButton = nullptr;
    TCheckBox* SlowCheck = nullptr;
    TCheckBox* SpeakCheck = nullptr;
    TEdit* ArchiveEdit = nullptr;
    TButton* BuildButton = nullptr;
    TButton* TrainButton = nullptr;
    TLabel* StatusLabel = nullptr;
    TTimer* CaptureTimer = nullptr;

private:
    struct Tile {
        TPanel* panel = nullptr;
        TImage* image = nullptr;
        TLabel* caption = nullptr;
        TLabel* state = nullptr;
        std::string word;  // CP1250; empty when unused
    };
    struct Level {
        int kind, level;
        std::vector<const TableSet*> sets;
    };

    void BuildControls();
    void Reload();  // reads the folder again, keeping the level, the page and the word
    void FillTiles();
    void LoadTilePicture(Tile& tile, const FolderWord& w);
    void Say(const std::string& utf8, bool problem = false);
    void CaptureTick();
    void ReadCaptured();  // takes what the source captured since, and shows its level on the meter
    void UpdateButtons();
    FolderWord* Selected();
    std::string WordFile(const char* sub, const std::string& extension) const;
    // Writes the word's new file; its earlier files are kept in replaced/ (a copy of the one the new
    // file overwrites, the others moved there).
    void ReplaceWordFile(const std::filesystem::path& target, const std::string& bytes,
                         const std::vector<std::filesystem::path>& earlier);

    MaterialPageHooks hooks_;
    MaterialFolder folder_;
    std::vector<Level> levels_;
    int level_ = -1, page_ = 0;
    std::string selected_;  // CP1250
    std::array<std::array<Tile, 6>, kSetsPerPage> tiles_;
    std::array<TLabel*, kSetsPerPage> setLabels_{};
    std::map<std::string, std::pair<std::filesystem::file_time_type, std::string>> pictureCache_;  // file -> JPEG
    std::unique_ptr<CaptureSource> capture_;
    std::vector<float> captured_;
    size_t meterFrom_ = 0;
    double meterLevel_ = 0;
    std::string status_, built_;
};

// Makes the page inside `parent` (owned by `owner`), filling the parent's client area.
TMaterialPage* CreateMaterialPage(TComponent* owner, TWinControl* parent, MaterialPageHooks hooks);
