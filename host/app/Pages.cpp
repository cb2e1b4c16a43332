/*
 * Lays out a row of buttons and a stack of panels that share one area, and shows the panel whose
 * button was pressed. AddPage places the controls and Show switches between them by index in
 * pages_.
 */
#include "app/Pages.h"

#include "toolkit/Cp1250.h"
#include "toolkit/ExtCtrls.h"
#include "toolkit/StdCtrls.h"

PageSwitcher::PageSwitcher(TWinControl* parent, TRect buttonRow, TRect area)
    : parent_(parent), buttonRow_(buttonRow), area_(area), nextButtonLeft_(buttonRow.Left) {}

TPanel* PageSwitcher::AddPage(const std::string& caption, std::function<void()> shown) {
    auto* button = new TButton(parent_);
    button->SetParent(parent_);
    const std::string text = Utf8ToCp1250(caption);
    // Measured on the code page 1250 text, where a Polish letter is one byte: 12 letters give 12 *
    // 7 + 24 = 108, while 10 give 94 and are raised to 96.
    const int width = std::max(96, static_cast<int>(text.size()) * 7 + 24);
    button->SetBounds(nextButtonLeft_, buttonRow_.Top, width, buttonRow_.Bottom - buttonRow_.Top);
    button->SetCaption(text);
    nextButtonLeft_ += width + 4;
    auto* panel = new TPanel(parent_);
    panel->SetParent(parent_);
    panel->SetBounds(area_.Left, area_.Top, area_.Right - area_.Left, area_.Bottom - area_.Top);
    panel->SetBevelOuter(bvNone);
    panel->SetCaption("");
    panel->SetVisible(false);
    const int index = static_cast<int>(pages_.size());
    pages_.push_back({button, panel, std::move(shown)});
    // Captures the index and not the entry, because pages_ may move its entries as it grows.
    button->OnClick = [this, index](TObject*) { Show(index); };
    // The first page comes up at once, so its shown callback runs before the caller has received
    // the panel.
    if (current_ < 0) Show(index);
    return panel;
}

void PageSwitcher::Show(int index) {
    if (index < 0 || index >= Count()) return;
    current_ = index;
    for (int i = 0; i < Count(); ++i) {
        pages_[static_cast<size_t>(i)].panel->SetVisible(i == index);
        // The chosen page's button reads in bold.
        pages_[static_cast<size_t>(i)].button->Font()->SetStyle(i == index ? TFontStyles(fsBold) : TFontStyles(0));
    }
    // Runs after the panels have been switched, and again when the current page is chosen once
    // more.
    if (pages_[static_cast<size_t>(index)].shown) pages_[static_cast<size_t>(index)].shown();
}
