// The list box and the folder and file chooser built on it: choosing items with the mouse and the
// keys, scrolling, and the chooser's listing, opening, typing and choosing, on the headless backend
// over folders the tests make.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/common/TempDir.h"
#include "toolkit/Cp1250.h"
#include "toolkit/Edit.h"
#include "toolkit/FileChooser.h"
#include "toolkit/Forms.h"
#include "toolkit/ListBox.h"
#include "toolkit/StdCtrls.h"
#include "toolkit/Testing.h"

namespace fs = std::filesystem;

namespace {

class ListBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = new TForm(world.app);
        form->SetBounds(0, 0, 300, 300);
        list = CreateChild<TListBox>(form, form, 10, 10, 200, 4 * 15 + 4, {}, "List");
        for (int i = 0; i < 20; ++i) list->Items()->Add("pozycja " + std::to_string(i));
        list->OnClick = [this](TObject*) { ++clicks; };
        list->OnDblClick = [this](TObject*) { doubles.push_back(list->ItemIndex()); };
        form->Show();
        form->SetActiveControl(list);
    }
    // The middle of the row of item i as the list shows it now.
    int RowY(int i) const { return 2 + (i - list->TopIndex()) * list->ItemHeight() + list->ItemHeight() / 2; }

    HeadlessApp world;
    TForm* form = nullptr;
    TListBox* list = nullptr;
    int clicks = 0;
    std::vector<int> doubles;
};

TEST_F(ListBoxTest, KeysChooseItemsAndKeepTheChosenOneInView) {
    struct KeyCase {
        int from;
        uint16_t key;
        int to;
    };
    const int rows = list->VisibleRows();
    const KeyCase cases[] = {
        {-1, vkDown, 0}, {0, vkDown, 1},        {5, vkUp, 4},
        {0, vkUp, 0},    {3, vkEnd, 19},        {19, vkDown, 19},
        {19, vkHome, 0}, {0, vkNext, rows - 1}, {10, vkPrior, 10 - rows + 1},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " key " + std::to_string(c.key));
        list->SetItemIndex(c.from);
        clicks = 0;
        PressKey(*form, c.key);
        EXPECT_EQ(list->ItemIndex(), c.to);
        EXPECT_EQ(clicks, c.from != c.to ? 1 : 0);  // only a change is told
        EXPECT_GE(list->ItemIndex(), list->TopIndex());
        EXPECT_LT(list->ItemIndex(), list->TopIndex() + rows);
    }
    // A typed letter jumps to the next item starting with it, round the end.
    list->Items()->SetStrings(7, "lis");
    list->Items()->SetStrings(2, "las");
    list->SetItemIndex(7);
    Type(*list, "l");
    EXPECT_EQ(list->ItemIndex(), 2);
}

TEST_F(ListBoxTest, APressChoosesTheItemUnderItAndADoubleClickActsOnIt) {
    ClickAt(*list, 20, RowY(2));
    EXPECT_EQ(list->ItemIndex(), 2);
    EXPECT_EQ(clicks, 1);
    ClickAt(*list, 20, RowY(2));  // the same item again: nothing new to tell
    EXPECT_EQ(clicks, 1);
    ClickAt(*list, 20, RowY(3), TMouseButton::mbLeft, ssDouble);
    EXPECT_EQ(doubles, std::vector<int>{3});
    // The wheel scrolls three items a notch, never past either end; the bar turns a page.
    Wheel(*list, -1);
    EXPECT_EQ(list->TopIndex(), 3);
    Wheel(*list, 5);
    EXPECT_EQ(list->TopIndex(), 0);
    ClickAt(*list, list->Width() - 5, list->Height() - 4);
    EXPECT_EQ(list->TopIndex(), list->VisibleRows());
    EXPECT_EQ(list->ItemIndex(), 3);  // scrolling chooses nothing
    // Fewer items than rows: no bar, and a press below the last item chooses nothing.
    while (list->Items()->Count() > 2) list->Items()->Delete(list->Items()->Count() - 1);
    EXPECT_EQ(list->TopIndex(), 0);
    EXPECT_EQ(list->ItemIndex(), -1);
    ClickAt(*list, 20, RowY(3));
    EXPECT_EQ(list->ItemIndex(), -1);
}

