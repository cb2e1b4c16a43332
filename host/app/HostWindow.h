#pragma once
// The therapist's window: the patient list on the left; on the right the pages (the module's
// settings, the patient's history with its attendance and plot over a chosen period, the goals,
// the material, the keys of a training); below them the note of a training, what happened last
// in plain words, and the buttons to start a training and to quit.
//
// Everything a training produces goes through the Recorder inside the module's callback, which keeps
// it in the journal; the store client sends it on. The settings panel's text is stored for the
// chosen patient after every training, when another patient is chosen and when the window closes,
// and restored by the controls' names when the patient is chosen again - but only once the
// patient's own settings have been read (from the store, or on this computer: the local copy or a
// change of this workstation still waiting): a panel that shows defaults in their place is never
// stored over them.
//
// The window never waits for the store: every question goes to the store worker and is answered
// at the next round of the window's loop (a timer delivers the answers). Until the store has
// answered, the patients and settings are those seen last; a store that cannot be reached is said
// at the top right, and what matters (a training not stored, settings another room replaced, a
// change made offline kept aside) stays on a band above the status line until the therapist has
// seen it.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/NoticeBar.h"
#include "app/Pages.h"
#include "report/HistoryColumns.h"
#include "report/Report.h"
#include "session/Material.h"
#include "store/Fallback.h"
#include "store/Store.h"
#include "store/StoreClient.h"

class GoalsPage;
class WordsPage;
class NoteBox;
class TAttendanceStrip;
class TApplication;
class TButton;
class TCheckBox;
class TEdit;
class TForm;
class TLabel;
class TPanel;
class TPlotView;
class TRowList;
class TTable;
class TTimer;
class Recorder;
struct ModuleBinding;
struct Period;
struct TRN_ANSWER;
struct TRN_RESULTS;

struct HostWindowSetup {
    TApplication* app = nullptr;
    ModuleBinding* module = nullptr;  // initialised, its panel not yet embedded
    StoreClient* store = nullptr;
    Recorder* recorder = nullptr;  // keeps each training in the journal (no store of its own)
    MaterialCheck material;
    std::optional<Patient> patient;  // chosen on the command line
    bool startAtOnce = false;
    bool quitAfterTraining = false;
    std::vector<std::string> notes;  // shown below the pages at the start (UTF-8)
    bool notesAreProblems = false;   // shown as a warning
};

struct HostWindowOutcome {
    bool trainingFailed = false;
    std::string switchToMaterial;  // the therapist chose another archive: run again on it
    std::string patientName;       // the patient chosen when the window closed
};

class HostWindow {
public:
    explicit HostWindow(const HostWindowSetup& setup);
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    // Shows the window and runs until it closes, then Finish.
    HostWindowOutcome Run();
    // What closing the window does: the panel is stored for the patient, and what is on its way
    // to the store gets a few seconds to arrive (the rest waits in the journal).
    HostWindowOutcome Finish();

    TForm* Form() const { return form_; }
    NoticeBar& Notices() { return *notices_; }
    // Runs what the store answered since the last call (the window's timer calls it too).
    int DeliverStoreAnswers();

private:
    static void Callback(TRN_RESULTS& results);
    // Every answer as the module gives it, kept by the recorder at once.
    static void AnswerCallback(const TRN_ANSWER* answer);
    void Receive(TRN_RESULTS& results);

    void BuildPatientColumn(int left, int top, int width, int height);
    void BuildSettingsPage(TPanel* page);
    void BuildHistoryPage(TPanel* page);
    void BuildGoalsPage(TPanel* page);
    void BuildWordsPage(TPanel* page);
    void BuildMaterialPage(TPanel* page);
    void BuildKeysPage(TPanel* page);

