/*
 * Writes parts of an open document to disk (pages, page groups, odd and even pages, outline
 * sections, page images, text, form values) and reads form values back in. Page, image and text
 * exports start with checkPermission, which also proves that a source PDF exists, then copy or
 * draw from that source and write. Planning functions that yield paths are kept apart from the
 * writing, so a caller can look for existing files first with the same paths the export uses.
 * Results come back as an outcome: error holds a refusal of the whole run, failures one line per
 * file, written the finished paths. Long runs report steps to a VRL_LongRun and look at its cancel
 * flag between pages or files.
 */
#include "commands/DocumentExports.h"

#include "document/FilterPopUp.h"

#include "commands/LongRun.h"
#include "commands/OrderedWork.h"
#include "commands/PermissionGate.h"
#include "document/DocumentProgress.h"
#include "document/PDFVarnelDocument.h"
#include "model/PageFormValues.h"
#include "model/VRL_PDFDocument.h"
#include "platform/base/Dispatch.h"
#include "platform/base/Log.h"
#include "platform/l10n/Strings.h"
#include "platform/pdf/Engine.h"
#include "platform/pdf/PDFAnnotationWidgets.h"
#include "platform/pdf/PDFOutline.h"
#include "platform/pdf/PDFSelection.h"
#include "platform/text/Rtf.h"
#include "platform/undo/UndoManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace VRL_DocumentExports {

using VRL_ExportNames::PageGroup;
using Gate = VRL_PermissionGate::Command;

namespace {

QString tr(const char* s)
{
    return plat::tr(plat::kDefaultStringsTable, s);
}

QString fileName(const QString& path)
{
    return QFileInfo(path).fileName();
}

// The refusal goes into error rather than failures, because failureError prefers error and the
// failures list speaks of single files.
VRL_FilesOutcome refused(const plat::Error& error)
{
    VRL_FilesOutcome outcome;
    outcome.error = error;
    return outcome;
}

// Hands back an empty outcome for the caller to fill when allowed becomes true, else one holding
// the refusal. The source is tested before the gate because refusal needs the PDF itself. Callers
// rely on this: once allowed is true they use sourcePDFDocument without testing it again.
VRL_FilesOutcome checkPermission(PDFVarnelDocument& document, Gate command, bool* allowed)
{
    const auto pdf = document.sourcePDFDocument();
    *allowed = false;
    if (!pdf)
        return refused(plat::Error(QStringLiteral("PDF Varnel"), -1, tr("The document has no pages.")));
    const plat::Error error = VRL_PermissionGate::refusal(*pdf, command);
    if (!error.isNull())
        return refused(error);
    *allowed = true;
    return {};
}

// A new PDF of copies of the source pages, drawn for a file with the
// document's settings (its delegate is the document).
std::shared_ptr<VRL_PDFDocument> newExportPDF(PDFVarnelDocument& document)
{
    auto pdf = std::make_shared<VRL_PDFDocument>();
    // The document is passed by plain pointer, so it has to outlive the new PDF.
    pdf->setDelegate(&document);
    if (const auto source = document.sourcePDFDocument())
        pdf->setDisplayBox(source->displayBox());
    return pdf;
}

// Inserts a copy so that the source keeps its own page and its order. An index without a page
// leaves the target unchanged and gives false.
bool appendCopy(VRL_PDFDocument& target, const VRL_PDFDocument& source, qint64 index)
{
    const auto page = source.varnelPageAtIndex(index);
    if (!page)
        return false;
    return target.insertPage(page->copy(), target.pageCount()).ok();
}

// Writes bytes to the path through a temporary beside it and a rename.
bool writeAtomically(const QString& path, const QByteArray& bytes, QString* reason)
{
    QSaveFile file(path);
    // The steps run in this order and the first failure stops the rest, so a short write never
    // reaches commit and a file already at the path keeps its content.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (reason)
            *reason = file.errorString();
        return false;
    }
    return true;
}

// Shows only the file name, not the folder. Both values go into one arg call, so a "%2" inside a
// file name such as "a%2.pdf" is not taken for the place of the reason.
QString writeFailure(const QString& path, const QString& reason)
{
    return tr("%1: %2").arg(fileName(path), reason.isEmpty() ? tr("Reason: unknown.") : reason);
}

} // namespace

// An error for the whole run wins over the list of single failures. Without one, the failures
// become the reason, one per line, so two files that failed give two lines under the same title.
plat::Error failureError(const VRL_FilesOutcome& outcome)
{
    if (!outcome.error.isNull())
        return outcome.error;
    const QString reason
        = outcome.failures.isEmpty() ? tr("Reason: unknown.") : outcome.failures.join(QLatin1Char('\n'));
    return plat::Error(QStringLiteral("PDF Varnel Error Domain"), -2, tr("Failed to save document."), reason);
}

// The set is walked in ascending order and holds no index twice, so the file follows the
// document's order: pages picked as 4, 0, 2 are written as 0, 2, 4.
VRL_FilesOutcome exportPages(
    PDFVarnelDocument& document, std::set<qint64> indexes, const QString& path, const QString& filterPath)
{
    return exportPageSequence(document, QList<qint64>(indexes.begin(), indexes.end()), path, filterPath);
}

