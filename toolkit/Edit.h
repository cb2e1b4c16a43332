#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "toolkit/Controls.h"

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
    // Not 0: every character is shown as this one (a password), and nothing is copied or cut out.
    char PasswordChar() const { return passwordChar_; }
    void SetPasswordChar(char c);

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
    // What is drawn and measured: the text, or as many PasswordChar.
    std::string Shown() const;

    bool readOnly_ = false;
    int maxLength_ = 0;
    TBorderStyle borderStyle_ = TBorderStyle::bsSingle;
    bool ctl3D_ = true;
    bool autoSelect_ = true;
    bool autoSize_ = true;
    char passwordChar_ = 0;
    bool modified_ = false;
    bool userEditing_ = false;
    int anchor_ = 0;  // the fixed end of the selection
    int caret_ = 0;   // the moving end
    int scroll_ = 0;  // pixels of text scrolled out at the left
};
