// The fontconfig configuration a copy of the toolkit loads travels with the backend that is
// current, so that a module's copy adopting a host's backend reads no configuration of its own,
// and every holder gives its reference back without pulling it from under the others.
#include <gtest/gtest.h>

#include <memory>

#include "toolkit/Backend.h"
#include "toolkit/Fonts.h"
#include "toolkit/Headless.h"

namespace {

TFont Font(const char* name) {
    TFont f;
    f.SetName(name);
    f.SetSize(8);
    return f;
}

}  // namespace

TEST(FontConfiguration, TravelsWithEveryBackendCurrentWhenAFaceIsLookedUpAndOutlivesThem) {
    Backend* saved = CurrentBackendOrNull();
    auto first = std::make_unique<HeadlessBackend>();
    auto second = std::make_unique<HeadlessBackend>();
    EXPECT_EQ(first->FontConfiguration(), nullptr);

    // Each family not looked up before asks fontconfig.
    SetCurrentBackend(first.get());
    const TSize sans = MeasureText(Font("Arial"), "Kot");
    ASSERT_NE(first->FontConfiguration(), nullptr);
    SetCurrentBackend(second.get());
    const TSize serif = MeasureText(Font("Liberation Serif"), "Kot");
    EXPECT_EQ(second->FontConfiguration(), first->FontConfiguration());

    // The backends give their references back; this copy of the toolkit still holds its own.
    SetCurrentBackend(saved);
    first.reset();
    second.reset();
    EXPECT_GT(MeasureText(Font("Liberation Mono"), "Kot").cx, 0);
    EXPECT_EQ(MeasureText(Font("Arial"), "Kot"), sans);
    EXPECT_EQ(MeasureText(Font("Liberation Serif"), "Kot"), serif);
}