// The chooser over a folder of the test's own: what the user does inside it is queued before it
// opens, a step at a time.
class ChooserTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* d : {"b", "A", ".ukryty", "b/w środku"}) fs::create_directories(dir / d);
        for (const char* f : {"z.txt", "kot.JPG", "mysz.png", ".ukryty.jpg", "b/pies.jpg"}) dir.Write(f, "x");
        setenv("HOME", dir.Path().c_str(), 1);
    }

    TForm& Chooser() {
        TForm* f = Application->ModalForm();
        if (!f) throw std::runtime_error("no chooser is open");
        return *f;
    }
    TListBox& List() { return Find<TListBox>(Chooser(), "ChooserList"); }
    std::vector<std::string> Listed() {
        std::vector<std::string> out;
        for (int i = 0; i < List().Items()->Count(); ++i) out.push_back(Cp1250ToUtf8(List().Items()->Strings(i)));
        return out;
    }
    std::string Field() { return Cp1250ToUtf8(Find<TEdit>(Chooser(), "ChooserPath").Text()); }
    std::string Problem() { return Cp1250ToUtf8(Find<TLabel>(Chooser(), "ChooserProblem").Caption()); }
    // Double-clicks the listed item with that text.
    void DoubleClick(const std::string& item) {
        const std::vector<std::string> items = Listed();
        const auto it = std::find(items.begin(), items.end(), item);
        if (it == items.end()) throw std::runtime_error("no item " + item);
        List().SetItemIndex(static_cast<int>(it - items.begin()));
        const int y = 2 + (List().ItemIndex() - List().TopIndex()) * List().ItemHeight() + 4;
        ClickAt(List(), 20, y, TMouseButton::mbLeft, ssDouble);
    }
    void TypePath(const std::string& utf8) {
        TEdit& field = Find<TEdit>(Chooser(), "ChooserPath");
        ClearText(field);
        Type(field, utf8);
    }
    // Runs the steps inside the open chooser, one every 10 ms of virtual time; those left when it
    // closes are dropped.
    std::optional<std::string> Run(const TFileChooser& chooser, std::vector<std::function<void()>> steps) {
        const int run = ++runs_;
        for (size_t i = 0; i < steps.size(); ++i)
            world.After(10 * static_cast<int64_t>(i + 1), [this, run, step = steps[i]] {
                if (run == runs_) step();
            });
        std::optional<std::string> chosen = chooser.Execute();
        ++runs_;
        return chosen;
    }

    HeadlessApp world;
    tvxtest::TempDir dir{"tvx_chooser"};
    int runs_ = 0;
};

TEST_F(ChooserTest, AFolderIsChosenFromTheListOrByItsTypedPath) {
    TFileChooser chooser;
    chooser.kind = TFileChooser::Kind::Folder;
    chooser.start = dir.Path();
    std::vector<std::string> first, inside;
    std::optional<std::string> chosen = Run(chooser, {
                                                         [&] { first = Listed(); },
                                                         [&] { DoubleClick("b/"); },
                                                         [&] { inside = Listed(); },
                                                         [&] { PressKey(Chooser(), vkReturn); },
                                                     });
    // Folders first (letter case aside), then every file; hidden ones left out.
    EXPECT_EQ(first, (std::vector<std::string>{"..", "A/", "b/", "kot.JPG", "mysz.png", "z.txt"}));
    EXPECT_EQ(inside, (std::vector<std::string>{"..", "w środku/", "pies.jpg"}));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(fs::path(*chosen), dir / "b");

    // A click on a folder puts it into the field, which the default button takes.
    chosen = Run(chooser, {[&] {
                               ClickAt(List(), 20, 2 + List().ItemHeight() + 4);  // A/
                               EXPECT_EQ(fs::path(Field()), dir / "A");
                           },
                           [&] { Click(Find<TButton>(Chooser(), "ChooserOk")); }});
    ASSERT_TRUE(chosen);
    EXPECT_EQ(fs::path(*chosen), dir / "A");

    // Typed: relative to the folder shown, from the home folder, or absolute; what does not lead
    // to a folder is said and the chooser stays open until Esc.
    struct Typed {
        std::string path;
        std::optional<fs::path> chosen;
        std::string said;
    };
    const Typed typed[] = {
        {"b/w środku", dir / "b/w środku", ""},
        {"~/A", dir / "A", ""},
        {(dir / "b").string(), dir / "b", ""},
        {"nie ma", std::nullopt, "Nie ma takiego folderu: " + (dir / "nie ma").string()},
        {"z.txt", std::nullopt, "To jest plik, a potrzebny jest folder: " + (dir / "z.txt").string()},
    };
    for (const Typed& t : typed) {
        SCOPED_TRACE(t.path);
        std::string said;
        chosen = Run(chooser, {[&] { TypePath(t.path); }, [&] { PressKey(Chooser(), vkReturn); },
                               [&] {
                                   if (Application->ModalForm()) said = Problem();
                               },
                               [&] {
                                   if (Application->ModalForm()) PressKey(Chooser(), vkEscape);
                               }});
        EXPECT_EQ(chosen ? std::optional<fs::path>(*chosen) : std::nullopt, t.chosen);
        EXPECT_EQ(said, t.said);
    }
}

