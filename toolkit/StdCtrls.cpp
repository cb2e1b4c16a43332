#include "toolkit/StdCtrls.h"

#include <algorithm>
#include <cctype>

#include "toolkit/ControlsPaint.h"
#include "toolkit/Cp1250.h"
#include "toolkit/Exception.h"
#include "toolkit/Fonts.h"
#include "toolkit/Forms.h"
#include "toolkit/SysUtils.h"

namespace {
int LineHeight(const TFont& font) {
    // Callers rely on an empty string still measuring one full line high, so the result depends on
    // the font and not on any text.
    return MeasureText(font, std::string()).cy;
}

bool InsideClient(const TControl& c, int x, int y) {
    // Coordinates are the control's own, and the right and bottom edges lie outside: with a width
    // of 75, x = 74 is inside and x = 75 is not.
    return x >= 0 && y >= 0 && x < c.Width() && y < c.Height();
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// TStrings

void TStrings::Check(int i, int limit) const {
    // The limit is exclusive and chosen by the caller: access to an item passes Count(), insertion
    // passes one more.
    if (i < 0 || i >= limit) throw Exception("List index out of bounds (" + IntToStr(i) + ")");
}

int TStrings::Add(const std::string& s) {
    items_.push_back(s);
    Changed();
    // Computed after Changed(), so this is the new item's index as long as the change handler
    // leaves the list alone.
    return Count() - 1;
}

void TStrings::Insert(int index, const std::string& s) {
    // An index equal to Count() is allowed and appends: on a list of 3 items, 3 is valid and 4
    // throws.
    Check(index, Count() + 1);
    items_.insert(items_.begin() + index, s);
    Changed();
}

void TStrings::Delete(int index) {
    Check(index, Count());
    items_.erase(items_.begin() + index);
    Changed();
}

void TStrings::Clear() {
    // Clearing an empty list changes nothing, so no change is announced.
    if (items_.empty()) return;
    items_.clear();
    Changed();
}

const std::string& TStrings::Strings(int i) const {
    Check(i, Count());
    return items_[static_cast<size_t>(i)];
}

void TStrings::SetStrings(int i, const std::string& s) {
    Check(i, Count());
    // Storing an equal string is not a change and must not wake the owner's handler.
    if (items_[static_cast<size_t>(i)] == s) return;
    items_[static_cast<size_t>(i)] = s;
    Changed();
}

int TStrings::IndexOf(const std::string& s) const {
    // The comparison is exact, including case. Of equal strings the first one wins, and -1 for no
    // match is what TComboBox takes as "nothing selected".
    auto it = std::find(items_.begin(), items_.end(), s);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TStrings::Assign(const TStrings& other) {
    // Assigning a list to itself skips the copy, but the change is still announced, as it is for
    // lists with equal contents.
    if (&other != this) items_ = other.items_;
    Changed();
}

// ---------------------------------------------------------------------------------------------
// TLabel

TLabel::TLabel(TComponent* owner) : TGraphicControl(owner) {
    SetParentColorDefault(true);
    SetBounds(0, 0, 65, 17);
}

// Switching auto-size off keeps the current bounds, because AdjustBounds then returns at once;
// switching it on fits the label immediately.
void TLabel::SetAutoSize(bool a) {
    if (a == autoSize_) return;
    autoSize_ = a;
    AdjustBounds();
}

void TLabel::SetAlignment(TAlignment a) {
    if (a == alignment_) return;
    alignment_ = a;
    // Alignment moves the lines within the existing bounds, so a repaint is enough. AdjustBounds
    // reads the new value the next time it runs.
    Invalidate();
}

void TLabel::SetLayout(TTextLayout l) {
    if (l == layout_) return;
    layout_ = l;
    Invalidate();
}

void TLabel::SetTransparent(bool t) {
    if (t == transparent_) return;
    transparent_ = t;
    Invalidate();
}

void TLabel::SetWordWrap(bool w) {
    if (w == wordWrap_) return;
    wordWrap_ = w;
    // Wrapping changes the number of lines, so the size has to be worked out again before the
    // repaint.
    AdjustBounds();
    Invalidate();
}

void TLabel::SetShowAccelChar(bool s) {
    if (s == showAccelChar_) return;
    showAccelChar_ = s;
    // The width depends on this flag, since Displayed removes accelerator marks from the measured
    // text only while it is set.
    AdjustBounds();
    Invalidate();
}

void TLabel::CaptionChanged() {
    AdjustBounds();
    Invalidate();
}

void TLabel::FontChanged() {
    AdjustBounds();
    Invalidate();
}

std::string TLabel::Displayed(const std::string& line, int* underlined) const {
    if (showAccelChar_) return StripAccelerator(line, underlined);
    // With accelerators off the text is shown as it stands, and -1 tells the caller that no
    // character is underlined.
    if (underlined) *underlined = -1;
    return line;
}

// Splits the caption at line feeds, drops a carriage return before each, and wraps every paragraph
// to wrapWidth if word wrap is on. The lines keep their accelerator marks: only the measuring goes
// through Displayed, because Paint hands the raw line to DrawCaption.
std::vector<std::string> TLabel::Lines(int wrapWidth) const {
    std::vector<std::string> lines;
    // An empty caption is replaced by one blank, so an auto-sized label keeps a line's height. The
    // conditional makes a temporary string, which the reference keeps alive until the function
    // ends.
    const std::string& text = Caption().empty() ? std::string(" ") : Caption();
    size_t start = 0;
    for (;;) {
        size_t end = text.find('\n', start);
        std::string paragraph = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!paragraph.empty() && paragraph.back() == '\r') paragraph.pop_back();
        if (!wordWrap_) {
            lines.push_back(paragraph);
        } else {
            // Greedy filling: a word moves to the next line when it would pass the width; a word
            // wider than the whole width keeps a line of its own.
            std::string line;
            size_t i = 0;
            bool any = false;
            // The bound includes size() so that the empty word after a trailing blank is still
            // handled and the blank is kept if it fits. substr accepts a start equal to the size.
            while (i <= paragraph.size()) {
                size_t blank = paragraph.find(' ', i);
                std::string word = paragraph.substr(i, blank == std::string::npos ? std::string::npos : blank - i);
                // Testing any as well as line keeps leading blanks: for " a" the first word is
                // empty, and the second gives "" + " " + "a".
                std::string candidate = line.empty() && !any ? word : line + " " + word;
                // The first word is taken without measuring, since breaking before it would only
                // produce an empty line. If "one two" measures 60 and wrapWidth is 50, "one" is
                // pushed and "two" starts the next line.
                if (any && MeasureText(*Font(), Displayed(candidate, nullptr)).cx > wrapWidth) {
                    lines.push_back(line);
                    line = word;
                } else {
                    line = candidate;
                }
                any = true;
                if (blank == std::string::npos) break;
                i = blank + 1;
            }
            lines.push_back(line);
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

// Fits the bounds to the widest line and the number of lines. With word wrap the current width is
// the limit, so after the label has shrunk to its longest line, later text wraps at that smaller
// width.
void TLabel::AdjustBounds() {
    if (!autoSize_) return;
    std::vector<std::string> lines = Lines(Width());
    int w = 0;
    for (const std::string& line : lines) w = std::max(w, MeasureText(*Font(), Displayed(line, nullptr)).cx);
    int h = LineHeight(*Font()) * static_cast<int>(lines.size());
    // A right-justified label keeps its right edge: with Left 100, width 65 and a new width of 40,
    // it moves to 125 and still ends at 165.
    int left = alignment_ == TAlignment::taRightJustify ? Left() + Width() - w : Left();
    SetBounds(left, Top(), w, h);
}

void TLabel::Paint() {
    TCanvas& c = *Canvas();
    if (!transparent_) {
        c.Brush.Style = TBrushStyle::bsSolid;
        c.Brush.Color = Color();
        c.FillRect(ClientRect());
    }
    c.Font = *Font();
    // Uses the same width and splitting as AdjustBounds, so the painted lines agree with the
    // measured ones.
    std::vector<std::string> lines = Lines(Width());
    int lh = LineHeight(c.Font);
    int total = lh * static_cast<int>(lines.size());
    int y = 0;
    // Text taller than the label gives a negative y: with a height of 20 and two lines of 16, the
    // first line starts at -6 when centred and at -12 at the bottom.
    if (layout_ == TTextLayout::tlCenter)
        y = (Height() - total) / 2;
    else if (layout_ == TTextLayout::tlBottom)
        y = Height() - total;
    bool enabled = EffectivelyEnabled();
    for (const std::string& line : lines) {
        // Measured without the accelerator mark, while DrawCaption below gets the raw line and the
        // flag so that it can treat the mark itself.
        int w = c.TextWidth(Displayed(line, nullptr));
        int x = 0;
        if (alignment_ == TAlignment::taCenter)
            x = (Width() - w) / 2;
        else if (alignment_ == TAlignment::taRightJustify)
            x = Width() - w;
        DrawCaption(c, x, y, line, showAccelChar_, enabled, TDisabledLook::Grey);
        y += lh;
    }
}

// ---------------------------------------------------------------------------------------------
// TEdit

TEdit::TEdit(TComponent* owner) : TWinControl(owner) {
    SetColorDefault(clWindow);
    SetTabStop(true);
    SetCursor(crIBeam);
    SetBounds(0, 0, 121, 21);
    // With auto-size on, this replaces the height of 21 set above by one derived from the font.
    AdjustHeight();
}

TEdit::~TEdit() {
    // The callback is moved out of the member before it runs, so it may reassign BuddyDestroyed
    // without destroying the function being executed.
    if (auto gone = std::move(BuddyDestroyed)) gone();
}

// These widths have to match the border that Paint draws, because ScrollToCaret and CharAtX
// compute text positions from them.
int TEdit::BorderSize() const {
    if (borderStyle_ == TBorderStyle::bsNone) return 0;
    return ctl3D_ ? 2 : 1;
}

void TEdit::AdjustHeight() {
    if (!autoSize_) return;
    // The extra covers the border and the space around the text: a line height of 13 gives 21 in
    // the 3-D look, 19 with a flat border and 13 without one.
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

// Tells text set by the program from text typed by the user. A program's text puts the caret and
// scroll position at the start and clears modified_; during UserReplace the userEditing_ flag
// protects all three. OnChange fires in both cases.
void TEdit::CaptionChanged() {
    int len = static_cast<int>(Text().size());
    if (!userEditing_) {
        anchor_ = caret_ = 0;
        scroll_ = 0;
        modified_ = false;
    }
    // Both ends must lie within the new text, since SelText and Paint use them as string offsets.
    anchor_ = std::clamp(anchor_, 0, len);
    caret_ = std::clamp(caret_, 0, len);
    Invalidate();
    if (OnChange) OnChange(this);
}

int TEdit::SelStart() const {
    // anchor_ is the end of the selection that stays put and caret_ the end that moves, so either
    // may be smaller. With anchor_ 7 and caret_ 3 the selection starts at 3 and has length 4.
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

// Makes the old start the anchor and puts the caret at the far end, so later Shift movements
// extend from the start. A negative length selects backwards: start 5 and length -2 give a
// selection from 3 to 5.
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

// Shares the editing path of the keyboard, so the caret lands after the new text and OnChange
// fires. modified_ is put back afterwards, because an edit by the program does not count as the
// user's; a handler running meanwhile sees it as true. The read-only and length limits are applied
// by the key handlers, not here.
void TEdit::SetSelText(const std::string& text) {
    int from = SelStart();
    int to = from + SelLength();
    bool wasModified = modified_;
    UserReplace(from, to, text);
    modified_ = wasModified;
}

// Replaces the characters from from up to, but not including, to. Callers pass 0 <= from <= to <=
// text size, which the string's replace depends on.
void TEdit::UserReplace(int from, int to, const std::string& text) {
    std::string t = Text();
    t.replace(static_cast<size_t>(from), static_cast<size_t>(to - from), text);
    // The caret is placed before the change is announced, so OnChange sees where it went.
    anchor_ = caret_ = from + static_cast<int>(text.size());
    modified_ = true;
    userEditing_ = true;
    // OnChange runs inside SetText and may throw. The flag must be cleared then too, or later
    // texts set by the program would be treated as typing and keep the old caret and modified_.
    try {
        SetText(t);
    } catch (...) {
        userEditing_ = false;
        throw;
    }
    userEditing_ = false;
    ScrollToCaret();
    Invalidate();
}

void TEdit::CopyToClipboard() {
    if (SelLength() > 0)
        if (Backend* b = CurrentBackendOrNull()) b->SetClipboardText(SelText());
}

void TEdit::CutToClipboard() {
    if (readOnly_ || SelLength() == 0) return;
    CopyToClipboard();
    UserReplace(SelStart(), SelStart() + SelLength(), std::string());
}

void TEdit::PasteFromClipboard() {
    Backend* b = CurrentBackendOrNull();
    if (readOnly_ || !b) return;
    std::string text;
    for (char ch : b->ClipboardText()) {
        if (ch == '\r' || ch == '\n') break;
        const auto u = static_cast<unsigned char>(ch);
        if (u >= 0x20 && u != 0x7F) text += ch;
    }
    const int from = SelStart(), to = from + SelLength();
    if (maxLength_ > 0) {
        const int room = maxLength_ - (static_cast<int>(Text().size()) - (to - from));
        text.resize(static_cast<size_t>(std::clamp(room, 0, static_cast<int>(text.size()))));
    }
    if (text.empty() && from == to) return;
    UserReplace(from, to, text);
}

namespace {
// Characters of a word, of the blanks between words, and the punctuation between them (CP1250:
// the upper half holds letters apart from its quotes, dashes and symbols).
enum class CharClass { Blank, Word, Mark };
CharClass ClassOf(char ch) {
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

int TEdit::WordStartBefore(int pos) const {
    const std::string& t = Text();
    while (pos > 0 && ClassOf(t[static_cast<size_t>(pos - 1)]) == CharClass::Blank) --pos;
    if (pos == 0) return 0;
    const CharClass c = ClassOf(t[static_cast<size_t>(pos - 1)]);
    while (pos > 0 && ClassOf(t[static_cast<size_t>(pos - 1)]) == c) --pos;
    return pos;
}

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

// Clamping here lets the key handlers pass caret_ - 1 or caret_ + 1 without checking the ends.
// With extend the anchor stays, so the selection grows or shrinks.
void TEdit::MoveCaret(int pos, bool extend) {
    caret_ = std::clamp(pos, 0, static_cast<int>(Text().size()));
    if (!extend) anchor_ = caret_;
    ScrollToCaret();
    Invalidate();
}

void TEdit::ScrollToCaret() {
    // Leaves two pixels beside the text on each side, matching the 2 in CharAtX and Paint. A width
    // of 121 with the 3-D border gives 121 - 4 - 4 = 113.
    int avail = Width() - 2 * BorderSize() - 4;
    if (avail <= 0) {
        scroll_ = 0;
        return;
    }
    const std::string& t = Text();
    int caretX = MeasureText(*Font(), t.substr(0, static_cast<size_t>(caret_))).cx;
    int total = MeasureText(*Font(), t).cx;
    // Scrolls just far enough to show the caret: with 113 pixels available and the caret at 150,
    // scroll_ becomes 37.
    if (caretX - scroll_ > avail) scroll_ = caretX - avail;
    if (caretX < scroll_) scroll_ = caretX;
    // No empty space at the right while text is scrolled out at the left.
    if (total - scroll_ < avail) scroll_ = std::max(0, total - avail);
}

int TEdit::CharUnderX(int x) {
    const int textX = BorderSize() + 2 - scroll_;
    const std::string& t = Text();
    for (size_t i = 0; i < t.size(); ++i)
        if (x < textX + MeasureText(*Font(), t.substr(0, i + 1)).cx) return static_cast<int>(i);
    return static_cast<int>(t.size()) - 1;
}

// Finds the gap between characters nearest to x by measuring every prefix of the text. A tie goes
// to the left gap: with gaps at 4 and 12, x = 8 gives position 0 and x = 9 gives position 1.
int TEdit::CharAtX(int x) {
    int textX = BorderSize() + 2 - scroll_;
    const std::string& t = Text();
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
    // Selecting before the base call lets code run by the base class see the selection or replace
    // it.
    if (autoSelect_) SelectAll();
    TWinControl::DoEnter();
}

void TEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TWinControl::MouseDown(button, shift, x, y);
    if (button != TMouseButton::mbLeft) return;
    if (shift & ssDouble)
        SelectWordAt(CharUnderX(x));
    else
        MoveCaret(CharAtX(x), (shift & ssShift) != 0);
}

void TEdit::MouseMove(TShiftState shift, int x, int y) {
    TWinControl::MouseMove(shift, x, y);
    TForm* f = ParentForm();
    // Requiring the form's mouse capture means that a drag begun in another control does not
    // change the selection here.
    if ((shift & ssLeft) && f && f->MouseCapture() == this) MoveCaret(CharAtX(x), true);
}

void TEdit::KeyDown(uint16_t& key, TShiftState shift) {
    TWinControl::KeyDown(key, shift);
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
    // Without the cast, characters from 0x80 up could be negative and would be rejected as control
    // characters.
    auto u = static_cast<unsigned char>(key);
    if (u < 0x20 || u == 0x7F || readOnly_) return;
    int from = SelStart(), to = from + SelLength();
    // The selection is replaced by the typed character, so it does not count towards the limit: 10
    // characters with 3 selected give 8. A maxLength_ of 0 means no limit.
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

    // The width or font may have changed since the caret last moved, so the scroll position is
    // brought up to date before drawing.
    ScrollToCaret();
    canvas.Font = *Font();
    const std::string& t = Text();
    int lh = canvas.TextHeight(std::string());
    int tx = r.Left + 2 - scroll_;
    int ty = r.Top + (r.Height() - lh) / 2;
    bool enabled = EffectivelyEnabled();
    bool focused = Focused() && enabled;
    canvas.Font.SetColor(enabled ? Font()->Color() : clGrayText);
    canvas.Brush.Style = TBrushStyle::bsClear;
    canvas.TextRect(r, tx, ty, t);
    if (focused && SelLength() > 0) {
        int x0 = tx + canvas.TextWidth(t.substr(0, static_cast<size_t>(SelStart())));
        int x1 = tx + canvas.TextWidth(t.substr(0, static_cast<size_t>(SelStart() + SelLength())));
        // The text has already been drawn in its normal colour. The selected part is filled and
        // the whole text drawn again from the same origin within this rectangle, so the characters
        // line up with the first pass.
        TRect hr = TRect{x0, ty, x1, ty + lh}.Intersect(r);
        canvas.Brush.Style = TBrushStyle::bsSolid;
        canvas.Brush.Color = clHighlight;
        canvas.FillRect(hr);
        canvas.Brush.Style = TBrushStyle::bsClear;
        canvas.Font.SetColor(clHighlightText);
        canvas.TextRect(hr, tx, ty, t);
    } else if (focused) {
        int x = tx + canvas.TextWidth(t.substr(0, static_cast<size_t>(caret_)));
        canvas.Brush.Style = TBrushStyle::bsSolid;
        canvas.Brush.Color = Font()->Color();
        // The caret is a one-pixel bar painted with the text, and appears only when nothing is
        // selected.
        canvas.FillRect(TRect{x, ty, x + 1, ty + lh}.Intersect(r));
    }
}

// ---------------------------------------------------------------------------------------------
// TButton

TButton::TButton(TComponent* owner) : TWinControl(owner) {
    SetTabStop(true);
    SetBounds(0, 0, 75, 25);
}

void TButton::SetDefault(bool d) {
    if (d == default_) return;
    default_ = d;
    Invalidate();
}

void TButton::Click() {
    // The modal result is set before the base class handles the click, so an OnClick handler can
    // still change it.
    if (modalResult_ != 0)
        if (TForm* f = ParentForm()) f->SetModalResult(modalResult_);
    TWinControl::Click();
}

void TButton::KeyDown(uint16_t& key, TShiftState shift) {
    TWinControl::KeyDown(key, shift);
    // A key consumed by the base class is 0 and matches neither value, so it needs no separate
    // test.
    if (key == vkSpace || key == vkReturn) {
        key = 0;
        Click();
    }
}

void TButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TWinControl::MouseDown(button, shift, x, y);
    if (button != TMouseButton::mbLeft) return;
    // tracking_ records that the left button went down here and lasts until its release; pressed_
    // is only the look and changes with the mouse position.
    tracking_ = pressed_ = true;
    Invalidate();
}

void TButton::MouseMove(TShiftState shift, int x, int y) {
    TWinControl::MouseMove(shift, x, y);
    if (!tracking_) return;
    // Dragging off the button raises it and dragging back presses it again, with a repaint only
    // when the look changes.
    bool inside = InsideClient(*this, x, y);
    if (inside != pressed_) {
        pressed_ = inside;
        Invalidate();
    }
}

void TButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TWinControl::MouseUp(button, shift, x, y);
    if (button != TMouseButton::mbLeft) return;
    // Resets the look for the end of the press; this method raises no click itself.
    tracking_ = pressed_ = false;
    Invalidate();
}

void TButton::Paint(TCanvas& canvas) {
    TRect r = ClientRect();
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.Brush.Color = Color();
    canvas.FillRect(r);
    // The focused button takes the default frame; the Default button keeps it while the focus is
    // on anything but another button.
    TForm* form = ParentForm();
    TWinControl* active = form ? form->ActiveControl() : nullptr;
    // The cast gives null both for another kind of control and for no active control, so the
    // Default button is framed in either case.
    bool framed = Focused() || (default_ && !dynamic_cast<TButton*>(active));
    if (framed) {
        canvas.Brush.Color = clWindowFrame;
        canvas.FrameRect(r);
        r = {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
    }
    int shift = 0;
    if (pressed_) {
        canvas.Brush.Color = clBtnShadow;
        canvas.FrameRect(r);
        shift = 1;
    } else {
        DrawRaisedEdge(canvas, r);
    }
    canvas.Font = *Font();
    TSize ext = CaptionExtent(canvas, Caption());
    // The caption moves with the pressed face: a text 30 wide on a button 75 wide starts at 22, or
    // at 23 when pressed.
    int x = (Width() - ext.cx) / 2 + shift;
    int y = (Height() - ext.cy) / 2 + shift;
    DrawCaption(canvas, x, y, Caption(), true, EffectivelyEnabled(), TDisabledLook::Embossed);
    if (Focused()) DrawFocusRect(canvas, {4, 4, Width() - 4, Height() - 4});
}

// ---------------------------------------------------------------------------------------------
// TCheckBox and TRadioButton

namespace {
constexpr int kCheckBoxSize = 13;
constexpr int kRadioSize = 12;
constexpr int kIndicatorGap = 4;

// Paints the caption beside an indicator of the given size and answers where the indicator goes.
TRect PaintIndicatorCaption(TWinControl& c, TCanvas& canvas, TAlignment alignment, int indicator) {
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.Brush.Color = c.Color();
    canvas.FillRect(c.ClientRect());
    // taLeftJustify refers to the caption, so the indicator then goes to the right. For a width of
    // 97 and a 13-pixel box, the box starts at 84; otherwise it starts at 0 and the text at 17.
    bool boxLeft = alignment != TAlignment::taLeftJustify;
    int bx = boxLeft ? 0 : c.Width() - indicator;
    int by = (c.Height() - indicator) / 2;
    canvas.Font = *c.Font();
    TSize ext = CaptionExtent(canvas, c.Caption());
    int tx = boxLeft ? indicator + kIndicatorGap : 0;
    int ty = (c.Height() - ext.cy) / 2;
    DrawCaption(canvas, tx, ty, c.Caption(), true, c.EffectivelyEnabled(), TDisabledLook::Grey);
    // The focus rectangle surrounds the text alone, so a control without a caption shows no focus
    // mark.
    if (c.Focused() && ext.cx > 0) DrawFocusRect(canvas, {tx - 1, ty, tx + ext.cx + 1, ty + ext.cy});
    return {bx, by, bx + indicator, by + indicator};
}
}  // namespace

TCheckBox::TCheckBox(TComponent* owner) : TWinControl(owner) {
    SetParentColorDefault(true);
    SetTabStop(true);
    SetBounds(0, 0, 97, 17);
}

void TCheckBox::SetState(TCheckBoxState s) {
    if (s == state_) return;
    state_ = s;
    Invalidate();
    // Calls the base version explicitly: the class's own Click would toggle the state again. This
    // also means that a state set by the program fires OnClick.
    TControl::Click();
}

void TCheckBox::SetAlignment(TAlignment a) {
    alignment_ = a;
    Invalidate();
}

// With allowGrayed_ the cycle is unchecked, grayed, checked, unchecked. A grayed box goes on to
// checked even if allowGrayed_ is off, so it cannot get stuck.
void TCheckBox::Toggle() {
    switch (state_) {
        case TCheckBoxState::cbUnchecked:
            SetState(allowGrayed_ ? TCheckBoxState::cbGrayed : TCheckBoxState::cbChecked);
            break;
        case TCheckBoxState::cbChecked:
            SetState(TCheckBoxState::cbUnchecked);
            break;
        case TCheckBoxState::cbGrayed:
            SetState(TCheckBoxState::cbChecked);
            break;
    }
}

// The state change itself fires OnClick.
void TCheckBox::Click() {
    Toggle();
}

void TCheckBox::KeyDown(uint16_t& key, TShiftState shift) {
    TWinControl::KeyDown(key, shift);
    if (key == vkSpace) {
        key = 0;
        Click();
    }
}

void TCheckBox::Paint(TCanvas& canvas) {
    // This has to come first, because it fills the whole client area before the box is drawn.
    TRect box = PaintIndicatorCaption(*this, canvas, alignment_, kCheckBoxSize);
    bool enabled = EffectivelyEnabled();
    bool grayed = state_ == TCheckBoxState::cbGrayed;
    DrawSunkenEdge(canvas, box);
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.Brush.Color = enabled && !grayed ? clWindow : clBtnFace;
    canvas.FillRect(box);
    if (state_ != TCheckBoxState::cbUnchecked)
        DrawCheckMark(canvas, box.Left + 1, box.Top + 1, enabled && !grayed ? clWindowText : clGrayText);
}

TRadioButton::TRadioButton(TComponent* owner) : TWinControl(owner) {
    SetParentColorDefault(true);
    SetBounds(0, 0, 113, 17);
}

// Checking a button clears the other radio buttons of the same parent, so each parent forms one
// group. Unchecking leaves the siblings alone and fires no click, so a group can have nothing
// checked.
void TRadioButton::SetChecked(bool c) {
    if (c == checked_) return;
    checked_ = c;
    // Only a checked button is a tab stop, so Tab enters the group at the current choice.
    SetTabStop(c);
    Invalidate();
    if (!c) return;
    if (TWinControl* p = Parent()) {
        for (TControl* sibling : p->ControlList()) {
            auto* rb = dynamic_cast<TRadioButton*>(sibling);
            if (!rb || rb == this || !rb->checked_) continue;
            // The field is written directly and the sibling gets no click of its own. All siblings
            // are cleared before the click below, so its handler sees the finished group.
            rb->checked_ = false;
            rb->SetTabStop(false);
            rb->Invalidate();
        }
    }
    TControl::Click();
}

void TRadioButton::SetAlignment(TAlignment a) {
    alignment_ = a;
    Invalidate();
}

void TRadioButton::Click() {
    // Clicking a button that is already checked does nothing, because SetChecked returns early and
    // fires no OnClick.
    SetChecked(true);
}

void TRadioButton::KeyDown(uint16_t& key, TShiftState shift) {
    TWinControl::KeyDown(key, shift);
    if (key == vkSpace) {
        key = 0;
        Click();
    }
}

void TRadioButton::Paint(TCanvas& canvas) {
    TRect r = PaintIndicatorCaption(*this, canvas, alignment_, kRadioSize);
    bool enabled = EffectivelyEnabled();
    canvas.Pen.Style = TPenStyle::psSolid;
    canvas.Pen.Width = 1;
    canvas.Pen.Color = clBtnShadow;
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.Brush.Color = enabled ? clWindow : clBtnFace;
    canvas.Ellipse(r.Left, r.Top, r.Right, r.Bottom);
    if (checked_) {
        canvas.Pen.Style = TPenStyle::psClear;
        canvas.Brush.Color = enabled ? clWindowText : clGrayText;
        // Four pixels off each side of the 12-pixel circle leave a dot 4 pixels across.
        canvas.Ellipse(r.Left + 4, r.Top + 4, r.Right - 4, r.Bottom - 4);
    }
}

// ---------------------------------------------------------------------------------------------
// TComboBox and its drop-down list

// The list of an open combo box: a popup of the form (it has no parent), placed under the box in
// the form's coordinates. It shows at most DropDownCount items and scrolls to keep the highlighted
// one in view.
class TComboListBox : public TWinControl {
public:
    // No owner is passed because the combo box holds the list in list_. It resets list_ in its own
    // destructor, so combo_ stays valid for the list's lifetime.
    explicit TComboListBox(TComboBox* combo) : TWinControl(nullptr), combo_(combo) {}

    // Sizes and places the list, then hands it to the form as its popup. ItemsChanged calls it
    // again on an open list, so everything that depends on the items is recomputed here. Without a
    // form it answers false and shows nothing.
    bool Open() {
        TForm* form = combo_->ParentForm();
        if (!form) return false;
        Font()->Assign(*combo_->Font());
        int ih = ItemHeight();
        int count = combo_->items_.Count();
        // An empty list still gets one blank row. With 20 items, a limit of 8 and rows 15 high,
        // the height is 8 * 15 plus 2 for the border, or 122.
        int rows = std::max(1, std::min(count, combo_->dropDownCount_));
        int h = rows * ih + 2;
        TPoint o = combo_->ClientOrigin();
        int top = o.Y + combo_->Height();
        // The list goes above the box only if it does not fit below and does fit above. In a form
        // 300 high, a box at 270 of height 21 would put a list of 122 at 291, so it opens at 148
        // instead.
        if (top + h > form->ClientHeight() && o.Y - h >= 0) top = o.Y - h;
        SetBounds(o.X, top, combo_->Width(), h);
        rows_ = rows;
        first_ = 0;
        highlight_ = combo_->itemIndex_;
        // first_ was just reset, so this scrolls to the selected item: item 12 with 8 rows makes
        // item 5 the first one shown.
        KeepInView();
        form->SetPopup(this);
        return true;
    }

    int ItemHeight() const { return LineHeight(*Font()) + 2; }

    // The item under a point of the list, or -1.
    int ItemAt(int x, int y) const {
        if (!InsideClient(*this, x, y)) return -1;
        int i = first_ + (y - 1) / ItemHeight();
        // The test of y is needed because integer division rounds towards zero: on the top border,
        // y = 0 would otherwise count as the first row.
        if (y < 1 || i >= combo_->items_.Count()) return -1;
        return i;
    }

    void Highlight(int i) {
        int count = combo_->items_.Count();
        if (count == 0) return;
        // Clamping lets the key handler pass indexes beyond either end, as Page Up and Page Down
        // do.
        i = std::clamp(i, 0, count - 1);
        if (i == highlight_) return;
        highlight_ = i;
        KeepInView();
        // The list has no parent of its own, so the repaint is requested through the combo box.
        combo_->Invalidate();
    }

    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override {
        TWinControl::MouseDown(button, shift, x, y);
        if (int i = ItemAt(x, y); i >= 0) Highlight(i);
    }

    void MouseMove(TShiftState shift, int x, int y) override {
        TWinControl::MouseMove(shift, x, y);
        if (int i = ItemAt(x, y); i >= 0) Highlight(i);
    }

    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override {
        TWinControl::MouseUp(button, shift, x, y);
        if (button != TMouseButton::mbLeft) return;
        if (int i = ItemAt(x, y); i >= 0) combo_->SelectByUser(i);
    }

    void KeyDown(uint16_t& key, TShiftState shift) override {
        int count = combo_->items_.Count();
        switch (key) {
            case vkUp:
                // With nothing highlighted, Up starts at the first item; Down gets there by
                // itself, since -1 + 1 is 0.
                Highlight(highlight_ < 0 ? 0 : highlight_ - 1);
                break;
            case vkDown:
                Highlight(highlight_ + 1);
                break;
            case vkHome:
                Highlight(0);
                break;
            case vkEnd:
                Highlight(count - 1);
                break;
            case vkPrior:
                Highlight(highlight_ - rows_);
                break;
            case vkNext:
                Highlight(highlight_ + rows_);
                break;
            case vkReturn:
                // Enter with no valid highlight just closes the list and leaves the selection as
                // it was.
                if (highlight_ >= 0 && highlight_ < count)
                    combo_->SelectByUser(highlight_);
                else
                    combo_->SetDroppedDown(false);
                break;
            case vkEscape:
            case vkTab:
                combo_->SetDroppedDown(false);
                break;
            default:
                return;
        }
        // Reached by every case except the default, which returns with the key untouched for the
        // caller.
        key = 0;
    }

    void Paint(TCanvas& canvas) override {
        TRect r = ClientRect();
        canvas.Brush.Style = TBrushStyle::bsSolid;
        canvas.Brush.Color = clWindowFrame;
        canvas.FrameRect(r);
        TRect inner{1, 1, Width() - 1, Height() - 1};
        canvas.Brush.Color = clWindow;
        canvas.FillRect(inner);
        canvas.Font = *Font();
        int ih = ItemHeight();
        int lh = canvas.TextHeight(std::string());
        int count = combo_->items_.Count();
        for (int i = first_; i < count && i < first_ + rows_; ++i) {
            TRect row{inner.Left, inner.Top + (i - first_) * ih, inner.Right, inner.Top + (i - first_ + 1) * ih};
            bool lit = i == highlight_;
            if (lit) {
                canvas.Brush.Style = TBrushStyle::bsSolid;
                canvas.Brush.Color = clHighlight;
                canvas.FillRect(row);
            }
            canvas.Brush.Style = TBrushStyle::bsClear;
            canvas.Font.SetColor(lit ? clHighlightText : Font()->Color());
            canvas.TextRect(row.Intersect(inner), row.Left + 2, row.Top + (ih - lh) / 2, combo_->items_[i]);
        }
    }

private:
    void KeepInView() {
        // Without a highlight there is no row to show, and the first test below would make first_
        // negative.
        if (highlight_ < 0) return;
        if (highlight_ < first_) first_ = highlight_;
        if (highlight_ >= first_ + rows_) first_ = highlight_ - rows_ + 1;
    }

    TComboBox* combo_;
    int highlight_ = -1;
    int first_ = 0;  // first item shown
    int rows_ = 1;
};

TComboBox::TComboBox(TComponent* owner) : TWinControl(owner) {
    SetColorDefault(clWindow);
    SetTabStop(true);
    SetBounds(0, 0, 145, 21);
    // The handler captures this, so the destructor has to detach it before the members go away.
    items_.OnChange = [this] { ItemsChanged(); };
}

TComboBox::~TComboBox() {
    items_.OnChange = nullptr;
    // The form must drop its popup pointer before the list is freed below. ParentForm() is not
    // null here, since DroppedDown() has already checked it.
    if (DroppedDown()) ParentForm()->SetPopup(nullptr);
    list_.reset();
}

void TComboBox::SetStyle(TComboBoxStyle s) {
    if (s == style_) return;
    style_ = s;
    // In the list style the text must be that of the selected item, so text typed earlier is
    // dropped if no item is selected.
    if (s == TComboBoxStyle::csDropDownList) TControl::SetText(itemIndex_ >= 0 ? items_[itemIndex_] : std::string());
    Invalidate();
}

void TComboBox::SetCtl3D(bool c) {
    if (c == ctl3D_) return;
    ctl3D_ = c;
    Invalidate();
}

void TComboBox::SetItemIndex(int i) {
    if (i < -1 || i >= items_.Count()) throw Exception("Combo box item index out of range (" + IntToStr(i) + ")");
    itemIndex_ = i;
    // Uses the base version because the class's own SetText calls SetItemIndex in the list style,
    // and the two would call each other without end. An index of -1 clears the text.
    TControl::SetText(i >= 0 ? items_[i] : std::string());
    Invalidate();
}

void TComboBox::SetText(const std::string& text) {
    if (style_ == TComboBoxStyle::csDropDownList) {
        // Text that matches no item gives -1 and so clears the selection.
        SetItemIndex(items_.IndexOf(text));
        return;
    }
    TControl::SetText(text);
    itemIndex_ = items_.IndexOf(text);
}

void TComboBox::ItemsChanged() {
    // The index is kept as a number and does not follow its old string. Only an index past the new
    // end is reset; the list style then takes its text from whatever item is now at that position.
    if (itemIndex_ >= items_.Count()) itemIndex_ = -1;
    if (style_ == TComboBoxStyle::csDropDownList)
        TControl::SetText(itemIndex_ >= 0 ? items_[itemIndex_] : std::string());
    if (DroppedDown()) {
        // Reopening recomputes the list's height for the new items.
        list_->Open();
    }
    Invalidate();
}

// Closes the list and stores the choice before any event, so handlers see the final state.
// OnChange fires only for a different item, OnSelect also when the same one is chosen again.
void TComboBox::SelectByUser(int index) {
    if (index < -1 || index >= items_.Count())
        throw Exception("Combo box item index out of range (" + IntToStr(index) + ")");
    SetDroppedDown(false);
    bool changed = index != itemIndex_;
    SetItemIndex(index);
    if (changed && OnChange) OnChange(this);
    if (OnSelect) OnSelect(this);
}

bool TComboBox::DroppedDown() const {
    TForm* form = ParentForm();
    // The form's popup is the sole record of the open state, so the answer stays right if the form
    // replaces or closes the popup itself.
    return list_ && form && form->Popup() == list_.get();
}

void TComboBox::SetDroppedDown(bool open) {
    if (open == DroppedDown()) return;
    if (open) {
        // The list is created at the first opening and kept for later ones.
        if (!list_) list_ = std::make_unique<TComboListBox>(this);
        list_->Open();
    } else if (TForm* form = ParentForm()) {
        form->SetPopup(nullptr);
    }
    Invalidate();
}

bool TComboBox::ToList(int x, int y, int& lx, int& ly) const {
    if (!DroppedDown()) return false;
    TPoint o = ClientOrigin();
    // Goes through form coordinates: for a box at y = 50 and a list at y = 71, a mouse position of
    // 30 in the box is 9 in the list.
    lx = x + o.X - list_->Left();
    ly = y + o.Y - list_->Top();
    return InsideClient(*list_, lx, ly);
}

void TComboBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TWinControl::MouseDown(button, shift, x, y);
    if (button == TMouseButton::mbLeft) SetDroppedDown(!DroppedDown());
}

// While the button that opened the list is held, the list follows the mouse and a release on an
// item chooses it.
void TComboBox::MouseMove(TShiftState shift, int x, int y) {
    TWinControl::MouseMove(shift, x, y);
    int lx, ly;
    if (ToList(x, y, lx, ly)) list_->MouseMove(shift, lx, ly);
}

void TComboBox::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TWinControl::MouseUp(button, shift, x, y);
    int lx, ly;
    if (button == TMouseButton::mbLeft && ToList(x, y, lx, ly)) {
        if (int i = list_->ItemAt(lx, ly); i >= 0) SelectByUser(i);
    }
}

void TComboBox::DoExit() {
    // An open list must not outlast the focus.
    SetDroppedDown(false);
    TWinControl::DoExit();
}

void TComboBox::KeyDown(uint16_t& key, TShiftState shift) {
    TWinControl::KeyDown(key, shift);
    if (key == 0) return;
    constexpr uint16_t vkF4 = 115;
    if ((key == vkDown && (shift & ssAlt)) || key == vkF4) {
        key = 0;
        SetDroppedDown(true);
        return;
    }
    int count = items_.Count();
    int next = itemIndex_;
    switch (key) {
        case vkUp:
            // With nothing selected, Up chooses the first item; from item 0 it gives -1, which is
            // clamped back to 0 below.
            next = itemIndex_ < 0 ? 0 : itemIndex_ - 1;
            break;
        case vkDown:
            next = itemIndex_ + 1;
            break;
        case vkHome:
            next = 0;
            break;
        case vkEnd:
            next = count - 1;
            break;
        case vkBack:
            // Backspace edits text only in the style that allows typing, and is consumed only if
            // there is a character to remove.
            if (style_ == TComboBoxStyle::csDropDown && !Text().empty()) {
                key = 0;
                std::string t = Text();
                t.pop_back();
                SetText(t);
                if (OnChange) OnChange(this);
            }
            return;
        default:
            return;
    }
    key = 0;
    if (count == 0) return;
    next = std::clamp(next, 0, count - 1);
    // At either end the clamped index equals the current one, so no event fires.
    if (next != itemIndex_) SelectByUser(next);
}

void TComboBox::KeyPress(char& key) {
    TWinControl::KeyPress(key);
    auto u = static_cast<unsigned char>(key);
    if (u < 0x20 || u == 0x7F) return;
    if (style_ == TComboBoxStyle::csDropDown) {
        // Typed characters are added at the end, since this control keeps no caret position.
        // SetText also selects an item that matches the new text exactly.
        SetText(Text() + key);
        if (OnChange) OnChange(this);
        return;
    }
    // A drop-down list jumps to the next item starting with the typed letter.
    int count = items_.Count();
    for (int step = 1; step <= count; ++step) {
        // The search starts after the current item and wraps round: from item 2 of 5 it tries 3,
        // 4, 0, 1 and 2. With no selection it starts at 0. Ending on the current item fires no
        // event.
        int i = ((itemIndex_ < 0 ? -1 : itemIndex_) + step) % count;
        const std::string& s = items_[i];
        if (!s.empty() && Cp1250Lower(s[0]) == Cp1250Lower(key)) {
            if (i != itemIndex_) SelectByUser(i);
            return;
        }
    }
}

void TComboBox::Paint(TCanvas& canvas) {
    TRect r = ClientRect();
    if (ctl3D_) {
        DrawSunkenEdge(canvas, r);
    } else {
        canvas.Brush.Style = TBrushStyle::bsSolid;
        canvas.Brush.Color = clWindowFrame;
        canvas.FrameRect(r);
        r = {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
    }
    bool enabled = EffectivelyEnabled();
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.Brush.Color = Color();
    canvas.FillRect(r);

    constexpr int kButtonWidth = 16;
    // In a very narrow box the button shrinks instead of reaching past the left border.
    TRect button{std::max(r.Left, r.Right - kButtonWidth), r.Top, r.Right, r.Bottom};
    canvas.Brush.Color = clBtnFace;
    canvas.FillRect(button);
    TRect face = button;
    if (DroppedDown()) {
        canvas.Brush.Color = clBtnShadow;
        canvas.FrameRect(face);
        face = {face.Left + 1, face.Top + 1, face.Right, face.Bottom};
    } else {
        DrawRaisedEdge(canvas, face);
    }
    DrawArrow(canvas, face, TArrowDirection::Down, 4, enabled ? clBtnText : clGrayText);

    TRect field{r.Left, r.Top, button.Left, r.Bottom};
    canvas.Font = *Font();
    int lh = canvas.TextHeight(std::string());
    int ty = field.Top + (field.Height() - lh) / 2;
    // While the list is open it shows the highlight itself, so the field shows neither the
    // highlight nor the focus rectangle.
    bool lit = Focused() && enabled && !DroppedDown() && !Text().empty();
    TColor textColor = enabled ? Font()->Color() : clGrayText;
    if (lit) {
        TRect hr{field.Left + 1, field.Top + 1, field.Right - 1, field.Bottom - 1};
        canvas.Brush.Style = TBrushStyle::bsSolid;
        canvas.Brush.Color = clHighlight;
        canvas.FillRect(hr);
        textColor = clHighlightText;
    }
    canvas.Brush.Style = TBrushStyle::bsClear;
    canvas.Font.SetColor(textColor);
    canvas.TextRect(field, field.Left + 2, ty, Text());
    if (Focused() && enabled && !DroppedDown())
        DrawFocusRect(canvas, {field.Left + 1, field.Top + 1, field.Right - 1, field.Bottom - 1});
}

// ---------------------------------------------------------------------------------------------
// TGroupBox

TGroupBox::TGroupBox(TComponent* owner) : TWinControl(owner) {
    SetParentColorDefault(true);
    SetBounds(0, 0, 185, 105);
}

int TGroupBox::CaptionHeight() const {
    return LineHeight(*Font());
}

TRect TGroupBox::AlignArea() const {
    // The limits keep the area from turning inside out in a tiny box: a width of 3 gives a right
    // edge of 2, not 1.
    return {2, CaptionHeight(), std::max(2, Width() - 2), std::max(CaptionHeight(), Height() - 2)};
}

void TGroupBox::CaptionChanged() {
    // The caption's height depends on the font alone, so new text does not move the aligned
    // children.
    Invalidate();
}

void TGroupBox::FontChanged() {
    // The font sets the caption height and with it the top of AlignArea, so the children have to
    // be placed again.
    Realign();
    Invalidate();
}

void TGroupBox::Paint(TCanvas& canvas) {
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.Brush.Color = Color();
    canvas.FillRect(ClientRect());
    canvas.Font = *Font();
    int th = CaptionHeight();
    // The frame's top line runs through the middle of the caption: with a height of 13 it lies at
    // y = 6.
    DrawEtchedFrame(canvas, {0, th / 2, Width(), Height()});
    if (Caption().empty()) return;
    // The caption interrupts the frame, with a two-pixel gap at each side of the text.
    TSize ext = CaptionExtent(canvas, Caption());
    canvas.Brush.Color = Color();
    // The text starts at 8, so a caption 40 wide covers 8 to 48 and the cleared part runs from 6
    // to 50.
    canvas.FillRect({6, 0, 10 + ext.cx, ext.cy});
    DrawCaption(canvas, 8, 0, Caption(), true, EffectivelyEnabled(), TDisabledLook::Grey);
}
