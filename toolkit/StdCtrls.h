#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/Controls.h"

// The standard controls: labels, edits, push buttons, check boxes, radio buttons, combo boxes and
// group boxes. Texts are CP1250.

// A list of texts. OnChange fires after every change (not for a Clear of an empty list).
// Indices outside 0 .. Count() - 1 throw Exception ("List index out of bounds (5)").
class TStrings {
public:
    TStrings() = default;
    TStrings(const TStrings&) = delete;
    TStrings& operator=(const TStrings&) = delete;

    int Add(const std::string& s);                 // answers the new index
    void Insert(int index, const std::string& s);  // 0 .. Count()
    void Delete(int index);
    void Clear();
    int Count() const { return static_cast<int>(items_.size()); }
    const std::string& Strings(int i) const;
    void SetStrings(int i, const std::string& s);
    const std::string& operator[](int i) const { return Strings(i); }
    // Exact comparison; -1 when absent.
    int IndexOf(const std::string& s) const;
    // Copies the texts (not OnChange); fires OnChange once.
    void Assign(const TStrings& other);

    std::function<void()> OnChange;

private:
    void Check(int i, int limit) const;
    void Changed() {
        if (OnChange) OnChange();
    }
    std::vector<std::string> items_;
};

// Static text. With AutoSize (the default) the label takes the size of its text whenever the
// caption, the font, AutoSize, WordWrap or ShowAccelChar change: lines split at '\n' (and, with
// WordWrap, at blanks to fit the current width, which is then kept), width of the widest line,
// height of all lines; an empty caption measures as one blank. The left edge stays, except that a
// right-justified label keeps its right edge. An aligned label is put back by its parent's
// alignment. Measuring needs no painting. 65 x 17 before the first sizing; follows its parent's
// colour.
class TLabel : public TGraphicControl {
public:
    explicit TLabel(TComponent* owner);

    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool a);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a);
    TTextLayout Layout() const { return layout_; }
    void SetLayout(TTextLayout l);
    // Not filled with Color: whatever lies below shows through.
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool t);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool w);
    // "&" marks the next character as the accelerator (drawn underlined, not shown itself).
    bool ShowAccelChar() const { return showAccelChar_; }
    void SetShowAccelChar(bool s);

    // Sizes the label to its text now (nothing without AutoSize).
    void AdjustBounds();

protected:
    void Paint() override;
    void CaptionChanged() override;
    void FontChanged() override;

private:
    // The lines drawn for the caption, accelerator markers still in them.
    std::vector<std::string> Lines(int wrapWidth) const;
    std::string Displayed(const std::string& line, int* underlined) const;

    bool autoSize_ = true;
    TAlignment alignment_ = TAlignment::taLeftJustify;
    TTextLayout layout_ = TTextLayout::tlTop;
    bool transparent_ = false;
    bool wordWrap_ = false;
    bool showAccelChar_ = true;
};

// A one-line text field. Text() is the control's text (TControl::Text); every change fires
// OnChange, from code or from typing. Setting the text from code puts the caret at the start and
// clears Modified; typing sets Modified. Keys: Left, Right, Home, End move the caret (with Shift
// they extend the selection); Backspace and Delete remove (not when ReadOnly); printable
// characters replace the selection (not when ReadOnly; MaxLength > 0 limits what typing can
// make). Entering selects everything when AutoSelect; a mouse press puts the caret at the
// character clicked. 121 wide; with AutoSize its height follows the font and the border.
class TEdit : public TWinControl {
public:
    explicit TEdit(TComponent* owner);
    ~TEdit() override;
    bool AcceptsFocus() const override { return true; }

    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool r) { readOnly_ = r; }
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int n) { maxLength_ = n < 0 ? 0 : n; }
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle b);
    bool Ctl3D() const { return ctl3D_; }
    void SetCtl3D(bool c);
    bool AutoSelect() const { return autoSelect_; }
    void SetAutoSelect(bool a) { autoSelect_ = a; }
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool a);

    // The selection is SelLength characters from SelStart; with length 0, SelStart is the caret.
    int SelStart() const;
    void SetSelStart(int pos);  // clears the selection
    int SelLength() const;
    void SetSelLength(int length);
    std::string SelText() const;
    // Replaces the selection (regardless of ReadOnly and MaxLength, as code may).
    void SetSelText(const std::string& text);
    void SelectAll();
    void ClearSelection();
    // The clipboard (through the backend). Cutting and pasting act as the user and so respect
    // ReadOnly; a pasted text keeps its first line only, without control characters, and is cut
    // short where MaxLength would be exceeded.
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    bool Modified() const { return modified_; }
    void SetModified(bool m) { modified_ = m; }

    TNotifyEvent OnChange;
    // Set by an up-down whose associate this edit is: Up and Down arrive there first, and the
    // up-down hears of the edit's destruction.
    std::function<void(uint16_t& key)> ArrowKeyHandler;
    std::function<void()> BuddyDestroyed;

    void KeyDown(uint16_t& key, TShiftState shift) override;
    void KeyPress(char& key) override;
    void DoEnter() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void Paint(TCanvas& canvas) override;

