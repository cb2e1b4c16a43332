/*
 * Checks how setting controls under a container become sorted "name=value; " pairs. The fixture
 * builds a control tree on a form, and its Text helper runs CollectPanelSettings and then ToText,
 * so those cases cover both steps together. The later cases fill a ParList by hand and call ToText
 * or Merge directly, which separates ordering from walking the controls.
 */
#include "settings/Parlist.h"

#include <gtest/gtest.h>

#include <string>

#include "toolkit/ComCtrls.h"
#include "toolkit/ExtCtrls.h"
#include "toolkit/StdCtrls.h"
#include "toolkit/Testing.h"

namespace {

// A panel on a form, with helpers that put named controls on it.
class SettingsWalk : public ::testing::Test {
protected:
    void SetUp() override {
        form = new TForm(world.app);
        root = new TPanel(form);
        root->SetParent(form);
    }

    template <class T>
    T* Add(TWinControl* parent, const std::string& name) {
        // The form goes to the constructor whatever the parent is, so a nested control differs
        // from a top-level one by its parent alone, and that link decides whether the walk reaches
        // it.
        auto* c = new T(form);
        c->SetName(name);
        c->SetParent(parent);
        return c;
    }

    std::string Text(TWinControl* container) {
        ParList list;
        CollectPanelSettings(container, list);
        // Starting from a non-empty string makes the comparison fail if ToText appends to it or
        // leaves it untouched for an empty list.
        std::string text = "left over";
        ToText(list, text);
        return text;
    }

    HeadlessApp world;
    TForm* form = nullptr;
    TPanel* root = nullptr;
};

// Kinds that merely derive from a setting kind or a container are not theirs.
class TDerivedPanel : public TPanel {
public:
    using TPanel::TPanel;
};
class TDerivedEdit : public TEdit {
public:
    using TEdit::TEdit;
};

TEST_F(SettingsWalk, AContainerWithoutSettingControlsGivesTheEmptyText) {
    Add<TLabel>(root, "L")->SetCaption("label");
    Add<TShape>(root, "S");
    Add<TButton>(root, "B");
    EXPECT_EQ(Text(root), "");
}

TEST_F(SettingsWalk, ASingleCheckedBoxGivesOnePairWithItsTerminator) {
    Add<TCheckBox>(root, "A")->SetChecked(true);
    EXPECT_EQ(Text(root), "A=1; ");
}

TEST_F(SettingsWalk, EveryKindWritesItsValue) {
    Add<TEdit>(root, "E")->SetText("12 ab");
    auto* spin = Add<TUpDown>(root, "U");
    // The minimum is lowered first so that the negative position lies in range when it is set.
    spin->SetMin(-10);
    spin->SetPosition(-3);
    auto* combo = Add<TComboBox>(root, "C");
    combo->SetStyle(TComboBoxStyle::csDropDownList);
    combo->Items()->Add("brak");
    combo->Items()->Add("poziom");
    combo->SetItemIndex(1);
    Add<TCheckBox>(root, "K");
    Add<TRadioButton>(root, "R")->SetChecked(true);
    auto* group = Add<TRadioGroup>(root, "G");
    group->Items()->Add("x");
    group->Items()->Add("y");
    group->SetItemIndex(1);
    Add<TRadioGroup>(root, "H")->Items()->Add("z");  // nothing selected
    // The combo box gives its text but the radio group its item index, -1 when nothing is
    // selected. The order follows the names, not the order of creation.
    EXPECT_EQ(Text(root), "C=poziom; E=12 ab; G=1; H=-1; K=0; R=1; U=-3; ");
}

TEST_F(SettingsWalk, PlainContainersAreWalkedDerivedKindsAreNot) {
    auto* inner = Add<TPanel>(root, "P");
    Add<TEdit>(inner, "InPanel")->SetText("1");
    auto* box = Add<TGroupBox>(root, "GB");
    auto* deeper = Add<TPanel>(box, "P2");
    Add<TCheckBox>(deeper, "Deep")->SetChecked(true);
    // A derived panel closes off its whole subtree: the edit inside it is a plain TEdit and would
    // count under any plain container.
    auto* derived = Add<TDerivedPanel>(root, "DP");
    Add<TEdit>(derived, "Hidden")->SetText("no");
    Add<TDerivedEdit>(root, "DE")->SetText("no");
    EXPECT_EQ(Text(root), "Deep=1; InPanel=1; ");
}

TEST_F(SettingsWalk, HiddenAndDisabledControlsCount) {
    auto* e = Add<TEdit>(root, "E");
    e->SetText("5");
    e->SetVisible(false);
    auto* k = Add<TCheckBox>(root, "K");
    k->SetChecked(true);
    k->SetEnabled(false);
    auto* p = Add<TPanel>(root, "P");
    p->SetVisible(false);
    Add<TUpDown>(p, "U")->SetPosition(7);
    EXPECT_EQ(Text(root), "E=5; K=1; U=7; ");
}

// The text cannot be split back without doubt: the single value "x=1; y=2" reads like two pairs.
TEST_F(SettingsWalk, ValuesAreWrittenUnescaped) {
    Add<TEdit>(root, "A")->SetText("x=1; y=2");
    Add<TEdit>(root, "B")->SetText("");
    EXPECT_EQ(Text(root), "A=x=1; y=2; B=; ");
}

TEST_F(SettingsWalk, CollectingEmptiesTheListFirst) {
    Add<TCheckBox>(root, "A");
    ParList list;
    list.Add("Z", "old");
    CollectPanelSettings(root, list);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0].first, "A");
}