// Keeps the caller's order and repeats: the indexes 3, 0, 3 give a file of three pages that begins
// and ends with the same page.
VRL_FilesOutcome exportPageSequence(
    PDFVarnelDocument& document, QList<qint64> indexes, const QString& path, const QString& filterPath)
{
    bool allowed = false;
    VRL_FilesOutcome outcome = checkPermission(document, Gate::ExportSelectedPages, &allowed);
    if (!allowed)
        return outcome;
    const auto source = document.sourcePDFDocument();
    // Indexes are zero-based, so with 10 pages 9 stays and 10 is dropped. This comes before the
    // empty test, so a list made up only of indexes out of range is refused like an empty
    // selection.
    indexes.removeIf([&](qint64 i) { return i < 0 || i >= source->pageCount(); });
    if (indexes.empty())
        return refused(plat::Error(QStringLiteral("PDF Varnel"), -1, tr("Export Error"),
            tr("You first need to select pages to export.")));
    // The run ends before the outcome is handed back: returning moves the
    // failures it reads out of the outcome.
    {
        // The total is taken after the filtering above, so it matches the one step made for each
        // index in the loop.
        VRL_LongRun operation(document, VRL_LongRun::Kind::Export, tr("Gathering pages"),
            tr("Finished Saving Document"), double(indexes.size()));
        operation.watchFailures(outcome.failures);
        const auto pdf = newExportPDF(document);
        for (qint64 index : std::as_const(indexes)) {
            // A cancel while the pages are gathered writes no file.
            if (operation.cancelled()) {
                outcome.cancelled = true;
                break;
            }
            operation.step();
            appendCopy(*pdf, *source, index);
        }
        QString reason;
        if (outcome.cancelled) {
            // Nothing written, nothing failed.
        } else if (document.writePDFDocument(*pdf, path, &reason, filterPath)) {
            outcome.ok = true;
            outcome.written << path;
        } else {
            outcome.failures << writeFailure(path, reason);
        }
    }
    return outcome;
}

// Writes one file per group, in list order. A group that fails turns ok to false but does not stop
// the groups after it; only a cancel or an empty result ends the loop early. The caller checks
// permission beforehand.
VRL_FilesOutcome writeGroups(PDFVarnelDocument& document, const QList<PageGroup>& groups,
    bool replaceExisting, const QString& endMessage, const QString& filterPath)
{
    VRL_FilesOutcome outcome;
    const auto source = document.sourcePDFDocument();
    if (!source)
        return refused(plat::Error(QStringLiteral("PDF Varnel"), -1, tr("The document has no pages.")));
    // The ribbon counts pages, not files: groups of 3, 3 and 1 pages give a total of 7.
    qint64 total = 0;
    for (const PageGroup& g : groups)
        total += g.count;
    // The run ends before the outcome is handed back (see exportPageSequence).
    {
        VRL_LongRun operation(document, VRL_LongRun::Kind::Export, QString(), endMessage, double(total));
        operation.watchFailures(outcome.failures);
        outcome.ok = true;
        for (qsizetype k = 0; k < groups.size(); ++k) {
            const PageGroup& group = groups.at(k);
            if (operation.cancelled()) {
                outcome.cancelled = true;
                break;
            }
            // Looked up again for each group just before its pages are copied, as a file may have
            // appeared since the plan was made. It also catches two groups with the same path: the
            // second finds the file the first has just written.
            if (!replaceExisting && QFileInfo::exists(group.path)) {
                outcome.failures << writeFailure(group.path, tr("A file of that name exists already."));
                outcome.ok = false;
                continue;
            }
            const auto pdf = newExportPDF(document);
            for (qint64 j = 0; j < group.count; ++j) {
                // A cancel keeps the pages gathered so far: that file is still written.
                if (operation.cancelled()) {
                    outcome.cancelled = true;
                    break;
                }
                // Both counters are shown from one: the first page of the second of four groups
                // reads "page 1 to document 2 of 4".
                operation.step(
                    tr("Extracting page %1 to document %2 of %3").arg(j + 1).arg(k + 1).arg(groups.size()));
                appendCopy(*pdf, *source, group.first + j);
            }
            // A cancel before the group's first page leaves nothing to write, so the run ends
            // without creating an empty file.
            if (pdf->pageCount() == 0)
                break;
            QString reason;
            if (document.writePDFDocument(*pdf, group.path, &reason, filterPath)) {
                outcome.written << group.path;
            } else {
                outcome.failures << writeFailure(group.path, reason);
                outcome.ok = false;
            }
            // Tested after the write so that a partly gathered group still reaches the disk. A
            // cancel seen before the third of five pages leaves a file of two pages, listed in
            // written, and no later group is begun.
            if (outcome.cancelled)
                break;
        }
    }
    return outcome;
}

// Computes the paths and page ranges without writing. The explode function builds its groups
// through this same call, so existing files can be looked up beforehand, provided the arguments
// are the same and the document has not changed in between.
QList<PageGroup> explodePlan(PDFVarnelDocument& document, const QString& basePath, quint64 pagesPerFile,
    qint64 firstNumber, bool useSourceName)
{
    const auto source = document.sourcePDFDocument();
    if (!source)
        return {};
    VRL_ExportNames::ExplodeNaming naming;
    naming.firstNumber = firstNumber;
    // The callback holds the source by shared pointer, so the PDF stays alive as long as the
    // naming does. A page that cannot be fetched gives an empty label.
    naming.labelOf = [source](qint64 index) {
        const auto page = source->varnelPageAtIndex(index);
        return page ? page->label() : QString();
    };
    // Left unset when source names are not wanted; the naming then has only the labels and numbers
    // to work with.
    if (useSourceName)
        naming.sourceNameOf = [source](qint64 index) {
            const auto page = source->varnelPageAtIndex(index);
            return page ? page->sourceName() : QString();
        };
    return VRL_ExportNames::explodeGroups(basePath, source->pageCount(), pagesPerFile, naming);
}

