/*
 * Writes the settings of a module's panel as "name=value; " text and puts such text back into the
 * controls. Both directions find the controls through SettingsControls, which flattens nested
 * containers into one list. Restoring first converts and resolves every pair, then sorts the
 * usable ones by kind of control, and only then sets them. A pair that does not fit is reported in
 * `skipped` and does not stop the others. Names and values are CP1250 on the controls' side and
 * UTF-8 in the text.
 */
#include "session/PanelSettings.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>

#include "toolkit/ComCtrls.h"
#include "toolkit/Cp1250.h"
#include "toolkit/ExtCtrls.h"
#include "toolkit/StdCtrls.h"
#include "toolkit/SysUtils.h"

namespace {

template <class T>
bool Is(const TControl* c) {
    return IsExactly<T>(c);
}

// Goes depth first in the container's own order. Only panels and group boxes are entered; another
// control comes out as one entry, whatever it may contain.
void Walk(const TWinControl* container, std::vector<TControl*>& out) {
    for (TControl* c : container->ControlList()) {
        if (Is<TPanel>(c) || Is<TGroupBox>(c))
            Walk(static_cast<const TWinControl*>(c), out);
        else
            out.push_back(c);
    }
}

bool IsSetting(const TControl* c) {
    return Is<TEdit>(c) || Is<TUpDown>(c) || Is<TComboBox>(c) || Is<TCheckBox>(c) || Is<TRadioButton>(c) ||
           Is<TRadioGroup>(c);
}

// Takes an optional minus and digits, nothing else: "007" gives 7, while "+7", " 7" and "-" are
// refused. `value` is left alone on failure.
bool ParseInt(const std::string& text, int& value) {
    // Eleven characters are the length of "-2147483648". The limit keeps stoll from overflowing;
    // "99999999999" still passes it and is refused by the range test below.
    if (text.empty() || text.size() > 11) return false;
    size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size()) return false;
    for (size_t k = i; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9') return false;
    const long long v = std::stoll(text);
    if (v < INT32_MIN || v > INT32_MAX) return false;
    value = static_cast<int>(v);
    return true;
}

// 0: switches (check boxes, radio buttons, radio groups), 1: lists, 2: spins, 3: free edits.
int Stage(const TControl* c) {
    if (Is<TCheckBox>(c) || Is<TRadioButton>(c) || Is<TRadioGroup>(c)) return 0;
    if (Is<TComboBox>(c)) return 1;
    if (Is<TUpDown>(c)) return 2;
    return 3;
}

}  // namespace

// A null panel gives an empty list, so the searches built on this find nothing instead of failing.
// The pointers belong to the panel and are good only as long as its controls exist.
std::vector<TControl*> SettingsControls(const TWinControl* panel) {
    std::vector<TControl*> controls, settings;
    if (panel) Walk(panel, controls);
    for (TControl* c : controls)
        if (IsSetting(c)) settings.push_back(c);
    return settings;
}

TControl* FindSettingControl(const TWinControl* panel, const std::string& name) {
    const std::vector<TControl*> controls = SettingsControls(panel);
    // The name as given is tried on all controls before the prefixed one, so "Speed" finds a
    // control "Speed" even when "TolvamirSpeed" stands earlier on the panel.
    for (const std::string& candidate : {name, "Tolvamir" + name})
        for (TControl* c : controls)
            if (c->Name() == candidate) return c;
    return nullptr;
}

// RestorePanelSettings has to accept what this writes, so the two change together. A list is
// stored by its text and not its position, while a radio group is stored by its index.
std::string SettingValue(const TControl* c) {
    if (Is<TEdit>(c) || Is<TComboBox>(c)) return c->Text();
    if (Is<TUpDown>(c)) return IntToStr(static_cast<const TUpDown*>(c)->Position());
    if (Is<TCheckBox>(c)) return static_cast<const TCheckBox*>(c)->Checked() ? "1" : "0";
    if (Is<TRadioButton>(c)) return static_cast<const TRadioButton*>(c)->Checked() ? "1" : "0";
    if (Is<TRadioGroup>(c)) return IntToStr(static_cast<const TRadioGroup*>(c)->ItemIndex());
    return "";
}

// Answers null for an edit without a spin, and for a control that no spin is tied to, so the
// restore can ask it about every control.
TControl* SpinOfEdit(const TWinControl* panel, const TControl* edit) {
    for (TControl* c : SettingsControls(panel))
        if (Is<TUpDown>(c) && static_cast<TUpDown*>(c)->Associate() == edit) return c;
    return nullptr;
}

std::string PanelSettingsText(const TWinControl* panel) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (TControl* c : SettingsControls(panel)) pairs.emplace_back(c->Name(), SettingValue(c));
    // Sorting by name makes the text independent of the controls' order on the panel: B=1 and A=2
    // come out as "A=2; B=1; ". Controls of the same name keep their panel order.
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string text;
    for (const auto& [name, value] : pairs) text += name + "=" + value + "; ";
    return Cp1250ToUtf8(text);
}

