// Files for tests: small PDFs drawn with QPdfWriter, files written whole, and
// the check of a written PDF with "qpdf --check", and the text pdftotext
// reads from a file.
#pragma once

#include <QByteArray>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QPainter;
class QPdfWriter;

namespace plat::testing {

// A US Letter page (points).
inline constexpr QSizeF kLetter { 612, 792 };

// A PDF drawn by draw() in points from the top left, pages of the given size
// (call newPage() on the writer for more pages).
QByteArray drawPdf(const std::function<void(QPainter&, QPdfWriter&)>& draw, QSizeF pointSize = kLetter);

// One page per text, each text drawn at (72, 100) from the top in 12 pt
// DejaVu Sans, with a blue box at (300, 300, 100, 50).
QByteArray makePdf(const QStringList& pageTexts, QSizeF pointSize = kLetter);

// One page per entry; each entry's lines drawn from (72, 100) down, 18 pt
// apart, in 12 pt DejaVu Sans, turned by skewDegrees about the page centre.
QByteArray linesPdf(const QList<QStringList>& pages, QSizeF pointSize = kLetter, double skewDegrees = 0.0);

// A PDF written object by object: objects[i] is the body of object i + 1,
// one classic cross-reference section, /Root 1 0 R and the extra trailer
// entries.
QByteArray rawPdf(const QList<QByteArray>& objects, const QByteArray& trailerExtra = {});

// A flat page tree of n pages, each a 200 pt square with a blue square on it,
// whose last kid is not a page (a number): too large to be read in full when
// the file opens.
QByteArray largeTreeWithAnUnreadableLastPage(int n);

// Writes the bytes as the whole file; false when it could not.
bool writeFile(const QString& path, const QByteArray& bytes);

// The outcome of "qpdf --check".
struct QpdfCheck
{
    // qpdf's exit code: 0 clean, 2 errors, 3 warnings; -1 when it did not run
    // to the end (missing, or over two minutes).
    int exitCode = -1;
    QString report; // what qpdf wrote
    bool ran = false; // qpdf is installed and finished
    bool passed() const { return exitCode == 0; }
};
QpdfCheck qpdfCheck(const QString& path, const QString& password = {});

// The text "pdftotext" reads from the file (with the user password when
// given); nothing when pdftotext is missing or fails.
std::optional<QString> pdftotextText(const QString& path, const QString& password = {});

} // namespace plat::testing