    // The list from the patients seen last; with `fromStore` the store is asked anew first.
    void RefreshPatients(bool fromStore = false);
    void ChoosePatient(const std::optional<Patient>& p);
    void SaveSettings();
    // The panel from what this computer knows of the patient's settings; the store is asked too.
    void RestoreSettings();
    void AskForPatient();
    void PatientNews(int64_t patientId, StoreClient::PatientNews news);
    void ShowSettingsNotice(const SettingsNotice& notice, int64_t patientId, const std::string& patientName);
    void LinkChanged(const StoreWorker::State& state);
    void Imported(const ImportReport& report);
    void TrainingSent(const TrainingRecord& rec, const std::string& summary, bool kept, const StoreWorker::Sent& sent);
    void ResultsLine(const TrainingRecord& rec, const char* where);
    // True when the store can be reached; else tells the therapist that `what` must wait.
    bool NeedsStore(const std::string& what);
    template <class T>
    void StoreRefused(const std::string& what, const StoreWorker::Answer<T>& answer);
    // Shows what waits in the journal.
    void UpdateWaiting();
    // The history page, the goals page and the plot again, for the period typed on the history page.
    void RefreshHistory();
    void ShowHistory(const Period& period);
    // The period typed on the history page; false (and says why) when it is none.
    bool ReadShownPeriod(Period& period);
    // The note under the pages, for the newest training shown (or none).
    void OfferNote(bool justEnded);
    // Keeps a goal set or removed or a note, journal first; false when neither the journal nor the
    // store took it (said in the line below the pages, naming `what`).
    bool KeepPlan(JournalRecord& record, const std::string& what);
    // Writes the report of the period shown to a file the therapist names.
    void WriteReport();
    // The history page's title: the patient, the number of trainings and which the table shows.
    void ShowHistoryTitle();
    void StartTraining();
    // A name typed into a small box, cleaned; empty when cancelled or refused (then told why,
    // after `refused`).
    std::string AskPatientName(const std::string& title, const std::string& prompt, const std::string& initial,
                               const std::string& refused);
    void AddPatient();
    void RenamePatient();
    void ToggleArchived();
    void RemovePatient();
    void UseMaterial();
    void Say(const std::string& utf8, bool problem = false);

    HostWindowSetup setup_;
    HostWindowOutcome outcome_;
    TForm* form_ = nullptr;
    TPanel* panel_ = nullptr;  // the module's
    std::unique_ptr<PageSwitcher> pages_;

    TEdit* search_ = nullptr;
    TCheckBox* showArchived_ = nullptr;
    TRowList* patientList_ = nullptr;
    TButton* archiveButton_ = nullptr;
    TButton* removeButton_ = nullptr;
    TButton* renameButton_ = nullptr;
    TButton* startButton_ = nullptr;
    TLabel* patientTitle_ = nullptr;
    TLabel* status_ = nullptr;
    TLabel* waiting_ = nullptr;  // the trainings that wait in the fallback file, while there are any
    TLabel* historyTitle_ = nullptr;
    TTable* historyTable_ = nullptr;
    TPlotView* plot_ = nullptr;
    TAttendanceStrip* attendance_ = nullptr;
    TEdit* periodFrom_ = nullptr;
    TEdit* periodTo_ = nullptr;
    std::unique_ptr<GoalsPage> goalsPage_;
    TPanel* goalsPanel_ = nullptr;  // the goals page, which shows the history's goals
    std::unique_ptr<WordsPage> wordsPage_;
    std::unique_ptr<NoteBox> noteBox_;
    ReportInput shown_;  // what the history page shows: the period's trainings, the goals, the notes
    std::map<std::string, HistoryMarks> marks_;
    std::optional<TrainingRecord> delivered_;  // the record of the training that has just ended
    TEdit* materialPath_ = nullptr;
    std::unique_ptr<NoticeBar> notices_;
    TTimer* poll_ = nullptr;

    std::vector<Patient> shownPatients_;
    std::optional<Patient> patient_;
    // Whether the panel holds the patient's own settings, and so may be stored for them.
    enum class Basis {
        Unread,   // neither the store nor this computer knows them: the panel is never stored
        Waiting,  // not known here, the store is being asked
        Known,    // read: from the store, the local copy or this workstation's waiting change
    };
    Basis basis_ = Basis::Unread;
    int64_t settingsVersion_ = 0;  // the version the panel's settings are based on
    std::string savedSettings_;    // the text last stored or restored for the patient (UTF-8)
    std::string restoredText_;     // the panel right after the last restore
    std::string defaultSettings_;  // the panel as the module made it
    int saves_ = 0;                // settings changes handed over so far
    bool historyRead_ = false;     // the history page shows what the store answered
    int historyAsked_ = 0;         // questions for the history page so far (only the last one's answer counts)
    bool offerNote_ = false;       // offer the newest training's note once the history has come
    int outstanding_ = 0;          // questions to the store not answered yet
    int slowTicks_ = 0;            // timer ticks they have been waiting
    std::vector<int64_t> noticesShown_;
    StoreWorker::State link_;
    std::vector<TrainingRecord> unanswered_;
    std::map<int64_t, int32_t> lastNumbers_;  // per patient, the training number last handed out  // trainings handed
                                              // to the worker, no answer yet
    bool confirmedMissing_ = false;
    bool training_ = false;
};
