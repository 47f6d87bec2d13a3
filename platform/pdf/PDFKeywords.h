// The keywords of a PDF's information: one text in the file, an ordered
// list of keywords in the program. The list is written as its keywords
// separated by ", "; a keyword that holds a comma, a semicolon or a double
// quote, or that is empty or starts or ends with a space, is written in
// double quotes, its own quotes doubled ("alpha, beta" stays one keyword).
// Reading takes that back, and reads what other programs write sensibly:
// keywords separated by commas or semicolons, spaces around them dropped,
// empty ones left out unless quoted.
#pragma once

#include <QString>
#include <QStringList>

namespace plat::PDFKeywords {

QString join(const QStringList& keywords);
QStringList split(const QString& text);

} // namespace plat::PDFKeywords
