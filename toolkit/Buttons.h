#pragma once
// The speed button.
#include "toolkit/SpeedButton.h"
