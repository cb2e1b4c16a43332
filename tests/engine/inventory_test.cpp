#include "engine/Inventory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/archive/ArchiveTestSupport.h"
#include "toolkit/Cp1250.h"
#include "toolkit/Testing.h"

namespace {

using tvxtest::TempDir;

// A set whose elements carry the word as picture and sound name, as the loader builds them.
CZestaw Set(const std::vector<std::string>& words) {
    CZestaw set;
    for (const std::string& w : words) {
        CElement& e = set.elements[static_cast<size_t>(set.count++)];
        e.word = e.picture = e.sound = Pl(w);
    }
    return set;
}

CVektorPoziomow Material(const std::vector<std::vector<CZestaw>>& levels) {
    CVektorPoziomow m;
    for (const auto& sets : levels) {
        CPoziom level;
        level.sets = sets;
        m.AddLevel(level);
    }
    return m;
}

// Entries with dummy data: the check looks at names only.
std::vector<ArchiveEntryIn> Entries(const std::vector<std::string>& names) {
    std::vector<ArchiveEntryIn> entries;
    for (const std::string& n : names) entries.push_back({Pl(n), "x"});
    return entries;
}

class InventoryTest : public ::testing::Test {
protected:
    std::string Missing(const std::vector<std::string>& names, const CVektorPoziomow& material) {
        return MissingResources(*tvxtest::OpenArchive(dir_, Entries(names)), material);
    }

    HeadlessApp app_;
    TempDir dir_{"tvx_inventory"};
};

TEST_F(InventoryTest, NothingMissingGivesAnEmptyReport) {
    const CVektorPoziomow m = Material({{Set({"kot", "kos"})}});
    EXPECT_EQ(Missing({"pic\\kot.jpg", "wav\\kot.wav", "PIC\\KOS.JPG", "wav\\Kos.WAV"}, m), "");
}

TEST_F(InventoryTest, ListsEveryMissingPictureAndSoundWithItsLevelAndSet) {
    // Three pairs levels, then a collections level: it is reported as level 4.
    const CVektorPoziomow m = Material({
        {Set({"kot", "kos"}), Set({"dom", "tom"})},
        {Set({"las", "lis"})},
        {Set({"rak", "mak"})},
        {Set({"góra", "kura", "dziura"})},
    });
    const std::string report = Missing(
        {"pic\\kot.jpg", "wav\\kot.wav", "pic\\kos.jpg", "wav\\kos.wav", "pic\\dom.jpg", "pic\\tom.jpg", "wav\\tom.wav",
         "pic\\las.jpg", "wav\\las.wav", "pic\\lis.jpg", "wav\\lis.wav", "pic\\rak.jpg", "wav\\rak.wav", "pic\\mak.jpg",
         "wav\\mak.wav", "pic\\góra.jpg", "wav\\góra.wav", "wav\\kura.wav", "pic\\dziura.jpg"},
        m);
    EXPECT_EQ(report, Pl("\nPoziom: 1\t2:\twav\\dom.wav"
                         "\nPoziom: 4\t1:\tpic\\kura.jpg"
                         "\nPoziom: 4\t1:\twav\\dziura.wav"));
}

TEST_F(InventoryTest, NamesWithSpacesAreLookedUpWithUnderscores) {
    const CVektorPoziomow m = Material({{Set({"kot w butach", "czarny kot"})}});
    // The first picture exists with underscores, the second in neither form; both sounds exist only
    // with their spaces, a form that is never tried.
    const std::string report =
        Missing({"pic\\kot_w_butach.jpg", "wav\\kot w butach.wav", "wav\\czarny kot.wav", "pic\\czarny kot.gif"}, m);
    EXPECT_EQ(report,
              "\nPoziom: 1\t1:\twav\\kot_w_butach.wav"
              "\nPoziom: 1\t1:\tpic\\czarny_kot.jpg"
              "\nPoziom: 1\t1:\twav\\czarny_kot.wav");
    // A picture found with its spaces needs no second look.
    EXPECT_EQ(
        Missing({"pic\\kot w butach.jpg", "wav\\kot_w_butach.wav", "pic\\czarny kot.jpg", "wav\\czarny_kot.wav"}, m),
        "");
}

TEST_F(InventoryTest, SlotsWithoutAPictureNameAreNotChecked) {
    CZestaw set = Set({"kot", "kos"});
    set.elements[0].picture.clear();  // its sound "kot" is missing too, but is not looked at
    set.elements[1].sound.clear();    // a picture without a sound: only the picture is looked at
    const CVektorPoziomow m = Material({{set}});
    EXPECT_EQ(Missing({}, m), "\nPoziom: 1\t1:\tpic\\kos.jpg");
}

TEST_F(InventoryTest, AllSixSlotsAreCheckedWhateverTheCount) {
    CZestaw set = Set({"a", "b", "c"});
    set.count = 2;
    const CVektorPoziomow m = Material({{set}});
    EXPECT_EQ(Missing({"pic\\a.jpg", "wav\\a.wav", "pic\\b.jpg", "wav\\b.wav"}, m),
              "\nPoziom: 1\t1:\tpic\\c.jpg\nPoziom: 1\t1:\twav\\c.wav");
}

TEST_F(InventoryTest, AResourceUsedTwiceIsListedTwice) {
    const CVektorPoziomow m = Material({{Set({"kot", "kos"}), Set({"kot", "lis"})}});
    EXPECT_EQ(Missing({"wav\\kot.wav", "pic\\kos.jpg", "wav\\kos.wav", "pic\\lis.jpg", "wav\\lis.wav"}, m),
              "\nPoziom: 1\t1:\tpic\\kot.jpg\nPoziom: 1\t2:\tpic\\kot.jpg");
}

TEST_F(InventoryTest, WritesTheListToTheModuleLog) {
    tvxtest::CapturedLog log(dir_);
    const auto archive = tvxtest::OpenArchive(dir_, Entries({"pic\\kot.jpg", "wav\\kot.wav", "pic\\kos.jpg"}));
    CheckResources(*archive, Material({{Set({"kot"})}}));
    CheckResources(*archive, Material({{Set({"kot", "kos"}), Set({"lis"})}}));
    EXPECT_EQ(log.Records(), (std::vector<std::string>{
                                 Pl("Lista brakujących zasobów:"),
                                 Pl("Lista brakujących zasobów:\nPoziom: 1\t1:\twav\\kos.wav"
                                    "\nPoziom: 1\t2:\tpic\\lis.jpg\nPoziom: 1\t2:\twav\\lis.wav"),
                             }));
}

}  // namespace
