// varnel-pdf: the PDF layer from the command line.
//
//   varnel-pdf info FILE [--password P]
//   varnel-pdf render FILE PAGE DPI OUT.png [--no-annotations] [--password P] [--threads N]
//   varnel-pdf text FILE PAGE [--password P]
//
// PAGE is a number or a range A-B; for a range OUT.png contains %d, replaced
// by each page number. The pages of a range are drawn and written N at a
// time (default: the processors available, at most 4).
//   varnel-pdf write IN OUT [--password P] [--user-password U] [--owner-password O] [--no-copy] [--no-print]
//   varnel-pdf merge OUT IN...
//   varnel-pdf annotate IN OUT
//
// PAGE counts from 1. Errors go to stderr with a non-zero exit status. An
// output is replaced as the program's saves replace a file: through its
// links, keeping its permissions, never when it is read-only, and only once
// it is written whole. A command that writes fewer pages than its input
// lists (pages that cannot be read) fails after writing the others.
#include "platform/base/Dispatch.h"
#include "platform/base/SafeFiles.h"
#include "platform/pdf/Engine.h"
#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFAnnotationInk.h"
#include "platform/pdf/PDFAnnotationLink.h"
#include "platform/pdf/PDFAnnotationMarkup.h"
#include "platform/pdf/PDFAnnotationNotes.h"
#include "platform/pdf/PDFAnnotationShapes.h"
#include "platform/pdf/PDFAnnotationStamp.h"
#include "platform/pdf/PDFAnnotationWidgets.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/WriteToDevice.h"
#include "tools/varnel-pdf/PngFile.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

using namespace plat;

namespace {

struct Args
{
    QStringList positional;
    QString password, userPassword, ownerPassword;
    bool noAnnotations = false, noCopy = false, noPrint = false;
    int threads = 0; // 0: chosen from the processors available
};

// The documents a command read, open until the process ends (see finish()).
std::vector<std::shared_ptr<PDFDocument>>& documentsKept()
{
    static auto* kept = new std::vector<std::shared_ptr<PDFDocument>>;
    return *kept;
}

std::shared_ptr<PDFDocument> keepUntilExit(std::shared_ptr<PDFDocument> d)
{
    documentsKept().push_back(d);
    return d;
}

// Ends the process once its output is out. The system takes back the
// memory of the documents kept at once, where closing them would free every
// object MuPDF read, one by one. A build with the address sanitizer closes
// them, so that its leak check sees the layer's own teardown.
[[noreturn]] void finish(int code)
{
#if defined(__SANITIZE_ADDRESS__)
    documentsKept().clear();
    std::exit(code);
#else
    std::fflush(nullptr);
    std::_Exit(code);
#endif
}

[[noreturn]] void fail(const QString& message, int code = 1)
{
    QTextStream(stderr) << "varnel-pdf: " << message << Qt::endl;
    finish(code);
}

void usage()
{
    fail(
        QStringLiteral("usage: varnel-pdf info|render|text|write|merge|annotate ... (see the source header)"),
        2);
}

Args parse(const QStringList& list)
{
    Args a;
    for (int i = 0; i < list.size(); ++i) {
        const QString& s = list[i];
        auto value = [&]() {
            if (i + 1 >= list.size())
                fail(s + QStringLiteral(" needs a value"), 2);
            return list[++i];
        };
        if (s == QLatin1String("--password"))
            a.password = value();
        else if (s == QLatin1String("--user-password"))
            a.userPassword = value();
        else if (s == QLatin1String("--owner-password"))
            a.ownerPassword = value();
        else if (s == QLatin1String("--threads")) {
            bool ok = false;
            a.threads = value().toInt(&ok);
            if (!ok || a.threads < 1 || a.threads > 64)
                fail(QStringLiteral("--threads must be between 1 and 64"), 2);
        } else if (s == QLatin1String("--no-annotations"))
            a.noAnnotations = true;
        else if (s == QLatin1String("--no-copy"))
            a.noCopy = true;
        else if (s == QLatin1String("--no-print"))
            a.noPrint = true;
        else if (s.startsWith(QLatin1String("--")))
            fail(QStringLiteral("unknown option ") + s, 2);
        else
            a.positional << s;
    }
    return a;
}

std::shared_ptr<PDFDocument> open(const QString& path, const QString& password, bool requireUnlocked = true)
{
    QString error;
    auto d = PDFDocument::fromFile(path, &error);
    if (!d)
        fail(QStringLiteral("cannot open %1: %2").arg(path, error));
    if (!password.isNull() && d->isEncrypted() && !d->unlockWithPassword(password))
        fail(QStringLiteral("%1: wrong password").arg(path));
    if (requireUnlocked && d->isLocked())
        fail(QStringLiteral("%1: the document is locked (use --password)").arg(path));
    return d;
}

// Writes the document as the program's saves do: into a file beside the
// target (after its links) renamed over it when complete, with the old
// file's permissions (the target is untouched when anything fails); a
// read-only file is not replaced. It does not wait until the file is on the
// disk: a command from file to file is done once its output is written, as
// MuPDF's own tools are.
void save(PDFDocument& d, const QString& path, const PDFWriteOptions& options = {})
{
    auto cannot = [&](const QString& why) { fail(QStringLiteral("cannot write %1: %2").arg(path, why)); };
    if (isReadOnlyFile(fileBehindLinks(path)))
        cannot(QStringLiteral("the file is read-only"));
    QString error;
    const bool ok = replaceFile(
        path,
        [&](const QString& temporary) {
            QFile file(temporary);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                error = file.errorString();
                return false;
            }
            bool written = writeToDevice(d, file, options, &error);
            errno = 0;
            if (written && !file.flush()) {
                written = false;
                error = QString::fromLocal8Bit(std::strerror(errno ? errno : EIO));
            }
            file.close();
            return written;
        },
        &error);
    if (!ok)
        cannot(error);
}

