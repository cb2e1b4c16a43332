/*
 * Builds a message box from ordinary toolkit controls, lays it out by hand and runs it modally.
 * RunMessageForm measures the text label first, places a row of buttons beneath it and sizes the
 * form to the wider of the two. The icon and every control have the form as owner and parent, and
 * the form itself is destroyed once ShowModal has given its result.
 */
#include "toolkit/Dialogs.h"

#include <algorithm>
#include <memory>

#include "toolkit/Cp1250.h"
#include "toolkit/ExtCtrls.h"
#include "toolkit/StdCtrls.h"

namespace {
struct ButtonKind {
    TMsgDlgBtn flag;
    const char* caption;  // UTF-8
    TModalResult result;
};
// The order of rows is the order on screen, and the first row that matches the mask becomes the
// default button.
const ButtonKind kButtons[] = {
    {mbYes, "&Tak", mrYes},
    {mbNo, "&Nie", mrNo},
    {mbOK, "OK", mrOk},
    {mbCancel, "Anuluj", mrCancel},
    {mbAbort, "&Przerwij", mrAbort},
    {mbRetry, "&Ponów", mrRetry},
    {mbIgnore, "&Zignoruj", mrIgnore},
};

// The icon: a coloured disc with a sign, drawn with a shape and a label.
void AddIcon(TForm& form, Backend::BoxKind kind) {
    if (kind == Backend::BoxKind::Plain) return;
    auto* disc = new TShape(&form);
    disc->SetParent(&form);
    disc->SetShape(TShapeType::stCircle);
    disc->SetBounds(16, 16, 32, 32);
    TColor colour = kind == Backend::BoxKind::Error ? TColor(0x0000CC) : TColor(0xC06000);
    disc->Brush()->Color = colour;
    disc->Pen()->Color = colour;
    auto* sign = new TLabel(&form);
    sign->SetParent(&form);
    sign->SetAutoSize(false);
    sign->SetTransparent(true);
    sign->SetAlignment(TAlignment::taCenter);
    sign->SetLayout(TTextLayout::tlCenter);
    // Same bounds as the disc; the transparent label lets it show behind the letter.
    sign->SetBounds(16, 16, 32, 32);
    sign->Font()->SetName("Arial");
    sign->Font()->SetSize(14);
    sign->Font()->SetStyle(fsBold);
    sign->Font()->SetColor(clWhite);
    sign->SetCaption(kind == Backend::BoxKind::Error ? "X" : kind == Backend::BoxKind::Information ? "i" : "?");
}
}  // namespace

int RunMessageForm(Backend::BoxKind kind, const std::string& caption, const std::string& text, TMsgDlgButtons buttons) {
    // Without this an empty mask would make no button, and made.front() needs one.
    if (buttons == 0) buttons = mbOK;
    std::unique_ptr<TForm> form(new TForm(Application));
    form->SetName("");
    form->SetCaption(caption);
    form->SetBorderStyle(TFormBorderStyle::bsDialog);
    form->SetPosition(TPosition::poScreenCenter);
    form->SetColor(clBtnFace);
    form->Font()->SetName("MS Sans Serif");
    form->Font()->SetSize(8);
    AddIcon(*form, kind);

    auto* message = new TLabel(form.get());
    message->SetParent(form.get());
    message->SetShowAccelChar(false);
    message->SetCaption(text);
    // 64 is the icon's left margin of 16, its width of 32 and a gap of 16.
    int textLeft = kind == Backend::BoxKind::Plain ? 16 : 64;
    message->SetLeft(textLeft);
    message->SetTop(16);
    // The label's height counts only once its caption is set. 48 is the icon's bottom edge, so
    // short texts put the buttons at 64.
    int buttonTop = std::max(message->Top() + message->Height(), 48) + 16;

    std::vector<TButton*> made;
    for (const ButtonKind& k : kButtons) {
        if (!(buttons & k.flag)) continue;
        auto* b = new TButton(form.get());
        b->SetParent(form.get());
        b->SetCaption(Pl(k.caption));
        b->SetModalResult(k.result);
        made.push_back(b);
    }
    // Three buttons take 3 * 75 + 2 * 8 = 241 pixels.
    int rowWidth = static_cast<int>(made.size()) * 75 + (static_cast<int>(made.size()) - 1) * 8;
    int width = std::max(textLeft + message->Width() + 16, rowWidth + 32);
    width = std::max(width, 240);
    int x = (width - rowWidth) / 2;
    for (TButton* b : made) {
        b->SetBounds(x, buttonTop, 75, 25);
        x += 83;
    }
    made.front()->SetDefault(true);
    TButton* cancel = made.size() == 1 ? made.front() : nullptr;
    // Cancel wins wherever it stands; No counts only while nothing else is chosen. Abort, Retry
    // and Ignore together leave Esc without a button.
    for (TButton* b : made)
        if (b->ModalResult() == mrCancel || (!cancel && b->ModalResult() == mrNo)) cancel = b;
    if (cancel) cancel->SetCancel(true);
    form->SetBounds(0, 0, width, buttonTop + 25 + 16);
    form->SetActiveControl(made.front());
    return form->ShowModal();
}
