// HTML and Markdown read into a text document that loads nothing of its own
// accord: a plain text document would read any path or address the text
// names (a device, another user's file, a picture of the system) when it is
// laid out. Its pictures are those inside the text (data: addresses) and the
// regular files inside the folder of the file read, each within the
// picture bounds; any other picture, and every style sheet the text links
// to, is left out and listed in words.
#pragma once

#include "platform/text/WordDocument.h"

#include <QFont>
#include <QString>
#include <QStringList>

#include <memory>

class QTextDocument;

namespace plat::text {

enum class MarkupKind { Html, Markdown };

std::unique_ptr<QTextDocument> readMarkup(const QString& text, MarkupKind kind, const QString& folder,
    const QFont& defaultFont, QStringList* leftOut, const WordReadOptions& bounds = {});

} // namespace plat::text
