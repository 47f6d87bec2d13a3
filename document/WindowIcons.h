// The images of the document window's controls: the desktop theme's icon
// where one stands for a standard action, else one of the program's own
// single-colour templates ("icons/NAME.svg" among the resources) tinted with
// the palette's text colour.
#pragma once

#include <QIcon>
#include <QPalette>
#include <QString>

namespace VRL_WindowIcons {

// The template NAME tinted for the palette, or the theme's themeName icon
// when the theme has it. A null icon when neither exists.
QIcon icon(const QString& name, const QString& themeName, const QPalette& palette);
// The template of note icon type 0-6 ("note-Comment" ... "note-Insert").
QIcon noteIcon(int type, const QPalette& palette);
// A template drawn in one colour at a size (null when the file is missing
// or not a valid image).
QPixmap tintedTemplate(const QString& name, const QColor& color, int size);

} // namespace VRL_WindowIcons
