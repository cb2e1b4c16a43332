/*
 * A single-line text field whose selection runs between two byte positions, anchor_ and caret_;
 * the caret is the end that moves. Keys and mouse end in MoveCaret when they only change position,
 * while typing, deleting and pasting go through UserReplace. That method sets userEditing_ around
 * SetText, by which CaptionChanged tells an edit from an assignment by the program. scroll_ holds
 * the pixels hidden at the left; ScrollToCaret updates it, and painting and hit testing both start
 * the text from it.
 */
#include "toolkit/Edit.h"

#include <algorithm>
#include <cctype>

#include "toolkit/ControlsPaint.h"
#include "toolkit/Fonts.h"
#include "toolkit/Forms.h"

// ---------------------------------------------------------------------------------------------
// TEdit

TEdit::TEdit(TComponent* owner) : TWinControl(owner) {
    SetColorDefault(clWindow);
    SetTabStop(true);
    SetCursor(crIBeam);
    SetBounds(0, 0, 121, 21);
    // With autoSize_ on, the font decides the height and the 21 above is replaced.
    AdjustHeight();
}

TEdit::~TEdit() {
    // Moved to a local first, so the callback may clear or replace the member while it runs.
    if (auto gone = std::move(BuddyDestroyed)) gone();
}

int TEdit::BorderSize() const {
    if (borderStyle_ == TBorderStyle::bsNone) return 0;
    return ctl3D_ ? 2 : 1;
}

void TEdit::AdjustHeight() {
    if (!autoSize_) return;
    // The edge above and below plus two pixels of air on each side: 2 * 2 + 4 = 8, or 2 * 1 + 4 =
    // 6 when flat. A 13-pixel line in a 3-D edge gives 21.
    int extra = borderStyle_ == TBorderStyle::bsNone ? 0 : ctl3D_ ? 8 : 6;
    SetHeight(LineHeight(*Font()) + extra);
}

void TEdit::SetBorderStyle(TBorderStyle b) {
    if (b == borderStyle_) return;
    borderStyle_ = b;
    AdjustHeight();
    Invalidate();
}

void TEdit::SetCtl3D(bool c) {
    if (c == ctl3D_) return;
    ctl3D_ = c;
    AdjustHeight();
    Invalidate();
}

void TEdit::SetAutoSize(bool a) {
    if (a == autoSize_) return;
    autoSize_ = a;
    AdjustHeight();
}

void TEdit::FontChanged() {
    AdjustHeight();
    Invalidate();
}

void TEdit::CaptionChanged() {
    int len = static_cast<int>(Text().size());
    // Text assigned by the program starts afresh, with the caret at the front and nothing
    // modified. During an edit UserReplace has already placed the caret, which must stay.
    if (!userEditing_) {
        anchor_ = caret_ = 0;
        scroll_ = 0;
        modified_ = false;
    }
    // Positions past the end would make the substr calls throw, so both are brought into range
    // before OnChange can ask for the selection.
    anchor_ = std::clamp(anchor_, 0, len);
    caret_ = std::clamp(caret_, 0, len);
    Invalidate();
    if (OnChange) OnChange(this);
}

int TEdit::SelStart() const {
    return std::min(anchor_, caret_);
}
int TEdit::SelLength() const {
    return std::abs(caret_ - anchor_);
}

std::string TEdit::SelText() const {
    return Text().substr(static_cast<size_t>(SelStart()), static_cast<size_t>(SelLength()));
}

void TEdit::SetSelStart(int pos) {
    anchor_ = caret_ = std::clamp(pos, 0, static_cast<int>(Text().size()));
    ScrollToCaret();
    Invalidate();
}

// The anchor moves to the selection's start and the caret to its end. A length too long stops at
// the end of the text; a negative one selects backwards, so start 5 and length -2 select 3 to 5.
void TEdit::SetSelLength(int length) {
    int start = SelStart();
    anchor_ = start;
    caret_ = std::clamp(start + length, 0, static_cast<int>(Text().size()));
    ScrollToCaret();
    Invalidate();
}

