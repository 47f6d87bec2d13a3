// Small helpers shared by the creators and the style commands.
#pragma once

#include <QFont>
#include <QString>

namespace plat {
class UndoManager;
}

namespace VRL_Creators {

// The English text looked up in the default strings table.
QString creationText(const char* english);
// Names the undo step unless the manager is undoing or redoing.
void nameUndoStep(plat::UndoManager* undoManager, const QString& name);
// The font of new text: the font picked in the open font panel, else the
// one the settings name ("DefaultTextBoxFontName" at "DefaultTextBoxFontSize"),
// else Helvetica 12.
QFont defaultTextFont();

} // namespace VRL_Creators