VRL_FilesOutcome explode(PDFVarnelDocument& document, const QString& basePath, quint64 pagesPerFile,
    qint64 firstNumber, bool useSourceName, bool replaceExisting, const QString& filterPath)
{
    bool allowed = false;
    VRL_FilesOutcome outcome = checkPermission(document, Gate::Explode, &allowed);
    if (!allowed)
        return outcome;
    // Refused before a plan is made, since groups of zero pages would never use up the document.
    if (pagesPerFile == 0)
        return refused(plat::Error(QStringLiteral("PDF Varnel"), -1, tr("Could not explode file"),
            tr("Each file needs at least one page.")));
    return writeGroups(document, explodePlan(document, basePath, pagesPerFile, firstNumber, useSourceName),
        replaceExisting, tr("Finished Exploding"), filterPath);
}

// Lists the pages with the file each goes to. The same two paths recur through the list, so it
// must not be passed to writeGroups, which writes one file per group and would write each path
// over and over.
QList<PageGroup> evenOddPlan(PDFVarnelDocument& document, const QString& basePath)
{
    QList<PageGroup> groups;
    const auto source = document.sourcePDFDocument();
    if (!source)
        return groups;
    const VRL_ExportNames::EvenOddPaths paths = VRL_ExportNames::evenOddPaths(basePath);
    // Each page is a group of one; the two files gather them (see exportEvenOdd).
    for (qint64 t = 0; t < source->pageCount(); ++t)
        groups << PageGroup { t % 2 == 0 ? paths.odd : paths.even, QString(), t, 1 };
    return groups;
}

// Gathers both files in a single pass over the pages and writes them only afterwards, so a cancel
// during the pass touches no file.
VRL_FilesOutcome exportEvenOdd(
    PDFVarnelDocument& document, const QString& basePath, bool replaceExisting, const QString& filterPath)
{
    bool allowed = false;
    VRL_FilesOutcome outcome = checkPermission(document, Gate::ExportEvenOdd, &allowed);
    if (!allowed)
        return outcome;
    const auto source = document.sourcePDFDocument();
    const VRL_ExportNames::EvenOddPaths paths = VRL_ExportNames::evenOddPaths(basePath);
    const qint64 n = source->pageCount();
    // Both paths are tested before any page is copied. If either exists the export stops here, so
    // one half is not written beside an older other half.
    if (!replaceExisting) {
        const QStringList existing = VRL_ExportNames::existingFiles(QStringList { paths.odd, paths.even });
        if (!existing.isEmpty()) {
            for (const QString& p : existing)
                outcome.failures << writeFailure(p, tr("A file of that name exists already."));
            return outcome;
        }
    }
    VRL_LongRun operation(
        document, VRL_LongRun::Kind::Export, QString(), tr("Finished Splitting"), double(2 * n));
    operation.watchFailures(outcome.failures);
    const auto odd = newExportPDF(document);
    const auto even = newExportPDF(document);
    for (qint64 t = 0; t < n; ++t) {
        if (operation.cancelled()) {
            // Nothing has been written at this point, so stopping counts as a clean end: ok with
            // an empty written list.
            outcome.cancelled = true;
            outcome.ok = true;
            return outcome;
        }
        operation.step(tr("Extracting page %1 of %2").arg(t + 1).arg(n));
        // Odd and even go by the page number counted from one: index 0 is page 1 and goes to odd.
        // Five pages give indexes 0, 2, 4 to odd and 1, 3 to even.
        appendCopy(t % 2 == 0 ? *odd : *even, *source, t);
    }
    outcome.ok = true;
    const std::pair<std::shared_ptr<VRL_PDFDocument>, QString> files[]
        = { { odd, paths.odd }, { even, paths.even } };
    for (const auto& [pdf, path] : files) {
        // A document of one page has no even pages, so no even file is written.
        if (pdf->pageCount() == 0)
            continue;
        // A cancel between the two files keeps the odd file that is already on disk.
        if (operation.cancelled()) {
            outcome.cancelled = true;
            break;
        }
        operation.step(pdf == odd ? tr("Writing odd pages…") : tr("Writing even pages…"));
        QString reason;
        if (document.writePDFDocument(*pdf, path, &reason, filterPath)) {
            outcome.written << path;
        } else {
            outcome.failures << writeFailure(path, reason);
            // The loop goes on, so the even file is still tried when the odd one fails.
            outcome.ok = false;
        }
    }
    return outcome;
}

// Lists the outline depth first, each entry before its children. Only open entries are entered, so
// the rows match an outline shown with its current folding: a closed chapter with three sections
// gives one row.
QList<VRL_ExportNames::OutlineRow> outlineRows(PDFVarnelDocument& document)
{
    QList<VRL_ExportNames::OutlineRow> rows;
    const auto pdf = document.sourcePDFDocument();
    if (!pdf)
        return rows;
    // A std::function rather than a plain auto lambda, because the walk has to call itself by
    // name.
    const std::function<void(const plat::PDFOutline&)> walk = [&](const plat::PDFOutline& parent) {
        for (qint64 i = 0; i < parent.numberOfChildren(); ++i) {
            const auto child = parent.childAtIndex(i);
            if (!child)
                continue;
            const auto page = child->destination().page();
            const qint64 index = page ? pdf->indexForPage(page.get()) : -1;
            // An entry without a page and an entry whose page is not in this PDF both end up as
            // -1, so the code that uses the rows has one value to test.
            rows << VRL_ExportNames::OutlineRow { child->label(), index == plat::PDFNotFound ? -1 : index };
            if (child->isOpen())
                walk(*child);
        }
    };
    if (const auto root = pdf->outlineRoot())
        walk(*root);
    return rows;
}