RestoreReport RestorePanelSettings(TWinControl* panel, const std::string& text) {
    RestoreReport report;

    struct Item {
        TControl* control;
        std::string name, value;  // CP1250
    };
    std::vector<Item> items;
    std::vector<std::string> malformed;
    const auto pairs = ParseSettingsText(text, &malformed);
    // In the module's code page; a character it cannot hold (or bytes that are no UTF-8) becomes
    // '?', so that what is named in `skipped` is readable text whatever the stored bytes were.
    struct Converted {
        std::string name, value;
        bool whole = true;
    };
    std::vector<Converted> converted;
    // Filled for every pair before any is judged, because the spin test below has to know the
    // controls named later in the text too. It runs parallel to `pairs` and `converted`, with null
    // where nothing was found.
    std::vector<const TControl*> named;
    for (const auto& [nameUtf8, valueUtf8] : pairs) {
        Converted& c = converted.emplace_back();
        const bool nameWhole = Utf8ToCp1250(nameUtf8, c.name);
        // The value's conversion stands left of &&, so it is filled even when the name did not
        // convert; the message for the skipped pair shows both.
        c.whole = Utf8ToCp1250(valueUtf8, c.value) && nameWhole;
        named.push_back(c.whole ? FindSettingControl(panel, c.name) : nullptr);
    }
    for (size_t i = 0; i < pairs.size(); ++i) {
        TControl* c = const_cast<TControl*>(named[i]);
        const Converted& pair = converted[i];
        if (!pair.whole) {
            report.skipped.push_back(Cp1250ToUtf8(pair.name + "=" + pair.value) + ": znaki spoza strony kodowej 1250");
            continue;
        }
        if (!c) {
            report.skipped.push_back(Cp1250ToUtf8(pair.name + "=" + pair.value) + ": nie ma takiego ustawienia");
            continue;
        }
        // An edit that shows its spin's position follows the spin; named alone, it sets the spin.
        if (TControl* spin = SpinOfEdit(panel, c)) {
            // With a spin at 7 and its edit at 5 in the text, only the 7 is used. The edit's pair
            // is dropped silently, counted neither as restored nor as skipped.
            if (std::find(named.begin(), named.end(), spin) != named.end()) continue;
            // From here the pair is ordered and range-checked as a spin, while messages still show
            // the edit's name.
            c = spin;
        }
        items.push_back({c, pair.name, pair.value});
    }
    for (const std::string& piece : malformed) {
        std::string shown;
        Utf8ToCp1250(piece, shown);
        report.skipped.push_back(Cp1250ToUtf8(shown) + ": oczekiwano NAZWA=WARTOŚĆ");
    }
    // Switches go first and free edits last, so if setting a switch or a list changes other
    // controls, their own stored values still win. The sort is stable: within one kind the order
    // of the text holds.
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return Stage(a.control) < Stage(b.control); });

    for (const Item& item : items) {
        TControl* c = item.control;
        const std::string& v = item.value;
        auto skip = [&](const std::string& why) {
            report.skipped.push_back(Cp1250ToUtf8(item.name + "=" + v) + ": " + why);
        };
        int n = 0;
        if (Is<TCheckBox>(c) || Is<TRadioButton>(c)) {
            if (v != "0" && v != "1") {
                skip("oczekiwano 0 albo 1");
                continue;
            }
            // A radio button is set by checking the chosen one; the others follow.
            if (Is<TCheckBox>(c))
                static_cast<TCheckBox*>(c)->SetChecked(v == "1");
            else if (v == "1")
                static_cast<TRadioButton*>(c)->SetChecked(true);
        } else if (Is<TRadioGroup>(c)) {
            auto* g = static_cast<TRadioGroup*>(c);
            // ParseInt has to come first, since `n` means nothing until it succeeds. -1 stands for
            // no choice, so a group of three items takes -1 to 2.
            if (!ParseInt(v, n) || n < -1 || n >= g->Items()->Count()) {
                skip("nie ma takiej pozycji");
                continue;
            }
            g->SetItemIndex(n);
        } else if (Is<TComboBox>(c)) {
            auto* box = static_cast<TComboBox*>(c);
            // Looked up by text, so a stored choice is still found when the list's order has
            // changed.
            const int index = box->Items()->IndexOf(v);
            if (index < 0) {
                skip("nie ma takiej pozycji na liście");
                continue;
            }
            box->SetItemIndex(index);
        } else if (Is<TUpDown>(c)) {
            auto* spin = static_cast<TUpDown*>(c);
            if (!ParseInt(v, n)) {
                skip("to nie liczba");
                continue;
            }
            // A value outside the range is refused, not moved to the nearest limit: with a range
            // of 1 to 10, "12" leaves the spin where it was.
            if (n < spin->Min() || n > spin->Max()) {
                skip("poza zakresem " + std::to_string(spin->Min()) + " - " + std::to_string(spin->Max()));
                continue;
            }
            spin->SetPosition(n);
        } else {
            // Only edits without a spin get here, and they take the text as it is, even empty.
            c->SetText(v);
        }
        // A radio button given "0" counts as well, although nothing was set: its state depends on
        // which button of its group gets "1".
        ++report.restored;
    }
    return report;
}
