#pragma once
// The common controls: the up-down spin.
#include "toolkit/UpDown.h"
