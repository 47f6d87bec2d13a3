// Pictures the application draws itself: the icons of the seven note types
// (comment, key, note, help, new paragraph, paragraph, insert) and the tools
// picture the canvas shows over pages.
#pragma once

#include <QImage>
#include <QString>

namespace VRL_NoteIcons {

// The icon of a note icon name ("Comment" … "Insert"), drawn at size × size
// pixels on a transparent background; a null image for any other name.
QImage image(const QString& name, int size = 24);

// The tools (action) picture: a dark gear on a transparent background.
QImage actionTemplateImage(int size = 24);

} // namespace VRL_NoteIcons
