// The material check a host runs before a training: the sample archive's levels and sets, in the
// numbers the record keeps and in the words of the window, whatever language the messages speak.
#include <gtest/gtest.h>

#include <string>

#include "session/Material.h"
#include "tests/common/Languages.h"

namespace {

TEST(SessionMaterial, TheSamplesLevelsAndSetsAreCountedInEveryLanguage) {
    for (MessageLanguage language : {MessageLanguage::English, MessageLanguage::Polish}) {
        SCOPED_TRACE(language == MessageLanguage::Polish ? "Polish" : "English");
        tvxtest::InLanguage in(language);
        const MaterialCheck m = CheckMaterialArchive(std::string(TVX_BINARY_DIR) + "/tvx_Tolvamir.dat");
        ASSERT_TRUE(m.loads) << m.error;
        EXPECT_EQ(m.pairLevels, 4);
        EXPECT_EQ(m.pairSets, 16);
        EXPECT_EQ(m.collectionLevels, 3);
        EXPECT_EQ(m.collectionSets, 9);
        EXPECT_EQ(MaterialWords(m), "4 poziomy par (16 zestawów), 3 poziomy kolekcji (9 zestawów)");
    }
}

}  // namespace
