#pragma once

class TComponent;

// The modal dialog "Przyspieszenie" in which the therapist changes the tempo of the running
// exercise: 1 "wolne", 2 "normalne", 3 "szybkie". The radio button of `current` starts checked
// (none for a value outside 1..3). "OK" and the close box both end the dialog and the checked
// choice is taken either way; Esc does not close it. Answers 1, 2 or 3, or 0 when nothing is
// checked. The dialog is built for this one call (owned by `owner`, the control bar) and freed
// before returning; timers keep ticking in its message loop.
int ChooseTempo(TComponent* owner, int current);
