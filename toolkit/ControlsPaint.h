#pragma once
#include <string>

#include "toolkit/Controls.h"
#include "toolkit/Graphics.h"
#include "toolkit/Types.h"

// Painting pieces shared by the standard controls: the classic 3-D edges, check marks, arrows,
// focus rectangles and captions with an underlined accelerator. Everything draws with the canvas
// it is given and leaves its Pen and Brush as they were; rectangles exclude their right and bottom
// edge, as everywhere in the toolkit.

// A push button's edge, 2 pixels: white and dark grey outside, light grey and grey inside. r
// shrinks by 2 on every side.
void DrawRaisedEdge(TCanvas& c, TRect& r);
// The same edge pressed in (a held button): dark and grey outside, grey-white inside.
void DrawPressedEdge(TCanvas& c, TRect& r);
// A field's sunken edge, 2 pixels (edits, combo boxes, check boxes). r shrinks by 2.
void DrawSunkenEdge(TCanvas& c, TRect& r);
// A one-pixel bevel: top-left in one colour, bottom-right in the other (flat buttons, up-down
// arrows). r shrinks by 1.
void DrawThinEdge(TCanvas& c, TRect& r, TColor topLeft, TColor bottomRight);
// The etched two-line frame of a group box.
void DrawEtchedFrame(TCanvas& c, const TRect& r);
// A dotted one-pixel frame (every other pixel black), as drawn around the focused control's text.
void DrawFocusRect(TCanvas& c, const TRect& r);

// The classic 7 x 7 check mark with its top-left corner at x, y.
void DrawCheckMark(TCanvas& c, int x, int y, TColor color);

enum class TArrowDirection { Up, Down, Left, Right };
// A filled triangle centred in r; size is the number of pixel rows from base to tip (4 draws the
// 7-pixel-wide arrow of a combo box).
void DrawArrow(TCanvas& c, const TRect& r, TArrowDirection direction, int size, TColor color);

// Corner ellipses of cornerW x cornerH, outlined with the canvas pen (inside the rectangle, like
// TCanvas::Rectangle) and filled with the canvas brush.
void DrawRoundRect(TCanvas& c, const TRect& r, int cornerW, int cornerH);

// How a caption of a disabled control looks.
enum class TDisabledLook { Grey, Embossed };

// Size of a caption as drawn: accelerator markers ("&") removed when showAccel.
TSize CaptionExtent(TCanvas& c, const std::string& caption, bool showAccel = true);
// Draws one line of caption text with the canvas font, its cell's top-left at x, y, the brush not
// filled. With showAccel the markers are removed and the accelerator character underlined.
// A disabled caption is drawn in the grey text colour, or embossed (white, then grey one pixel up
// and left) like a disabled button.
void DrawCaption(TCanvas& c, int x, int y, const std::string& caption, bool showAccel = true, bool enabled = true,
                 TDisabledLook look = TDisabledLook::Grey);

// The height of one line of text in the font (what an empty text measures).
int LineHeight(const TFont& font);
// Whether x, y (in the control's coordinates) lies inside the control.
bool InsideClient(const TControl& c, int x, int y);
// Paints a check box's or radio button's ground and caption beside an indicator of the given size
// (at the left unless alignment is taLeftJustify), and answers where the indicator goes.
TRect PaintIndicatorCaption(TWinControl& c, TCanvas& canvas, TAlignment alignment, int indicator);
