/*
 * Tests modal form loops, timers, scheduled input and focus on a headless application whose clock
 * is virtual. A test builds forms, hooks lambdas to their events, and lets time pass either by
 * entering ShowModal or by advancing the clock directly. The callbacks run from inside those
 * calls, so whatever is to end a modal loop must be hooked up or scheduled before ShowModal is
 * entered. Expected times are exact because the clock moves to due events instead of following the
 * machine's speed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/Cp1250.h"
#include "toolkit/Exception.h"
#include "toolkit/ExtCtrls.h"
#include "toolkit/Forms.h"
#include "toolkit/StdCtrls.h"
#include "toolkit/SysUtils.h"
#include "toolkit/Testing.h"

namespace {

class FormsLoop : public ::testing::Test {
protected:
    // GoogleTest constructs a new fixture per test, and absolute readings such as TickMs() == 200
    // rely on the clock starting at 0 here.
    HeadlessApp ui;
};

TEST_F(FormsLoop, TimersKeepTickingInsideAModalLoopUntilTheyCloseIt) {
    auto* dialog = new TForm(ui.app);
    auto* timer = new TTimer(dialog);
    timer->SetInterval(250);
    int ticks = 0;
    timer->OnTimer = [&](TObject*) {
        // Setting the modal result inside the callback is what lets ShowModal return: ticks fall
        // at 250, 500 and 750 ms, and the third one sets mrOk.
        if (++ticks == 3) dialog->SetModalResult(mrOk);
    };
    int64_t before = ui.backend.TickMs();
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    EXPECT_EQ(ticks, 3);
    // The idle loop jumped straight to each due tick: 750 ms of virtual time, no real waiting.
    EXPECT_EQ(ui.backend.TickMs() - before, 750);
    EXPECT_FALSE(dialog->Visible());
}

TEST_F(FormsLoop, MessageBoxesInsideATimerAreAnsweredAndRecorded) {
    auto* dialog = new TForm(ui.app);
    auto* timer = new TTimer(dialog);
    timer->SetInterval(1000);
    std::vector<int> answers;
    timer->OnTimer = [&](TObject*) {
        // The first box takes the queued mrOk although it offers just Cancel. The queue is then
        // empty, so the second box falls back to its own button.
        answers.push_back(MessageDlg(Pl("Wartość poza zakresem"), mtError, mbCancel));
        if (answers.size() == 2) dialog->Close();
    };
    ui.AnswerNextMessage(mrOk);
    EXPECT_EQ(dialog->ShowModal(), mrCancel);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0], mrOk);      // the scripted answer
    EXPECT_EQ(answers[1], mrCancel);  // the box's only button
    ASSERT_EQ(ui.MessageCount(), 2);
    EXPECT_EQ(ui.backend.Boxes()[1].kind, Backend::BoxKind::Error);
    EXPECT_EQ(ui.backend.Boxes()[1].caption, Pl("Błąd"));
    EXPECT_EQ(ui.LastMessage(), Pl("Wartość poza zakresem"));
}

TEST_F(FormsLoop, OnCloseRunsOnceAndCanRefuseToClose) {
    auto* form = new TForm(ui.app);
    int closes = 0;
    form->OnClose = [&](TObject*, TCloseAction& action) {
        // caNone refuses the close at 100 ms, so the modal loop runs on to the one at 200 ms,
        // which leaves the action as it came.
        if (++closes == 1) action = TCloseAction::caNone;
    };
    ui.After(100, [&] { form->Close(); });
    ui.After(200, [&] { form->Close(); });
    EXPECT_EQ(form->ShowModal(), mrCancel);
    EXPECT_EQ(closes, 2);
    EXPECT_EQ(ui.backend.TickMs(), 200);
}

TEST_F(FormsLoop, ALoopWithNothingToWaitForFailsInsteadOfHanging) {
    auto* form = new TForm(ui.app);
    // Neither a timer nor a scheduled call exists, so nothing could wake the loop. It must throw,
    // and the form must be hidden on that path too.
    EXPECT_THROW(form->ShowModal(), Exception);
    EXPECT_FALSE(form->Visible());
}

TEST_F(FormsLoop, ALoopThatNeverEndsStopsAtTheVirtualTimeLimit) {
    auto* form = new TForm(ui.app);
    auto* timer = new TTimer(form);
    timer->SetInterval(1000);
    // The idle timer gives the loop something to wait for, so the exception has to come from the
    // time limit.
    timer->OnTimer = [](TObject*) {};
    ui.backend.SetTimeLimit(ui.backend.TickMs() + 60'000);
    EXPECT_THROW(form->ShowModal(), Exception);
}

TEST_F(FormsLoop, ScheduledInputAndTimersRunInDueOrder) {
    auto* form = new TForm(ui.app);
    form->Show();
    std::vector<std::string> order;
    auto* timer = new TTimer(form);
    timer->SetInterval(300);
    timer->OnTimer = [&](TObject*) { order.push_back("tick " + std::to_string(ui.backend.TickMs())); };
    form->OnKeyDown = [&](TObject*, uint16_t& key, TShiftState shift) {
        order.push_back("key " + std::to_string(key) + (shift & ssCtrl ? " ctrl" : "") + " at " +
                        std::to_string(ui.backend.TickMs()));
    };
    ui.After(450, [&] { KeyDown(*form, vkF11, ssCtrl); });
    ui.AdvanceMs(1000);
    // Advancing 1000 ms reaches the ticks at 300, 600 and 900 but not 1200; 122 is the code of
    // vkF11.
    EXPECT_EQ(order, (std::vector<std::string>{"tick 300", "key 122 ctrl at 450", "tick 600", "tick 900"}));
}

TEST_F(FormsLoop, VirtualClockDrivesNow) {
    TDateTime start = Now();
    ui.AdvanceSeconds(90);
    // TDateTime counts days, so the factor 86400 turns the difference into seconds.
    EXPECT_NEAR((Now() - start) * 86400.0, 90.0, 1e-6);
    EXPECT_EQ(TimeToStr(Now()), "09:01:30");
}

TEST_F(FormsLoop, FocusMovesWithTabAndFiresExitBeforeEnter) {
    auto* form = new TForm(ui.app);
    std::vector<std::string> events;
    TEdit* edits[3];
    for (int i = 0; i < 3; ++i) {
        edits[i] = new TEdit(form);
        edits[i]->SetParent(form);
        edits[i]->SetName("E" + std::to_string(i));
        edits[i]->SetTop(30 * i);
        // The index is captured by value because the loop variable is gone when the handler runs.
        edits[i]->OnEnter = [&events, i](TObject*) { events.push_back("enter " + std::to_string(i)); };
        edits[i]->OnExit = [&events, i](TObject*) { events.push_back("exit " + std::to_string(i)); };
    }
    // Disabling the middle edit makes Tab go from 0 straight to 2, and Shift+Tab back to 0.
    edits[1]->SetEnabled(false);
    form->Show();  // the first control in tab order gets the focus
    PressKey(*form, vkTab);
    PressKey(*form, vkTab, ssShift);
    EXPECT_EQ(events, (std::vector<std::string>{"enter 0", "exit 0", "enter 2", "exit 2", "enter 0"}));
}

TEST_F(FormsLoop, InputToOtherFormsIsIgnoredWhileADialogIsModal) {
    auto* main = new TForm(ui.app);
    auto* button = new TButton(main);
    button->SetParent(main);
    int clicks = 0;
    button->OnClick = [&](TObject*) { ++clicks; };
    main->Show();
    auto* dialog = new TForm(ui.app);
    ui.After(10, [&] { Click(*button); });
    ui.After(20, [&] { dialog->Close(); });
    dialog->ShowModal();
    EXPECT_EQ(clicks, 0);
    // The same click counts once the dialog is closed, which shows that the zero above came from
    // the modal state and not from a dead button.
    Click(*button);
    EXPECT_EQ(clicks, 1);
}

TEST_F(FormsLoop, ScreenCursorAndMaximizedFormsFollowTheBackend) {
    ui.backend.SetScreenSize(800, 600);
    auto* form = new TForm(ui.app);
    form->SetBorderStyle(TFormBorderStyle::bsNone);
    form->SetWindowState(TWindowState::wsMaximized);
    form->Show();
    EXPECT_EQ(form->Width(), 800);
    EXPECT_EQ(form->Height(), 600);
    ui.screen->SetCursor(crNone);
    EXPECT_TRUE(ui.backend.CursorHidden());
    ui.screen->SetCursor(crDefault);
    EXPECT_FALSE(ui.backend.CursorHidden());
}

}  // namespace
