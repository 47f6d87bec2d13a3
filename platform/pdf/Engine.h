// The PDF engine: owns the MuPDF context shared by the PDF layer.
#pragma once

#include <QString>

namespace plat::pdf {

// Version of the PDF engine library in use.
QString engineVersion();

// Number of pages of the PDF at path, or -1 when it cannot be opened.
int pageCountOfFile(const QString& path);

}  // namespace plat::pdf
