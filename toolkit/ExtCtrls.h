#pragma once
// Panels, shapes, images, timers and radio groups, each in its own header.
#include "toolkit/Image.h"
#include "toolkit/Panel.h"
#include "toolkit/RadioGroup.h"
#include "toolkit/Shape.h"
#include "toolkit/StdCtrls.h"
#include "toolkit/Timer.h"
