/*
 * Builds the therapist's window, runs its message loop and keeps the chosen patient, the module's
 * settings panel, the history and the notes in step with a results store that may be out of reach.
 * Questions and records go to the store's worker; its answers come back as callbacks which
 * DeliverStoreAnswers runs from a timer on the window's thread, so they may touch the controls but
 * must first check that the patient they speak of is still the chosen one. Notes, goals, settings
 * and trainings are meant to reach the journal on this computer before the store is tried.
 * ChoosePatient is the hinge: it saves the old patient's work, restores the new one's settings and
 * asks for the history. StartTraining hands control to the module, which calls back into Receive
 * with the results, and Finish gathers what the caller learns when the window closes.
 */
#include "app/HostWindow.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "MaterialWindow.h"
#include "app/AttendanceStrip.h"
#include "app/GoalsPage.h"
#include "app/NoteBox.h"
#include "app/TrainingKeys.h"
#include "app/Views.h"
#include "app/WallClock.h"
#include "app/WordsPage.h"
#include "records/ScriptTypes.h"
#include "report/Attendance.h"
#include "report/HistoryColumns.h"
#include "report/Period.h"
#include "report/PlotModel.h"
#include "report/WaitingWords.h"
#include "report/Wording.h"
#include "session/ModuleBinding.h"
#include "session/PanelSettings.h"
#include "session/Patients.h"
#include "session/Recorder.h"
#include "store/PatientName.h"
#include "store/ProblemWords.h"
#include "store/Trail.h"
#include "toolkit/Cp1250.h"
#include "toolkit/ExtCtrls.h"
#include "toolkit/FileChooser.h"
#include "toolkit/Forms.h"
#include "toolkit/StdCtrls.h"
#include "toolkit/SysUtils.h"
#include "toolkit/Translate.h"

