// Puts the imposition sheets into a document window: its "createBooklet"
// command opens the booklet sheet and "createAdvancedImposition" the
// template editor over the window's document, one at a time. The program
// attaches every document window as its menu bar is made.
#pragma once

class QDialog;
class QWidget;
class VRL_BookletImpositionController;

namespace VRL_ImpositionEditors {

void attachToWindow(QWidget* window);
// The imposition sheet open over the window, or null.
QDialog* editor(QWidget* window);
// The booklet sheet open over the window, or null.
VRL_BookletImpositionController* bookletSheet(QWidget* window);

} // namespace VRL_ImpositionEditors