void TEdit::SelectAll() {
    anchor_ = 0;
    caret_ = static_cast<int>(Text().size());
    ScrollToCaret();
    Invalidate();
}

void TEdit::ClearSelection() {
    if (SelLength() > 0) SetSelText(std::string());
}

void TEdit::SetSelText(const std::string& text) {
    int from = SelStart();
    int to = from + SelLength();
    bool wasModified = modified_;
    UserReplace(from, to, text);
    // UserReplace marks the field as modified; a change made by the program must not count as the
    // user's.
    modified_ = wasModified;
}

// Every edit of a part of the text comes through here. Needs 0 <= from <= to <= the text's size;
// equal positions insert, an empty text deletes.
void TEdit::UserReplace(int from, int to, const std::string& text) {
    std::string t = Text();
    t.replace(static_cast<size_t>(from), static_cast<size_t>(to - from), text);
    // The caret is placed before the change is announced, so OnChange sees where it went.
    anchor_ = caret_ = from + static_cast<int>(text.size());
    modified_ = true;
    userEditing_ = true;
    try {
        SetText(t);
    } catch (...) {
        // Left set, the flag would make the next assignment by the program keep the old caret and
        // modified state.
        userEditing_ = false;
        throw;
    }
    userEditing_ = false;
    // Comes after SetText, because the scroll position is measured on the new text.
    ScrollToCaret();
    Invalidate();
}

void TEdit::SetPasswordChar(char c) {
    passwordChar_ = c;
    Invalidate();
}

std::string TEdit::Shown() const {
    // The mask has as many characters as the text, so caret positions and measured widths fit
    // either.
    return passwordChar_ ? std::string(Text().size(), passwordChar_) : Text();
}

void TEdit::CopyToClipboard() {
    if (SelLength() > 0 && !passwordChar_)
        if (Backend* b = CurrentBackendOrNull()) b->SetClipboardText(SelText());
}

void TEdit::CutToClipboard() {
    // Password text is refused here too, as CopyToClipboard would skip it and the cut would then
    // lose it.
    if (readOnly_ || SelLength() == 0 || passwordChar_) return;
    CopyToClipboard();
    UserReplace(SelStart(), SelStart() + SelLength(), std::string());
}

void TEdit::PasteFromClipboard() {
    Backend* b = CurrentBackendOrNull();
    if (readOnly_ || !b) return;
    std::string text;
    for (char ch : b->ClipboardText()) {
        // Only the first line is taken, and the filter below drops control characters, tabs
        // included.
        if (ch == '\r' || ch == '\n') break;
        const auto u = static_cast<unsigned char>(ch);
        if (u >= 0x20 && u != 0x7F) text += ch;
    }
    const int from = SelStart(), to = from + SelLength();
    if (maxLength_ > 0) {
        // The selection's room counts as free: a limit of 10 with 8 characters, 3 of them
        // selected, leaves 5. Text already over the limit gives a negative room, which the clamp
        // turns into 0.
        const int room = maxLength_ - (static_cast<int>(Text().size()) - (to - from));
        text.resize(static_cast<size_t>(std::clamp(room, 0, static_cast<int>(text.size()))));
    }
    // Nothing to insert and nothing to remove, so OnChange stays silent and modified_ is
    // untouched.
    if (text.empty() && from == to) return;
    UserReplace(from, to, text);
}

