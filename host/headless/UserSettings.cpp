#include "headless/UserSettings.h"

#include <exception>
#include <vector>

#include "session/PanelSettings.h"
#include "toolkit/ComCtrls.h"
#include "toolkit/Cp1250.h"
#include "toolkit/ExtCtrls.h"
#include "toolkit/Headless.h"
#include "toolkit/StdCtrls.h"
#include "toolkit/SysUtils.h"
#include "toolkit/Testing.h"
#include "toolkit/Translate.h"

namespace {

// One NAME=VALUE as given, the control it set and the value that control must show afterwards.
struct Applied {
    std::string what;  // "NAME=VALUE", UTF-8, for messages
    const TControl* control = nullptr;
    std::string value;  // CP1250
};

class Applier {
public:
    Applier(HeadlessBackend& backend, std::string& error) : backend_(backend), error_(error) {}

    bool Refuse(const std::string& what, const std::string& why) {
        error_ = "--settings " + ShownText(what) + ": " + why;
        return false;
    }

    static bool Usable(const TControl& c) { return c.Showing() && c.EffectivelyEnabled(); }

    // Enter, clear, type, leave: the panel checks the field when it is left and answers a wrong
    // value with a message box.
    bool TypeInto(TEdit& edit, const std::string& utf8, const std::string& what) {
        if (!Usable(edit)) return Refuse(what, Tr("the field is not enabled now"));
        const size_t boxes = backend_.Boxes().size();
        Enter(edit);
        ClearText(edit);
        Type(edit, utf8);
        Leave(edit);
        if (backend_.Boxes().size() > boxes)
            return Refuse(what, Fmt(Tr("the panel refuses it: %s"), Cp1250ToUtf8(backend_.Boxes().back().text)));
        return true;
    }

    // The spin's arrow buttons pressed, one step at a time, until it shows `target`.
    bool StepTo(TUpDown& spin, int target, const std::string& what) {
        if (!Usable(spin)) return Refuse(what, Tr("the spin is not enabled now"));
        const int steps = (spin.Max() - spin.Min()) / (spin.Increment() > 0 ? spin.Increment() : 1) + 1;
        for (int i = 0; i < steps && spin.Position() != target; ++i) {
            const int before = spin.Position();
            // The upper (right) half of the spin steps up, the other half down.
            const bool up = target > before;
            if (spin.Orientation() == TUDOrientation::udVertical)
                ClickAt(spin, spin.Width() / 2, up ? spin.Height() / 4 : spin.Height() * 3 / 4);
            else
                ClickAt(spin, up ? spin.Width() * 3 / 4 : spin.Width() / 4, spin.Height() / 2);
            if (spin.Position() == before || (up ? spin.Position() > target : spin.Position() < target)) break;
        }
        if (spin.Position() != target)
            return Refuse(what, Fmt(Tr("the spin's arrows do not reach it (it shows %d)"), spin.Position()));
        return true;
    }

    bool SetSpin(TUpDown& spin, const std::string& value, const std::string& what) {
        int n = 0;
        if (!TryStrToInt(value, n)) return Refuse(what, Tr("takes a whole number"));
        if (n < spin.Min() || n > spin.Max())
            return Refuse(what, Fmt(Tr("outside the range %d - %d"), spin.Min(), spin.Max()));
        auto* edit = IsExactly<TEdit>(spin.Associate()) ? static_cast<TEdit*>(spin.Associate()) : nullptr;
        if (edit && !edit->ReadOnly()) return TypeInto(*edit, value, what);
        return StepTo(spin, n, what);
    }