protected:
    void CaptionChanged() override;
    void FontChanged() override;

private:
    int BorderSize() const;  // pixels of border on each side
    void AdjustHeight();
    // Replaces [from, to) by text as the user: moves the caret after it and sets Modified.
    void UserReplace(int from, int to, const std::string& text);
    void MoveCaret(int pos, bool extend);
    // The start of the word before the caret position pos (Ctrl+Left), the start of the next word
    // after it (Ctrl+Right), and the selection of the run of like characters (a word, blanks or
    // punctuation) that holds the character of that index (a double click).
    int WordStartBefore(int pos) const;
    int WordEndAfter(int pos) const;
    void SelectWordAt(int index);
    // The caret position nearest to x, and the character whose cell holds x (the last one right of
    // the text; -1 when there is no text).
    int CharAtX(int x);
    int CharUnderX(int x);
    void ScrollToCaret();

    bool readOnly_ = false;
    int maxLength_ = 0;
    TBorderStyle borderStyle_ = TBorderStyle::bsSingle;
    bool ctl3D_ = true;
    bool autoSelect_ = true;
    bool autoSize_ = true;
    bool modified_ = false;
    bool userEditing_ = false;
    int anchor_ = 0;  // the fixed end of the selection
    int caret_ = 0;   // the moving end
    int scroll_ = 0;  // pixels of text scrolled out at the left
};

// A push button. Click() first gives its form ModalResult() when that is not zero, then fires
// OnClick. Space and Return click the focused button; the form's Return and Esc keys click the
// Default and Cancel buttons. 75 x 25.
class TButton : public TWinControl {
public:
    explicit TButton(TComponent* owner);
    bool AcceptsFocus() const override { return true; }

    int ModalResult() const { return modalResult_; }
    void SetModalResult(int r) { modalResult_ = r; }
    bool Default() const { return default_; }
    void SetDefault(bool d);
    bool Cancel() const { return cancel_; }
    void SetCancel(bool c) { cancel_ = c; }

    void Click() override;
    void KeyDown(uint16_t& key, TShiftState shift) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void Paint(TCanvas& canvas) override;

private:
    int modalResult_ = 0;
    bool default_ = false;
    bool cancel_ = false;
    bool tracking_ = false;  // the left button went down here and is still held
    bool pressed_ = false;   // held and inside: drawn pressed in
};

enum class TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

// A check box with its caption. Changing the state, from code or by the user, fires OnClick when
// the state really changes (and only then). A click or Space toggles: unchecked -> checked (or
// grayed when AllowGrayed) -> unchecked; grayed -> checked. 97 x 17; follows its parent's colour.
class TCheckBox : public TWinControl {
public:
    explicit TCheckBox(TComponent* owner);
    bool AcceptsFocus() const override { return true; }

    bool Checked() const { return state_ == TCheckBoxState::cbChecked; }
    void SetChecked(bool c) { SetState(c ? TCheckBoxState::cbChecked : TCheckBoxState::cbUnchecked); }
    TCheckBoxState State() const { return state_; }
    void SetState(TCheckBoxState s);
    bool AllowGrayed() const { return allowGrayed_; }
    void SetAllowGrayed(bool a) { allowGrayed_ = a; }
    // taRightJustify: box at the left, caption to its right; taLeftJustify: the other way round.
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a);

    void Toggle();
    void Click() override;
    void KeyDown(uint16_t& key, TShiftState shift) override;
    void Paint(TCanvas& canvas) override;

