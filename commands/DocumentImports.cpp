/*
 * Brings files into an open document as pages, either together at one index or interleaved in
 * groups between the pages already there. A file is first sorted by kind; PDFs and images then
 * give ready pages, while text is flowed onto new ones. A VRL_LongRun spans a whole import and is
 * asked for a cancel between files and between pages, and the outcome gathers counts, failures and
 * what was left out. Several insertions run from the back to the front, so that the indexes still
 * to be used are not shifted by the pages already put in. Page placement for interleaving is kept
 * apart from the inserting, so the same rules can also give the resulting order without touching a
 * document.
 */
#include "commands/DocumentImports.h"

#include "commands/ImportedPDF.h"
#include "commands/LongRun.h"

#include "document/DocumentProgress.h"
#include "document/PDFVarnelDocument.h"
#include "foundation/FileManager.h"
#include "foundation/WordProcessorFiles.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/base/Dispatch.h"
#include "platform/base/FileTypes.h"
#include "platform/l10n/Strings.h"
#include "platform/pdf/PDFOutline.h"
#include "platform/ui/PrintInfo.h"
#include "platform/undo/UndoManager.h"
#include "shapes/TextBox.h"

#include <QCollator>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextImageFormat>
#include <QUrl>

// What was left out is a notice when nothing failed. Otherwise it joins the failures in one list:
// one failure and two left-out reports give three entries. A cancel by itself leaves ok true, so
// callers look at cancelled separately.
VRL_FilesOutcome VRL_ImportOutcome::reported() const
{
    VRL_FilesOutcome outcome;
    outcome.ok = failures.isEmpty();
    outcome.cancelled = cancelled;
    outcome.failures = failures;
    if (failures.isEmpty())
        outcome.notices = leftOut;
    else
        outcome.failures += leftOut;
    return outcome;
}