VRL_FilesOutcome explodeOutlines(PDFVarnelDocument& document, const VRL_ExportNames::OutlinePlan& plan,
    bool replaceExisting, const QString& filterPath)
{
    bool allowed = false;
    VRL_FilesOutcome outcome = checkPermission(document, Gate::ExplodeOutlines, &allowed);
    if (!allowed)
        return outcome;
    // With no group left to write, the reasons the plan gathered for the skipped entries explain
    // why. The general sentence is used only when the plan skipped nothing.
    if (plan.groups.isEmpty()) {
        outcome.error = plat::Error(QStringLiteral("PDF Varnel"), -1, tr("Could not explode outlines"),
            plan.skipped.isEmpty() ? tr("The document has no outline entry that leads to a page.")
                                   : plan.skipped.join(QLatin1Char('\n')));
        return outcome;
    }
    outcome
        = writeGroups(document, plan.groups, replaceExisting, tr("Finished Exploding Outlines"), filterPath);
    return outcome;
}

// ---- page images ----------------------------------------------------------------------------

QString bitmapExtension(VRL_PDFPage::BitmapType type)
{
    switch (type) {
    case VRL_PDFPage::BitmapType::TIFF:
        return QStringLiteral("tif");
    case VRL_PDFPage::BitmapType::BMP:
        return QStringLiteral("bmp");
    case VRL_PDFPage::BitmapType::GIF:
        return QStringLiteral("gif");
    case VRL_PDFPage::BitmapType::JPEG:
        return QStringLiteral("jpg");
    case VRL_PDFPage::BitmapType::PNG:
        return QStringLiteral("png");
    case VRL_PDFPage::BitmapType::JPEG2000:
        return QStringLiteral("jp2");
    }
    // Reached only by a value without a case above. A new image type needs its own case here, else
    // its files are named as TIFF.
    return QStringLiteral("tif");
}

// Gives one path per index in ascending order. The position in the list matters: exportBitmaps
// pairs the path at k with the page at k.
QStringList bitmapPaths(
    const QString& basePath, const std::set<qint64>& indexes, VRL_PDFPage::BitmapType type)
{
    QString stem = basePath;
    const QFileInfo info(basePath);
    // Replaces the typed extension with the one of the image type and adds the page number counted
    // from one. "/out/Plan.tif" with indexes 0 and 4 as PNG loses four characters and gives
    // "/out/Plan 1.png" and "/out/Plan 5.png".
    if (!info.suffix().isEmpty())
        stem.chop(info.suffix().size() + 1);
    QStringList paths;
    for (qint64 index : indexes)
        paths << QStringLiteral("%1 %2.%3").arg(stem).arg(index + 1).arg(bitmapExtension(type));
    return paths;
}

// An explicit box wins, then the box the canvas shows, then the crop box. The resolution limit and
// the drawing both ask here, so the limit is worked out for the box that is drawn.
plat::PDFDisplayBox bitmapBox(const PDFVarnelDocument& document, std::optional<plat::PDFDisplayBox> box)
{
    if (box)
        return *box;
    return document.hasPreviewCanvas() ? document.canvasDisplayBox() : plat::PDFDisplayBox::Crop;
}

// Finds the highest dpi at which every page still fits the engine's pixel limit. Pixels grow with
// the square of the resolution, area * (dpi / 72)², hence the square root. A 612 by 792 point page
// has an area of 484704; if the limit were 100 million pixels, 72 * sqrt(206.3) would give 1034.
// The largest page decides, 9600 is the ceiling, and no document gives 0.
int maximumBitmapResolution(
    PDFVarnelDocument& document, const std::set<qint64>& indexes, std::optional<plat::PDFDisplayBox> shown)
{
    const auto pdf = document.sourcePDFDocument();
    if (!pdf)
        return 0;
    const double limit = double(plat::Engine::maxPixmapPixels());
    const plat::PDFDisplayBox box = bitmapBox(document, shown);
    double best = 9600;
    for (qint64 index : indexes) {
        const auto page = pdf->pageAtIndex(index);
        if (!page)
            continue;
        const QSizeF size = page->displaySize(box);
        const double area = size.width() * size.height();
        // A page without area would divide by zero and needs no pixels, so it sets no limit.
        if (area > 0)
            best = std::min(best, std::floor(72.0 * std::sqrt(limit / area)));
    }
    return int(best);
}

