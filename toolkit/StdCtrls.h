#pragma once
// The standard controls, each in its own header: labels, edits, push buttons, check boxes, radio
// buttons, combo boxes and group boxes, and the list of texts they share. Texts are CP1250.
#include "toolkit/Button.h"
#include "toolkit/CheckBox.h"
#include "toolkit/ComboBox.h"
#include "toolkit/Edit.h"
#include "toolkit/GroupBox.h"
#include "toolkit/Label.h"
#include "toolkit/RadioButton.h"
#include "toolkit/Strings.h"