namespace {
// Characters of a word, of the blanks between words, and the punctuation between them (CP1250:
// the upper half holds letters apart from its quotes, dashes and symbols).
enum class CharClass { Blank, Word, Mark };
CharClass ClassOf(char ch) {
    // std::isalnum is undefined for negative values, which a plain char may hold in the upper
    // half.
    const auto u = static_cast<unsigned char>(ch);
    if (u == ' ' || u == '\t' || u == 0xA0) return CharClass::Blank;
    if (std::isalnum(u) || u == '_') return CharClass::Word;
    if (u < 0x80) return CharClass::Mark;
    static const std::string kMarks =
        "\x80\x82\x84\x85\x86\x87\x89\x8B\x91\x92\x93\x94\x95\x96\x97\x99\x9B"
        "\xA1\xA2\xA4\xA6\xA7\xA8\xA9\xAB\xAC\xAD\xAE\xB0\xB1\xB2\xB4\xB5\xB6"
        "\xB7\xB8\xBB\xBD\xD7\xF7";
    return kMarks.find(ch) == std::string::npos ? CharClass::Word : CharClass::Mark;
}
}  // namespace

// Skips blanks to the left, then one run of a single class. In "ab, cd", from 4 it passes the
// blank and stops at 2, before the comma.
int TEdit::WordStartBefore(int pos) const {
    const std::string& t = Text();
    while (pos > 0 && ClassOf(t[static_cast<size_t>(pos - 1)]) == CharClass::Blank) --pos;
    if (pos == 0) return 0;
    const CharClass c = ClassOf(t[static_cast<size_t>(pos - 1)]);
    while (pos > 0 && ClassOf(t[static_cast<size_t>(pos - 1)]) == c) --pos;
    return pos;
}

// Passes the run at pos and then the blanks behind it, so it lands where the next run begins: in
// "ab, cd", 0 goes to 2 and 2 goes to 4.
int TEdit::WordEndAfter(int pos) const {
    const std::string& t = Text();
    const int len = static_cast<int>(t.size());
    if (pos < len) {
        const CharClass c = ClassOf(t[static_cast<size_t>(pos)]);
        if (c != CharClass::Blank)
            while (pos < len && ClassOf(t[static_cast<size_t>(pos)]) == c) ++pos;
    }
    while (pos < len && ClassOf(t[static_cast<size_t>(pos)]) == CharClass::Blank) ++pos;
    return pos;
}

void TEdit::SelectWordAt(int index) {
    const std::string& t = Text();
    const int len = static_cast<int>(t.size());
    if (len == 0) return;
    // An index past the end takes the last character. The run may also be blanks or punctuation,
    // whatever class stands there.
    const int at = std::clamp(index, 0, len - 1);
    const CharClass c = ClassOf(t[static_cast<size_t>(at)]);
    int from = at, to = at;
    while (from > 0 && ClassOf(t[static_cast<size_t>(from - 1)]) == c) --from;
    while (to < len && ClassOf(t[static_cast<size_t>(to)]) == c) ++to;
    anchor_ = from;
    caret_ = to;
    ScrollToCaret();
    Invalidate();
}

// Clamps pos, so callers may pass caret_ - 1 at the start or caret_ + 1 at the end. With extend
// the anchor stays and the selection grows or shrinks.
void TEdit::MoveCaret(int pos, bool extend) {
    caret_ = std::clamp(pos, 0, static_cast<int>(Text().size()));
    if (!extend) anchor_ = caret_;
    ScrollToCaret();
    Invalidate();
}

void TEdit::ScrollToCaret() {
    // The 4 is a margin of two pixels at each side, the same 2 that Paint and the hit tests add at
    // the left.
    int avail = Width() - 2 * BorderSize() - 4;
    if (avail <= 0) {
        scroll_ = 0;
        return;
    }
    const std::string t = Shown();
    int caretX = MeasureText(*Font(), t.substr(0, static_cast<size_t>(caret_))).cx;
    int total = MeasureText(*Font(), t).cx;
    // With 100 pixels available and the caret at 130, scroll_ becomes 30; a caret then moved to 20
    // brings it back to 20.
    if (caretX - scroll_ > avail) scroll_ = caretX - avail;
    if (caretX < scroll_) scroll_ = caretX;
    // No empty space at the right while text is scrolled out at the left.
    if (total - scroll_ < avail) scroll_ = std::max(0, total - avail);
}

