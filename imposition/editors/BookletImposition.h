// The booklet settings turned into an imposition: two pages side by side on
// each sheet side, folded as one signature ("Magazine") or nested in
// signatures of n sheets, on a sheet turned to suit the pages, with the marks
// the user chose. The booklet sheet rebuilds its template from these after
// every change.
#pragma once

#include "document/DocumentWorkingSettings.h"

#include <QList>
#include <QSizeF>
#include <QString>

#include <memory>

class VRL_ImpositionTemplate;

namespace BookletImposition {

// The marks of the finishing-marks menu, by their bit in proofingMarkFlags.
enum Mark : qint32 {
    RegistrationMarks = 1,
    BleedMarks = 2,
    TrimMarks = 4,
    ColorBar = 8,
    GrayBar = 16,
};
inline constexpr Mark kAllMarks[] = { TrimMarks, BleedMarks, RegistrationMarks, ColorBar, GrayBar };

// The registration marks a booklet draws: every position but the left centre.
inline constexpr quint64 kRegistrationPositions
    = 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x20 | 0x40 | 0x80 | 0x100 | 0x200 | 0x800;

// The stored sheet turned to hold a block of `rows` x `columns` pages of
// `pageSize`: portrait for a block taller than wide, else landscape (a square
// block too). No pages (an empty page size) give the zero size.
QSizeF orientedSheetSize(QSizeF stored, QSizeF pageSize, int rows, int columns);

// The template of a booklet with these settings on this (already turned)
// sheet, every mark of proofingMarkFlags applied.
std::shared_ptr<VRL_ImpositionTemplate> makeTemplate(
    const VRLCommonImpositionDefaults& settings, QSizeF sheet);

// Turns one mark on or off in the template and records it in the settings.
// Turning registration marks or the colour bar on also gives them their
// positions, gaps and sizes; turning off clears the flag and the bit alone.
void toggleMark(VRL_ImpositionTemplate& t, VRLCommonImpositionDefaults& settings, Mark mark);
bool templateDrawsMark(const VRL_ImpositionTemplate& t, Mark mark);

// The proposed export name: "Report (Magazine).pdf" for one signature,
// "Report (Book).pdf" otherwise; baseName empty gives "Untitled".
QString proposedFileName(const QString& baseName, quint32 sheetsPerSignature);

// A localised format with "%@" or "%d" markers filled in order.
QString fillFormat(QString format, const QString& marker, const QStringList& values);

// The sheet-size menu: titled paper codes grouped by series.
struct PaperItem
{
    QString title;
    qint64 code = 0;
};
struct PaperSeries
{
    QString title;
    qint64 series = 0; // code / 1000 of its items
    QList<PaperItem> items;
};
const QList<PaperSeries>& paperSeries();
// The item title of a paper code, empty for a code without an item.
QString paperTitle(qint64 code);

} // namespace BookletImposition
