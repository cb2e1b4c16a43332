#pragma once
#include <vector>

#include "toolkit/Forms.h"

class TEdit;
class TComboBox;

// A form holding one of every kind of control the toolkit offers, for looking at the painting
// (the sample program, screenshots) and for tests that need a bit of everything.
struct SampleForm {
    TForm* form = nullptr;
    std::vector<TControl*> controls;  // every control that paints something of its own
    TEdit* edit = nullptr;
    TComboBox* combo = nullptr;
};

// Builds the form (hidden, 520 x 400) owned by `owner`.
SampleForm BuildSampleForm(TComponent* owner);