// Answers the character covering x, while CharAtX answers the nearest gap between characters. With
// 6-pixel letters, a click 4 pixels into the first gives 0 here and 1 there. Past the end it is
// the last character, and -1 for an empty text.
int TEdit::CharUnderX(int x) {
    const int textX = BorderSize() + 2 - scroll_;
    const std::string t = Shown();
    for (size_t i = 0; i < t.size(); ++i)
        if (x < textX + MeasureText(*Font(), t.substr(0, i + 1)).cx) return static_cast<int>(i);
    return static_cast<int>(t.size()) - 1;
}

int TEdit::CharAtX(int x) {
    int textX = BorderSize() + 2 - scroll_;
    const std::string t = Shown();
    // Starts from the gap before the first character; on a tie the earlier gap wins.
    int best = 0, bestDist = std::abs(x - textX);
    for (size_t i = 1; i <= t.size(); ++i) {
        int px = textX + MeasureText(*Font(), t.substr(0, i)).cx;
        int d = std::abs(x - px);
        if (d < bestDist) {
            best = static_cast<int>(i);
            bestDist = d;
        }
    }
    return best;
}

void TEdit::DoEnter() {
    if (autoSelect_) SelectAll();
    TWinControl::DoEnter();
}

void TEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TWinControl::MouseDown(button, shift, x, y);
    if (button != TMouseButton::mbLeft) return;
    // A double click needs the character itself: on the right half of a word's last letter,
    // CharAtX would answer the position after the word.
    if (shift & ssDouble)
        SelectWordAt(CharUnderX(x));
    else
        MoveCaret(CharAtX(x), (shift & ssShift) != 0);
}

void TEdit::MouseMove(TShiftState shift, int x, int y) {
    TWinControl::MouseMove(shift, x, y);
    TForm* f = ParentForm();
    // Only a drag this field has captured extends the selection; the anchor stays where the button
    // went down.
    if ((shift & ssLeft) && f && f->MouseCapture() == this) MoveCaret(CharAtX(x), true);
}

void TEdit::KeyDown(uint16_t& key, TShiftState shift) {
    TWinControl::KeyDown(key, shift);
    // A key of 0 has been used up by the base class. The branches below set it to 0 in the same
    // way for the keys they handle.
    if (key == 0) return;
    if ((key == vkUp || key == vkDown) && ArrowKeyHandler) {
        ArrowKeyHandler(key);
        if (key == 0) return;
    }
    bool extend = (shift & ssShift) != 0;
    const bool ctrl = (shift & ssCtrl) != 0;
    int len = static_cast<int>(Text().size());
    // The clipboard and select-all keys, both the common and the classic ones.
    if (ctrl && key == 'A') {
        SelectAll();
        key = 0;
        return;
    }
    if (ctrl && (key == 'C' || key == vkInsert)) {
        CopyToClipboard();
        key = 0;
        return;
    }
    if ((ctrl && key == 'X') || (extend && key == vkDelete)) {
        CutToClipboard();
        key = 0;
        return;
    }
    if ((ctrl && key == 'V') || (extend && key == vkInsert)) {
        PasteFromClipboard();
        key = 0;
        return;
    }
    if (ctrl && (key == vkLeft || key == vkRight)) {
        MoveCaret(key == vkLeft ? WordStartBefore(caret_) : WordEndAfter(caret_), extend);
        key = 0;
        return;
    }
    switch (key) {
        case vkLeft:
            // Without Shift an arrow first collapses the selection to its edge: with 2 to 5
            // selected, Left goes to 2 and Right to 5, wherever the caret was.
            if (!extend && SelLength() > 0)
                MoveCaret(SelStart(), false);
            else
                MoveCaret(caret_ - 1, extend);
            key = 0;
            break;
        case vkRight:
            if (!extend && SelLength() > 0)
                MoveCaret(SelStart() + SelLength(), false);
            else
                MoveCaret(caret_ + 1, extend);
            key = 0;
            break;
        case vkHome:
            MoveCaret(0, extend);
            key = 0;
            break;
        case vkEnd:
            MoveCaret(len, extend);
            key = 0;
            break;
        case vkBack:
            // A read-only field leaves the key as it is, marked as not handled.
            if (readOnly_) break;
            key = 0;
            if (SelLength() > 0)
                UserReplace(SelStart(), SelStart() + SelLength(), std::string());
            else if (caret_ > 0)
                UserReplace(caret_ - 1, caret_, std::string());
            break;
        case vkDelete:
            if (readOnly_) break;
            key = 0;
            if (SelLength() > 0)
                UserReplace(SelStart(), SelStart() + SelLength(), std::string());
            else if (caret_ < len)
                UserReplace(caret_, caret_ + 1, std::string());
            break;
        default:
            break;
    }
}

