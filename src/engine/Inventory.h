#pragma once
#include <string>

#include "archive/RESDATFILE.h"
#include "material/Tolvamirclasses.h"

// The check of the archive's pictures and sounds against the material, run once after the material
// has been loaded. It changes nothing and shows nothing; a missing resource is dealt with again
// where it is used (the window falls back to a substitute picture and sound).

// The missing resources, one "\nPoziom: <level>\t<set>:\t<entry>" per missing picture or sound,
// in level order, set order and element slot order (all six slots of a set, whatever its count),
// the picture of a slot before its sound. Level and set numbers are 1-based; the level number is
// the index in material.levels + 1. A slot with an empty picture name is not checked at all. A
// picture is "pic\" + picture + ".jpg", found also with every space replaced by "_"; when neither
// form exists the "_" form is listed. A sound is looked up only as "wav\" + sound with every space
// replaced by "_" + ".wav"; an empty sound name is not checked. An entry used by several elements
// is listed once per use. Empty when nothing is missing.
std::string MissingResources(const RESDATFILE& archive, const CVektorPoziomow& material);

// Writes "Lista brakujących zasobów:" + MissingResources to the module log (also when nothing is
// missing: the line then ends with the colon).
void CheckResources(const RESDATFILE& archive, const CVektorPoziomow& material);