private:
    TCheckBoxState state_ = TCheckBoxState::cbUnchecked;
    bool allowGrayed_ = false;
    TAlignment alignment_ = TAlignment::taRightJustify;
};

// A radio button. Checking it (from code or by a click or Space) unchecks every other radio
// button of the same parent and fires OnClick; checking a checked one does nothing, and unchecking
// from code fires nothing. Only the checked button of a group is a tab stop. 113 x 17.
class TRadioButton : public TWinControl {
public:
    explicit TRadioButton(TComponent* owner);
    bool AcceptsFocus() const override { return true; }

    bool Checked() const { return checked_; }
    void SetChecked(bool c);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a);

    void Click() override;
    void KeyDown(uint16_t& key, TShiftState shift) override;
    void Paint(TCanvas& canvas) override;

private:
    bool checked_ = false;
    TAlignment alignment_ = TAlignment::taRightJustify;
};

enum class TComboBoxStyle { csDropDown, csDropDownList };

class TComboListBox;

// A combo box: a field showing the selected item and a list that drops down below it. ItemIndex
// is -1 or an index into Items; setting it from code sets the text and fires nothing. Choosing an
// item as the user (a click in the list, Return on the highlighted item, Up/Down on the closed
// box, SelectByUser) fires OnChange when the index changed and OnSelect always. With
// csDropDownList the text is always the selected item; with csDropDown it may also be typed.
// 145 x 21.
class TComboBox : public TWinControl {
public:
    explicit TComboBox(TComponent* owner);
    ~TComboBox() override;
    bool AcceptsFocus() const override { return true; }

    TComboBoxStyle Style() const { return style_; }
    void SetStyle(TComboBoxStyle s);
    TStrings* Items() { return &items_; }
    const TStrings* Items() const { return &items_; }
    int ItemIndex() const { return itemIndex_; }
    // -1 or a valid index; anything else throws Exception.
    void SetItemIndex(int i);
    // A drop-down list selects the item with that text (or none); a drop-down box keeps the text
    // and selects the item with exactly that text, if any.
    void SetText(const std::string& text);
    int DropDownCount() const { return dropDownCount_; }
    void SetDropDownCount(int n) { dropDownCount_ = n < 1 ? 1 : n; }
    // A sunken 3-D field (the default) or a flat one with a one-pixel black frame.
    bool Ctl3D() const { return ctl3D_; }
    void SetCtl3D(bool c);

    // The same effects as the user choosing that item (-1 .. Count() - 1, else Exception).
    void SelectByUser(int index);
    bool DroppedDown() const;
    // Opens the list under the box (the box must be on a form) or closes it.
    void SetDroppedDown(bool open);

    TNotifyEvent OnChange;
    TNotifyEvent OnSelect;

    void KeyDown(uint16_t& key, TShiftState shift) override;
    void KeyPress(char& key) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void DoExit() override;
    void Paint(TCanvas& canvas) override;

private:
    friend class TComboListBox;
    void ItemsChanged();
    // Turns a point in this box's coordinates into one in the open list's, if it lies on it.
    bool ToList(int x, int y, int& lx, int& ly) const;

    TComboBoxStyle style_ = TComboBoxStyle::csDropDown;
    TStrings items_;
    int itemIndex_ = -1;
    int dropDownCount_ = 8;
    bool ctl3D_ = true;
    std::unique_ptr<TComboListBox> list_;
};

// A frame with a caption in its top edge; its children are placed relative to its top-left
// corner, and aligned children stay inside the frame. 185 x 105; follows its parent's colour.
class TGroupBox : public TWinControl {
public:
    explicit TGroupBox(TComponent* owner);
    TRect AlignArea() const override;
    void Paint(TCanvas& canvas) override;

protected:
    void CaptionChanged() override;
    void FontChanged() override;
    int CaptionHeight() const;
};