// Fails once the output is written when it holds fewer pages than the input
// listed (a page tree whose pages cannot all be read): a command that
// writes less than it was given does not end as a success.
void expectAllPagesWritten(int lost, int read, const QString& inPath, const QString& outPath)
{
    if (lost > 0)
        fail(QStringLiteral("%1: %2 of its %3 pages cannot be read; %4 holds the other %5")
                 .arg(inPath)
                 .arg(lost)
                 .arg(lost + read)
                 .arg(outPath)
                 .arg(read));
}

// Page numbers (from 1) of "N" or "A-B".
std::pair<int, int> pageRange(const std::shared_ptr<PDFDocument>& d, const QString& s)
{
    const QStringList parts = s.split(QLatin1Char('-'));
    bool ok1 = false, ok2 = true;
    const int a = parts.value(0).toInt(&ok1);
    const int b = parts.size() == 2 ? parts[1].toInt(&ok2) : a;
    if (parts.size() > 2 || !ok1 || !ok2 || a < 1 || b < a || b > d->pageCount())
        fail(QStringLiteral("page %1 is not between 1 and %2").arg(s).arg(d->pageCount()), 2);
    return { a, b };
}

int info(const Args& a)
{
    if (a.positional.size() != 1)
        usage();
    auto d = keepUntilExit(open(a.positional[0], a.password, false));
    // The count of the pages that load: the page tree is checked in full.
    d->pagesLostOnLoad();
    QJsonObject o;
    o[QStringLiteral("pages")] = d->pageCount();
    o[QStringLiteral("encrypted")] = d->isEncrypted();
    o[QStringLiteral("locked")] = d->isLocked();
    o[QStringLiteral("permissionsStatus")] = d->permissionsStatus();
    o[QStringLiteral("allowsCopying")] = d->allowsCopying();
    o[QStringLiteral("allowsPrinting")] = d->allowsPrinting();
    o[QStringLiteral("repaired")] = d->wasRepaired();
    const QVariantMap attrs = d->documentAttributes();
    o[QStringLiteral("title")] = attrs.value(PDFDocumentAttribute::Title).toString();
    o[QStringLiteral("author")] = attrs.value(PDFDocumentAttribute::Author).toString();
    QJsonArray labels;
    for (int i = 0; i < d->pageCount(); ++i)
        labels.append(d->labelForPageIndex(i));
    o[QStringLiteral("pageLabels")] = labels;
    QTextStream(stdout) << QJsonDocument(o).toJson(QJsonDocument::Compact) << Qt::endl;
    return 0;
}