namespace {

// Page images made at once: as many as the machine's cores allow (each large
// page is drawn in two bands already), no more than four, and fewer when the
// pages are so large that their images together would pass a quarter of a
// gigabyte.
int bitmapWorkers(qint64 largestPagePixels)
{
    // Worked example: a page of 2480 by 3508 pixels has 8699840 pixels and needs about 69.6
    // million bytes at 4 bytes a pixel, held twice. The budget of 268435456 bytes holds three of
    // these, so three workers run if the cores allow.
    constexpr qint64 kBudgetBytes = 256LL * 1024 * 1024;
    // The page image and its encoded copy or conversion.
    const qint64 perPage = std::max<qint64>(largestPagePixels, 1) * 4 * 2;
    // The lower bound of 1 lets a page larger than the whole budget still be drawn, on its own.
    const int byMemory = int(std::clamp<qint64>(kBudgetBytes / perPage, 1, 4));
    // Half of a single thread rounds down to 0, so the max keeps at least one worker.
    const int byCores = std::max(1, QThread::idealThreadCount() / 2);
    return std::min({ byMemory, byCores, 4 });
}

// What a drawing worker hands to the writing thread. Empty data with existed false means the page
// could not be drawn or encoded.
struct PageBitmap
{
    QByteArray data;
    // The file existed and is not to be replaced: nothing was drawn.
    bool existed = false;
};

} // namespace

// Draws on several workers but writes from the calling thread, so files appear in page order. An
// empty index set stands for the whole document. Files that fail are listed and the remaining
// pages go on.
VRL_FilesOutcome exportBitmaps(PDFVarnelDocument& document, std::set<qint64> indexes, const QString& basePath,
    VRL_PDFPage::BitmapType type, int dpi, bool transparentBackground, bool replaceExisting,
    const QString& filterPath, std::optional<plat::PDFDisplayBox> shown)
{
    bool allowed = false;
    VRL_FilesOutcome outcome = checkPermission(document, Gate::ExportBitmaps, &allowed);
    if (!allowed)
        return outcome;
    const auto source = document.sourcePDFDocument();
    if (indexes.empty())
        for (qint64 i = 0; i < source->pageCount(); ++i)
            indexes.insert(i);
    // Taken after the empty set was filled, so the limit covers every page to be drawn. A maximum
    // of 0 refuses any resolution.
    const int maximum = maximumBitmapResolution(document, indexes, shown);
    if (dpi < 1 || dpi > maximum)
        return refused(plat::Error(QStringLiteral("PDF Varnel"), -1, tr("Failed to save document."),
            tr("The resolution must lie between 1 and %1 dpi for these pages.").arg(maximum)));
    const QStringList paths = bitmapPaths(basePath, indexes, type);
    // The run ends before the outcome is handed back (see exportPageSequence).
    {
        VRL_LongRun operation(document, VRL_LongRun::Kind::Export, tr("Splitting into individual bitmaps…"),
            tr("Finished Exporting to Bitmaps"), double(indexes.size()));
        operation.watchFailures(outcome.failures);
        // Each image is the page as the canvas shows it: its display box.
        const plat::PDFDisplayBox box = bitmapBox(document, shown);
        // Page sizes are in points, 72 to the inch: 150 dpi gives a factor of about 2.083, and a
        // 612 by 792 page becomes 1275 by 1650 pixels.
        const double factor = dpi / 72.0;
        // Kept in a local for the whole export because the workers are handed a pointer to it.
        const std::optional<plat::PDFFilter> filter = VRL_filterForPath(filterPath);
        const std::vector<qint64> pages(indexes.begin(), indexes.end());
        // The largest page sets the number of workers, as several pages of that size may be in
        // memory at once. Sides are rounded up so that the estimate is not below the real image.
        qint64 largest = 0;
        for (qint64 index : pages)
            if (const auto page = source->pageAtIndex(index)) {
                const QSizeF size = page->displaySize(box) * factor;
                largest
                    = std::max(largest, qint64(std::ceil(size.width())) * qint64(std::ceil(size.height())));
            }
        const int workers = bitmapWorkers(largest);

        // Workers draw and encode the pages; this thread writes the files in page
        // order, counts the ribbon and looks at Cancel between pages.
        VRL_OrderedWork<PageBitmap> work(pages.size(), workers, std::size_t(workers) + 2, [&](std::size_t k) {
            // Tested before drawing, to save the work on a page whose file would be refused
            // anyway.
            if (!replaceExisting && QFileInfo::exists(paths.at(qsizetype(k))))
                return PageBitmap { {}, true };
            // Each worker draws a page into the memory of its previous page (the
            // workers are this export's own threads): fresh memory for every
            // page costs more than drawing a simple page.
            thread_local QImage spare;
            const auto page = source->varnelPageAtIndex(pages[k]);
            QImage image = page ? page->imageRepresentationForBox(box, factor,
                               transparentBackground ? QColor() : QColor(Qt::white), std::move(spare),
                               filter ? &*filter : nullptr)
                                : QImage();
            // On white every pixel is opaque: written without an alpha channel.
            if (!transparentBackground && !image.isNull())
                image.reinterpretAsFormat(QImage::Format_RGB32);
            // The encoding has to come before the next line, which moves the image away. The
            // encoded bytes are a separate array, so drawing the next page into the same memory
            // does not touch them.
            PageBitmap made { VRL_PDFPage::encodedBitmap(image, type), false };
            spare = std::move(image);
            return made;
        });
        outcome.ok = true;
        for (std::size_t k = 0; k < pages.size(); ++k) {
            const QString& path = paths.at(qsizetype(k));
            // Looked at before take, so a cancel does not wait for another page. Files written so
            // far stay.
            if (operation.cancelled()) {
                outcome.cancelled = true;
                break;
            }
            const std::optional<PageBitmap> made = work.take();
            if (!made)
                break;
            operation.step();
            QString reason;
            // The file is looked up a second time because it may have appeared between the
            // worker's test and this write.
            if (made->existed || (!replaceExisting && QFileInfo::exists(path))) {
                outcome.failures << writeFailure(path, tr("A file of that name exists already."));
                outcome.ok = false;
            } else if (made->data.isEmpty()) {
                outcome.failures << writeFailure(path, tr("The page could not be drawn in this format."));
                outcome.ok = false;
            } else if (writeAtomically(path, made->data, &reason)) {
                outcome.written << path;
            } else {
                outcome.failures << writeFailure(path, reason);
                outcome.ok = false;
            }
        }
        // Ends the work on pages not yet taken, as after a cancel, while the locals that the
        // workers use by reference still exist.
        work.stop();
    }
    return outcome;
}

