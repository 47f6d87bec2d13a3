// Shared small types of the PDF layer.
#pragma once

#include <QRectF>
#include <QString>
#include <cstdint>
#include <limits>

namespace plat {

// Page boxes in the platform's numbering.
enum class PDFDisplayBox { Media = 0, Crop = 1, Bleed = 2, Trim = 3, Art = 4 };

// The part of a page's content to draw: one of its boxes or, when rect is
// valid, a rectangle of its user space (a box the page had before it was
// resized, say).
struct PDFContentArea
{
    PDFContentArea(PDFDisplayBox b = PDFDisplayBox::Media)
        : box(b)
    {
    }
    explicit PDFContentArea(const QRectF& r)
        : rect(r)
    {
    }
    PDFDisplayBox box = PDFDisplayBox::Media;
    QRectF rect;
};

// "Not found" index, as the platform answers it.
constexpr qint64 PDFNotFound = std::numeric_limits<qint64>::max();

// "Unspecified" destination coordinate or zoom.
constexpr double PDFUnspecified = 3.4028234663852886e38;

// Find options (bit set).
enum PDFFindOption : unsigned { PDFFindCaseInsensitive = 1, PDFFindLiteral = 2, PDFFindBackwards = 4 };

// Notification names posted by the layer.
namespace PDFNotification {
inline const QString DidBeginFind = QStringLiteral("PDFDocumentDidBeginFindNotification");
inline const QString DidEndPageFind = QStringLiteral("PDFDocumentDidEndPageFindNotification");
inline const QString DidEndFind = QStringLiteral("PDFDocumentDidEndFindNotification");
inline const QString DidBeginWrite = QStringLiteral("PDFDocumentDidBeginWriteNotification");
inline const QString DidBeginPageWrite = QStringLiteral("PDFDocumentDidBeginPageWriteNotification");
inline const QString DidEndWrite = QStringLiteral("PDFDocumentDidEndWriteNotification");
inline const QString DidUnlock = QStringLiteral("PDFDocumentDidUnlockNotification");
// The page tree was read again: a page object found not to load changed the
// pages (userInfo "lost": pages the tree promised that do not load).
inline const QString DidReloadPages = QStringLiteral("PDFDocumentDidReloadPagesNotification");
// User-info keys.
inline const QString PageIndexKey = QStringLiteral("PDFDocumentPageIndex");
} // namespace PDFNotification

} // namespace plat