int render(const Args& a)
{
    if (a.positional.size() != 4)
        usage();
    auto d = keepUntilExit(open(a.positional[0], a.password));
    // Plain copies of the range: the workers below capture them (clang 14
    // cannot capture structured bindings).
    const auto range = pageRange(d, a.positional[1]);
    const int first = range.first, last = range.second;
    if (first != last && !a.positional[3].contains(QLatin1String("%d")))
        fail(QStringLiteral("a page range needs %d in the output name"), 2);
    bool ok = false;
    const double dpi = a.positional[2].toDouble(&ok);
    if (!ok || !(dpi > 0 && dpi <= 4800))
        fail(QStringLiteral("DPI must be between 0 and 4800"), 2);
    PDFRenderOptions o;
    o.box = PDFDisplayBox::Crop;
    o.scale = dpi / 72.0;
    o.annotations = !a.noAnnotations;
    o.transparent = false;
    o.opaqueRGB = true;
    o.timeoutMs = 120000;
    // Each page is drawn from its own display list outside the document's
    // lock, so several pages are drawn (and encoded) at once; the first
    // failure in page order is reported.
    const int pages = last - first + 1;
    const int threads = std::min(
        pages, a.threads > 0 ? a.threads : std::clamp(int(std::thread::hardware_concurrency()), 1, 4));
    std::atomic<int> next { first };
    std::mutex failureMutex;
    int failedPage = last + 1;
    QString failure;
    auto work = [&] {
        for (int n = next++; n <= last; n = next++) {
            QString why;
            // What a page throws (an image that does not fit in memory) is
            // that page's failure.
            QString caught;
            if (!Dispatch::guard(
                    "Drawing pages",
                    [&] {
                        auto page = d->pageAtIndex(n - 1);
                        if (!page) {
                            why = QStringLiteral("page %1 cannot be read").arg(n);
                        } else if (PDFResult<QImage> rendered = page->render(o); !rendered) {
                            why = QStringLiteral("page %1 cannot be drawn: %2")
                                      .arg(n)
                                      .arg(rendered.failure().message);
                        } else {
                            QImage img = std::move(rendered).value();
                            const int dpm = int(dpi / 0.0254 + 0.5);
                            img.setDotsPerMeterX(dpm);
                            img.setDotsPerMeterY(dpm);
                            QString out = a.positional[3];
                            out.replace(QLatin1String("%d"), QString::number(n));
                            QString writeError;
                            if (!writePng(img, out, &writeError))
                                why = QStringLiteral("cannot write %1: %2").arg(out, writeError);
                        }
                    },
                    &caught))
                why = QStringLiteral("page %1 cannot be drawn: %2").arg(n).arg(caught);
            if (!why.isEmpty()) {
                std::lock_guard l(failureMutex);
                if (n < failedPage) {
                    failedPage = n;
                    failure = why;
                }
                next = last + 1; // no new pages after a failure
            }
        }
    };
    std::vector<std::thread> pool;
    for (int i = 1; i < threads; ++i)
        pool.push_back(Dispatch::thread("Drawing pages", work));
    work();
    for (std::thread& t : pool)
        t.join();
    if (!failure.isEmpty())
        fail(failure);
    return 0;
}

