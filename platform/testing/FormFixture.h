// A small two-page form with a field of every kind, for the suites that fill
// forms. Page 1 (400 x 400 points), its widgets in this order:
//   "name"    single-line text, value and default "Bob", 12 pt blue Helvetica, rect (100,340)-(300,360)
//   "notes"   multi-line text, value "line one", rect (100,270)-(300,330)
//   "agree"   check box, off, on state "Ja" with appearances of its own, rect (100,240)-(115,255)
//   "colour"  radio group of two widgets, on states "red" (100,210)-(115,225), on,
//             and "blue" (140,210)-(155,225); default "red"
//   "size"    editable pop-up choice: options (export, shown) s Small, m Medium, l Large;
//             value "m", default "s"; rect (100,180)-(200,198)
//   "fruit"   list box selecting several: Apple, Banana, Cherry; value "Banana";
//             rect (220,150)-(300,198)
//   "pin"     password text field of at most 4 characters, rect (100,120)-(160,138)
//   "locked"  read-only text field, value "fixed", rect (180,120)-(300,138)
//   "reset"   push button whose action resets the whole form, rect (100,80)-(160,100)
// Page 2: "city", single-line text, empty, rect (100,340)-(300,360).
// The document's fields are all of these (the form's default font Helvetica).
#pragma once

#include <QByteArray>

namespace plat::testing {

QByteArray formPdf();

// Text fields that are not a plain line, one line of text each, 12 pt Helvetica:
// page 1 (400 x 400 points, upright):
//   "code"    comb field of 6 cells with a black border, rect (100,340)-(280,364)
//   "up"      turned 90 degrees (/MK /R 90: reads upwards), rect (40,100)-(64,300)
//   "flip"    turned 180 degrees, rect (100,200)-(300,224)
//   "down"    turned 270 degrees (reads downwards), rect (330,100)-(354,300)
// page 2 (400 x 300 points, /Rotate 90: shown turned a quarter clockwise):
//   "side"    not turned itself (reads downwards on the screen), rect (100,100)-(300,124)
//   "level"   turned 90 degrees, level on the screen, rect (40,60)-(64,260)
QByteArray turnedFormPdf();

} // namespace plat::testing
