#pragma once
// A test fixture for controls: a headless application and one form to put them on.
#include <gtest/gtest.h>

#include "toolkit/Controls.h"
#include "toolkit/Forms.h"
#include "toolkit/Testing.h"

namespace tvxtest {

// The form is owned by the application and is neither sized nor shown; a test's SetUp does that.
class FormTest : public ::testing::Test {
protected:
    // A new control of class T owned by the form, placed on `parent` (the form when null).
    template <class T>
    T* Make(int left, int top, int width, int height, TWinControl* parent = nullptr) {
        return CreateChild<T>(form, parent ? parent : form, left, top, width, height);
    }

    HeadlessApp world;
    TForm* form = new TForm(world.app);
};

}  // namespace tvxtest
