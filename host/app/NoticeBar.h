#pragma once
// The messages a therapist must not miss, kept until they have been seen: a training the store
// did not take, settings another room replaced, a change made offline that was kept aside, the
// store out of reach. A band shows the oldest with "Rozumiem" (or the choices the message offers)
// and how many more wait; the status line below the pages only ever says what happened last. A
// short line of its own says, while it lasts, that the store cannot be reached or that the host is
// connecting to it.
//
// Texts are UTF-8 (Polish).
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "toolkit/Types.h"

class TButton;
class TLabel;
class TPanel;
class TWinControl;

class NoticeBar {
public:
    struct Choice {
        std::string caption;
        std::function<void()> chosen;  // runs after the message has gone from the band
    };

    // The link line fills `link` of `parent`, the band `band`.
    NoticeBar(TWinControl* parent, TRect link, TRect band);

    // Adds a message; one with the `key` of a waiting message (not empty) replaces it instead. With
    // no choices the band offers "Rozumiem", which runs `seen` (when given).
    void Add(const std::string& text, const std::string& key = "", std::vector<Choice> choices = {},
             std::function<void()> seen = {});
    bool Has(const std::string& key) const;
    // The line about the store's connection; empty hides it.
    void SetLink(const std::string& text, bool problem);

    // What the band shows now: the link line, then the message and its buttons' captions, each on
    // a line ("" when nothing is shown). For tests and the log.
    std::string Text() const;
    size_t Waiting() const { return messages_.size(); }
    // Presses the band's button with this caption (as a click would); false when there is none.
    bool Press(const std::string& caption);

private:
    struct Message {
        std::string text, key;
        std::vector<Choice> choices;
        std::function<void()> seen;
    };
    void ShowFirst();
    void Answer(size_t choice);

    TPanel* link_ = nullptr;
    TLabel* linkText_ = nullptr;
    TPanel* band_ = nullptr;
    TLabel* text_ = nullptr;
    std::vector<TButton*> buttons_;
    std::deque<Message> messages_;
};
