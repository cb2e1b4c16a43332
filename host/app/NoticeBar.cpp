/*
 * Queues messages and shows the front one in a band with one or two buttons; a separate link line
 * is driven by SetLink alone. Add appends or replaces a message and Answer takes the front one
 * away, and both then have ShowFirst redraw the band from messages_. ShowFirst and Answer each
 * work out which choice a button stands for, so the two calculations must stay in step. Text and
 * Press read the controls back and convert their captions to UTF-8.
 */
#include "app/NoticeBar.h"

#include "toolkit/Cp1250.h"
#include "toolkit/ExtCtrls.h"
#include "toolkit/Graphics.h"
#include "toolkit/StdCtrls.h"

namespace {

constexpr TColor kNoticeColour = 0xC8F4FF;   // pale yellow (blue in the highest byte)
constexpr TColor kProblemColour = 0xD8D8FF;  // pale red
constexpr TColor kInfoColour = 0xF0E8D8;     // pale blue
constexpr int kButtonWidth = 150;
constexpr int kButtonHeight = 24;
constexpr int kMaxChoices = 2;

// A text for the band in code page 1250, never refused: what the code page cannot hold (a name
// stored before names were checked) shows as '?'.
std::string Shown(const std::string& utf8) {
    std::string cp1250;
    Utf8ToCp1250(utf8, cp1250);
    return cp1250;
}

TPanel* Band(TWinControl* parent, int left, int top, int width, int height) {
    auto* p = new TPanel(parent);
    p->SetParent(parent);
    p->SetBounds(left, top, width, height);
    p->SetBevelOuter(bvNone);
    p->SetCaption("");
    p->Hide();
    return p;
}

TLabel* MakeText(TPanel* parent, int left, int top, int width, int height) {
    auto* l = new TLabel(parent);
    l->SetParent(parent);
    // With autosizing off and wrapping on, a long text breaks into lines inside the given bounds
    // instead of growing under the buttons.
    l->SetAutoSize(false);
    l->SetWordWrap(true);
    l->SetTransparent(true);
    l->SetBounds(left, top, width, height);
    return l;
}

}  // namespace

NoticeBar::NoticeBar(TWinControl* parent, TRect link, TRect band) {
    const int linkWidth = link.Right - link.Left, linkHeight = link.Bottom - link.Top;
    link_ = Band(parent, link.Left, link.Top, linkWidth, linkHeight);
    linkText_ = MakeText(link_, 4, (linkHeight - 14) / 2, linkWidth - 8, 14);
    linkText_->SetAlignment(TAlignment::taCenter);
    linkText_->Font()->SetStyle(fsBold);
    const int width = band.Right - band.Left, height = band.Bottom - band.Top;
    band_ = Band(parent, band.Left, band.Top, width, height);
    band_->SetColor(kNoticeColour);
    // Leaves room for both buttons: in a band 900 wide the text gets 900 - 12 - 2 * 156 = 576.
    // ShowFirst sets the width anew for the number of buttons in use.
    text_ = MakeText(band_, 6, 3, width - 12 - kMaxChoices * (kButtonWidth + 6), height - 6);
    for (int i = 0; i < kMaxChoices; ++i) {
        auto* b = new TButton(band_);
        b->SetParent(band_);
        // In a band 900 wide the buttons start at 588 and 744, and the last ends 6 short of the
        // right edge.
        b->SetBounds(width - (kMaxChoices - i) * (kButtonWidth + 6), (height - kButtonHeight) / 2, kButtonWidth,
                     kButtonHeight);
        b->OnClick = [this, i](TObject*) { Answer(static_cast<size_t>(i)); };
        b->Hide();
        buttons_.push_back(b);
    }
}

void NoticeBar::Add(const std::string& text, const std::string& key, std::vector<Choice> choices,
                    std::function<void()> seen) {
    // The band has just this many buttons, so further choices are dropped.
    if (choices.size() > kMaxChoices) choices.resize(kMaxChoices);
    Message m{text, key, std::move(choices), std::move(seen)};
    for (Message& waiting : messages_)
        if (!key.empty() && waiting.key == key) {
            // The new message takes the old one's place in the queue, so an update does not lose
            // its turn. Messages with an empty key never replace one another.
            waiting = std::move(m);
            ShowFirst();
            return;
        }
    messages_.push_back(std::move(m));
    ShowFirst();
}

bool NoticeBar::Has(const std::string& key) const {
    for (const Message& m : messages_)
        if (m.key == key) return true;
    return false;
}

void NoticeBar::SetLink(const std::string& text, bool problem) {
    linkText_->SetCaption(Shown(text));
    link_->SetColor(problem ? kProblemColour : kInfoColour);
    link_->SetVisible(!text.empty());
}

void NoticeBar::ShowFirst() {
    if (messages_.empty()) {
        band_->Hide();
        return;
    }
    const Message& m = messages_.front();
    std::string text = m.text;
    // The message on show is not counted: with three in the queue the text says 2.
    if (messages_.size() > 1) text += " (czeka jeszcze " + std::to_string(messages_.size() - 1) + ")";
    const size_t shown = m.choices.empty() ? 1 : m.choices.size();
    text_->SetWidth(band_->Width() - 12 - static_cast<int>(shown) * (kButtonWidth + 6));
    text_->SetCaption(Shown(text));
    for (size_t i = 0; i < buttons_.size(); ++i) {
        // The choices sit at the right end of the band.
        const size_t slot = i + shown;
        TButton* b = buttons_[i];
        // With one choice, button 0 gets slot 1 and hides, while button 1 gets slot 2 and stands
        // for choice 0. With two choices, buttons 0 and 1 stand for choices 0 and 1.
        if (slot < buttons_.size()) {
            b->Hide();
            continue;
        }
        const size_t choice = slot - buttons_.size();
        b->SetCaption(Shown(m.choices.empty() ? "Rozumiem" : m.choices[choice].caption));
        b->Show();
    }
    band_->Show();
}

void NoticeBar::Answer(size_t button) {
    if (messages_.empty()) return;
    const size_t shown = messages_.front().choices.empty() ? 1 : messages_.front().choices.size();
    // The same sum as in ShowFirst: a button that is hidden for this message has no choice, and
    // without this check the subtraction below would wrap around.
    if (button + shown < buttons_.size()) return;
    const size_t choice = button + shown - buttons_.size();
    // The message leaves the queue and the band is redrawn before its callback runs. The callback
    // can therefore call Add itself, and a message it adds under the same key is queued as a new
    // one.
    Message m = std::move(messages_.front());
    messages_.pop_front();
    ShowFirst();
    if (m.choices.empty()) {
        if (m.seen) m.seen();
    } else if (m.choices[choice].chosen) {
        m.choices[choice].chosen();
    }
}

std::string NoticeBar::Text() const {
    std::string out;
    if (link_->Visible()) out += Cp1250ToUtf8(linkText_->Caption()) + "\n";
    if (band_->Visible()) {
        out += Cp1250ToUtf8(text_->Caption());
        for (TButton* b : buttons_)
            if (b->Visible()) out += "\n[" + Cp1250ToUtf8(b->Caption()) + "]";
    }
    return out;
}

bool NoticeBar::Press(const std::string& caption) {
    for (size_t i = 0; i < buttons_.size(); ++i)
        if (band_->Visible() && buttons_[i]->Visible() && Cp1250ToUtf8(buttons_[i]->Caption()) == caption) {
            // Stops at the first match, because Answer has already relabelled the buttons for the
            // next message and a further pass could press one of those.
            Answer(i);
            return true;
        }
    return false;
}