TEST_F(ChooserTest, AFileIsChosenAmongThoseOfItsKindAndTheChooserOpensWhereItIsAsked) {
    TFileChooser chooser;
    chooser.kind = TFileChooser::Kind::File;
    chooser.extensions = {".jpg", ".png"};
    chooser.start = (dir / "mysz.png").string();
    std::vector<std::string> first, inside;
    std::string field;
    std::optional<std::string> chosen = Run(chooser, {
                                                         [&] {
                                                             first = Listed();
                                                             field = Field();
                                                         },
                                                         [&] { DoubleClick("b/"); },
                                                         [&] { inside = Listed(); },
                                                         [&] { DoubleClick("pies.jpg"); },
                                                     });
    // Endings compared without letter case; the file asked for is chosen in the list at first.
    EXPECT_EQ(first, (std::vector<std::string>{"..", "A/", "b/", "kot.JPG", "mysz.png"}));
    EXPECT_EQ(fs::path(field), dir / "mysz.png");
    EXPECT_EQ(inside, (std::vector<std::string>{"..", "w środku/", "pies.jpg"}));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(fs::path(*chosen), dir / "b/pies.jpg");

    // The field has the focus and its text selected: what is typed replaces it. A folder typed
    // there is opened, not chosen; then Enter on "..", and Enter on a file.
    std::string shown;
    chosen = Run(chooser, {[&] {
                               EXPECT_EQ(Chooser().ActiveControl(), &Find<TEdit>(Chooser(), "ChooserPath"));
                               Type(Find<TEdit>(Chooser(), "ChooserPath"), "b");
                               PressKey(Chooser(), vkReturn);
                               shown = Cp1250ToUtf8(Find<TLabel>(Chooser(), "ChooserFolder").Caption());
                               Chooser().SetActiveControl(&List());
                               List().SetItemIndex(0);
                               PressKey(Chooser(), vkReturn);
                           },
                           [&] {
                               // Down from the field goes into the list, to its first item.
                               Chooser().SetActiveControl(&Find<TEdit>(Chooser(), "ChooserPath"));
                               PressKey(Chooser(), vkDown);
                               EXPECT_EQ(Chooser().ActiveControl(), &List());
                               PressKey(Chooser(), vkDown);
                               EXPECT_EQ(List().ItemIndex(), 1);
                               List().SetItemIndex(4);  // mysz.png
                               PressKey(Chooser(), vkReturn);
                           }});
    EXPECT_EQ(fs::path(shown), dir / "b");
    ASSERT_TRUE(chosen);
    EXPECT_EQ(fs::path(*chosen), dir / "mysz.png");

    // A start that does not exist opens its nearest folder that does; cancelling answers nothing.
    chooser.start = (dir / "b/nie ma/też nie").string();
    chosen = Run(chooser, {[&] { shown = Cp1250ToUtf8(Find<TLabel>(Chooser(), "ChooserFolder").Caption()); },
                           [&] { Click(Find<TButton>(Chooser(), "ChooserCancel")); }});
    EXPECT_EQ(fs::path(shown), dir / "b");
    EXPECT_FALSE(chosen);
}

TEST_F(ChooserTest, ANameTheCodePageCannotShowIsListedWithMarksAndChosenAsItIsOnDisk) {
    const std::string name = "Коваль.jpg";
    dir.Write(name, "x");
    TFileChooser chooser;
    chooser.start = dir.Path();
    std::vector<std::string> listed;
    std::optional<std::string> chosen = Run(chooser, {[&] { listed = Listed(); }, [&] { DoubleClick("??????.jpg"); }});
    EXPECT_NE(std::find(listed.begin(), listed.end(), "??????.jpg"), listed.end());
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, (dir / name).string());
}

}  // namespace