// Names are listed in the order they are added; the values stay empty so that the expected text
// shows nothing but the order.
struct SortCase {
    std::vector<std::string> names;
    std::string expected;
};
const SortCase kSorts[] = {
    {{"a", "B"}, "B=; a=; "},           // capitals before small letters
    {{"x", "5", "X"}, "5=; X=; x=; "},  // digits before capitals
    {{"AB", "A"}, "A=; AB=; "},         // a prefix comes first
    {{"\xB9", "z"}, "z=; \xB9=; "},     // bytes compare unsigned (CP1250 letters last)
    {{"Tolvamir1", "Tolvamir10", "Tolvamir2"}, "Tolvamir1=; Tolvamir10=; Tolvamir2=; "},
};

TEST(ToText, SortsByNameBytewise) {
    for (const SortCase& c : kSorts) {
        ParList list;
        for (const std::string& n : c.names) list.Add(n, "");
        std::string text;
        ToText(list, text);
        EXPECT_EQ(text, c.expected);
        // The list keeps the sorted order.
        for (int i = 1; i < list.Count(); ++i) EXPECT_LE(list[i - 1].first, list[i].first);
    }
}

TEST(ToText, ValuesTakeNoPartInSorting) {
    ParList list;
    list.Add("B", "2");
    list.Add("A", "z");
    list.Add("A", "a");
    std::string text;
    ToText(list, text);
    // Equal names keep the order they had (either order would be allowed).
    EXPECT_EQ(text, "A=z; A=a; B=2; ");
}

// Both lists are already sorted. The fronts A2 and A1 tie on the name, so the value decides and A1
// goes first; then A2 beats B9, B9 beats C1, C1 beats D0, and D0 is left. The merged-in list ends
// up empty.
TEST(ParListMerge, TakesTheSmallerFrontPairByNameThenValue) {
    ParList a, b;
    a.Add("A", "2");
    a.Add("C", "1");
    b.Add("A", "1");
    b.Add("B", "9");
    b.Add("D", "0");
    a.Merge(b);
    std::string all;
    for (const auto& [n, v] : a.Pairs()) all += n + v + " ";
    EXPECT_EQ(all, "A1 A2 B9 C1 D0 ");
    EXPECT_EQ(b.Count(), 0);
}

}  // namespace
