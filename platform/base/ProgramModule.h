// Where the program's own modules (pdf-varnel-*.so, opened when first
// needed) are found: beside the executable in the build tree, in
// lib/pdf-varnel of an installed tree.
#pragma once

#include <QString>
#include <QStringList>

namespace plat {

// The folders a module of the program is looked for in, in order.
QStringList programModuleFolders();
// The module file called fileName in the first of the folders that has one,
// as a canonical path; empty when none has it.
QString findProgramModule(const QString& fileName, const QStringList& folders);

} // namespace plat