// ---- text -----------------------------------------------------------------------------------

QString textExportPath(const QString& path, TextFormat format)
{
    // The extension follows the format whatever was typed: "Report.txt" as rich text becomes
    // "Report.rtf", and "Report" as plain text becomes "Report.txt". The written path can
    // therefore differ from the chosen one, and a search for existing files has to use this
    // result.
    QString stem = path;
    const QFileInfo info(path);
    if (!info.suffix().isEmpty())
        stem.chop(info.suffix().size() + 1);
    return stem + (format == TextFormat::Rich ? QStringLiteral(".rtf") : QStringLiteral(".txt"));
}

namespace {

std::set<qint64> allPages(const plat::PDFDocument& pdf)
{
    std::set<qint64> all;
    for (qint64 i = 0; i < pdf.pageCount(); ++i)
        all.insert(i);
    return all;
}

// Builds the RTF by way of a text document. Each run starts from a fresh format, so nothing
// carries over from the run before; a missing font name, a size of 0 or an invalid colour keeps
// the document's default.
QByteArray rtfOfRuns(const std::vector<plat::PDFTextRun>& runs)
{
    QTextDocument text;
    QTextCursor cursor(&text);
    for (const plat::PDFTextRun& run : runs) {
        QTextCharFormat format;
        if (!run.fontName.isEmpty())
            format.setFontFamilies({ run.fontName });
        if (run.fontSize > 0)
            format.setFontPointSize(run.fontSize);
        if (run.color.isValid())
            format.setForeground(run.color);
        format.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(run.italic);
        cursor.insertText(run.text, format);
    }
    return plat::text::RtfWriter::write(text);
}

// Runs of white space count as empty. The line feeds that exportText adds after the pages would
// otherwise make a document without any text look as if it had some.
bool runsEmpty(const std::vector<plat::PDFTextRun>& runs)
{
    for (const plat::PDFTextRun& run : runs)
        if (!run.text.trimmed().isEmpty())
            return false;
    return true;
}

} // namespace

// Collects the text in full before touching the disk. canvasSelection is read only for the
// Selected source; null there leaves the text empty and ends in the "Nothing to export." refusal.
VRL_FilesOutcome exportText(PDFVarnelDocument& document, const QString& path, TextFormat format,
    TextSource source, const plat::PDFSelection* canvasSelection)
{
    bool allowed = false;
    VRL_FilesOutcome outcome = checkPermission(document, Gate::ExportText, &allowed);
    if (!allowed)
        return outcome;
    const auto pdf = document.sourcePDFDocument();
    const QString target = textExportPath(path, format);
    const plat::Error nothing(QStringLiteral("PDF Varnel"), -1, tr("Nothing to export."));
    QByteArray bytes;
    if (format == TextFormat::Rich) {
        std::vector<plat::PDFTextRun> runs;
        switch (source) {
        case TextSource::All: {
            // Page by page, a page break between pages.
            for (qint64 i = 0; i < pdf->pageCount(); ++i) {
                const auto page = pdf->pageAtIndex(i);
                if (!page)
                    continue;
                const plat::PDFSelection all(page, 0, page->numberOfCharacters());
                for (plat::PDFTextRun& run : all.attributedString())
                    runs.push_back(std::move(run));
                // The break is a line feed run after each page fetched, the last one included,
                // without font, size or colour of its own.
                runs.push_back(plat::PDFTextRun { QStringLiteral("\n"), {}, 0, {}, false, false });
            }
            break;
        }
        case TextSource::Highlighted:
            runs = pdf->attributedStringForHighlightedTextOnPagesWithIndexes(allPages(*pdf));
            break;
        case TextSource::Selected:
            if (canvasSelection)
                runs = canvasSelection->attributedString();
            break;
        case TextSource::AnnotationText:
            runs = pdf->attributedStringForAnnotationTextOnPagesWithIndexes(allPages(*pdf));
            break;
        }
        // Refusing here, before the write, keeps a file already at the path from being replaced by
        // an empty one.
        if (runsEmpty(runs))
            return refused(nothing);
        bytes = rtfOfRuns(runs);
    } else {
        QString text;
        switch (source) {
        case TextSource::All:
            for (qint64 i = 0; i < pdf->pageCount(); ++i)
                if (const auto page = pdf->pageAtIndex(i))
                    text += page->string() + QLatin1Char('\n');
            break;
        case TextSource::Highlighted:
            text = pdf->stringForHighlightedTextOnPagesWithIndexes(allPages(*pdf));
            break;
        case TextSource::Selected:
            if (canvasSelection)
                text = canvasSelection->string();
            break;
        case TextSource::AnnotationText:
            text = pdf->stringForAnnotationTextOnPagesWithIndexes(allPages(*pdf));
            break;
        }
        if (text.trimmed().isEmpty())
            return refused(nothing);
        // UTF-16 with a byte-order mark, in the machine's byte order.
        bytes.reserve((text.size() + 1) * 2);
        // Stored in memory order, the mark tells a reader the byte order of what follows: FF FE on
        // a little-endian machine.
        const char16_t bom = 0xFEFF;
        bytes.append(reinterpret_cast<const char*>(&bom), 2);
        // size counts UTF-16 units of two bytes each: "Hi" adds 4 bytes to the 2 of the mark. A
        // character outside the basic plane is two units and takes 4 bytes.
        bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    }
    QString reason;
    if (writeAtomically(target, bytes, &reason)) {
        outcome.ok = true;
        outcome.written << target;
    } else {
        outcome.failures << writeFailure(target, reason);
    }
    return outcome;
}