void TEdit::KeyPress(char& key) {
    TWinControl::KeyPress(key);
    auto u = static_cast<unsigned char>(key);
    // Catches a key the base class set to 0, and control characters such as backspace, whose work
    // KeyDown does.
    if (u < 0x20 || u == 0x7F || readOnly_) return;
    int from = SelStart(), to = from + SelLength();
    // Counts the text after the key replaces the selection: with a limit of 10 and 10 characters,
    // a key is refused, but with 3 of them selected the result is 8 and it goes in.
    int resulting = static_cast<int>(Text().size()) - (to - from) + 1;
    if (maxLength_ > 0 && resulting > maxLength_) return;
    UserReplace(from, to, std::string(1, key));
}

void TEdit::Paint(TCanvas& canvas) {
    TRect r = ClientRect();
    if (borderStyle_ == TBorderStyle::bsSingle) {
        if (ctl3D_) {
            DrawSunkenEdge(canvas, r);
        } else {
            canvas.Brush.Style = TBrushStyle::bsSolid;
            canvas.Brush.Color = clWindowFrame;
            canvas.FrameRect(r);
            r = {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
        }
    }
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.Brush.Color = Color();
    canvas.FillRect(r);

    // Width, font or mask may have changed since the caret last moved, so the scroll position is
    // worked out again before the text is placed.
    ScrollToCaret();
    canvas.Font = *Font();
    const std::string t = Shown();
    int lh = canvas.TextHeight(std::string());
    int tx = r.Left + 2 - scroll_;
    int ty = r.Top + (r.Height() - lh) / 2;
    bool enabled = EffectivelyEnabled();
    bool focused = Focused() && enabled;
    // Changes the canvas's copy of the font, not the control's own.
    canvas.Font.SetColor(enabled ? Font()->Color() : clGrayText);
    canvas.Brush.Style = TBrushStyle::bsClear;
    canvas.TextRect(r, tx, ty, t);
    if (focused && SelLength() > 0) {
        int x0 = tx + canvas.TextWidth(t.substr(0, static_cast<size_t>(SelStart())));
        int x1 = tx + canvas.TextWidth(t.substr(0, static_cast<size_t>(SelStart() + SelLength())));
        TRect hr = TRect{x0, ty, x1, ty + lh}.Intersect(r);
        canvas.Brush.Style = TBrushStyle::bsSolid;
        canvas.Brush.Color = clHighlight;
        canvas.FillRect(hr);
        canvas.Brush.Style = TBrushStyle::bsClear;
        canvas.Font.SetColor(clHighlightText);
        // The whole text is drawn again from the same origin and clipped to the highlight, so the
        // letters fall exactly on those beneath.
        canvas.TextRect(hr, tx, ty, t);
    } else if (focused) {
        // The caret line appears only when nothing is selected.
        int x = tx + canvas.TextWidth(t.substr(0, static_cast<size_t>(caret_)));
        canvas.Brush.Style = TBrushStyle::bsSolid;
        canvas.Brush.Color = Font()->Color();
        canvas.FillRect(TRect{x, ty, x + 1, ty + lh}.Intersect(r));
    }
}
