#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/Backend.h"
#include "toolkit/Forms.h"
#include "toolkit/Sound.h"

// A backend without a screen, driven by a virtual clock. Time moves only when a test advances it
// or when a loop has nothing else to do (then it jumps to the next due timer or scheduled action),
// so a whole training runs in milliseconds and never waits for real time. Message boxes are
// answered by a responder and recorded; scheduled actions stand in for the user's input.
class HeadlessBackend : public Backend {
public:
    HeadlessBackend();

    double Now() override;
    int64_t TickMs() override { return tick_; }
    void Block(int64_t ms) override;
    SoundDevice& Sound() override { return sound_; }
    bool WaitAndDispatch(int64_t dueMs) override;
    void DispatchPending() override;
    void FormShown(TForm& form) override;
    void FormHidden(TForm& form) override;
    void FormDestroyed(TForm& form) override;
    void Invalidate(TForm& form, const TRect& area) override;
    // A form whose pixels a test watches (see UpdateFrame) is painted, as the SDL backend would
    // show it; what changed is answered by the next UpdateFrame.
    void UpdateForm(TForm& form) override;
    void SetCursorHidden(bool hidden) override { cursorHidden_ = hidden; }
    int ScreenWidth() override { return screenWidth_; }
    int ScreenHeight() override { return screenHeight_; }
    int PixelsPerInch() override { return ppi_; }
    bool AnswerMessageBox(BoxKind kind, const std::string& caption, const std::string& text, int buttons,
                          int& result) override;

    // The local date and time at tick 0 (a TDateTime); the default is 2026-12-22 09:00:00.
    void SetStartDateTime(double dateTime) { start_ = dateTime; }
    void SetScreenSize(int w, int h) {
        screenWidth_ = w;
        screenHeight_ = h;
    }
    void SetPixelsPerInch(int ppi) { ppi_ = ppi; }
    // Runs an action when the virtual clock reaches the tick, as if the user did something then.
    void Schedule(int64_t atTick, std::function<void()> action);
    void After(int64_t ms, std::function<void()> action) { Schedule(tick_ + ms, std::move(action)); }
    // Runs timers and scheduled actions in due order until ms milliseconds have passed.
    void AdvanceMs(int64_t ms);
    // A loop that would move the clock past this tick throws instead, so a test that never ends
    // fails instead of hanging. Default: six hours of virtual time.
    void SetTimeLimit(int64_t tick) { limit_ = tick; }

    struct Box {
        BoxKind kind;
        std::string caption;
        std::string text;  // CP1250
        int buttons;       // TMsgDlgButtons
        int answer;        // the modal result given back
    };
    const std::vector<Box>& Boxes() const { return boxes_; }
    // The next message box gets this answer; without one, a box is answered with its first
    // button in the order OK, Yes, Cancel, No, Abort, Retry, Ignore.
    void AnswerNextBox(int result) { answers_.push_back(result); }
    // The next message box stays open for ms of virtual time before it is answered: timers and
    // scheduled actions run meanwhile, as they do in a real box's modal loop.
    void HoldNextBoxOpen(int64_t ms) { holdNextBoxMs_ = ms; }
    // Called whenever a form is shown (modal dialogs included), before its loop starts.
    std::function<void(TForm&)> OnFormShown;

    // Pixels only when asked for: nothing is painted while a training runs. UpdateFrame paints what
    // was invalidated since its last call for the form (everything the first time) into the form's
    // frame, the way the SDL backend paints its window, and answers the rectangles whose pixels
    // changed, which the SDL backend would present. Frame answers the frame so updated.
    std::vector<TRect> UpdateFrame(TForm& form);
    const Raster& Frame(TForm& form);
    // The rectangles the last UpdateFrame of the form painted, changed or not.
    std::vector<TRect> LastPainted(const TForm& form) const;
    // Something of a watched form waits to be painted: the screen would not show it yet.
    bool Unpainted(const TForm& form) const;

    HeadlessSoundDevice& Sounds() { return sound_; }
    bool CursorHidden() const { return cursorHidden_; }
    int Invalidations() const { return invalidations_; }
    const std::vector<TForm*>& ShownForms() const { return shown_; }

private:
    struct Action {
        int64_t at;
        uint64_t seq;
        std::function<void()> run;
    };
    bool RunDueActions();
    int64_t NextActionTick() const;
    void MoveClockTo(int64_t tick);

    double start_;
    int64_t tick_ = 0;
    int64_t limit_ = 6LL * 3600 * 1000;
    uint64_t seq_ = 0;
    std::vector<Action> actions_;
    std::vector<Box> boxes_;
    std::vector<int> answers_;
    int64_t holdNextBoxMs_ = 0;
    std::vector<TForm*> shown_;
    HeadlessSoundDevice sound_;
    std::map<const TForm*, std::unique_ptr<FormFrame>> frames_;  // only for forms someone looked at
    // Changes UpdateForm painted that the next UpdateFrame has not answered yet.
    std::map<const TForm*, std::vector<TRect>> shownChanges_;
    int screenWidth_ = 1024, screenHeight_ = 768, ppi_ = 96;
    bool cursorHidden_ = false;
    int invalidations_ = 0;
};