    // Sets one control; `applied` gets what must hold afterwards.
    bool Set(TWinControl& panel, TControl* c, const std::string& value, const std::string& what, Applied& applied) {
        applied = {what, c, Utf8ToCp1250(value)};
        if (IsExactly<TEdit>(c)) {
            auto* edit = static_cast<TEdit*>(c);
            if (!edit->ReadOnly()) return TypeInto(*edit, value, what);
            // A field that only shows its spin's position takes the value through the spin.
            TControl* spin = SpinOfEdit(&panel, edit);
            if (!spin) return Refuse(what, Tr("the field cannot be typed into"));
            applied.control = spin;
            return SetSpin(*static_cast<TUpDown*>(spin), value, what);
        }
        if (IsExactly<TUpDown>(c)) return SetSpin(*static_cast<TUpDown*>(c), value, what);
        if (IsExactly<TCheckBox>(c)) {
            auto* box = static_cast<TCheckBox*>(c);
            if (value != "0" && value != "1") return Refuse(what, Tr("a check box takes 1 or 0"));
            if (box->Checked() != (value == "1")) {
                if (!Usable(*box)) return Refuse(what, Tr("the box cannot be changed now"));
                Click(*box);
            }
            return box->Checked() == (value == "1") || Refuse(what, Tr("the box cannot be changed now"));
        }
        if (IsExactly<TRadioButton>(c)) {
            auto* radio = static_cast<TRadioButton*>(c);
            if (value != "0" && value != "1") return Refuse(what, Tr("a radio button takes 1 or 0"));
            if (value == "1" && !radio->Checked()) {
                if (!Usable(*radio)) return Refuse(what, Tr("the button cannot be chosen now"));
                Click(*radio);
            }
            return radio->Checked() == (value == "1") || Refuse(what, Tr("choose another button of the group instead"));
        }
        if (IsExactly<TComboBox>(c)) {
            auto* combo = static_cast<TComboBox*>(c);
            int index = -1;
            for (int k = 0; k < combo->Items()->Count(); ++k)
                if (Cp1250SameText(combo->Items()->Strings(k), applied.value)) index = k;
            if (index < 0) return Refuse(what, Tr("not one of the list's items"));
            if (!Usable(*combo)) return Refuse(what, Tr("the list is not enabled now"));
            combo->SelectByUser(index);
            applied.value = combo->Items()->Strings(index);
            return true;
        }
        if (IsExactly<TRadioGroup>(c)) {
            auto* group = static_cast<TRadioGroup*>(c);
            int n = 0;
            if (!TryStrToInt(value, n) || n < -1 || n >= group->Items()->Count())
                return Refuse(what, Fmt(Tr("not one of the group's items (0 - %d)"), group->Items()->Count() - 1));
            if (!Usable(*group)) return Refuse(what, Tr("the group is not enabled now"));
            group->SetItemIndex(n);
            return true;
        }
        return Refuse(what, Tr("not a settings control"));
    }

private:
    HeadlessBackend& backend_;
    std::string& error_;
};

// Whether the control shows `value`: numbers as numbers, list items without regard to case.
bool Holds(const Applied& a) {
    const std::string now = SettingValue(a.control);
    int x = 0, y = 0;
    if (TryStrToInt(now, x) && TryStrToInt(a.value, y)) return x == y;
    return IsExactly<TComboBox>(a.control) ? Cp1250SameText(now, a.value) : now == a.value;
}

}  // namespace

bool ApplyUserSettings(TWinControl& panel, const std::string& text, HeadlessBackend& backend, std::string& error) {
    std::vector<std::string> malformed;
    const auto pairs = ParseSettingsText(text, &malformed);
    if (!malformed.empty()) {
        error = Fmt(Tr("--settings: \"%s\" is not NAME=VALUE"), ShownText(malformed.front()));
        return false;
    }
    Applier applier(backend, error);
    std::vector<Applied> applied;
    for (const auto& [name, value] : pairs) {
        const std::string what = name + "=" + value;
        TControl* c = nullptr;
        try {
            c = FindSettingControl(&panel, Utf8ToCp1250(name));
        } catch (const std::exception&) {
            // A name the code page cannot hold names no control.
        }
        if (!c) {
            error = Fmt(Tr("--settings: the panel has no control named %s"), ShownText(name));
            return false;
        }
        applied.emplace_back();
        if (!applier.Set(panel, c, value, what, applied.back())) return false;
    }
    // What the panel's rules did after a setting may undo an earlier one (choosing the sets mode
    // clears the start level's check box): every setting must still hold.
    for (const Applied& a : applied)
        if (!Holds(a)) {
            error = Fmt(Tr("--settings %s does not hold: the panel's rules made it %s (after a later setting)"),
                        ShownText(a.what), Cp1250ToUtf8(SettingValue(a.control)));
            return false;
        }
    return true;
}