int text(const Args& a)
{
    if (a.positional.size() != 2)
        usage();
    auto d = keepUntilExit(open(a.positional[0], a.password));
    QTextStream out(stdout);
    const auto [first, last] = pageRange(d, a.positional[1]);
    for (int n = first; n <= last; ++n) {
        auto page = d->pageAtIndex(n - 1);
        if (!page)
            fail(QStringLiteral("page %1 cannot be read").arg(n));
        out << page->string() << '\n';
    }
    out.flush();
    return 0;
}

int write(const Args& a)
{
    if (a.positional.size() != 2)
        usage();
    auto d = keepUntilExit(open(a.positional[0], a.password));
    PDFWriteOptions o;
    o.userPassword = a.userPassword;
    o.ownerPassword = a.ownerPassword;
    o.allowsCopying = !a.noCopy;
    o.allowsPrinting = !a.noPrint;
    // The page tree is checked in full: the pages it lists that cannot be
    // read are counted before the write.
    const int lost = d->pagesLostOnLoad();
    save(*d, a.positional[1], o);
    expectAllPagesWritten(lost, d->pageCount(), a.positional[0], a.positional[1]);
    return 0;
}

int merge(const Args& a)
{
    if (a.positional.size() < 2)
        usage();
    auto out = keepUntilExit(Engine::newDocument());
    std::vector<std::pair<int, int>> lostAndRead; // of each input
    for (int i = 1; i < a.positional.size(); ++i) {
        auto in = open(a.positional[i], a.password);
        lostAndRead.emplace_back(in->pagesLostOnLoad(), in->pageCount());
        // Pages move from the input to the output, annotations included.
        while (in->pageCount() > 0) {
            auto p = in->removePageAtIndex(0);
            if (const auto inserted = out->insertPage(p, out->pageCount()); !inserted)
                fail(QStringLiteral("cannot merge %1: %2").arg(a.positional[i], inserted.failure().message));
        }
    }
    save(*out, a.positional[0]);
    for (int i = 1; i < a.positional.size(); ++i)
        expectAllPagesWritten(lostAndRead[size_t(i - 1)].first, lostAndRead[size_t(i - 1)].second,
            a.positional[i], a.positional[0]);
    return 0;
}