// ---- form data ------------------------------------------------------------------------------

QString formDataText(PDFVarnelDocument& document)
{
    // Gathers the records in page order, one after another with a line feed behind each. No
    // document gives an empty text.
    QString text;
    const auto pdf = document.sourcePDFDocument();
    if (!pdf)
        return text;
    for (qint64 i = 0; i < pdf->pageCount(); ++i)
        if (const auto page = pdf->varnelPageAtIndex(i))
            for (const QString& record : page->annotationWidgetFieldNamesAndUserValuesForExport())
                text += record + QLatin1Char('\n');
    // Drops the line feed after the last record, and below any line ends at the start, so the text
    // begins and ends with a record: "a\nb\n" becomes "a\nb".
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    while (text.startsWith(QLatin1Char('\n')) || text.startsWith(QLatin1Char('\r')))
        text.remove(0, 1);
    return text;
}

VRL_FilesOutcome exportFormData(PDFVarnelDocument& document, const QString& path)
{
    return writeFormDataText(formDataText(document), path);
}

// Needs only the text and not the document, so the records can be gathered first and written
// separately. The file is UTF-8 without a byte-order mark, which importFormData takes as its
// default.
VRL_FilesOutcome writeFormDataText(const QString& records, const QString& path)
{
    VRL_FilesOutcome outcome;
    QString reason;
    if (writeAtomically(path, records.toUtf8(), &reason)) {
        outcome.ok = true;
        outcome.written << path;
    } else {
        outcome.failures << writeFailure(path, reason);
    }
    return outcome;
}

namespace {

// The remembered content of one form field. Buttons use state, text and choice fields use value.
// The shared pointer keeps the annotation alive for as long as an undo step refers to it.
struct FieldValues
{
    std::shared_ptr<plat::PDFAnnotation> annotation;
    int state = 0;
    QString value;
    // How the field looked: the file's own drawing (a check box's states), or
    // none; given back with the value, not drawn anew.
    std::shared_ptr<plat::PDFAnnotation::AppearanceSnapshot> appearance;
    // Tells restoreFields that the field had no drawing at all, so one made by setting the value
    // has to be removed again.
    bool heldNoAppearance = false;
};

// Walks the pages and collects the button, text and choice fields; other annotations are skipped.
QList<FieldValues> captureFields(const VRL_PDFDocument& pdf)
{
    QList<FieldValues> fields;
    for (qint64 i = 0; i < pdf.pageCount(); ++i) {
        const auto page = pdf.pageAtIndex(i);
        if (!page)
            continue;
        for (const auto& a : page->annotations()) {
            if (auto* button = dynamic_cast<plat::PDFAnnotationButtonWidget*>(a.get()))
                fields << FieldValues { a, button->state(), {} };
            else if (auto* text = dynamic_cast<plat::PDFAnnotationTextWidget*>(a.get()))
                fields << FieldValues { a, 0, text->stringValue() };
            else if (auto* choice = dynamic_cast<plat::PDFAnnotationChoiceWidget*>(a.get()))
                fields << FieldValues { a, 0, choice->stringValue() };
            else
                continue;
            // The continue above makes sure that last() is the entry just added for this
            // annotation.
            fields.last().appearance = a->appearanceSnapshot();
            fields.last().heldNoAppearance = !a->holdsAppearanceEntry();
        }
    }
    return fields;
}

// Sets the value first and the look second, so that anything the setters draw gives way to the
// remembered appearance. In the other order the file's own drawing could be lost.
void restoreFields(const QList<FieldValues>& fields)
{
    for (const FieldValues& f : fields) {
        if (auto* button = dynamic_cast<plat::PDFAnnotationButtonWidget*>(f.annotation.get()))
            button->setState(f.state);
        else if (auto* text = dynamic_cast<plat::PDFAnnotationTextWidget*>(f.annotation.get()))
            text->setStringValue(f.value);
        else if (auto* choice = dynamic_cast<plat::PDFAnnotationChoiceWidget*>(f.annotation.get()))
            choice->setStringValue(f.value);
        if (f.appearance)
            f.annotation->restoreAppearance(f.appearance);
        else if (f.heldNoAppearance)
            f.annotation->removeAppearanceWithoutRedrawing();
    }
}

// Registers the values before and after the import with the undo manager.
void registerFieldUndo(plat::UndoManager* um, const void* target, const QList<FieldValues>& before,
    const QList<FieldValues>& after, PDFVarnelDocument* document)
{
    if (!um)
        return;
    // Undo and redo share this one function: undoing restores the earlier values, then registers
    // the same step with the two lists swapped, which becomes the redo. The manager and the
    // document are held by plain pointer and must still exist when the step runs.
    um->registerUndo(target, [um, target, before, after, document] {
        restoreFields(before);
        document->setCanvasNeedsDisplay();
        registerFieldUndo(um, target, after, before, document);
    });
}

} // namespace