namespace VRL_DocumentImports {

namespace {

QString tr(const char* s)
{
    return plat::tr(plat::kDefaultStringsTable, s);
}

// The marker is searched for in the first 1024 bytes, not just at the very start, so a PDF with
// some bytes before its header is still recognised. A file that cannot be opened counts as not a
// PDF.
bool startsLikePDF(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(1024).contains("%PDF-");
}

// The pages of a PDF file ready to insert, or the reason there are none.
std::vector<std::shared_ptr<VRL_PDFPage>> pdfPages(const QString& path, bool useFileName, QString* failure,
    std::shared_ptr<plat::PDFOutline>* outline = nullptr)
{
    const OpenedPDF opened = openPDF(path);
    if (!opened.document) {
        *failure = opened.failure;
        return {};
    }
    const std::shared_ptr<VRL_PDFDocument>& source = opened.document;
    // A PDF without a title (or with an empty one) is named after its file.
    QString name = useFileName ? QString() : PDFVarnelDocument::sourceNameForPDF(*source, path);
    // Also the way useFileName works: the name was left empty above, so it is filled from the file
    // here. A title of nothing but spaces counts as empty.
    if (name.trimmed().isEmpty())
        name = QFileInfo(path).completeBaseName();
    std::vector<std::shared_ptr<VRL_PDFPage>> pages;
    for (const auto& p : source->pages())
        if (const auto page = VRL_PDFPage::cast(p)) {
            page->setPrivSourceName(name);
            // Its label in its file comes along (read now: the file goes
            // when this returns).
            const QString label = page->platformLabel();
            // An empty label is stored as a null string, because insert() tells "no label" by
            // isNull() and would put back an empty but non-null one.
            page->setPrivateLabel(label.isEmpty() ? QString() : label);
            pages.push_back(page);
        }
    // The failure is set just when no pages are returned, so callers can go by either. The outline
    // is read when the caller asked for it and the file is not locked.
    if (pages.empty())
        *failure = PDFVarnelDocument::openFailureReason(path, QStringLiteral("no pages"));
    // The outline is read while its pages are still the file's own.
    else if (outline && !source->isLocked())
        *outline = source->outlineRoot();
    return pages;
}

std::shared_ptr<VRL_PDFPage> imagePage(const QString& path, QString* failure)
{
    QImageReader reader(path);
    // Applies the orientation stored in the picture's metadata, so that a photo taken sideways
    // makes an upright page.
    reader.setAutoTransform(true);
    // Read once: of a file holding several pictures, such as an animation, the first becomes the
    // page.
    const QImage image = reader.read();
    if (image.isNull()) {
        *failure = tr("The image %1 could not be read.").arg(QFileInfo(path).fileName());
        return nullptr;
    }
    auto page = VRL_PDFPage::fromImage(image);
    if (!page) {
        *failure = tr("The image %1 could not be read.").arg(QFileInfo(path).fileName());
        return nullptr;
    }
    page->setPrivSourceName(QFileInfo(path).completeBaseName());
    return page;
}

void insert(PDFVarnelDocument& document, const std::shared_ptr<VRL_PDFPage>& page, qint64 index)
{
    // A page keeps the label it had in its own file.
    const QString label = page->privateLabel();
    // The label is taken before finishSetup() and set again after it, so that nothing done there
    // can replace it. A page with a null label keeps whatever finishSetup() leaves.
    page->finishSetup();
    if (!label.isNull())
        page->setPrivateLabel(label);
    document.insertObjectInPagesAtIndex(page, index);
}

// Pictures wider or taller than the text box are shown smaller, in their
// proportions: a page shows every picture whole.
void fitPictures(QTextDocument& text, const QSizeF& box)
{
    // A change to make later: the range of a picture's fragment and its format with the reduced
    // size.
    struct Fit
    {
        int position;
        int length;
        QTextImageFormat format;
    };
    QList<Fit> fits;
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextImageFormat image = fragment.charFormat().toImageFormat();
            // A picture whose format states no size has width or height 0 and is left as it is;
            // this also keeps the divisions below from dividing by zero.
            if (!image.isValid() || image.width() <= 0 || image.height() <= 0)
                continue;
            // Less a little room for the line around the picture.
            const double scale
                = std::min({ 1.0, (box.width() - 4) / image.width(), (box.height() - 8) / image.height() });
            // Pictures that fit are not touched, and a box too small for the margins gives no
            // usable scale. In a box of 552 by 712, a picture of 1096 by 400 gets min(1, 548/1096,
            // 704/400) = 0.5 and becomes 548 by 200.
            if (scale >= 1.0 || scale <= 0)
                continue;
            image.setWidth(image.width() * scale);
            image.setHeight(image.height() * scale);
            fits << Fit { fragment.position(), fragment.length(), image };
        }
    // Changed once the text is read: a change splits and merges fragments.
    for (const Fit& fit : fits) {
        // Setting a format leaves the length of the text unchanged, so the positions gathered for
        // the later entries still hold.
        QTextCursor cursor(&text);
        cursor.setPosition(fit.position);
        cursor.setPosition(fit.position + fit.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(fit.format);
    }
}

// The pictures of the text between the positions, by the names the text
// shows them under.
QList<QPair<QString, QImage>> picturesBetween(const QTextDocument& text, int first, int end)
{
    QList<QPair<QString, QImage>> pictures;
    // The walk starts at the block holding the first position, which may begin on the page before,
    // and may end in one that runs on to the next. The position test below drops the fragments
    // outside the range.
    for (QTextBlock block = text.findBlock(first); block.isValid() && block.position() < end;
         block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextImageFormat image = fragment.charFormat().toImageFormat();
            if (!image.isValid() || fragment.position() < first || fragment.position() >= end)
                continue;
            const QVariant resource = text.resource(QTextDocument::ImageResource, QUrl(image.name()));
            // A resource that cannot be had as an image is passed over; the page's HTML still
            // names it.
            if (resource.canConvert<QImage>())
                pictures << qMakePair(image.name(), resource.value<QImage>());
        }
    return pictures;
}

// The text flowed onto new pages of the paper size inserted at the index,
// each page one fixed-size text box 30 points in from the sides and 40 from
// the top and bottom; the number of pages made (fewer after a cancel).
int insertTextPages(PDFVarnelDocument& document, QTextDocument& text, const QString& title, qint64 index,
    const VRL_LongRun& run)
{
    QSizeF sheet;
    // The print info is read on the main thread. The value is used right after, so this relies on
    // onMain() returning once the work is done.
    VRL_LongRun::onMain([&] { sheet = document.printInfo().paperSize(); });
    // Twice the margins: paper of 612 by 792 leaves a box of 552 by 712. Paper no larger than the
    // margins gives no pages.
    const QSizeF box(sheet.width() - 60, sheet.height() - 80);
    if (box.width() <= 0 || box.height() <= 0)
        return 0;
    // Has to come before the page ranges are worked out: shrinking a picture changes the height of
    // its line and with it where the pages break.
    fitPictures(text, box);
    const QList<TextPageRange> ranges = textPageRanges(text, box);
    const QFont font = text.defaultFont();
    int made = 0;
    for (const TextPageRange& range : ranges) {
        // Pages made before a cancel stay in the document and are counted in the result.
        if (run.cancelled())
            break;
        QTextCursor cursor(&text);
        cursor.setPosition(range.first);
        cursor.setPosition(range.end, QTextCursor::KeepAnchor);
        // The page's text crosses to the main thread as HTML, which keeps its
        // fonts, colours and paragraphs, with its pictures beside it: text
        // documents stay on the thread that made them.
        const QString html = cursor.selection().toHtml();
        const QList<QPair<QString, QImage>> pictures = picturesBetween(text, range.first, range.end);
        auto page = VRL_PDFPage::create();
        page->setBoundsForBox(QRectF(QPointF(0, 0), sheet), plat::PDFDisplayBox::Media);
        page->setPrivSourceName(title);
        page->finishSetup();
        VRL_LongRun::onMain([&] {
            QTextDocument piece;
            piece.setDefaultFont(font);
            // The pictures are added under their names before the HTML that refers to them, so
            // they can be found when the text is laid out.
            for (const auto& [name, image] : pictures)
                piece.addResource(QTextDocument::ImageResource, QUrl(name), image);
            piece.setHtml(html);
            const auto textBox = VRL_TextBox::create(page, QRectF(QPointF(30, 40), box), piece);
            textBox->setFixedSize(true);
            page->addShape(textBox);
            // `made` still counts the earlier pages here, as it is raised after the call: with
            // index 5 the third page goes in at 7.
            document.insertObjectInPagesAtIndex(page, index + made);
        });
        ++made;
        document.progress()->setProgressText(tr("Importing page %1 of %2").arg(made).arg(ranges.size()));
    }
    return made;
}

} // namespace

// Mixes type identifiers with plain file extensions. The image formats are those Qt can read at
// run time, so they depend on the installed image plugins; ones already listed are not repeated.
QStringList importableFileTypes()
{
    QStringList types { QStringLiteral("com.adobe.pdf"), QStringLiteral("public.plain-text"),
        QStringLiteral("public.rtf"), QStringLiteral("com.apple.rtfd"), QStringLiteral("html"),
        QStringLiteral("htm"), QStringLiteral("md"), QStringLiteral("markdown"),
        QStringLiteral("com.microsoft.word.doc"),
        QStringLiteral("org.openxmlformats.wordprocessingml.document"),
        QStringLiteral("org.oasis-open.opendocument.text") };
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        if (const QString extension = QString::fromLatin1(format).toLower(); !types.contains(extension))
            types << extension;
    return types;
}

// Numbers in names compare by value, so "Scan 2" comes before "Scan 10". Folders are ignored, and
// files of the same name keep the order they were given in.
QStringList inNameOrder(QStringList paths)
{
    QCollator collator;
    collator.setNumericMode(true);
    std::stable_sort(paths.begin(), paths.end(), [&](const QString& a, const QString& b) {
        return collator.compare(QFileInfo(a).fileName(), QFileInfo(b).fileName()) < 0;
    });
    return paths;
}

// The order of the tests decides. Images come first, then PDFs by extension or by content, so a
// file named .txt that starts like a PDF is a PDF. Text is judged last, by extension alone.
FileKind kindOfFile(const QString& path)
{
    if (TQ_isImageFile(path))
        return FileKind::Image;
    const QFileInfo info(path);
    if (info.suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0 || startsLikePDF(path))
        return FileKind::PDF;
    static const QStringList textTypes { QStringLiteral("public.text"), QStringLiteral("com.apple.rtfd"),
        QStringLiteral("com.microsoft.word.doc"),
        QStringLiteral("org.openxmlformats.wordprocessingml.document"),
        QStringLiteral("org.oasis-open.opendocument.text") };
    // Text goes by the type of the name, as the system tells kinds apart: a
    // file without a known text extension is not taken for text.
    const QString type = plat::FileTypes::utiForExtension(info.suffix());
    for (const QString& textType : textTypes)
        if (plat::FileTypes::conformsTo(type, textType))
            return FileKind::Text;
    return FileKind::None;
}

// A file that fails is noted and the others still go in, while a cancel ends the loop. Pages
// inserted up to then are not taken out here.
VRL_ImportOutcome importFiles(PDFVarnelDocument& document, const QStringList& paths, qint64 startIndex,
    bool useFileNames, bool tellSkipped)
{
    VRL_ImportOutcome outcome;
    const bool several = paths.size() > 1;
    VRL_LongRun run(document, VRL_LongRun::Kind::Import,
        several ? tr("Importing %1 documents").arg(paths.size()) : tr("Importing document (parsing source)"),
        several ? tr("Finished Importing Documents") : tr("Finished Importing Document"));
    run.watchFailures(outcome.failures);
    run.setActionName(several ? tr("Import documents") : tr("Import document"));
    // A start index past the end appends and a negative one inserts at the front: in a document of
    // 10 pages, 99 becomes 10.
    startIndex = std::clamp<qint64>(startIndex, 0, document.countOfPages());
    // From the last file to the first, each at the start index: the files
    // end up in the order given.
    for (qsizetype f = paths.size() - 1; f >= 0; --f) {
        if (run.cancelled()) {
            outcome.cancelled = true;
            break;
        }
        const QString& path = paths.at(f);
        QString failure;
        switch (kindOfFile(path)) {
        case FileKind::None:
            // This `continue` goes on with the next file and so passes the failure check after the
            // switch. Files of no known kind are not counted in filesMet, whether they are told or
            // not.
            if (!tellSkipped)
                continue;
            failure = tr("The file %1 cannot be imported: PDFs, images, text, HTML, Markdown, rich text "
                         "(RTF) and word-processor documents (.doc, .docx, .odt) can.")
                          .arg(QFileInfo(path).fileName());
            break;
        case FileKind::Image: {
            ++outcome.filesMet;
            if (const auto page = imagePage(path, &failure)) {
                insert(document, page, startIndex);
                ++outcome.pagesInserted;
            }
            break;
        }
        case FileKind::Text: {
            ++outcome.filesMet;
            // The reader is given the cancel test, so that a long file can be given up while it is
            // being read.
            ReadText read = readTextFile(path, [&run] { return run.cancelled(); });
            if (!read.text) {
                failure = read.failure;
                break;
            }
            outcome.pagesInserted
                += insertTextPages(document, *read.text, QFileInfo(path).completeBaseName(), startIndex, run);
            // Asked after the pages are made, since a cancel inside insertTextPages() shows there
            // just as a smaller number of pages.
            outcome.cancelled = run.cancelled();
            // What the file holds that its pages do not show is told.
            if (const QString report = leftOutReport(QFileInfo(path).fileName(), read.leftOut);
                !report.isEmpty())
                outcome.leftOut << report;
            break;
        }
        case FileKind::PDF: {
            ++outcome.filesMet;
            std::shared_ptr<plat::PDFOutline> outline;
            const auto pages = pdfPages(path, useFileNames, &failure, &outline);
            std::shared_ptr<plat::PDFPage> pageAtStart;
            // Must be fetched before the first insertion; afterwards the start index holds one of
            // the imported pages.
            VRL_LongRun::onMain([&] { pageAtStart = document.objectInPagesAtIndex(startIndex); });
            size_t inserted = 0;
            for (size_t i = 0; i < pages.size(); ++i) {
                if (run.cancelled()) {
                    outcome.cancelled = true;
                    break;
                }
                // Within a file the pages go in ascending. With A of 2 pages and B of 3 at index
                // 4, B takes 4 to 6 first; A then takes 4 and 5 and moves B to 6 to 8.
                insert(document, pages[i], startIndex + qint64(i));
                ++inserted;
                ++outcome.pagesInserted;
                document.progress()->setProgressText(
                    tr("Inserting page %1 of %2").arg(i + 1).arg(pages.size()));
            }
            // The file's outline joins the document's, aimed at the pages
            // just inserted.
            if (inserted > 0 && outline && outline->numberOfChildren() > 0)
                VRL_LongRun::onMain([&] {
                    // An outline without entries does not get this far, so no outline root is made
                    // in the document for it.
                    document.insertRootOutline(
                        outline, document.makeOutlineRootIfNeeded(), startIndex, pageAtStart);
                });
            break;
        }
        }
        if (!failure.isEmpty())
            outcome.failures << failure;
        // The breaks inside the switch leave just the switch, so the loop over the files is ended
        // here.
        if (outcome.cancelled)
            break;
    }
    return outcome;
}

// Indexes outside the document are dropped first, so a selection of nothing else counts as none.
// For 5 pages, no selection gives places 0 to 4, with groups before them; {2} gives 2, 3, 4 and
// {1, 3} gives 1, 3, with groups after them. The places ascend, which placeGroups() relies on.
InterleavePlaces interleavePlaces(qint64 pageCount, const std::set<qint64>& selection)
{
    InterleavePlaces places;
    std::set<qint64> valid;
    for (qint64 s : selection)
        if (s >= 0 && s < pageCount)
            valid.insert(s);
    if (valid.empty()) {
        for (qint64 i = 0; i < pageCount; ++i)
            places.places << i;
    } else if (valid.size() == 1) {
        for (qint64 i = *valid.begin(); i < pageCount; ++i)
            places.places << i;
        places.after = true;
    } else {
        for (qint64 s : valid)
            places.places << s;
        places.after = true;
    }
    return places;
}

namespace {

// Runs the interleave: insert(pageNumber, index) puts imported page k at
// the index; returns false to stop (cancel).
void placeGroups(qint64 pageCount, const std::set<qint64>& selection, qint64 importedCount, quint64 groupSize,
    const std::function<bool(qint64 imported, qint64 index)>& insertAt)
{
    // A group size of 0 is taken as 1, which also keeps the division below valid.
    const qint64 size = qint64(std::max<quint64>(groupSize, 1));
    const InterleavePlaces where = interleavePlaces(pageCount, selection);
    const qint64 places = where.places.size();
    // Rounded up, so a short last group counts: 5 pages in groups of 2 make (5 + 1) / 2 = 3
    // groups.
    const qint64 groups = (importedCount + size - 1) / size;
    qint64 count = pageCount;
    if (groups > places) {
        // The groups without a place follow the last place (and its group).
        const qint64 at = places == 0 ? count : std::min(where.places.last() + 1, count);
        // These go in first because they stand furthest back, leaving the lower places unshifted.
        // With 3 pages, no selection and 5 imported pages in groups of 1, imported pages 3 and 4
        // go to indexes 3 and 4, and the loop below then places 2, 1 and 0.
        for (qint64 k = places * size; k < importedCount; ++k) {
            if (!insertAt(k, at + (k - places * size)))
                return;
            ++count;
        }
    }
    // From the last place to the first, as an insertion shifts the pages behind it. A group put
    // after the last place uses the same index as the leftover groups and, coming later, ends up
    // in front of them.
    for (qint64 g = std::min(groups, places) - 1; g >= 0; --g) {
        const qint64 place = where.places.at(g) + (where.after ? 1 : 0);
        const qint64 first = g * size;
        // The last group may be short: with 5 imported pages in groups of 2, group 2 starts at 4
        // and ends at min(6, 5) - 1 = 4.
        const qint64 last = std::min(first + size, importedCount) - 1;
        // The group's pages from its last to its first, all at one index.
        for (qint64 k = last; k >= first; --k)
            if (!insertAt(k, place))
                return;
    }
}

} // namespace

// Plays the placement on a list of numbers instead of a document. Existing pages keep their index
// and imported page k is written as -1 - k, so that imported page 0 differs from page 0. Two pages
// and two imported ones in groups of 1, without a selection, give -1, 0, -2, 1.
QList<qint64> interleaveOrder(
    qint64 pageCount, const std::set<qint64>& selection, qint64 importedCount, quint64 groupSize)
{
    QList<qint64> order;
    for (qint64 i = 0; i < pageCount; ++i)
        order << i;
    placeGroups(pageCount, selection, importedCount, groupSize, [&](qint64 k, qint64 index) {
        order.insert(index, -1 - k);
        return true;
    });
    return order;
}

VRL_ImportOutcome interleaveFiles(
    PDFVarnelDocument& document, const QStringList& paths, quint64 groupSize, std::set<qint64> selection)
{
    VRL_ImportOutcome outcome;
    VRL_LongRun run(document, VRL_LongRun::Kind::Import, tr("Interleaving"), tr("Finished Interleaving"));
    run.watchFailures(outcome.failures);
    run.setActionName(paths.size() > 1 ? tr("Interleave documents") : tr("Interleave document"));
    for (const QString& path : paths) {
        if (run.cancelled()) {
            outcome.cancelled = true;
            break;
        }
        // Other kinds of file are passed over without a failure and are not counted in filesMet.
        if (kindOfFile(path) != FileKind::PDF)
            continue;
        ++outcome.filesMet;
        QString failure;
        const auto pages = pdfPages(path, false, &failure);
        if (pages.empty()) {
            outcome.failures << failure;
            continue;
        }
        // Counted anew for each file, since the files before it have made the document longer.
        const qint64 count = document.countOfPages();
        qint64 remaining = qint64(pages.size());
        bool stop = false;
        placeGroups(count, selection, qint64(pages.size()), groupSize, [&](qint64 k, qint64 index) {
            // Returning false ends placeGroups() at once, and `stop` carries the cancel out to the
            // loop over the files.
            if (stop || run.cancelled()) {
                stop = true;
                outcome.cancelled = true;
                return false;
            }
            // k is the page's number in its file, not its turn: the pages arrive mostly back to
            // front, so the progress counts down what remains.
            insert(document, pages[size_t(k)], index);
            ++outcome.pagesInserted;
            document.progress()->setProgressText(tr("Interleaving (%1 pages remaining)").arg(--remaining));
            return true;
        });
        const InterleavePlaces where = interleavePlaces(count, selection);
        // The next file starts from the first place of this one, now as a single selected page:
        // {3, 5} becomes {3}, and its groups go after page 3 and the pages following it. No
        // selection becomes {0}, so later files go after pages rather than before them.
        selection = { where.places.isEmpty() ? 0 : where.places.first() };
        if (stop)
            break;
    }
    return outcome;
}

} // namespace VRL_DocumentImports