namespace {

// Set first in the constructor and cleared in the destructor; Callback and AnswerCallback drop
// what arrives while it is null. It holds one window, so two at a time would send both modules'
// results to the later one.
HostWindow* g_window = nullptr;  // the module's callback is a plain function

constexpr int kMargin = 8;
constexpr int kPatientWidth = 230;
constexpr int kButtonHeight = 26;
constexpr int kNoticeHeight = 44;

// A text for the window in code page 1250, never refused: what the code page cannot hold (a
// patient's name stored before names were checked, a file's name) shows as '?'.
// " (P-0007)": the patient's code beside the name, as the trail and pseudonymised outputs name them.
std::string CodeShown(const Patient& p) {
    // A patient without a code gets an empty text, not empty brackets, so callers can append the
    // answer to the name as it is.
    return p.code.empty() ? std::string() : " (" + p.code + ")";
}

// Texts are held in UTF-8 here and converted once, on the way to a control; what is read back from
// an edit field goes through Cp1250ToUtf8. A text converted twice would lose its Polish letters.
std::string ForWindow(const std::string& utf8) {
    std::string cp1250;
    Utf8ToCp1250(utf8, cp1250);
    return cp1250;
}

TLabel* MakeLabel(TWinControl* parent, int left, int top, const std::string& utf8) {
    auto* l = new TLabel(parent);
    l->SetParent(parent);
    l->SetLeft(left);
    l->SetTop(top);
    l->SetCaption(ForWindow(utf8));
    return l;
}

TButton* MakeButton(TWinControl* parent, TRect r, const std::string& utf8) {
    auto* b = new TButton(parent);
    b->SetParent(parent);
    b->SetBounds(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
    b->SetCaption(ForWindow(utf8));
    return b;
}

// A small modal box asking for a name; empty when cancelled.
std::optional<std::string> AskName(TApplication* app, const std::string& title, const std::string& prompt,
                                   const std::string& initial) {
    // Cancel answers no value, while OK on an empty field answers an empty text, so callers must
    // test for both. The box is used for report paths and removal reasons as well as for names.
    auto* box = new TForm(app);
    box->SetCaption(ForWindow(title));
    box->SetBorderStyle(TFormBorderStyle::bsDialog);
    box->SetPosition(TPosition::poScreenCenter);
    box->Font()->SetName("MS Sans Serif");
    box->Font()->SetSize(8);
    box->SetClientWidth(360);
    box->SetClientHeight(104);
    MakeLabel(box, 12, 12, prompt);
    auto* edit = new TEdit(box);
    edit->SetParent(box);
    edit->SetName("PatientName");
    edit->SetBounds(12, 32, 336, 22);
    edit->SetText(ForWindow(initial));
    TButton* ok = MakeButton(box, {168, 66, 256, 92}, "OK");
    ok->SetModalResult(mrOk);
    ok->SetDefault(true);
    TButton* cancel = MakeButton(box, {262, 66, 348, 92}, "Anuluj");
    cancel->SetModalResult(mrCancel);
    cancel->SetCancel(true);
    box->SetActiveControl(edit);
    const int result = box->ShowModal();
    // The text is read before the box is deleted, since the edit field belongs to the box and goes
    // with it.
    const std::string text = Cp1250ToUtf8(edit->Text());
    delete box;
    if (result != mrOk) return std::nullopt;
    return text;
}

// A store's time (milliseconds since 1970) as local date and time: "03.01.2027 10:15".
std::string DateTimeWords(int64_t unixMs) {
    // The division drops the milliseconds, and the format drops the seconds: a time 59.9 seconds
    // into a minute still shows that minute. localtime_r writes into our own struct, so another
    // thread's call cannot change it midway.
    const time_t seconds = static_cast<time_t>(unixMs / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%d.%m.%Y %H:%M", &local);
    return text;
}

std::string Lines(const std::vector<std::string>& lines, size_t most) {
    std::string out;
    // The line break goes before each line but the first, so the text neither starts nor ends with
    // one. With 20 lines and a limit of 12, the first 12 are listed and the last line reads "... i
    // 8 innych".
    for (size_t i = 0; i < lines.size() && i < most; ++i) out += (i ? "\n" : "") + lines[i];
    if (lines.size() > most) out += "\n... i " + std::to_string(lines.size() - most) + " innych";
    return out;
}

}  // namespace

HostWindow::HostWindow(const HostWindowSetup& setup) : setup_(setup) {
    // Must come before the module gets its callbacks, because those find the window through this
    // pointer.
    g_window = this;
    ModuleBinding& m = *setup_.module;
    m.setCallback(&HostWindow::Callback);
    // A module may come without this function, so it is tested here and again in the destructor;
    // such a module still delivers its results, but no single answers.
    if (m.setAnswerCallback) m.setAnswerCallback(&HostWindow::AnswerCallback);

    form_ = new TForm(setup_.app);
    SCRIPT_INIT info{};
    m.getScriptInfo(&info);
    form_->SetCaption(Pl("Tevuno - ") + info.name + " - " + info.category);
    form_->SetBorderStyle(TFormBorderStyle::bsSingle);
    form_->SetPosition(TPosition::poScreenCenter);
    form_->Font()->SetName("MS Sans Serif");
    form_->Font()->SetSize(8);

    panel_ = m.getPanel();
    const int panelWidth = panel_ ? panel_->Width() : 608;
    const int panelHeight = panel_ ? panel_->Height() : 372;
    const int pagesLeft = kMargin + kPatientWidth + kMargin;
    const int pagesWidth = std::max(panelWidth + 8, 770);
    const int pagesTop = kMargin + kButtonHeight + 6;
    // The settings page holds the patient's name above the module's panel.
    const int pagesHeight = std::max(panelHeight + 24, 500);
    // The band of what must not be missed, then the note of a training, then the line that tells
    // what happened.
    const int noticeTop = pagesTop + pagesHeight + 4;
    const int noteTop = noticeTop + kNoticeHeight + 4;
    const int statusTop = noteTop + 30;
    const int bottomTop = statusTop + 48;
    form_->SetClientWidth(pagesLeft + pagesWidth + kMargin);
    form_->SetClientHeight(bottomTop + kButtonHeight + kMargin);

    // The height is chosen so that the column, which starts one margin down, ends level with the
    // lower edge of the bottom buttons.
    BuildPatientColumn(kMargin, kMargin, kPatientWidth, bottomTop + kButtonHeight - kMargin);
    pages_ = std::make_unique<PageSwitcher>(form_,
                                            TRect{pagesLeft, kMargin, pagesLeft + pagesWidth, kMargin + kButtonHeight},
                                            TRect{pagesLeft, pagesTop, pagesLeft + pagesWidth, pagesTop + pagesHeight});
    BuildSettingsPage(pages_->AddPage("Ustawienia ćwiczenia"));
    BuildHistoryPage(pages_->AddPage("Historia", [this] { RefreshHistory(); }));
    // The lambda looks wordsPage_ up when the page is shown, not now, so the page can be added
    // before BuildWordsPage has made the object.
    BuildWordsPage(pages_->AddPage("Słowa", [this] { wordsPage_->Show(patient_); }));
    BuildGoalsPage(pages_->AddPage("Cele", [this] { RefreshHistory(); }));
    BuildMaterialPage(pages_->AddPage("Materiał"));
    BuildKeysPage(pages_->AddPage("Klawisze"));
    // The link to the store at the right end of the row of page buttons; the band below the pages.
    notices_ = std::make_unique<NoticeBar>(
        form_, TRect{pagesLeft + pagesWidth - 196, kMargin + 2, pagesLeft + pagesWidth, kMargin + kButtonHeight - 2},
        TRect{pagesLeft, noticeTop, pagesLeft + pagesWidth, noticeTop + kNoticeHeight});

    NoteBox::Setup note;
    note.parent = form_;
    note.bounds = {pagesLeft, noteTop, pagesLeft + pagesWidth, noteTop + 24};
    // The note comes by reference, so the workstation, key and time set here are seen by the note
    // box too. The record is a copy made after they are set; setting them later would journal a
    // note without its key.
    note.keep = [this](TrainingNote& n) {
        n.workstation = WorkstationName();
        n.key = MakeEntryKey("note", n.workstation);
        n.madeUnixMs = WallClockUnixMs();
        JournalRecord record = n;
        if (!KeepPlan(record, "notatki")) return false;
        RefreshHistory();
        return true;
    };
    noteBox_ = std::make_unique<NoteBox>(note);

    status_ = MakeLabel(form_, pagesLeft, statusTop, "");
    status_->SetAutoSize(false);
    status_->SetWordWrap(true);
    status_->SetBounds(pagesLeft, statusTop, pagesWidth, 44);
    waiting_ = MakeLabel(form_, pagesLeft, bottomTop, "");
    waiting_->SetAutoSize(false);
    waiting_->SetWordWrap(true);
    waiting_->SetBounds(pagesLeft, bottomTop, pagesWidth - 2 * 150 - 16, kButtonHeight + kMargin);
    waiting_->Font()->SetColor(clMaroon);
    // The store's answers are taken on the window's own thread, ten times a second while
    // something is on its way: the timer starts when work is handed to the worker and stops once
    // nothing more can come, so a window that waits (a training's task) is not woken for nothing.
    // The worker sends what waits in the journal on its own timer.
    poll_ = new TTimer(form_);
    poll_->SetName("StoreAnswers");
    poll_->SetInterval(100);
    poll_->OnTimer = [this](TObject*) { DeliverStoreAnswers(); };
    // These three callbacks hold a bare pointer to this window, and the worker belongs to the
    // store client, not to the window. The destructor therefore takes them back.
    setup_.store->Worker().onQueued = [this] { poll_->SetEnabled(true); };
    setup_.store->Worker().onState = [this](const StoreWorker::State& s) { LinkChanged(s); };
    setup_.store->Worker().onImported = [this](const ImportReport& r) { Imported(r); };
    startButton_ = MakeButton(
        form_,
        {pagesLeft + pagesWidth - 2 * 150 - 8, bottomTop, pagesLeft + pagesWidth - 158, bottomTop + kButtonHeight},
        "&Rozpocznij trening");
    // Enter anywhere in the window starts a training unless the focused control uses the key
    // itself, as the period fields do.
    startButton_->SetDefault(true);
    startButton_->OnClick = [this](TObject*) { StartTraining(); };
    TButton* quit =
        MakeButton(form_, {pagesLeft + pagesWidth - 150, bottomTop, pagesLeft + pagesWidth, bottomTop + kButtonHeight},
                   "&Zakończ");
    quit->OnClick = [this](TObject*) { form_->Close(); };

    // Taken while the panel is still as the module made it. RestoreSettings goes back to this text
    // before each patient, so reading it after ChoosePatient would make one patient's settings
    // everybody's defaults.
    defaultSettings_ = PanelSettingsText(panel_);
    LinkChanged(setup_.store->State());
    RefreshPatients();
    // The patient named by the caller goes first, else the top of the list. With neither,
    // ChoosePatient still runs with no patient, which disables the buttons and tells the therapist
    // to add or pick one.
    std::optional<Patient> first = setup_.patient;
    if (!first && !shownPatients_.empty()) first = shownPatients_.front();
    ChoosePatient(first);
    // The status line holds one message and each Say replaces the last. The order here is
    // therefore a ranking: missing material wins over the start notes, and these win over what
    // ChoosePatient said.
    std::string notes;
    for (const std::string& n : setup_.notes) notes += (notes.empty() ? "" : " ") + n;
    if (!notes.empty()) Say(notes, setup_.notesAreProblems);
    UpdateWaiting();
    if (!setup_.material.missing.empty())
        Say("Materiał " + setup_.material.name + ": brakuje " + std::to_string(setup_.material.missing.size()) +
                " obrazków lub nagrań (lista na stronie Materiał).",
            true);
}

HostWindow::~HostWindow() {
    // First cut every way back into this object, from the worker and then from the module; only
    // then is the form with its controls deleted.
    setup_.store->Worker().onState = nullptr;
    setup_.store->Worker().onImported = nullptr;
    setup_.store->Worker().onQueued = nullptr;
    setup_.module->setCallback(nullptr);
    if (setup_.module->setAnswerCallback) setup_.module->setAnswerCallback(nullptr);
    g_window = nullptr;
    // The panel belongs to the module: give it back before the host's window goes.
    if (panel_) panel_->SetParent(nullptr);
    // The form was made with the application as its owner but is deleted here, and takes along the
    // controls it owns, the poll timer among them.
    delete form_;
}

HostWindowOutcome HostWindow::Run() {
    form_->Show();
    // Runs the whole training before the loop begins. If the window is to quit after it,
    // StartTraining has closed the form by then, the loop does not turn once and Finish follows.
    if (setup_.startAtOnce) StartTraining();
    while (form_->Visible() && !setup_.app->Terminated()) setup_.app->HandleMessage();
    return Finish();
}

HostWindowOutcome HostWindow::Finish() {
    // The note and the settings are saved before the wait below, so that they are part of what the
    // worker is given time to send.
    noteBox_->Save();
    SaveSettings();
    if (patient_) outcome_.patientName = patient_->name;
    // What is still on its way to the store gets a few seconds (a frozen server not one more);
    // whatever does not arrive waits in the journal for the next start.
    setup_.store->Worker().WaitIdle(3000);
    // The timer no longer ticks once the message loop has ended, so the answers that came during
    // the wait are delivered by hand. Their callbacks take the trainings off unanswered_ and print
    // the results lines.
    DeliverStoreAnswers();
    // What is left had no answer in time. Each such training still gets its one results line, and
    // clearing the list keeps it from getting a second.
    for (const TrainingRecord& rec : unanswered_) ResultsLine(rec, "fallback");
    unanswered_.clear();
    return outcome_;
}

void HostWindow::BuildPatientColumn(int left, int top, int width, int height) {
    MakeLabel(form_, left, top + 4, "Pacjenci")->Font()->SetStyle(fsBold);
    search_ = new TEdit(form_);
    search_->SetParent(form_);
    search_->SetName("PatientSearch");
    search_->SetBounds(left, top + 24, width, 22);
    search_->SetHint(Pl("Szukaj po imieniu lub nazwisku"));
    // Each keystroke filters this computer's copy of the patients again; the store is not asked,
    // so the search works without a connection too.
    search_->OnChange = [this](TObject*) { RefreshPatients(); };
    const int listTop = top + 52;
    // The buttons are placed from the bottom up and the list takes what remains. With top 8 and
    // height 688, the tick box stands at 584, the button rows at 608, 638 and 668, and the list
    // fills 60 to 580.
    const int buttonsTop = top + height - 3 * kButtonHeight - 34;
    patientList_ = new TRowList(form_);
    patientList_->SetParent(form_);
    patientList_->SetBounds(left, listTop, width, buttonsTop - listTop - 4);
    patientList_->OnSelect = [this](int index) {
        // The index may lie outside the list, for instance when no row is selected. The row is
        // copied into ChoosePatient's optional argument, so the refresh of shownPatients_ inside
        // that call does not pull the patient from under it.
        if (index >= 0 && index < static_cast<int>(shownPatients_.size())) ChoosePatient(shownPatients_[index]);
    };
    showArchived_ = new TCheckBox(form_);
    showArchived_->SetParent(form_);
    showArchived_->SetBounds(left, buttonsTop, width, 20);
    showArchived_->SetCaption(Pl("pokaż też archiwalnych"));
    showArchived_->OnClick = [this](TObject*) { RefreshPatients(); };
    const int half = (width - 4) / 2;
    const int row1 = buttonsTop + 24;
    MakeButton(form_, {left, row1, left + half, row1 + kButtonHeight}, "&Dodaj...")->OnClick = [this](TObject*) {
        AddPatient();
    };
    renameButton_ = MakeButton(form_, {left + half + 4, row1, left + width, row1 + kButtonHeight}, "Zmień &nazwę...");
    renameButton_->OnClick = [this](TObject*) { RenamePatient(); };
    const int row2 = row1 + kButtonHeight + 4;
    archiveButton_ = MakeButton(form_, {left, row2, left + width, row2 + kButtonHeight}, "&Archiwizuj");
    archiveButton_->OnClick = [this](TObject*) { ToggleArchived(); };
    const int row3 = row2 + kButtonHeight + 4;
    removeButton_ = MakeButton(form_, {left, row3, left + width, row3 + kButtonHeight}, "&Usuń pacjenta...");
    removeButton_->OnClick = [this](TObject*) { RemovePatient(); };
}

void HostWindow::BuildSettingsPage(TPanel* page) {
    patientTitle_ = MakeLabel(page, 4, 0, "");
    patientTitle_->Font()->SetStyle(fsBold);
    if (panel_) {
        // The panel is the module's own control, only hung into this page; the destructor takes it
        // off again. It starts at 20 to leave room for the patient's name.
        panel_->SetParent(page);
        panel_->SetLeft(0);
        panel_->SetTop(20);
    }
}

void HostWindow::BuildHistoryPage(TPanel* page) {
    historyTitle_ = MakeLabel(page, 4, 0, "");
    historyTitle_->Font()->SetStyle(fsBold);
    historyTable_ = new TTable(page);
    historyTable_->SetName("HistoryTable");
    historyTable_->SetParent(page);
    historyTable_->SetBounds(0, 20, page->Width(), 11 * TTable::kRowHeight + 2);
    std::vector<TTable::Column> columns;
    // ShowHistory asks for the same column set when it fills the cells. Both must use
    // kHistoryWindow, or the cells would stand under the wrong headings.
    for (const HistoryColumn* c : HistoryColumnsFor(kHistoryWindow))
        columns.push_back({ForWindow(c->heading), c->windowWidth});
    historyTable_->SetColumns(std::move(columns));
    historyTable_->SetEmptyText(Pl("Ten pacjent nie ma jeszcze treningów."));
    historyTable_->OnScroll = [this](TObject*) { ShowHistoryTitle(); };
    // A row chosen in the table: the note under the pages is that training's.
    historyTable_->OnSelect = [this](int row) {
        // A row number is an index into shown_.history, as ShowHistory adds one row per training
        // in the same order. The bounds are checked because the table and shown_ are not replaced
        // in one step.
        if (patient_ && row >= 0 && row < static_cast<int>(shown_.history.size())) {
            const TrainingRecord& r = shown_.history[static_cast<size_t>(row)];
            auto m = marks_.find(r.idempotencyKey);
            noteBox_->Show(*patient_, r, m == marks_.end() ? "" : m->second.note, false);
        }
    };
    const int stripTop = historyTable_->Top() + historyTable_->Height() + 4;
    attendance_ = CreateChild<TAttendanceStrip>(page, page, 0, stripTop, page->Width(), 44);
    // The period: the same reading of its days as `report --from --to`.
    const int periodTop = page->Height() - 24;
    MakeLabel(page, 4, periodTop + 4, "Okres od");
    periodFrom_ = CreateChild<TEdit>(page, page, 58, periodTop, 90, 22, "", "HistoryFrom");
    MakeLabel(page, 154, periodTop + 4, "do");
    periodTo_ = CreateChild<TEdit>(page, page, 174, periodTop, 90, 22, "", "HistoryTo");
    for (TEdit* e : {periodFrom_, periodTo_}) {
        e->SetText("");
        e->OnKeyDown = [this](TObject*, uint16_t& key, TShiftState) {
            if (key != vkReturn) return;
            // Marks Enter as used up here, since the window's default button starts a training.
            key = 0;
            RefreshHistory();
        };
    }
    MakeButton(page, {272, periodTop - 1, 352, periodTop + 23}, "&Pokaż")->OnClick = [this](TObject*) {
        RefreshHistory();
    };
    MakeButton(page, {356, periodTop - 1, 456, periodTop + 23}, "&Cały czas")->OnClick = [this](TObject*) {
        // Two empty fields stand for the whole time, which is also how the page starts.
        periodFrom_->SetText("");
        periodTo_->SetText("");
        RefreshHistory();
    };
    MakeLabel(page, 462, periodTop + 4, "(DD.MM.RRRR)")->Font()->SetColor(clGray);
    MakeButton(page, {page->Width() - 150, periodTop - 1, page->Width(), periodTop + 23}, "Raport &PDF...")->OnClick =
        [this](TObject*) { WriteReport(); };
    plot_ = new TPlotView(page);
    plot_->SetParent(page);
    const int plotTop = attendance_->Top() + attendance_->Height() + 4;
    // The plot takes the height left between the attendance strip and the period row, so a change
    // to either of them changes the plot and nothing else.
    plot_->SetBounds(0, plotTop, page->Width(), periodTop - 6 - plotTop);
}

void HostWindow::BuildGoalsPage(TPanel* page) {
    goalsPanel_ = page;
    GoalsPage::Setup goals;
    goals.app = setup_.app;
    goals.page = page;
    // The goals page hands over a finished change and this only journals and sends it, while for a
    // note the window sets key and time itself.
    goals.keep = [this](GoalChange& change) {
        JournalRecord record = change;
        return KeepPlan(record, "celu");
    };
    goals.nowUnixMs = [] { return WallClockUnixMs(); };
    goals.changed = [this] { RefreshHistory(); };
    goalsPage_ = std::make_unique<GoalsPage>(goals);
}

void HostWindow::BuildWordsPage(TPanel* page) {
    WordsPage::Setup words;
    words.page = page;
    words.answers = [this](int64_t patientId, int trainings, WordsPage::Setup::Answered done) {
        // outstanding_ counts the questions in flight, and DeliverStoreAnswers shows the link as
        // connecting when it stays above zero. Every Ask or Send that raises it must lower it in
        // its answer, on failure too, or the window would say "connecting" for good.
        ++outstanding_;
        setup_.store->Worker().Ask<std::vector<AnswerRecord>>(
            [patientId, trainings](ResultsStore& store) {
                HistoryFilter last;
                // A negative number asks for the answers of all trainings. Otherwise the last ones
                // are taken by skipping the rest: of 30 trainings, 10 asked gives offset 20 and
                // limit 10; of 5 trainings, 10 asked gives offset 0 and so all 5.
                if (trainings >= 0) {
                    last.offset = std::max<int64_t>(0, store.CountTrainings(patientId) - trainings);
                    last.limit = trainings;
                }
                return store.Answers(patientId, last);
            },
            [this, done](StoreWorker::Answer<std::vector<AnswerRecord>> a) {
                --outstanding_;
                // The page gets its answer either way: the records with no message, or an empty
                // list with the words for the failure.
                done(a.value ? std::move(*a.value) : std::vector<AnswerRecord>{}, a.value ? "" : a.words);
            });
    };
    words.problem = [this](const std::string& utf8) { Say(utf8, true); };
    wordsPage_ = std::make_unique<WordsPage>(words);
}

bool HostWindow::KeepPlan(JournalRecord& record, const std::string& what) {
    // In the journal first (synced, at once), then to the store through the worker.
    JournalEntry entry{"", JournalKey(record), record};
    try {
        entry.file = setup_.store->Journal().Append(record);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tevuno-host: %s\n", e.what());
    }
    // Read before the entry is moved into Send, after which its file name can no longer be relied
    // on. A record the journal refused is still sent, as the store may yet take it.
    const bool kept = !entry.file.empty();
    ++outstanding_;
    setup_.store->Send(std::move(entry), [this, what, kept](const StoreWorker::Sent& sent) {
        --outstanding_;
        if (sent.stored) return;
        std::fprintf(stderr, "tevuno-host: %s\n", Fmt(Tr("the store did not take a change (%s)"), sent.error).c_str());
        // Neither place has the record, so this goes to the notices and not just to the status
        // line, where the next message would wipe it out.
        if (!kept) {
            notices_->Add("Nie udało się zapisać " + what + " ani w bazie wyników, ani na tym komputerze.");
            return;
        }
        const std::string words = "Baza wyników nie przyjęła " + what + "; czeka w pliku zapasowym " + sent.entry.file +
                                  " i trafi do bazy później.";
        Say(words, true);
        // A refusal by a store that answers gets a notice of its own. When the store is merely
        // offline, the notice from LinkChanged already says that changes wait here.
        if (!sent.offline) notices_->Add(words);
    });
    return true;
}

void HostWindow::WriteReport() {
    if (!patient_) return;
    Period period;
    if (!ReadShownPeriod(period)) return;
    std::string home;
    GetEnvironmentVariable("HOME", home);
    // The patient's code, not the name, in the file's name: a name in a folder listing is health data.
    const std::string initial = (home.empty() ? std::string(".") : Cp1250ToUtf8(home)) + "/Raport " +
                                (patient_->code.empty() ? std::string("pacjenta") : patient_->code) + ".pdf";
    std::optional<std::string> file = AskName(setup_.app, "Raport PDF", "Zapisz raport do pliku:", initial);
    // Cancel and a blank path both mean no report, and nothing is said.
    if (!file || Trim(*file).empty()) return;
    const std::string path = Trim(*file);
    // The work runs later on the worker, when another patient may be chosen, so it gets copies of
    // the patient and the period and no pointer to the window.
    const Patient patient = *patient_;
    Say("Raport " + path + ": łączenie z bazą wyników...");
    ++outstanding_;
    setup_.store->Worker().Ask<ReportInput>(
        [patient, period](ResultsStore& store) {
            ReportInput in = LoadReportInput(store, patient, period, /*withAnswers=*/true);
            // As every report: in the store's trail before it is written, or not written.
            store.AppendTrail(
                kTrailReport, patient.code,
                "pdf, " + std::to_string(in.history.size()) + (in.history.size() == 1 ? " training" : " trainings") +
                    (period.from.empty() && period.to.empty() ? "" : ", " + period.from + ".." + period.to) +
                    ", from the window");
            return in;
        },
        [this, path](StoreWorker::Answer<ReportInput> a) {
            --outstanding_;
            if (!a.value) {
                std::fprintf(stderr, "tevuno-host: %s\n", Fmt(Tr("the report could not be read: %s"), a.error).c_str());
                Say("Nie udało się zapisać raportu: " + a.words + ".", true);
                return;
            }
            // The file is written here on the window's thread, after the store has answered. An
            // exception must not leave this callback, so it ends as a message in the status line.
            try {
                const int pages = WriteReportPdf(path, *a.value);
                Say("Zapisano raport " + path + ": " +
                    Plural(static_cast<long long>(a.value->history.size()), "trening", "treningi", "treningów") + ", " +
                    Plural(pages, "strona", "strony", "stron") + ".");
            } catch (const std::exception& e) {
                Say(std::string("Nie udało się zapisać raportu: ") + ReasonWords(e), true);
            }
        });
}

bool HostWindow::ReadShownPeriod(Period& period) {
    // On a date it cannot read, this says so in the status line and answers false. RefreshHistory
    // and WriteReport then stop before asking the store, and the page keeps what it shows.
    const std::string from = Cp1250ToUtf8(periodFrom_->Text()), to = Cp1250ToUtf8(periodTo_->Text());
    switch (ReadPeriod(from, to, period)) {
        case PeriodProblem::None:
            return true;
        case PeriodProblem::BadFrom:
            Say("Okres: „" + from + "” nie jest datą (DD.MM.RRRR albo RRRR-MM-DD).", true);
            break;
        case PeriodProblem::BadTo:
            Say("Okres: „" + to + "” nie jest datą (DD.MM.RRRR albo RRRR-MM-DD).", true);
            break;
        case PeriodProblem::FromAfterTo:
            Say("Okres: dzień „od” jest późniejszy niż dzień „do”.", true);
            break;
    }
    return false;
}

void HostWindow::BuildMaterialPage(TPanel* page) {
    const MaterialCheck& mat = setup_.material;
    MakeLabel(page, 4, 0, "Materiał treningu")->Font()->SetStyle(fsBold);
    MakeLabel(page, 4, 22, mat.name + " (" + mat.path + ")");
    MakeLabel(page, 4, 40, MaterialWords(mat));
    TLabel* missing =
        MakeLabel(page, 4, 64,
                  mat.missing.empty() ? std::string("Sprawdzenie modułu: niczego nie brakuje.")
                                      : "Sprawdzenie modułu: brakuje " + std::to_string(mat.missing.size()) +
                                            " obrazków lub nagrań; w ich miejscu ćwiczenie pokaże obraz zastępczy:\n" +
                                            Lines(mat.missing, 12));
    if (!mat.missing.empty()) missing->Font()->SetColor(clMaroon);
    // Leaves room for the label, the field 20 below it and the buttons 50 below it. On a page 500
    // high that is 416, 436 and 466, so the buttons end 8 above the page's edge.
    const int top = page->Height() - 84;
    MakeLabel(page, 4, top, "Inny materiał (archiwum zrobione programem tvxpack):");
    materialPath_ = new TEdit(page);
    materialPath_->SetParent(page);
    materialPath_->SetName("MaterialPath");
    materialPath_->SetBounds(4, top + 20, page->Width() - 8, 22);
    materialPath_->SetText(ForWindow(mat.path));
    TButton* use = MakeButton(page, {page->Width() - 244, top + 50, page->Width() - 4, top + 50 + kButtonHeight},
                              "Ćwicz na tym materiale");
    use->OnClick = [this](TObject*) { UseMaterial(); };
    TButton* choose = MakeButton(page, {212, top + 50, 392, top + 50 + kButtonHeight}, "&Wybierz archiwum...");
    choose->SetName("ChooseArchive");
    choose->OnClick = [this](TObject*) {
        TFileChooser chooser;
        chooser.caption = Pl("Archiwum materiału");
        chooser.extensions = {".dat"};
        chooser.start = Cp1250ToUtf8(materialPath_->Text());
        // Choosing a file only fills the field. The archive is checked and taken over when the
        // therapist presses the button for it.
        if (const std::optional<std::string> chosen = chooser.Execute()) materialPath_->SetText(ForWindow(*chosen));
    };
    // The therapist's own material: a folder of words, pictures and recordings made into an archive.
    TButton* own = MakeButton(page, {4, top + 50, 204, top + 50 + kButtonHeight}, "&Materiał własny...");
    // The window for own material hands back the path of the archive it built, which then goes
    // through the same check in UseMaterial as a path typed by hand.
    own->OnClick = [this](TObject*) {
        // "Trenuj" there: this patient trains on the archive just built.
        ShowMaterialWindow(form_, [this](const std::string& archive) {
            materialPath_->SetText(ForWindow(archive));
            UseMaterial();
        });
    };
}

void HostWindow::BuildKeysPage(TPanel* page) {
    MakeLabel(page, 4, 0, "Klawisze w czasie treningu")->Font()->SetStyle(fsBold);
    int top = 26;
    // Writes one line and moves top on by 22. It holds top by reference, so the headings between
    // the two lists start where the rows ended.
    auto row = [&](const TrainingKey& key) {
        MakeLabel(page, 4, top, key.key)->Font()->SetStyle(fsBold);
        MakeLabel(page, 190, top, key.what);
        top += 22;
    };
    for (const TrainingKey& key : kTrainingKeys) row(key);
    top += 8;
    MakeLabel(page, 4, top, "Na pasku u dołu ekranu ćwiczenia")->Font()->SetStyle(fsBold);
    top += 22;
    for (const TrainingKey& key : kBarButtons) row(key);
    row(kBarSpeaker);
    MakeLabel(page, 4, top + 10,
              "Wyniki każdego treningu zapisują się dla wybranego pacjenta, zanim zamknie się okno ćwiczenia.");
}

void HostWindow::RefreshPatients(bool fromStore) {
    // With fromStore the list is still drawn at once from the local copy, and drawn again when the
    // store has answered. That second call leaves fromStore out, or each answer would ask the next
    // question.
    if (fromStore) {
        ++outstanding_;
        setup_.store->RefreshPatients([this](bool read, const std::string&) {
            --outstanding_;
            if (read) RefreshPatients();
        });
    }
    const std::string search = search_ ? Cp1250ToUtf8(search_->Text()) : "";
    // The list seen last: the store's answer comes at a later round and refreshes it.
    shownPatients_ = setup_.store->Copy().Patients(search, showArchived_ && showArchived_->Checked());
    std::vector<std::string> rows;
    // Stays at -1 when the search or the archive filter hides the chosen patient. Then no row is
    // marked, but the patient remains chosen.
    int selected = -1;
    for (size_t i = 0; i < shownPatients_.size(); ++i) {
        const Patient& p = shownPatients_[i];
        rows.push_back(PatientNameShown(p.name) + Pl(p.archived ? " (archiwum)" : ""));
        if (patient_ && p.id == patient_->id) selected = static_cast<int>(i);
    }
    patientList_->SetRows(rows);
    patientList_->SetSelected(selected);
}

void HostWindow::ChoosePatient(const std::optional<Patient>& p) {
    // The module is using the panel and the patient's number during a training, so the choice must
    // not change under it.
    if (training_) return;
    // Choosing the patient already shown does nothing, so a click on the same row keeps unsaved
    // changes on the panel. A caller that wants the same patient set up anew must reset patient_
    // first, as ToggleArchived does. No patient twice over does go on, which the start of the
    // window needs.
    if (patient_ && p && patient_->id == p->id) return;
    // The note and the settings belong to the patient still in patient_, so both are saved before
    // it is replaced. The other way round, the old panel would be stored under the new patient.
    if (noteBox_) noteBox_->Save();
    SaveSettings();
    patient_ = p;
    RestoreSettings();
    RefreshPatients();
    const bool chosen = patient_.has_value();
    // An archived patient can be looked at, renamed and restored, but not trained.
    startButton_->SetEnabled(chosen && !(patient_ && patient_->archived));
    renameButton_->SetEnabled(chosen);
    archiveButton_->SetEnabled(chosen);
    removeButton_->SetEnabled(chosen);
    archiveButton_->SetCaption(Pl(patient_ && patient_->archived ? "&Przywróć z archiwum" : "&Archiwizuj"));
    patientTitle_->SetCaption(chosen ? Pl("Pacjent: ") + PatientNameShown(patient_->name) + CodeShown(*patient_)
                                     : Pl("Nie wybrano pacjenta"));
    if (!chosen) Say("Dodaj pacjenta albo wybierz go z listy, a potem rozpocznij trening.");
    // The newest training is not known yet. The flag makes the next history answer offer the note
    // for it, once.
    offerNote_ = true;
    RefreshHistory();
}

void HostWindow::SaveSettings() {
    if (!patient_ || !panel_) return;
    const std::string text = PanelSettingsText(panel_);
    // The panel shows defaults that are not the patient's own. Storing them would overwrite
    // settings this computer has never seen, so nothing is written.
    if (basis_ != Basis::Known) {
        // Defaults in place of settings that could not be read are never stored over them.
        if (text != restoredText_ && !notices_->Has("unread-" + std::to_string(patient_->id)))
            notices_->Add("Zmian ustawień pacjenta " + patient_->name +
                              " nie zapisano: jego ustawień nie udało się odczytać (brak połączenia z bazą "
                              "wyników), a panel pokazuje ustawienia domyślne. Zapis będzie możliwy, gdy się "
                              "uda.",
                          "unread-" + std::to_string(patient_->id));
        return;
    }
    // Nothing differs from what was last handed over, so no new version is made. Without this,
    // every change of patient would write settings again.
    if (text == savedSettings_) return;
    SettingsChange change;
    change.patientId = patient_->id;
    change.patientName = patient_->name;
    change.text = text;
    // The version this change was made on top of; it lets the store tell whether someone else
    // wrote in between.
    change.readVersion = settingsVersion_;
    change.workstation = setup_.store->Workstation();
    change.madeUnixMs = WallClockUnixMs();
    const std::string name = patient_->name;
    try {
        change.key = MakeSettingsChangeKey(change.workstation);
        // Numbers the saves so that an answer can see whether it is the latest. If saves 5 and 6
        // are both under way, the answer to 5 finds saves_ at 6 and leaves settingsVersion_ alone;
        // the answer to 6 sets it. The name is captured because another patient may be shown by
        // then.
        const int save = ++saves_;
        setup_.store->SaveSettings(change, [this, save, name](const StoreWorker::Sent& sent) {
            const auto& c = std::get<SettingsChange>(sent.entry.record);
            if (!sent.stored) {
                std::fprintf(stderr, "tevuno-host: %s\n",
                             Fmt(Tr("the settings of %s wait in %s: %s"), name, sent.entry.file, sent.error).c_str());
                if (!sent.offline)
                    notices_->Add("Baza wyników nie przyjęła ustawień pacjenta " + name + " (" + sent.words +
                                  "); czekają na tym komputerze i zostaną wysłane ponownie.");
                return;
            }
            const SettingsWrite& w = sent.result.settings;
            // A later change builds on this one, unless another was made meanwhile.
            if (patient_ && patient_->id == c.patientId && save == saves_) settingsVersion_ = w.version;
            if (w.overwritten)
                notices_->Add("Ustawienia pacjenta " + name + " zapisane w międzyczasie na stanowisku " +
                              w.overwritten->workstation +
                              " zastąpiono ustawieniami z tego stanowiska (tamto stanowisko zostanie o tym "
                              "powiadomione).");
        });
        // Set as soon as the change is handed over without an exception, not when the store
        // answers. After an exception the old value stays, so the next call tries again.
        savedSettings_ = text;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tevuno-host: %s\n",
                     Fmt(Tr("the settings of %s could not be kept: %s"), name, e.what()).c_str());
        notices_->Add("Nie udało się zapisać ustawień pacjenta " + name + " nawet na tym komputerze.");
    }
}

void HostWindow::RestoreSettings() {
    // Nothing known about the former patient may outlive this point: neither the version nor the
    // saved text, which SaveSettings would compare with the new patient's panel. The history
    // counts as unread, so an empty table says "connecting" and not that there are no trainings.
    settingsVersion_ = 0;
    savedSettings_.clear();
    basis_ = Basis::Unread;
    historyRead_ = false;
    if (!panel_) return;
    if (!patient_) {
        RestorePanelSettings(panel_, defaultSettings_);
        restoredText_ = PanelSettingsText(panel_);
        return;
    }
    // What this computer itself knows, from its journal or its copy, is shown at once; the store's
    // own word comes later through PatientNews.
    const StoreClient::KnownSettings known = setup_.store->Known(patient_->id);
    using From = StoreClient::KnownSettings::From;
    const std::string text = known.text.value_or(defaultSettings_);
    // Every control first goes back to the module's default, so that nothing of the patient shown
    // before stays where the stored text names no value.
    RestorePanelSettings(panel_, defaultSettings_);
    const RestoreReport report = RestorePanelSettings(panel_, text);
    // Read back from the panel instead of keeping the text put in, because the panel may skip
    // values that no longer fit. Later comparisons must be made with what the panel really holds.
    restoredText_ = PanelSettingsText(panel_);
    if (known.from != From::Unknown) {
        basis_ = Basis::Known;
        settingsVersion_ = known.readVersion;
        // If the panel took the text in full, it counts as saved. If it did not, the empty text
        // differs from the panel's, so the next SaveSettings stores what the panel now holds.
        if (known.text) savedSettings_ = restoredText_ == *known.text ? *known.text : "";
        // A change of this workstation that still waits is the panel's base: saving it again
        // would change nothing.
        if (known.from == From::Journal) savedSettings_ = restoredText_;
    } else {
        // Online, the answer is expected soon and the panel is locked until it comes. Offline, the
        // panel can be used with its defaults, but SaveSettings will not store them.
        basis_ = setup_.store->Online() ? Basis::Waiting : Basis::Unread;
    }
    // Nothing can be changed on a panel that is about to show what the store answers.
    panel_->SetEnabled(basis_ != Basis::Waiting);
    if (!report.skipped.empty()) {
        std::string skipped;
        for (const std::string& s : report.skipped) skipped += (skipped.empty() ? "" : "; ") + s;
        Say("Przywrócono ustawienia pacjenta " + patient_->name + " oprócz tych, które już nie pasują: " + skipped,
            true);
    } else if (basis_ == Basis::Unread) {
        Say("Ustawień pacjenta " + patient_->name +
                " nie ma na tym komputerze, a baza wyników jest niedostępna: panel pokazuje ustawienia domyślne i "
                "nie zostaną one zapisane jako ustawienia pacjenta.",
            true);
    } else if (basis_ == Basis::Waiting) {
        Say("Ustawienia pacjenta " + patient_->name + ": łączenie z bazą wyników...");
    } else {
        Say(known.text ? "Przywrócono ustawienia pacjenta " + patient_->name + " z ostatniego treningu."
                       : "Pacjent " + patient_->name + " nie ma jeszcze zapisanych ustawień: ustawienia domyślne.");
    }
    AskForPatient();
}

void HostWindow::AskForPatient() {
    if (!patient_) return;
    // The id is captured and not read again later: the answer is about this patient, whoever is
    // chosen when it arrives.
    const int64_t id = patient_->id;
    ++outstanding_;
    setup_.store->AskPatient(id, [this, id](StoreClient::PatientNews news) {
        --outstanding_;
        PatientNews(id, std::move(news));
    });
}

void HostWindow::PatientNews(int64_t patientId, StoreClient::PatientNews news) {
    const bool shown = patient_ && patient_->id == patientId;
    if (!news.read) {
        // Only a panel that was waiting changes its state. Settings already known on this computer
        // stay valid and can go on being saved when the store does not answer.
        if (shown && basis_ == Basis::Waiting) {
            basis_ = Basis::Unread;
            panel_->SetEnabled(true);
            Say("Nie udało się odczytać ustawień pacjenta " + patient_->name +
                    " (baza wyników jest niedostępna): panel pokazuje ustawienia domyślne i nie zostaną one zapisane "
                    "jako ustawienia pacjenta.",
                true);
        }
        if (shown) RefreshHistory();
        return;
    }
    // Notices are shown even if the therapist has gone on to another patient. The name is then
    // left empty and looked up in the local copy.
    for (const SettingsNotice& n : news.notices) ShowSettingsNotice(n, patientId, shown ? patient_->name : "");
    if (!shown) return;
    const StoreClient::KnownSettings known = setup_.store->Known(patientId);
    // A change of this workstation still on its way is newer than what the store holds.
    if (known.from == StoreClient::KnownSettings::From::Journal) {
        basis_ = Basis::Known;
        return;
    }
    const bool wasKnown = basis_ == Basis::Known;
    // Version 0 stands for a patient with no settings in the store, the same value RestoreSettings
    // starts from.
    const int64_t storeVersion = news.settings ? news.settings->version : 0;
    basis_ = Basis::Known;
    panel_->SetEnabled(true);
    // Settings read on this computer before are what the panel shows until the store answers;
    // newer ones there (another room trained the patient since) take their place.
    if (wasKnown && storeVersion == settingsVersion_) return;
    RestorePanelSettings(panel_, defaultSettings_);
    const RestoreReport report = RestorePanelSettings(panel_, news.settings ? news.settings->text : defaultSettings_);
    restoredText_ = PanelSettingsText(panel_);
    settingsVersion_ = storeVersion;
    savedSettings_ = news.settings && restoredText_ == news.settings->text ? news.settings->text : "";
    if (!report.skipped.empty()) {
        std::string skipped;
        for (const std::string& s : report.skipped) skipped += (skipped.empty() ? "" : "; ") + s;
        Say("Przywrócono ustawienia pacjenta " + patient_->name + " oprócz tych, które już nie pasują: " + skipped,
            true);
    } else {
        Say(news.settings ? "Przywrócono ustawienia pacjenta " + patient_->name + " z ostatniego treningu."
                          : "Pacjent " + patient_->name + " nie ma jeszcze zapisanych ustawień: ustawienia domyślne.");
    }
}

void HostWindow::ShowSettingsNotice(const SettingsNotice& n, int64_t patientId, const std::string& patientName) {
    // The store is asked about the same patient many times, and an unseen notice may come back
    // with each answer. The list of ids keeps it from being added twice in one run of the window.
    if (std::find(noticesShown_.begin(), noticesShown_.end(), n.id) != noticesShown_.end()) return;
    noticesShown_.push_back(n.id);
    std::string name = patientName;
    if (name.empty())
        if (std::optional<Patient> p = setup_.store->Copy().PatientById(patientId)) name = p->name;
    const std::string when = DateTimeWords(n.atUnixMs);
    // The notice is gone by the time a button is pressed, so the callbacks get their own copies of
    // its values.
    const int64_t id = n.id;
    auto seen = [this, id] { setup_.store->MarkNoticeSeen(id); };
    // The replacement has already happened and leaves nothing to choose, so this notice has no
    // buttons and just gets marked as seen.
    if (n.kind == SettingsNotice::Kind::Replaced) {
        notices_->Add("Ustawienia pacjenta " + name + " zapisane na tym stanowisku zastąpiono " + when +
                          " ustawieniami ze stanowiska " + n.otherWorkstation + ".",
                      "notice-" + std::to_string(id), {}, seen);
        return;
    }
    // A change made here offline met newer settings from another room: both are kept; the
    // therapist chooses which stay.
    const std::string text = n.text;
    notices_->Add("Zmiany ustawień pacjenta " + name +
                      " wprowadzone na tym stanowisku bez połączenia z bazą nie zostały zapisane: w międzyczasie (" +
                      when + ") na stanowisku " + n.otherWorkstation + " zapisano nowsze. Które zachować?",
                  "notice-" + std::to_string(id),
                  {{"Zmiany z tego stanowiska",
                    [this, id, patientId, name, text] {
                        setup_.store->MarkNoticeSeen(id);
                        // Saved anew over the settings that stand now (last write wins).
                        SettingsChange change;
                        // A new key makes this a change of its own and not a repeat of the one
                        // that was put aside.
                        change.key = MakeSettingsChangeKey(setup_.store->Workstation());
                        change.patientId = patientId;
                        change.patientName = name;
                        change.text = text;
                        // Taken when the button is pressed, not when the notice was shown, so the
                        // change is based on the latest version this computer knows of.
                        change.readVersion = setup_.store->Known(patientId).readVersion;
                        change.workstation = setup_.store->Workstation();
                        change.madeUnixMs = WallClockUnixMs();
                        try {
                            setup_.store->SaveSettings(change, nullptr);
                        } catch (const std::exception& e) {
                            std::fprintf(stderr, "tevuno-host: %s\n", e.what());
                        }
                        // Bring the panel in line if it shows this patient, and mark the result as
                        // saved. Otherwise the next SaveSettings would store the older panel over
                        // the choice just made.
                        if (patient_ && patient_->id == patientId) {
                            RestorePanelSettings(panel_, text);
                            restoredText_ = savedSettings_ = PanelSettingsText(panel_);
                        }
                    }},
                   {"Zapisane na " + n.otherWorkstation, seen}});
}

void HostWindow::LinkChanged(const StoreWorker::State& state) {
    // Both are read from the old state, before link_ is replaced. They tell a first connection,
    // which passes without a word, from a lost one that came back, which is announced.
    const bool wasOnline = link_.link == StoreWorker::Link::Online;
    const bool first = link_.link == StoreWorker::Link::Connecting;
    link_ = state;
    switch (state.link) {
        case StoreWorker::Link::Connecting:
            notices_->SetLink("Łączenie z bazą wyników...", false);
            break;
        case StoreWorker::Link::Online:
            notices_->SetLink("", false);
            if (!wasOnline) {
                if (!first) Say("Połączenie z bazą wyników znów działa.");
                // After a gap the list and the patient's settings may have changed elsewhere, so
                // both are asked for again. A repeated Online state asks nothing.
                RefreshPatients(true);
                if (patient_) AskForPatient();
            }
            break;
        case StoreWorker::Link::Offline:
            notices_->SetLink("Brak połączenia z bazą wyników", true);
            // Said on the first failure and after a lost connection. Further failed attempts go
            // from Offline to Offline and do not repeat it.
            if (wasOnline || first) {
                std::fprintf(stderr, "tevuno-host: %s\n",
                             Fmt(Tr("the results store cannot be reached (%s); trainings wait in %s"), state.problem,
                                 setup_.store->Journal().Places().front())
                                 .c_str());
                notices_->Add(
                    "Brak połączenia z bazą wyników: treningi i zmiany ustawień zapisują się na tym komputerze i "
                    "trafią do bazy, gdy znów będzie dostępna. Pacjenci i ustawienia są takie, jakie ten komputer "
                    "widział ostatnio; dodawanie pacjentów i zmiana nazw czekają na połączenie.",
                    "offline");
            }
            break;
    }
}

void HostWindow::Imported(const ImportReport& report) {
    std::string words;
    if (report.stored > 0)
        words = "Wysłano do bazy wyników " + Plural(report.stored, "trening", "treningi", "treningów") +
                " zapisane na tym komputerze.";
    for (const auto& [change, write] : report.settings) {
        if (write.applied) {
            // The stored version becomes the base of the next change, unless a later change of
            // this workstation still waits in the journal.
            if (patient_ && patient_->id == change.patientId &&
                setup_.store->Known(change.patientId).from != StoreClient::KnownSettings::From::Journal)
                settingsVersion_ = write.version;
            continue;
        }
        // Kept aside on the store: its notice tells the therapist and offers the choice.
        if (patient_ && patient_->id == change.patientId) {
            AskForPatient();
        } else {
            // For a patient not on the screen the question is asked directly, as AskForPatient
            // knows only the chosen one. PatientNews then shows the notice and leaves the panel
            // alone.
            const int64_t id = change.patientId;
            ++outstanding_;
            setup_.store->AskPatient(id, [this, id](StoreClient::PatientNews news) {
                --outstanding_;
                PatientNews(id, std::move(news));
            });
        }
    }
    if (!words.empty()) Say(words);
    UpdateWaiting();
    // Trainings that waited here are now in the store, so what is shown for the patient is read
    // again.
    if (report.stored > 0 && patient_) {
        AskForPatient();
        RefreshHistory();
    }
}

void HostWindow::RefreshHistory() {
    // Does nothing until the history page has been built.
    if (!historyTable_) return;
    if (wordsPage_) wordsPage_->ShowIfVisible(patient_);
    Period period;
    if (!ReadShownPeriod(period)) return;
    if (!patient_) {
        shown_ = ReportInput{};
        // With no patient there is nothing to ask the store for. Marking the empty history as read
        // keeps the table from claiming to be connecting.
        historyRead_ = true;
        ShowHistory(period);
        offerNote_ = false;
        OfferNote(false);
        return;
    }
    // The history with its goals, plot and attendance is read only for a page on the screen that
    // shows it: a history of thousands is not read at start, nor after every training, for pages
    // nobody looks at (showing one reads it). Else only the newest training is, for the note
    // under the pages. The store answers later; until then the page shows what it showed, saying
    // it is connecting.
    const bool full = historyTable_->Parent()->Visible() || (goalsPanel_ && goalsPanel_->Visible());
    const Patient patient = *patient_;
    // Each question gets a number and only the answer to the latest is used. When the period is
    // changed while question 7 is under way, question 8 follows, and the answer to 7 is dropped
    // even if it comes last.
    const int asked = ++historyAsked_;
    ++outstanding_;
    setup_.store->Worker().Ask<ReportInput>(
        [patient, period, full](ResultsStore& store) {
            if (full) return LoadReportInput(store, patient, period);
            ReportInput newest;
            newest.patient = patient;
            // One training is enough here: OfferNote needs the newest and its note. The period's
            // filter still applies, so it is the newest within the period shown.
            newest.history = store.Latest(patient.id, period.filter, 1);
            newest.notes = store.Notes(patient.id);
            return newest;
        },
        [this, asked, period, full](StoreWorker::Answer<ReportInput> a) {
            --outstanding_;
            if (asked != historyAsked_) return;  // a newer question is on its way
            if (a.value) {
                shown_ = std::move(*a.value);
                historyRead_ = true;
            } else {
                // A failed read empties the page's data and leaves it marked unread, so the table
                // can tell "not available" from "no trainings yet".
                shown_ = ReportInput{};
                historyRead_ = false;
            }
            if (full) {
                ShowHistory(period);
            } else {
                // The page is hidden, so only the marks are brought up to date; OfferNote looks
                // the note's text up in them.
                marks_ = MarksByTraining(shown_.goals, shown_.notes);
            }
            if (offerNote_) {
                offerNote_ = false;
                OfferNote(false);
            }
        });
    // Until a first answer has come, draw the page now so that it says what it is waiting for.
    if (full && !historyRead_) ShowHistory(period);
}

void HostWindow::ShowHistory(const Period& period) {
    const std::vector<TrainingRecord>& history = shown_.history;
    marks_ = MarksByTraining(shown_.goals, shown_.notes);
    const std::vector<const HistoryColumn*> columns = HistoryColumnsFor(kHistoryWindow);
    std::vector<std::vector<std::string>> rows;
    int chosen = -1;
    for (size_t i = 0; i < history.size(); ++i) {
        const TrainingWords w = DescribeTraining(history[i]);
        auto m = marks_.find(history[i].idempotencyKey);
        // Trainings are numbered from 1 in the order of the list. One without a note or goal mark
        // gets a null pointer, which the column's cell function has to allow.
        const HistoryRow row{history[i], w, static_cast<int>(i) + 1, m == marks_.end() ? nullptr : &m->second};
        std::vector<std::string> cells;
        for (const HistoryColumn* c : columns) cells.push_back(ForWindow(c->cell(row).text));
        rows.push_back(std::move(cells));
        // New rows lose the selection, so the row of the training that the note box writes for is
        // looked up by its key; -1 if it is not in the list.
        if (history[i].idempotencyKey == noteBox_->TrainingKey()) chosen = static_cast<int>(i);
    }
    historyTable_->SetRows(rows);
    historyTable_->SetSelected(chosen);
    historyTable_->SetEmptyText(Pl(!patient_ || historyRead_ ? "Ten pacjent nie ma jeszcze treningów."
                                   : setup_.store->Online()
                                       ? "Łączenie z bazą wyników..."
                                       : "Historia jest niedostępna bez połączenia z bazą wyników."));
    // A point every 8 pixels at most: closer ones would cover each other.
    PlotModel model = MakePlotModel(history, 7, std::max(1, plot_->Width() / 8));
    AddGoalLines(model, shown_.goals, history);
    plot_->SetModel(std::move(model));
    // An end of the period left empty is passed as no value, not as day 0.
    attendance_->SetAttendance(
        MakeAttendance(history, period.from.empty() ? std::nullopt : std::optional<double>(DayNumber(period.from)),
                       period.to.empty() ? std::nullopt : std::optional<double>(DayNumber(period.to))));
    // The history page is built before the goals page, so this pointer may still be empty.
    if (goalsPage_) goalsPage_->Show(patient_, shown_.goals);
    ShowHistoryTitle();
}

// The note under the pages writes for the patient's newest training shown, or for none.
void HostWindow::OfferNote(bool justEnded) {
    if (!patient_ || shown_.history.empty()) {
        noteBox_->Hide();
        return;
    }
    // The history runs from the oldest to the newest, so the last entry is the newest training and
    // its row is the last one in the table.
    const TrainingRecord& newest = shown_.history.back();
    auto m = marks_.find(newest.idempotencyKey);
    noteBox_->Show(*patient_, newest, m == marks_.end() ? "" : m->second.note, justEnded);
    historyTable_->SetSelected(static_cast<int>(shown_.history.size()) - 1);
}

void HostWindow::ShowHistoryTitle() {
    // One row per training, numbered from the patient's first, as the table lists them.
    const int count = historyTable_->RowCount();
    std::string title = patient_
                            ? "Historia: " + patient_->name + ", " + Plural(count, "trening", "treningi", "treningów")
                            : "Historia";
    const int shown = historyTable_->RowsShown();
    if (shown < count) {
        const int first = historyTable_->FirstShown() + 1;
        // FirstShown counts from 0. With 45 trainings, 11 rows in view and the first at index 19,
        // the title says 20–30 of 45.
        title += " (w tabeli treningi " + std::to_string(first) + "–" + std::to_string(first + shown - 1) + " z " +
                 std::to_string(count) + "; kółko myszy przewija)";
    }
    historyTitle_->SetCaption(ForWindow(title));
}

void HostWindow::StartTraining() {
    // The second test matters for the start at once and for Enter, which do not wait for a click
    // on a button.
    if (training_ || !patient_) return;
    if (!setup_.material.missing.empty() && !confirmedMissing_) {
        std::fprintf(stderr, "tevuno-host: %s\n",
                     Fmt(TrN("the material %s lacks %zu picture or recording:",
                             "the material %s lacks %zu pictures or recordings:", setup_.material.missing.size()),
                         setup_.material.path, setup_.material.missing.size())
                         .c_str());
        for (const std::string& line : setup_.material.missing) std::fprintf(stderr, "  %s\n", line.c_str());
        // A start without the therapist's click asks nothing and goes on with the gaps, which are
        // listed on standard error. Otherwise one yes holds for as long as this window runs.
        if (!setup_.startAtOnce &&
            setup_.app->MessageDlg(ForWindow("W materiale brakuje obrazków lub nagrań:\n" +
                                             Lines(setup_.material.missing, 15) + "\n\nRozpocząć trening mimo to?"),
                                   mtWarning, mbYes | mbNo) != mrYes)
            return;
        confirmedMissing_ = true;
    }
    // Stores the panel as the therapist set it before the training, which may change it. The call
    // after the training stores those changes.
    SaveSettings();
    // The training's number among the patient's, from what this computer knows: the store gives
    // the stored training its own number when it arrives.
    HostValues values;
    values.patient = static_cast<int32_t>(patient_->id);
    const int64_t known = setup_.store->Copy().TrainingCount(patient_->id).value_or(0);
    // With 12 trainings known and 2 still waiting in the journal this one is number 15. A patient
    // whose count was never seen is taken to have 0.
    values.training = static_cast<int32_t>(known + setup_.store->WaitingTrainings(patient_->id) + 1);
    // Never the number this window gave the patient's last training (its answer may still come).
    int32_t& last = lastNumbers_[patient_->id];
    values.training = std::max(values.training, last + 1);
    last = values.training;
    const Kept begun = setup_.recorder->Begin(*patient_, values.patient, values.training, WallClockUnixMs(),
                                              panel_ ? PanelSettingsText(panel_) : std::string());
    // A failure here is written to standard error only; the training goes ahead.
    if (!begun.problem.empty())
        std::fprintf(stderr, "tevuno-host: %s\n",
                     Fmt(Tr("the training's start was not stored: %s"), begun.problem).c_str());
    // What was typed for the last training is kept before the next one begins.
    noteBox_->Save();
    // Emptied so that after the call below it can only hold this training's results; Receive fills
    // it.
    delivered_.reset();
    // The exercise runs inside showExerForm, and this flag blocks a second start, a change of
    // patient and a removal until it returns. The module calls AnswerCallback and Callback during
    // that call.
    training_ = true;
    const int result = setup_.module->showExerForm(values.patient, values.training);
    training_ = false;
    if (result != 0) {
        std::fprintf(stderr, "tevuno-host: %s\n", Tr("the training failed"));
        // Reported to the caller through the outcome; the window stays open and another training
        // can be tried.
        outcome_.trainingFailed = true;
    }
    // The panel now holds what the training changed (the level reached, the tempo).
    SaveSettings();
    UpdateWaiting();
    if (setup_.quitAfterTraining) {
        form_->Close();
    } else if (delivered_) {
        // The note of the training that has just ended is offered at once, without taking the
        // keyboard: Enter still starts the next training. Its row is chosen when the history
        // comes back from the store.
        auto m = marks_.find(delivered_->idempotencyKey);
        noteBox_->Show(*patient_, *delivered_, m == marks_.end() ? "" : m->second.note, true);
    }
}

void HostWindow::Callback(TRN_RESULTS& results) {
    // The module passes no object, so this static function finds the window through the global
    // pointer. Results that arrive with no window are dropped.
    if (g_window) g_window->Receive(results);
}

void HostWindow::AnswerCallback(const TRN_ANSWER* answer) {
    if (!g_window || !answer) return;
    const Kept kept = g_window->setup_.recorder->Answer(*answer);
    // The answer goes straight to the recorder and a failure to standard error, because the
    // exercise covers the window and must go on.
    if (!kept.problem.empty())
        std::fprintf(stderr, "tevuno-host: %s\n", Fmt(Tr("an answer was not stored: %s"), kept.problem).c_str());
}

void HostWindow::Receive(TRN_RESULTS& r) {
    // Inside the module's callback: the record is in the journal (synced) when this returns; the
    // worker takes it to the store afterwards, without the exercise window waiting for it.
    const Delivery d = setup_.recorder->Receive(r, WallClockUnixMs());
    // A copy, because the answer from the store comes long after this function has returned.
    const TrainingRecord rec = d.record;
    // A training that was kept nowhere is not offered a note.
    if (d.where != StoredIn::Nowhere) delivered_ = rec;
    std::printf("settings: %s\n", rec.props.c_str());
    std::fflush(stdout);
    if (!d.resultsFileProblem.empty()) std::fprintf(stderr, "tevuno-host: %s\n", d.resultsFileProblem.c_str());
    const std::string summary = TrainingSummary(rec);
    const bool kept = d.where == StoredIn::Fallback;
    if (!kept)
        std::fprintf(stderr, "tevuno-host: %s\n",
                     Fmt(Tr("the training could not be kept on this computer: %s"), d.problem).c_str());
    Say(summary + " Zapisywanie w bazie wyników...");
    // Entered before Send, so that the answer finds the record there to take off. Whatever is
    // still on the list when the window closes is handled by Finish.
    unanswered_.push_back(rec);
    // The empty file name tells the store client that no journal file backs this training. It is
    // sent all the same, since the store is now its only chance.
    setup_.store->Send(JournalEntry{kept ? d.fallbackFile : "", rec.idempotencyKey, rec},
                       [this, rec, summary, kept](const StoreWorker::Sent& sent) {
                           unanswered_.erase(std::remove_if(unanswered_.begin(), unanswered_.end(),
                                                            [&](const TrainingRecord& u) {
                                                                return u.idempotencyKey == rec.idempotencyKey;
                                                            }),
                                             unanswered_.end());
                           TrainingSent(rec, summary, kept, sent);
                       });
}

void HostWindow::TrainingSent(const TrainingRecord& rec, const std::string& summary, bool kept,
                              const StoreWorker::Sent& sent) {
    if (sent.stored) {
        // "store-already" means the store had this training before, as when an earlier sending got
        // through but its answer did not.
        ResultsLine(rec, sent.result.training == AddOutcome::Stored ? "store" : "store-already");
        Say(summary);
        if (patient_ && patient_->id == rec.patientId) {
            AskForPatient();
            RefreshHistory();
        }
    } else if (!kept) {
        // Neither the journal nor the store took the training, so it is lost. It is the one
        // outcome reported as an error, and in a notice that the next status message cannot
        // replace.
        ResultsLine(rec, "nowhere");
        std::fprintf(stderr, "tevuno-host: %s\n", Fmt(Tr("the training could not be kept: %s"), sent.error).c_str());
        notices_->Add("BŁĄD: trening pacjenta " + rec.patientName + " z " + StartWords(rec) +
                      " nie został zapisany ani w bazie wyników, ani na tym komputerze (dysk pełny lub "
                      "niedostępny).");
        Say(summary, true);
    } else {
        ResultsLine(rec, "fallback");
        std::fprintf(
            stderr, "tevuno-host: %s\n",
            Fmt(Tr("the store did not take the training (%s); it waits in %s"), sent.error, sent.entry.file).c_str());
        // Offline is expected and gets the status line; a refusal by a store that does answer is
        // worth a notice, which also names the file where the training waits.
        if (sent.offline) {
            Say(summary + " Trening zapisano na tym komputerze; trafi do bazy wyników, gdy będzie dostępna.", true);
        } else {
            notices_->Add("Baza wyników nie przyjęła treningu pacjenta " + rec.patientName + " z " + StartWords(rec) +
                          " (" + sent.words + "). Zapisano go na tym komputerze (" + sent.entry.file +
                          ") i zostanie wysłany ponownie, gdy baza znów przyjmie trening.");
            Say(summary, true);
        }
    }
    UpdateWaiting();
}

void HostWindow::ResultsLine(const TrainingRecord& rec, const char* where) {
    // One line per training on standard output, where the last word is store, store-already,
    // fallback or nowhere. It is flushed at once so that a reader at the other end of a pipe sees
    // it without waiting for the buffer to fill.
    std::printf(
        "results: session=%d/%d levels %d..%d correct=%d incorrect=%d total=%d timeouts=%d pauses=%d "
        "replays=%d corrections=%d score=%.1f percent=%.0f userBreak=%d stored=%s\n",
        rec.hostValue1, rec.hostValue2, rec.levelStart, rec.levelStop, rec.correct, rec.incorrect, rec.total,
        rec.timeExp, rec.pausesUsed, rec.repetUsed, rec.correctionUsed, rec.score, rec.percent, rec.userBreak, where);
    std::fflush(stdout);
}

int HostWindow::DeliverStoreAnswers() {
    // Runs the callbacks of the answers that have come, here on the window's thread. They may ask
    // new questions, so the counts below are read afterwards.
    const int delivered = setup_.store->Deliver();
    // A question the store has not answered for half a second shows as connecting.
    slowTicks_ = outstanding_ > 0 ? slowTicks_ + 1 : 0;
    // At 100 ms a tick, five ticks make the half second. While the link is offline its text is
    // left to LinkChanged, or this would blank it.
    if (link_.link == StoreWorker::Link::Online)
        notices_->SetLink(slowTicks_ >= 5 ? "Łączenie z bazą wyników..." : "", false);
    // Nothing can come before the next work is handed over, which starts the timer again.
    if (setup_.store->Worker().Quiet()) poll_->SetEnabled(false);
    return delivered;
}

std::string HostWindow::AskPatientName(const std::string& title, const std::string& prompt, const std::string& initial,
                                       const std::string& refused) {
    std::optional<std::string> typed = AskName(setup_.app, title, prompt, initial);
    // Cancel and a refused name both answer an empty text, so the caller has one case to stop on.
    // Only the refused name gets a message, with the reason from CleanPatientName.
    if (!typed) return "";
    std::string why;
    const std::string name = CleanPatientName(*typed, why);
    if (name.empty()) setup_.app->MessageDlg(ForWindow(refused + ": " + why + "."), mtError, mbOK);
    return name;
}

bool HostWindow::NeedsStore(const std::string& what) {
    // Asked before the therapist types anything. The link can still fail afterwards; then the
    // question's own answer brings the refusal.
    if (setup_.store->Online()) return true;
    setup_.app->MessageDlg(ForWindow(what + ": baza wyników jest niedostępna. Pacjentów można dodawać, "
                                            "zmieniać ich nazwy i archiwizować, gdy połączenie znów działa."),
                           mtWarning, mbOK);
    return false;
}

void HostWindow::AddPatient() {
    if (!NeedsStore("Nie można teraz dodać pacjenta")) return;
    const std::string name = AskPatientName("Nowy pacjent", "Imię i nazwisko pacjenta:", "", "Nie dodano pacjenta");
    if (name.empty()) return;
    ++outstanding_;
    setup_.store->Worker().Ask<Patient>([name](ResultsStore& s) { return s.AddPatient(name); },
                                        [this, name](StoreWorker::Answer<Patient> a) {
                                            --outstanding_;
                                            if (!a.value) {
                                                StoreRefused("Nie dodano pacjenta " + name, a);
                                                return;
                                            }
                                            // ChoosePatient draws the list from the local copy, so
                                            // the new patient has to be in it first. The search is
                                            // cleared as well, since the old text could hide the
                                            // new row.
                                            setup_.store->Copy().RememberPatient(*a.value);
                                            search_->SetText("");
                                            ChoosePatient(*a.value);
                                        });
}

void HostWindow::RenamePatient() {
    if (!patient_ || !NeedsStore("Nie można teraz zmienić nazwy")) return;
    const std::string name =
        AskPatientName("Zmiana nazwy", "Nowe imię i nazwisko pacjenta:", Cp1250ToUtf8(PatientNameShown(patient_->name)),
                       "Nie zmieniono nazwy");
    if (name.empty()) return;
    const int64_t id = patient_->id;
    ++outstanding_;
    setup_.store->Worker().Ask<Patient>(
        [id, name](ResultsStore& s) {
            s.RenamePatient(id, name);
            // The patient is read again so that the copy gets the full record. Should it not be
            // found, the id and the new name are all that is passed on.
            Patient renamed;
            renamed.id = id;
            renamed.name = name;
            return s.PatientById(id).value_or(renamed);
        },
        [this, name](StoreWorker::Answer<Patient> a) {
            --outstanding_;
            if (!a.value) {
                StoreRefused("Nie zmieniono nazwy na " + name, a);
                return;
            }
            setup_.store->Copy().RememberPatient(*a.value);
            // Changes just the name of the chosen patient. Going through ChoosePatient would do
            // nothing for the same id, and the panel has no need to be restored.
            if (patient_ && patient_->id == a.value->id) {
                patient_->name = a.value->name;
                patientTitle_->SetCaption(Pl("Pacjent: ") + PatientNameShown(patient_->name) + CodeShown(*patient_));
            }
            RefreshPatients();
            RefreshHistory();
        });
}

void HostWindow::ToggleArchived() {
    if (!patient_ || !NeedsStore("Nie można teraz archiwizować")) return;
    // The answer below empties patient_ before it calls ChoosePatient, whose own save then has no
    // patient to save for. So the panel is saved now.
    SaveSettings();
    const bool archive = !patient_->archived;
    const int64_t id = patient_->id;
    ++outstanding_;
    setup_.store->Worker().Ask<Patient>(
        [id, archive](ResultsStore& s) {
            s.SetArchived(id, archive);
            return s.PatientById(id).value_or(Patient{});
        },
        [this, archive](StoreWorker::Answer<Patient> a) {
            --outstanding_;
            if (!a.value) {
                StoreRefused("Nie udało się", a);
                return;
            }
            setup_.store->Copy().RememberPatient(*a.value);
            // The therapist may have chosen another patient before the store answered. Then the
            // list is redrawn and the choice stays.
            if (!patient_ || patient_->id != a.value->id) {
                RefreshPatients();
                return;
            }
            patient_->archived = archive;
            // An archived patient stays chosen only while the archived ones are shown.
            if (archive && !showArchived_->Checked()) {
                // Emptied first, so that ChoosePatient treats whoever follows as a new choice and
                // saves nothing for the patient who has just left the list.
                patient_.reset();
                RefreshPatients();
                ChoosePatient(shownPatients_.empty() ? std::nullopt : std::optional<Patient>(shownPatients_.front()));
            } else {
                const Patient p = *patient_;
                // The same patient is chosen again to bring the buttons and their texts up to
                // date. With patient_ still set, ChoosePatient would return at once because the id
                // is the same.
                patient_.reset();
                ChoosePatient(p);
            }
        });
}

template <class T>
void HostWindow::StoreRefused(const std::string& what, const StoreWorker::Answer<T>& a) {
    // The technical error goes to standard error and the plain words to the therapist.
    std::fprintf(stderr, "tevuno-host: %s\n", a.error.c_str());
    setup_.app->MessageDlg(ForWindow(what + ": " + a.words + "."), mtError, mbOK);
}

// A patient's data leave the window and every output at the therapist's word, with a reason: the
// store keeps them, marked with who removed them, when and why, until the clinic's administrator
// erases them for good (tevuno-host patient purge).
void HostWindow::RemovePatient() {
    if (!patient_ || training_) return;
    // PatientNameShown gives window text in code page 1250, while the messages here are put
    // together in UTF-8 and converted as a whole.
    const std::string name = Cp1250ToUtf8(PatientNameShown(patient_->name));
    std::optional<std::string> reason =
        AskName(setup_.app, "Usunięcie pacjenta", "Powód usunięcia danych pacjenta " + name + ":", "");
    if (!reason) return;
    // A reason of nothing but spaces counts as none. Cancel has already ended the removal without
    // a message.
    if (Trim(*reason).empty()) {
        setup_.app->MessageDlg(ForWindow("Nie usunięto pacjenta: trzeba podać powód usunięcia."), mtError, mbOK);
        return;
    }
    if (setup_.app->MessageDlg(
            ForWindow("Usunąć pacjenta " + name + " (" + patient_->code +
                      ")?\n\nPacjent i jego dane znikną ze wszystkich list, historii, raportów i eksportów. Baza "
                      "zachowa je z informacją, kto, kiedy i dlaczego je usunął, dopóki administrator nie usunie ich "
                      "trwale."),
            mtWarning, mbYes | mbNo) != mrYes)
        return;
    if (!NeedsStore("Nie można teraz usunąć pacjenta")) return;
    SaveSettings();
    // Copied out of patient_, which may be empty or someone else when the answer arrives.
    const int64_t id = patient_->id;
    const std::string code = patient_->code;
    const std::string why = Trim(*reason);
    ++outstanding_;
    setup_.store->Worker().Ask<bool>(
        [id, why](ResultsStore& s) {
            s.RemovePatient(id, why);
            // The store's call gives nothing back; true is there so that the answer holds a value
            // when no error came.
            return true;
        },
        [this, id, name, code](StoreWorker::Answer<bool> a) {
            --outstanding_;
            if (!a.value) {
                StoreRefused("Nie usunięto pacjenta " + name, a);
                return;
            }
            // Taken out of the copy before the list is drawn from it, or the removed patient would
            // appear again, perhaps as the next one chosen.
            setup_.store->Copy().ForgetPatient(id);
            // If someone else was chosen meanwhile, that choice stays and no other patient is
            // picked below.
            if (patient_ && patient_->id == id) patient_.reset();
            RefreshPatients();
            if (!patient_)
                ChoosePatient(shownPatients_.empty() ? std::nullopt : std::optional<Patient>(shownPatients_.front()));
            // Said last, because ChoosePatient writes to the same status line.
            Say("Usunięto pacjenta " + name + " (" + code + ").");
        });
}

void HostWindow::UseMaterial() {
    const std::string path = Cp1250ToUtf8(materialPath_->Text());
    const MaterialCheck check = CheckMaterialArchive(path);
    // An archive that cannot be opened or loaded is refused with the reason, or with up to 8
    // findings. Missing pictures or recordings are no bar if the therapist agrees.
    if (!check.opened || !check.loads) {
        std::string why = check.opened ? Lines(check.findings, 8) : check.error;
        setup_.app->MessageDlg(ForWindow("Tego materiału nie da się użyć: " + path + "\n" + why), mtError, mbOK);
        return;
    }
    if (!check.missing.empty() && setup_.app->MessageDlg(ForWindow("W materiale brakuje obrazków lub nagrań:\n" +
                                                                   Lines(check.missing, 15) + "\n\nUżyć go mimo to?"),
                                                         mtWarning, mbYes | mbNo) != mrYes)
        return;
    // The module is not switched here. The path leaves with the outcome of Run, and closing the
    // form ends the loop, so the caller can start again on that material.
    outcome_.switchToMaterial = path;
    form_->Close();
}

void HostWindow::UpdateWaiting() {
    if (waiting_) waiting_->SetCaption(ForWindow(WaitingLine(setup_.store->Journal())));
}

void HostWindow::Say(const std::string& utf8, bool problem) {
    // Messages can come while the window is still being built, before the status line exists; they
    // are dropped. Texts are expected in UTF-8.
    if (!status_) return;
    status_->SetCaption(ForWindow(utf8));
    status_->Font()->SetColor(problem ? clMaroon : clBlack);
}