int annotate(const Args& a)
{
    if (a.positional.size() != 2)
        usage();
    auto d = keepUntilExit(open(a.positional[0], a.password));
    if (d->pageCount() == 0)
        fail(QStringLiteral("the document has no pages"));
    auto page = d->pageAtIndex(0);
    const QRectF box = page->boundsForBox(PDFDisplayBox::Crop);
    // A grid of cells, three across, from the top of the page.
    const double w = (box.width() - 40) / 3 - 10, h = std::min(60.0, (box.height() - 40) / 6 - 10);
    int cell = 0;
    auto next = [&] {
        const int i = cell++;
        return QRectF(box.left() + 20 + (i % 3) * (w + 10), box.bottom() - 20 - (i / 3 + 1) * (h + 10), w, h);
    };
    auto add = [&](const std::shared_ptr<PDFAnnotation>& an, const QString& contents) {
        page->addAnnotation(an);
        if (!contents.isEmpty())
            an->setContents(contents);
        return an;
    };

    auto square = std::make_shared<PDFAnnotationSquare>(next());
    add(square, QStringLiteral("Square annotation"));
    square->setColor(QColor(200, 0, 0));
    square->setInteriorColor(QColor(255, 220, 220));
    auto circle = std::make_shared<PDFAnnotationCircle>(next());
    add(circle, QStringLiteral("Circle annotation"));
    circle->setColor(QColor(0, 0, 200, 128)); // half opaque
    const QRectF lr = next();
    auto line = std::make_shared<PDFAnnotationLine>(lr);
    add(line, QStringLiteral("Line annotation"));
    line->setPoints(lr.bottomLeft(), lr.topRight());
    line->setEndLineStyle(PDFLineStyleClosedArrow);
    auto freeText = std::make_shared<PDFAnnotationFreeText>(next());
    add(freeText, QStringLiteral("Free text annotation"));
    const QRectF nr = next();
    auto note = std::make_shared<PDFAnnotationText>(QRectF(nr.topLeft(), QSizeF(20, 20)));
    add(note, QStringLiteral("Text annotation"));
    auto popup = std::make_shared<PDFAnnotationPopup>(nr.adjusted(30, 0, 0, 0));
    add(popup, {});
    note->setPopup(popup);
    const QRectF ir = next();
    auto ink = std::make_shared<PDFAnnotationInk>(ir);
    add(ink, QStringLiteral("Ink annotation"));
    QPainterPath stroke(QPointF(5, 5)); // relative to the bounds' origin, y up
    stroke.cubicTo(QPointF(w / 3, h), QPointF(2 * w / 3, 0), QPointF(w - 5, h - 5));
    ink->addPath(stroke);
    // Marks its whole cell (the bounds are the marked area until points are set).
    add(std::make_shared<PDFAnnotationMarkup>(next(), PDFMarkupTypeHighlight),
        QStringLiteral("Markup annotation"));
    add(std::make_shared<PDFAnnotationStamp>(next(), QStringLiteral("Approved")),
        QStringLiteral("Stamp annotation"));
    auto link = std::make_shared<PDFAnnotationLink>(next());
    add(link, QStringLiteral("Link annotation"));
    link->setURL(QUrl(QStringLiteral("https://example.org/")));
    auto goTo = std::make_shared<PDFAnnotationLink>(next());
    add(goTo, QStringLiteral("Go-to link annotation"));
    goTo->setDestination(
        PDFDestination(d->pageAtIndex(d->pageCount() - 1), QPointF(box.left(), box.bottom())));
    auto check = std::make_shared<PDFAnnotationButtonWidget>(next(), PDFWidgetCheckBoxControl);
    add(check, {});
    check->setFieldName(QStringLiteral("check"));
    check->setState(1);
    auto text = std::make_shared<PDFAnnotationTextWidget>(next());
    add(text, {});
    text->setFieldName(QStringLiteral("text"));
    text->setStringValue(QStringLiteral("Text field"));
    auto choice = std::make_shared<PDFAnnotationChoiceWidget>(next());
    add(choice, {});
    choice->setFieldName(QStringLiteral("choice"));
    choice->setChoices({ QStringLiteral("One"), QStringLiteral("Two") });
    choice->setStringValue(QStringLiteral("Two"));
    save(*d, a.positional[1]);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Each command goes through its pages once and ends: a document checks
    // its page tree only when asked (info), and each page as it is read.
    Engine::setChecksPageTreesInBackground(false);
    // Annotating draws the annotations' appearances through QPainter (fonts
    // need the GUI application). The other commands draw nothing (the pages
    // of a file read here have no program drawing) and run on no event
    // loop: they start no application object, which would set up the event
    // dispatcher, the locale and the library paths for nothing.
    // Past a file size limit a write fails with its reason.
    ignoreFileSizeLimitSignal();
    const QByteArray first = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    std::unique_ptr<QGuiApplication> app;
    if (first == "annotate") {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    }
    QStringList args;
    for (int i = 2; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (first.isEmpty())
        usage();
    const QString command = QString::fromLocal8Bit(first);
    const Args a = parse(args);
    int code = -1;
    try {
        if (command == QLatin1String("info"))
            code = info(a);
        else if (command == QLatin1String("render"))
            code = render(a);
        else if (command == QLatin1String("text"))
            code = text(a);
        else if (command == QLatin1String("write"))
            code = write(a);
        else if (command == QLatin1String("merge"))
            code = merge(a);
        else if (command == QLatin1String("annotate"))
            code = annotate(a);
    } catch (const PDFError& e) {
        fail(e.message());
    } catch (const std::exception& e) {
        fail(QString::fromUtf8(e.what()));
    }
    if (code < 0)
        usage();
    finish(code);
}