// Replaces the whole form instead of merging into it: a field without a record ends up empty.
// Everything is one undo step, built from captures taken before the first change and after the
// last.
void applyFormData(PDFVarnelDocument& document, const QString& text)
{
    const auto pdf = document.sourcePDFDocument();
    if (!pdf)
        return;
    // Serves twice: as the state to return to on undo and as the list of fields that the records
    // are matched against.
    const QList<FieldValues> before = captureFields(*pdf);
    // The form is emptied first; then every record is applied in sorted order.
    for (const FieldValues& f : before) {
        if (auto* button = dynamic_cast<plat::PDFAnnotationButtonWidget*>(f.annotation.get()))
            button->setState(0);
        else if (auto* t = dynamic_cast<plat::PDFAnnotationTextWidget*>(f.annotation.get()))
            t->setStringValue(QString());
        else if (auto* choice = dynamic_cast<plat::PDFAnnotationChoiceWidget*>(f.annotation.get()))
            choice->setStringValue(QString());
    }
    // Records as the export writes them (quoted fields, line breaks within
    // quotes), in sorted order: the last record of a name wins.
    QList<QStringList> records = VRL_FormValues::parseRecords(text);
    // Sorting makes the result independent of the order in the file: for the records "city,Bern"
    // and "city,Basel", Basel is applied first and Bern stays, whichever came first.
    std::sort(records.begin(), records.end());
    for (const QStringList& record : std::as_const(records)) {
        // A record needs at least a name and a value; a lone name or an empty record is passed
        // over.
        if (record.size() < 2)
            continue;
        const QString& name = record.first();
        // The value is the last field; a button's on state the ones between.
        const QString& value = record.last();
        const bool hasOnState = record.size() > 2;
        // An on state that holds commas is put together again: the fields Colour, Red, Light, 1
        // give mid(1, 2), joined to "Red,Light", with 1 as the value.
        const QString onState = record.mid(1, record.size() - 2).join(QLatin1Char(','));
        // Does not stop at the first match, because several widgets may share a name, as the
        // buttons of a radio group do. Each receives the value, and for buttons the on state picks
        // the one that is meant.
        for (const FieldValues& f : before) {
            auto* widget = dynamic_cast<plat::PDFAnnotationWidget*>(f.annotation.get());
            if (!widget || widget->fieldName() != name)
                continue;
            if (auto* button = dynamic_cast<plat::PDFAnnotationButtonWidget*>(widget)) {
                bool ok = false;
                const int state = value.trimmed().toInt(&ok);
                // Records only switch buttons on. An off record needs no action, since the form
                // was emptied above, and a value that is not a number is ignored.
                if (hasOnState && onState == button->onStateValue() && ok && state > 0)
                    button->setState(state);
                continue;
            }
            // The field stays empty, as it was left by the clearing above.
            if (value.isEmpty() || value == QLatin1String("(null)"))
                continue;
            if (auto* t = dynamic_cast<plat::PDFAnnotationTextWidget*>(widget))
                t->setStringValue(value);
            else if (auto* choice = dynamic_cast<plat::PDFAnnotationChoiceWidget*>(widget))
                choice->setStringValue(value);
        }
    }
    const QList<FieldValues> after = captureFields(*pdf);
    // Without an undo manager the import still takes effect, but cannot be taken back.
    if (plat::UndoManager* um = document.undoManager()) {
        registerFieldUndo(um, &document, before, after, &document);
        if (!um->isUndoing() && !um->isRedoing())
            um->setActionName(tr("Import Form Data"));
    }
    document.setCanvasNeedsDisplay();
}

// Reads and checks the whole file before the document is touched, so a returned error means that
// no field has changed. A null error means the values were applied.
plat::Error importFormData(PDFVarnelDocument& document, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return plat::Error(QStringLiteral("PDF Varnel"), -1, tr("The form data could not be read."),
            tr("The file %1 could not be opened.").arg(fileName(path)));
    constexpr qint64 kMaxFormData = 64 * 1024 * 1024;
    // Tested before readAll, so a file above 67108864 bytes is not loaded into memory.
    if (file.size() > kMaxFormData)
        return plat::Error(QStringLiteral("PDF Varnel"), -1, tr("The form data could not be read."),
            tr("The file %1 is too large for form data.").arg(fileName(path)));
    const QByteArray bytes = file.readAll();
    // UTF-8 (the export's encoding) unless a byte-order mark says otherwise;
    // bytes that are not UTF-8 are read as Latin-1.
    QString text;
    // Gives an encoding only when the bytes start with a byte-order mark, for example FF FE for
    // little-endian UTF-16.
    if (auto encoding = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*encoding);
        text = decoder(bytes);
    } else {
        // Stateless makes a sequence cut off at the end of the data count as an error instead of
        // waiting for more bytes. A lone E9 byte is thus not valid UTF-8 and is read as the
        // Latin-1 "é".
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        text = utf8(bytes);
        if (utf8.hasError())
            text = QString::fromLatin1(bytes);
    }
    // A zero character points to a binary file or to UTF-16 without a mark: the letter A stored as
    // 41 00 is valid UTF-8, but decodes to "A" and a zero.
    if (text.contains(QChar(0)))
        return plat::Error(QStringLiteral("PDF Varnel"), -1, tr("The form data could not be read."),
            tr("The file %1 is not text.").arg(fileName(path)));
    applyFormData(document, text);
    return {};
}

} // namespace VRL_DocumentExports
