// Writing imposed PDFs: the file passes qpdf, shows the source pages in
// booklet order as mutool draws them, turned where slots are flipped, holds
// each source page once however often it is shown, and cancelled or failed
// writes leave the target alone.
#include "ImpositionTestSupport.h"
#include "imposition/ImposedWriter.h"
#include "imposition/SheetSideDrawing.h"
#include "imposition/SheetSideText.h"
#include "imposition/TemplatesFile.h"
#include "platform/base/Dispatch.h"
#include "platform/base/Paths.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/RecordingPageCanvas.h"
#include "platform/testing/TestFiles.h"
#include "tests/support/Corpus.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <set>

#include <gtest/gtest.h>

using namespace imptest;

namespace {

// Reduces the recorded canvas operations to what the order check needs: a drawn page of any layer,
// or the lines of a mark.
enum class RecordedKinds { Page, Mark };

// One line of text as mutool reports it. The direction is a unit vector: (1, 0) reads left to
// right, (-1, 0) is turned by half a turn.
struct DrawnLine
{
    QString text;
    QRectF bbox; // in the rendered page, y down
    QPointF dir;
};

// The text lines mutool draws on each page of a file.
std::vector<std::vector<DrawnLine>> drawnLines(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("mutool"), { "draw", "-q", "-F", "stext", "-o", "-", path });
    // If mutool can't be started or takes over a minute, the answer has no pages at all. Callers
    // therefore check the number of pages before they trust an index.
    if (!p.waitForFinished(60000))
        return {};
    std::vector<std::vector<DrawnLine>> pages;
    QXmlStreamReader xml(p.readAllStandardOutput());
    while (!xml.atEnd()) {
        // readNextStartElement also answers false at each closing tag. Going on with the loop,
        // instead of ending it, lets this flat walk reach elements at every depth in document
        // order.
        if (!xml.readNextStartElement())
            continue;
        const auto a = xml.attributes();
        // Lines belong to the page opened last and characters to the line opened last. The checks
        // for empty vectors below keep back() from being called before there is such a page or
        // line.
        if (xml.name() == QLatin1String("page")) {
            pages.emplace_back();
        } else if (xml.name() == QLatin1String("line") && !pages.empty()) {
            // The attribute holds two corners, "left top right bottom", not a corner and a size,
            // hence the rectangle made from two points.
            const QStringList b = a.value("bbox").toString().split(u' ');
            const QStringList d = a.value("dir").toString().split(u' ');
            DrawnLine l;
            l.bbox = QRectF(
                QPointF(b[0].toDouble(), b[1].toDouble()), QPointF(b[2].toDouble(), b[3].toDouble()));
            l.dir = QPointF(d[0].toDouble(), d[1].toDouble());
            pages.back().push_back(l);
        } else if (xml.name() == QLatin1String("char") && !pages.empty() && !pages.back().empty()) {
            // The text is put together character by character, so a line comes out whole even
            // where its font changes midway.
            pages.back().back().text += a.value("c").toString();
        }
    }
    return pages;
}

// Per page, the "Original page N" lines: N with its line.
std::vector<std::vector<std::pair<int, DrawnLine>>> pageNumbers(const QString& path)
{
    std::vector<std::vector<std::pair<int, DrawnLine>>> found;
    static const QRegularExpression re(QStringLiteral("Original page (\\d+)"));
    for (const auto& page : drawnLines(path)) {
        // Each page gets an entry even when no line matches, so an index into the result is still
        // a page index.
        found.emplace_back();
        for (const DrawnLine& l : page) {
            // Only the first number in a line is taken, together with the line's place and
            // direction.
            const auto m = re.match(l.text);
            if (m.hasMatch())
                found.back().emplace_back(m.captured(1).toInt(), l);
        }
    }
    return found;
}

std::shared_ptr<plat::PDFDocument> corpusPages(const QString& file, int keep)
{
    // Answers null if the corpus has no such file or it can't be opened, so callers must check.
    // Pages are removed from the end, which keeps the first ones with their numbers; a document
    // shorter than keep stays as it is. Only the loaded document is changed.
    const auto entry = varnel::test::corpusEntry(file);
    if (!entry)
        return nullptr;
    auto doc = plat::PDFDocument::fromFile(entry->path);
    while (doc && doc->pageCount() > keep)
        doc->removePageAtIndex(doc->pageCount() - 1);
    return doc;
}

// A temporary folder with a target path in it. The members are initialized in the order they are
// declared, so dir must stay above path. The folder is deleted with the struct, which therefore
// has to outlive every use of the path.
struct Written
{
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("imposed.pdf"));
};

ImpositionStatus writeImposed(VRL_ImposedPDFDocument& d, const QString& path)
{
    // A document that can't be captured gives its error as the status, so callers see one kind of
    // failure for both steps.
    const auto s = ImposedWriter::snapshot(d);
    if (!s.ok())
        return { s.error };
    return ImposedWriter::write(*s.value, path);
}

// Declared ahead because writtenSides uses it before its definition.
std::optional<QString> writtenText(VRL_ImposedPDFDocument& d, const QString& path);

// The written text of each sheet side, white space simplified.
QStringList writtenSides(VRL_ImposedPDFDocument& d, const QString& path)
{
    const auto text = writtenText(d, path);
    // pdftotext ends every page with a form feed, so the list has one empty entry more than the
    // file has pages. Callers that compare whole lists remove the empty entries first. A failed
    // write gives an empty list.
    QStringList sides = text ? text->split(QLatin1Char('\f')) : QStringList();
    for (QString& side : sides)
        side = side.simplified();
    return sides;
}

// Writes the document, checks the file with qpdf and answers its text.
std::optional<QString> writtenText(VRL_ImposedPDFDocument& d, const QString& path)
{
    const ImpositionStatus s = writeImposed(d, path);
    if (!s.ok()) {
        // The function returns a value, so gtest's ASSERT macros, which return nothing, can't be
        // used here; the failure is recorded by hand. A file that fails qpdf is recorded too, but
        // its text is still answered.
        ADD_FAILURE() << s.error.toStdString();
        return std::nullopt;
    }
    const plat::testing::QpdfCheck check = plat::testing::qpdfCheck(path);
    EXPECT_TRUE(check.passed()) << check.report.toStdString();
    return plat::testing::pdftotextText(path);
}

// A 2-up booklet of pages showing texts (200 x 300 pt) on sheets of the
// width, with slug lines of the title.
void slugLineBooklet(VRL_ImposedPDFDocument& d, const QStringList& texts, const QString& title, double width)
{
    // This helper returns void so that ASSERT_TRUE can leave it. That ends only the helper and not
    // the test calling it, which goes on with a document that has no source.
    auto source = plat::PDFDocument::fromData(plat::testing::makePdf(texts, QSizeF(200, 300)));
    ASSERT_TRUE(source);
    auto boxes = ImpositionSource::fromDocument(source);
    // The title is set on the source and not on the template; the slug lines take it from there as
    // "title - Page 1 of 4".
    boxes->title = title;
    d.setSourceDocument(boxes);
    auto t = booklet2Up();
    t->setSheetSize(QSizeF(width, 400));
    t->setDrawSlugLine(true);
    d.setImpositionTemplate(t);
}

} // namespace

TEST(ImposedWriter, SixteenPageBookletFromACorpusFile)
{
    VARNEL_REQUIRE_CORPUS();
    // Sixteen pages are four sheets of two pages a side, which gives the eight sides checked below
    // with no blank slot.
    const auto source = corpusPages(QStringLiteral("rotated-20-pages.pdf"), 16);
    ASSERT_TRUE(source);
    ASSERT_EQ(source->pageCount(), 16);
    VRL_ImposedPDFDocument d;
    d.setSourceDocument(ImpositionSource::fromDocument(source));
    d.setImpositionTemplate(booklet2Up());
    ASSERT_TRUE(d.layoutImposition().ok());
    Written out;
    const ImpositionStatus s = writeImposed(d, out.path);
    ASSERT_TRUE(s.ok()) << s.error.toStdString();

    const plat::testing::QpdfCheck check = plat::testing::qpdfCheck(out.path);
    ASSERT_TRUE(check.ran);
    EXPECT_TRUE(check.passed()) << check.report.toStdString();
    const auto written = plat::PDFDocument::fromFile(out.path);
    ASSERT_TRUE(written);
    ASSERT_EQ(written->pageCount(), 8);
    EXPECT_EQ(QFileInfo(out.path).permissions() & 0x0777, QFile::Permissions(0x0644) & 0x0777);

    // Sheet by sheet, left to right, the pages a folded booklet needs; each
    // drawn the way the source shows it (the corpus file turns its pages).
    std::vector<QPointF> originalDirs(17);
    // The directions are measured with the same tool in the corpus file itself, so both sides of
    // the comparison are read alike. The vector has 17 entries because it is indexed by page
    // number and entry 0 is unused.
    const auto originals = pageNumbers(varnel::test::corpusEntry("rotated-20-pages.pdf")->path);
    ASSERT_GE(originals.size(), 16u);
    for (int n = 1; n <= 16; ++n) {
        ASSERT_EQ(originals[size_t(n - 1)].size(), 1u);
        originalDirs[size_t(n)] = originals[size_t(n - 1)][0].second.dir;
    }
    // The corpus file turns its pages every way.
    EXPECT_NE(originalDirs[1], originalDirs[2]);
    // The two pages on a side always add up to 17. Counting sheets from 0, the front of sheet s
    // holds 16 - 2s and 1 + 2s, its back 2 + 2s and 15 - 2s: sheet 1 gives 14 and 3, then 4 and
    // 13.
    const std::vector<std::pair<int, int>> order
        = { { 16, 1 }, { 2, 15 }, { 14, 3 }, { 4, 13 }, { 12, 5 }, { 6, 11 }, { 10, 7 }, { 8, 9 } };
    const auto sheets = pageNumbers(out.path);
    ASSERT_EQ(sheets.size(), 8u);
    for (int side = 0; side < 8; ++side) {
        SCOPED_TRACE(side);
        auto numbers = sheets[size_t(side)];
        ASSERT_EQ(numbers.size(), 2u);
        // mutool lists lines in its own order, so they are sorted by their horizontal centre
        // before left and right are compared.
        std::sort(numbers.begin(), numbers.end(), [](const auto& a, const auto& b) {
            return a.second.bbox.center().x() < b.second.bbox.center().x();
        });
        EXPECT_EQ(numbers[0].first, order[size_t(side)].first);
        EXPECT_EQ(numbers[1].first, order[size_t(side)].second);
        // The x of 421 stands for the fold: the left page's line must end before it and the right
        // page's begin after it, so neither reaches into the other half.
        EXPECT_LT(numbers[0].second.bbox.right(), 421);
        EXPECT_GT(numbers[1].second.bbox.left(), 421);
        for (const auto& [n, line] : numbers)
            EXPECT_EQ(line.dir, originalDirs[size_t(n)]) << "page " << n;
    }
}

TEST(ImposedWriter, FlippedSlotsAreDrawnTurned)
{
    Written src;
    ASSERT_TRUE(plat::testing::writeFile(src.path,
        plat::testing::makePdf(
            { "Original page 1", "Original page 2", "Original page 3", "Original page 4" })));
    auto source = plat::PDFDocument::fromFile(src.path);
    ASSERT_TRUE(source);
    auto t = std::make_shared<VRL_ImpositionTemplate>();
    // Two rows in one column on a sheet 1584 high, twice 792, put one slot above the other.
    // Flipping even rows then turns the second row and leaves the first alone.
    t->setRowsColumns(2, 1);
    t->pageSequenceFrontSide() = { 1, 2 };
    t->pageSequenceBackSide() = { 3, 4 };
    t->setSheetsPerSignature(1);
    t->setFlipsEvenRows(true);
    t->setSheetSize(QSizeF(612, 1584));
    VRL_ImposedPDFDocument d;
    d.setSourceDocument(ImpositionSource::fromDocument(source));
    d.setImpositionTemplate(t);
    ASSERT_TRUE(d.layoutImposition().ok());
    Written out;
    ASSERT_TRUE(writeImposed(d, out.path).ok());
    EXPECT_TRUE(plat::testing::qpdfCheck(out.path).passed());
    // Rendered y runs down: the top row is upright, the second turned.
    auto numbers = pageNumbers(out.path).at(0);
    ASSERT_EQ(numbers.size(), 2u);
    // With y running down, the smaller top is the upper row, whatever order the slots were written
    // in.
    std::sort(numbers.begin(), numbers.end(),
        [](const auto& a, const auto& b) { return a.second.bbox.top() < b.second.bbox.top(); });
    EXPECT_EQ(numbers[0].second.dir, QPointF(1, 0));
    EXPECT_EQ(numbers[1].second.dir, QPointF(-1, 0));
    // The turned page's text, near its top left, lies near the slot's bottom right.
    EXPECT_GT(numbers[1].second.bbox.top(), 1584 - 150);
    // Half a turn takes text from the top left of a page to the bottom right. The line must
    // therefore start within the last 150 points of the sheet's height and past x = 300, about the
    // middle of the 612 wide sheet.
    EXPECT_GT(numbers[1].second.bbox.left(), 300);
}

TEST(ImposedWriter, APageShownAHundredTimesIsWrittenOnce)
{
    Written src;
    ASSERT_TRUE(plat::testing::writeFile(src.path, plat::testing::makePdf({ "Card" }, QSizeF(240, 144))));
    auto source = plat::PDFDocument::fromFile(src.path);
    ASSERT_TRUE(source);
    // Writes the same source on the same sheet with a given number of copies and answers the
    // file's size. As only the number of copies changes between calls, a difference in size comes
    // from them alone.
    auto sized = [&](qint64 amount, const QString& path) {
        auto t = std::make_shared<VRL_ImpositionTemplate>();
        t->setStepAndRepeat(true);
        t->setRowsColumns(10, 10);
        // The sheet is exactly ten pages of 240 x 144 in each direction, so a hundred copies fit
        // on a single side.
        t->setSheetSize(QSizeF(2400, 1440));
        t->setSlotSizeMode(3);
        auto rule = std::make_shared<VRL_StepRepeatRule>();
        rule->setPageRanges({ { 1, 0 } });
        rule->setDistributionAmount(amount);
        t->stepAndRepeatRules() = { rule };
        VRL_ImposedPDFDocument d;
        d.setSourceDocument(ImpositionSource::fromDocument(source));
        d.setImpositionTemplate(t);
        // Checks in here are EXPECT and not ASSERT, because the lambda returns a size.
        EXPECT_TRUE(d.layoutImposition().ok());
        EXPECT_EQ(d.sheetSideAtIndex(0)->sheetSlots().size(), size_t(amount));
        EXPECT_TRUE(writeImposed(d, path).ok());
        EXPECT_TRUE(plat::testing::qpdfCheck(path).passed());
        return QFileInfo(path).size();
    };
    Written one, hundred;
    const qint64 single = sized(1, one.path), many = sized(100, hundred.path);
    // If each slot carried its own copy of the page, the second file would grow with the number of
    // slots. A factor of two leaves room for the hundred short drawing commands but not for
    // repeated content.
    EXPECT_LT(many, 2 * single) << single << " " << many;
    const auto text = plat::testing::pdftotextText(hundred.path);
    ASSERT_TRUE(text);
    // The small file must still show the page in all its slots; a writer that dropped repeats
    // would pass the size check alone.
    EXPECT_EQ(text->count(QStringLiteral("Card")), 100);
}

TEST(ImposedWriter, CancelledAndFailedWritesLeaveTheTargetAlone)
{
    Written src;
    ASSERT_TRUE(plat::testing::writeFile(src.path, plat::testing::makePdf({ "1", "2", "3", "4" })));
    auto source = plat::PDFDocument::fromFile(src.path);
    VRL_ImposedPDFDocument d;
    d.setSourceDocument(ImpositionSource::fromDocument(source));
    d.setImpositionTemplate(booklet2Up());
    ASSERT_TRUE(d.layoutImposition().ok());
    // One snapshot serves both writes below; a cancelled write must not use it up.
    const auto snapshot = ImposedWriter::snapshot(d);
    ASSERT_TRUE(snapshot.ok());

    Written out;
    ASSERT_TRUE(plat::testing::writeFile(out.path, "old"));
    int asked = 0;
    // The callback answers whether to go on. The first call makes asked 1 and answers true, the
    // second makes it 2 and answers false. A count still at 2 afterwards shows that the writer
    // stops at the first refusal and does not ask again.
    const ImpositionStatus cancelled
        = ImposedWriter::write(*snapshot.value, out.path, [&](int) { return ++asked < 2; });
    EXPECT_FALSE(cancelled.ok());
    EXPECT_EQ(asked, 2);
    // The target existed before the write, so its old bytes show whether the writer touched it
    // before it was done.
    QFile f(out.path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old"));
    EXPECT_EQ(
        QDir(out.dir.path()).entryList(QDir::Files), QStringList({ "imposed.pdf" })); // no part file left

    // The folder named in this path does not exist, so this write fails by itself and not through
    // the callback. The error text must not be empty, as it is all the caller has to show.
    const ImpositionStatus failed
        = ImposedWriter::write(*snapshot.value, out.dir.filePath("missing/imposed.pdf"));
    EXPECT_FALSE(failed.ok());
    EXPECT_FALSE(failed.error.isEmpty());

    // Without a source, a template and a layout there is nothing to capture, and the refusal
    // already comes from the snapshot.
    VRL_ImposedPDFDocument empty;
    EXPECT_FALSE(ImposedWriter::snapshot(empty).ok());
}

TEST(ImposedWriter, ABackgroundWriteTellsItsProgressOnTheMainThread)
{
    Written src;
    ASSERT_TRUE(plat::testing::writeFile(
        src.path, plat::testing::makePdf({ "1", "2", "3", "4", "5", "6", "7", "8" })));
    auto source = plat::PDFDocument::fromFile(src.path);
    VRL_ImposedPDFDocument d;
    d.setSourceDocument(ImpositionSource::fromDocument(source));
    d.setImpositionTemplate(booklet2Up());
    ASSERT_TRUE(d.layoutImposition().ok());
    auto snapshot = ImposedWriter::snapshot(d);
    ASSERT_TRUE(snapshot.ok());
    // The preview may lay out again while the worker writes.
    d.impositionTemplate()->setRowsColumns(1, 1);
    ASSERT_TRUE(d.layoutImposition().ok());

    Written out;
    std::vector<int> progress;
    std::optional<ImpositionStatus> finished;
    bool onMainThread = true;
    // The callbacks capture locals by reference, so the test must not leave this scope while the
    // job can still call them; the wait below sees to that.
    auto job = ImposedWriteJob::start(std::move(*snapshot.value), out.path,
        { [&](int side, int count) {
             // Once false, the flag stays false, so a single call on another thread is enough to
             // fail the check.
             onMainThread = onMainThread && plat::Dispatch::isMainThread();
             // Packs both numbers into one, which works while the count is below ten: side 2 of 4
             // becomes 24. The expected 4, 14, 24, 34 thus check the order, the zero-based side
             // and the constant total together.
             progress.push_back(side * 10 + count);
         },
            [&](const ImpositionStatus& s) { finished = s; } });
    // The callbacks arrive through the main thread's event loop, so it has to be run while
    // waiting. Simply blocking here would keep them from being delivered until the time is up.
    ASSERT_TRUE(plat::EventPump::until([&] { return finished.has_value(); }, 60000));
    EXPECT_TRUE(finished->ok()) << finished->error.toStdString();
    EXPECT_TRUE(onMainThread);
    EXPECT_EQ(progress, std::vector<int>({ 4, 14, 24, 34 }));
    EXPECT_EQ(plat::PDFDocument::fromFile(out.path)->pageCount(), 4);
}

TEST(ImposedWriter, SlugLinesAreWrittenAsTextAndPageSequenceNumbersAreNot)
{
    VRL_ImposedPDFDocument d;
    // Latin-1 and the characters WinAnsi adds (curly quote, dash, euro).
    const QString title = QStringLiteral("Guide (draft) \\ Caf\u00e9 \u2013 l\u2019\u00e9t\u00e9 \u20ac5");
    // The title's parentheses and backslash have a meaning of their own in PDF strings, so they
    // show whether the text is escaped as well as encoded.
    slugLineBooklet(d, { "a", "b", "c", "d" }, title, 1400);
    // The editing aid of the preview: the sides draw the numbers on screen...
    d.setDrawsPageIndex(true);
    ASSERT_TRUE(d.layoutImposition().ok());
    // Makes sure there is a number to draw at all. Without this, its absence from the file could
    // just mean that the setting had no effect.
    std::vector<SheetSideTextRun> shown;
    SheetSideText::pageNumberForSlot(shown, *d.sheetSides().at(0), *d.sheetSides().at(0)->sheetSlots().at(0));
    EXPECT_FALSE(shown.empty());
    // The offset is set after the layout and before the snapshot is taken; shifting the back sides
    // must not lose any of their text.
    d.setDelegate(ImpositionOwnerSettings { .backPrintOffset = QPointF(5, -3) });
    Written out;
    auto text = writtenText(d, out.path);
    ASSERT_TRUE(text);
    for (int page = 1; page <= 4; ++page) {
        // The page number is filled in by a second arg() call, which would also replace a place
        // marker inside the title, so test titles must not contain a percent sign followed by a
        // digit.
        const QString slug = QStringLiteral("%1 - Page %2 of 4").arg(title).arg(page);
        EXPECT_TRUE(text->contains(slug)) << text->toStdString();
        // Taking out each slug line found leaves only the pages' own letters and whatever should
        // not be there.
        text->remove(slug);
    }
    // ...but the written sheets carry no page-sequence number (4 1 / 2 3).
    QStringList words = text->split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    // Sorted because the order in which pdftotext gives the words does not matter here. A
    // page-sequence number in the file would remain as an extra word and break the comparison.
    words.sort();
    EXPECT_EQ(words, QStringList({ "a", "b", "c", "d" })) << text->toStdString();
}

TEST(ImposedWriter, SlugLinesOutsideWinAnsiAreWrittenInEmbeddedFonts)
{
    // The flag says whether the written file must contain an embedded subset font. Text that
    // WinAnsi covers has to do without one, so the check works in both directions.
    struct Case
    {
        const char* what;
        QString title;
        bool embedsFonts;
    };
    const Case cases[] = {
        { "Chinese, Cyrillic and Greek among Latin",
            QStringLiteral("Guide \u4e2d\u6587 \u041f\u0440\u0438\u0432\u0435\u0442 "
                           "\u03b1\u03b2\u03b3 (draft) \u20ac5"),
            true },
        // No font has an unassigned character: a box is drawn, the text keeps it.
        { "a character no font has", QStringLiteral("Caf\u0378e \u4e2d"), true },
        { "WinAnsi only", QStringLiteral("Caf\u00e9 \u2013 \u20ac5"), false },
        // Right-to-left and joined scripts: shaped, and the right-to-left
        // words in the order the screen shows them.
        { "Hebrew", QStringLiteral("\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd"), true },
        { "Arabic",
            QStringLiteral("\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645"),
            true },
        { "Devanagari", QStringLiteral("\u0928\u092e\u0938\u094d\u0924\u0947"), true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VRL_ImposedPDFDocument d;
        slugLineBooklet(d, { "a", "b" }, c.title, 2000);
        ASSERT_TRUE(d.layoutImposition().ok());
        Written out;
        const auto text = writtenText(d, out.path);
        ASSERT_TRUE(text);
        // pdftotext marks right-to-left text with embedding controls and
        // moves the space at its edge: compared without either.
        auto bare
            = [](QString t) { return t.remove(QRegularExpression(QStringLiteral("[\\s\u202a-\u202e]"))); };
        // The expected text goes through the same reduction as the file's, so both lose their
        // spaces: "Page 1 of 2" is looked for as "Page1of2".
        for (int page = 1; page <= 2; ++page)
            EXPECT_TRUE(
                bare(*text).contains(bare(QStringLiteral("%1 - Page %2 of 2").arg(c.title).arg(page))))
                << text->toStdString();
        // Fonts of their own are embedded subsets (a whole CJK font is
        // megabytes); the source pages' fonts come along as they are.
        QProcess fonts;
        // pdffonts lists one font a line: name, type, encoding, then whether it is embedded, a
        // subset and mapped to Unicode.
        fonts.start(QStringLiteral("pdffonts"), { out.path });
        ASSERT_TRUE(fonts.waitForFinished(30000));
        const QStringList lines = QString::fromUtf8(fonts.readAllStandardOutput()).split(u'\n');
        // Six capitals and a plus sign before the name mark a subset. The three yes columns demand
        // that it is embedded, is a subset and has a Unicode map, without which the text could not
        // be copied or searched.
        const QRegularExpression subset(
            QStringLiteral("^[A-Z]{6}\\+\\S+\\s+CID TrueType\\s+Identity-H\\s+yes\\s+yes\\s+yes"));
        // The source pages' own fonts are in the list too, so the check asks only whether a line
        // matches the pattern, not how many fonts there are.
        EXPECT_EQ(!lines.filter(subset).isEmpty(), c.embedsFonts) << lines.join(u'\n').toStdString();
        EXPECT_LT(QFileInfo(out.path).size(), 200000);
    }
}

TEST(ImposedWriter, PageContentIsCarriedWhateverItsStreams)
{
    // Page contents as one filtered stream, as two streams, and as an array
    // of one filtered stream.
    auto hex = [](const QByteArray& content) { return content.toHex() + '>'; };
    // The length counts the bytes as stored, after any hex encoding. The filter entry is put into
    // the dictionary as given, either as a name or as an array. The closing > added by hex() is
    // the end mark of ASCIIHexDecode data.
    auto stream = [](const QByteArray& data, const QByteArray& filter = {}) {
        return "<< /Length " + QByteArray::number(data.size()) + filter + " >>\nstream\n" + data
            + "\nendstream";
    };
    // The contents are pasted in unchanged, so one lambda serves a single reference as well as an
    // array. The parent and the font are fixed as objects 2 and 3.
    auto page = [](const QByteArray& contents) {
        return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << /F1 3 0 R >> >> "
               "/Contents "
            + contents + " >>";
    };
    // Objects are referred to by their place in this list, counting from 1: 4 to 6 are the pages,
    // 7 to 10 their streams. An object put in between shifts the numbers after it, and every
    // reference must follow. Streams 8 and 9 are one text object cut in two: the second has no BT
    // and no font of its own, so it shows its text only when joined to the first, in order.
    const QByteArray file = plat::testing::rawPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [4 0 R 5 0 R 6 0 R] /Count 3 >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        page("7 0 R"),
        page("[8 0 R 9 0 R]"),
        page("[10 0 R]"),
        stream(hex("BT /F1 20 Tf 20 100 Td (Filtered alone) Tj ET"), " /Filter /ASCIIHexDecode"),
        stream("BT /F1 20 Tf 20 100 Td (Split in) Tj"),
        stream("( two) Tj ET"),
        stream(hex("BT /F1 20 Tf 20 100 Td (Listed alone) Tj ET"), " /Filter [/ASCIIHexDecode]"),
    });
    auto source = plat::PDFDocument::fromData(file);
    ASSERT_TRUE(source);
    ASSERT_EQ(source->pageCount(), 3);
    auto t = std::make_shared<VRL_ImpositionTemplate>();
    // One page a side puts each kind of content on a side of its own, so a lost one is missing
    // from the list below instead of hidden among the others.
    t->setRowsColumns(1, 1);
    t->pageSequenceFrontSide() = { 1 };
    t->pageSequenceBackSide() = { 2 };
    t->setSheetSize(QSizeF(400, 300));
    VRL_ImposedPDFDocument d;
    d.setSourceDocument(ImpositionSource::fromDocument(source));
    d.setImpositionTemplate(t);
    ASSERT_TRUE(d.layoutImposition().ok());
    Written out;
    QStringList sides = writtenSides(d, out.path);
    // Three pages leave the back of the second sheet empty, and the last form feed adds one more
    // empty entry. Neither belongs in the comparison.
    sides.removeAll(QString());
    EXPECT_EQ(sides, QStringList({ "Filtered alone", "Split in two", "Listed alone" }));
}

TEST(ImposedWriter, CommonBackPagesComeFromTheirOwnDocument)
{
    auto source
        = plat::PDFDocument::fromData(plat::testing::makePdf({ "Front one", "Front two", "Front three" }));
    auto back = plat::PDFDocument::fromData(plat::testing::makePdf({ "Shared back", "Unused second" }));
    ASSERT_TRUE(source && back);
    auto t = std::make_shared<VRL_ImpositionTemplate>();
    t->setRowsColumns(1, 1);
    // With a common back the back slot's number 2 takes no page from the source: the fronts run on
    // through 1, 2, 3 and every back shows B.
    t->pageSequenceFrontSide() = { 1 };
    t->pageSequenceBackSide() = { 2 };
    t->setUsesCommonBack(true);
    t->setSheetSize(QSizeF(612, 792));
    VRL_ImposedPDFDocument d;
    d.setSourceDocument(ImpositionSource::fromDocument(source));
    d.setCommonBackDocument(ImpositionSource::fromDocument(back));
    d.setImpositionTemplate(t);
    ASSERT_TRUE(d.layoutImposition().ok());
    ASSERT_EQ(placements(d), QStringList({ "1", "B", "2", "B", "3", "B" }));

    // The preview draws the common back's first page on the back sides.
    plat::RecordingPageCanvas canvas;
    // Index 3 is the back of the second sheet. The drawn page is compared by its object, so the
    // first page of the back document can't be mistaken for any other page.
    SheetSideDrawing::draw(canvas, *d.sheetSideAtIndex(3));
    const auto drawn = canvas.operations(plat::RecordedOperation::PdfPage);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].object, back->pageAtIndex(0).get());

    Written out;
    QStringList sides = writtenSides(d, out.path);
    sides.removeAll(QString());
    EXPECT_EQ(sides,
        QStringList(
            { "Front one", "Shared back", "Front two", "Shared back", "Front three", "Shared back" }));
    // The back page's content is written once and drawn from every back side.
    QProcess qpdf;
    // In this mode qpdf writes the objects out as plain text, without object streams that would
    // hide the dictionaries, so forms can be counted by searching. Four are expected: three front
    // pages and one back shared by three sides.
    qpdf.start(QStringLiteral("qpdf"),
        { QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), out.path,
            QStringLiteral("-") });
    ASSERT_TRUE(qpdf.waitForFinished(30000));
    EXPECT_EQ(QString::fromLatin1(qpdf.readAllStandardOutput()).count(QStringLiteral("/Subtype /Form")), 4);

    // Without a common-back document those slots stay empty.
    d.setCommonBackDocument(nullptr);
    // The layout has to run again, since the slots placed before still belong to the removed back
    // document.
    ASSERT_TRUE(d.layoutImposition().ok());
    ASSERT_TRUE(writeImposed(d, out.path).ok());
    // Simplifying also turns the form feeds into single spaces, so the blank back sides leave no
    // trace between the fronts.
    EXPECT_EQ(plat::testing::pdftotextText(out.path)->simplified(),
        QStringLiteral("Front one Front two Front three"));
}

namespace {

// The decoded content stream of a written page (1-based).
QByteArray pageContent(const QString& path, int page)
{
    // A wait that fails is not reported here; the output is then empty or cut short, and the
    // caller notices because the drawing commands it looks for are not found.
    QProcess mutool;
    mutool.start(QStringLiteral("mutool"),
        { QStringLiteral("show"), path, QStringLiteral("pages/%1/Contents").arg(page) });
    mutool.waitForFinished(30000);
    return mutool.readAllStandardOutput();
}

} // namespace

TEST(ImposedWriter, UnderlayPageOverlayAndMarksComeSlotBySlot)
{
    auto source = plat::PDFDocument::fromData(
        plat::testing::makePdf({ "Page one", "Page two", "Page three", "Page four" }, QSizeF(200, 300)));
    // The layers' lines lower down than the pages' text, so each reads apart.
    auto under = plat::PDFDocument::fromData(
        plat::testing::linesPdf({ { "", "", "Under one" }, { "", "", "Under two" } }, QSizeF(200, 300)));
    auto over = plat::PDFDocument::fromData(
        plat::testing::linesPdf({ { "", "", "", "", "Over one" }, { "", "", "", "", "Over two" },
                                    { "", "", "", "", "Over three" }, { "", "", "", "", "Over four" } },
            QSizeF(200, 300)));
    ASSERT_TRUE(source && under && over);
    VRL_ImposedPDFDocument d;
    d.setSourceDocument(ImpositionSource::fromDocument(source));
    d.setUnderlayDocument(ImpositionSource::fromDocument(under));
    d.setOverlayDocument(ImpositionSource::fromDocument(over));
    auto t = booklet2Up();
    // Exactly two pages of 200 x 300 side by side.
    t->setSheetSize(QSizeF(400, 300));
    t->setDrawsTrimMarks(true);
    d.setImpositionTemplate(t);
    ASSERT_TRUE(d.layoutImposition().ok());

    // The preview: the front shows pages 4 and 1; page 4 has no underlay (the
    // underlay has two pages), page 1 has both.
    plat::RecordingPageCanvas canvas;
    SheetSideDrawing::draw(canvas, *d.sheetSideAtIndex(0));
    // Two records from one pass over the operations: which page objects were drawn, and how pages
    // and marks follow each other. Operations of other kinds are left out of both.
    std::vector<const void*> drawn;
    std::vector<RecordedKinds> kinds;
    for (const auto& op : canvas.operations()) {
        if (op.kind == plat::RecordedOperation::PdfPage)
            drawn.push_back(op.object);
        if (op.kind == plat::RecordedOperation::PdfPage || op.kind == plat::RecordedOperation::Lines)
            kinds.push_back(
                op.kind == plat::RecordedOperation::PdfPage ? RecordedKinds::Page : RecordedKinds::Mark);
    }
    // Reads as slot by slot, from the bottom up: page 4 and its overlay, then underlay, page and
    // overlay of page 1. Comparing objects tells the layers apart where their kind alone would
    // not.
    EXPECT_EQ(drawn,
        std::vector<const void*>({ source->pageAtIndex(3).get(), over->pageAtIndex(3).get(),
            under->pageAtIndex(0).get(), source->pageAtIndex(0).get(), over->pageAtIndex(0).get() }));
    // The first slot's marks come before the second slot's pages.
    ASSERT_FALSE(kinds.empty());
    // The first slot has just two layers, so its marks are the third entry. The search from there
    // on must find another page, which belongs to the second slot.
    EXPECT_EQ(kinds[0], RecordedKinds::Page);
    EXPECT_EQ(kinds[1], RecordedKinds::Page);
    EXPECT_EQ(kinds[2], RecordedKinds::Mark);
    EXPECT_NE(std::find(kinds.begin() + 2, kinds.end(), RecordedKinds::Page), kinds.end());

    // The file: the same layers in the same order, the marks of each slot right after it.
    Written out;
    const QStringList sides = writtenSides(d, out.path);
    ASSERT_GE(sides.size(), 2);
    for (const char* expected : { "Page four", "Over four", "Under one", "Page one", "Over one" })
        EXPECT_TRUE(sides[0].contains(QLatin1String(expected))) << expected << ": " << sides[0].toStdString();
    // The second underlay page goes with source page 2, which is on the back of the sheet.
    EXPECT_FALSE(sides[0].contains(QLatin1String("Under two")));
    EXPECT_TRUE(sides[1].contains(QLatin1String("Under two")) && sides[1].contains(QLatin1String("Page two")))
        << sides[1].toStdString();
    const QByteArray content = pageContent(out.path, 1);
    // The forms are numbered as they are drawn: P0 is page four, P1 its overlay and P2 the
    // underlay of page one, so P2 opens the second slot. A line followed by a stroke is a mark. A
    // search that finds nothing gives -1, which the comparisons below turn into a failure, as P0
    // is known to be at 0 or later.
    const qsizetype firstPage = content.indexOf("/P0 Do"), secondSlot = content.indexOf("/P2 Do"),
                    firstMark = content.indexOf(" l S");
    ASSERT_GE(firstPage, 0) << content.toStdString();
    EXPECT_LT(firstPage, firstMark);
    EXPECT_LT(firstMark, secondSlot) << content.toStdString();
}

TEST(ImposedWriter, AnnotationsAreDrawnFlatOnTheSheet)
{
    const QByteArray pageText = "BT /F1 12 Tf 20 250 Td (Page text) Tj ET";
    const QByteArray shown = "BT /F1 12 Tf 10 20 Td (Flat note) Tj ET";
    const QByteArray hidden = "BT /F1 12 Tf 10 20 Td (Hidden note) Tj ET";
    auto stream = [](const QByteArray& dict, const QByteArray& data) {
        return "<< " + dict + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data
            + "\nendstream";
    };
    // The list position is the object number here too: 4 is the page's content, 5 the font, 6 and
    // 8 the annotations, 7 and 9 their appearances. The second annotation differs by /F 2, the
    // flag for hidden. Both rectangles are 160 x 60 like the appearance's box, so the note is
    // moved into place but not scaled.
    const QByteArray bytes = plat::testing::rawPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> /Annots [6 0 R 8 0 R] >>",
        stream("", pageText),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Type /Annot /Subtype /Square /Rect [20 20 180 80] /AP << /N 7 0 R >> >>",
        stream(
            "/Type /XObject /Subtype /Form /BBox [0 0 160 60] /Resources << /Font << /F1 5 0 R >> >>", shown),
        "<< /Type /Annot /Subtype /Square /F 2 /Rect [20 100 180 160] /AP << /N 9 0 R >> >>",
        stream("/Type /XObject /Subtype /Form /BBox [0 0 160 60] /Resources << /Font << /F1 5 0 R >> >>",
            hidden),
    });
    auto source = plat::PDFDocument::fromData(bytes);
    ASSERT_TRUE(source);
    VRL_ImposedPDFDocument d;
    d.setSourceDocument(ImpositionSource::fromDocument(source));
    auto t = std::make_shared<VRL_ImpositionTemplate>();
    // Three slots of 200 x 300 fill the 600 x 300 sheet, and all show the page with the notes. The
    // note must come along with every copy and not just with the first.
    t->setRowsColumns(1, 3);
    t->pageSequenceFrontSide() = { 1, 1, 1 };
    t->pageSequenceBackSide() = { 1, 1, 1 };
    t->setStepAndRepeat(false);
    t->setSheetSize(QSizeF(600, 300));
    d.setImpositionTemplate(t);
    ASSERT_TRUE(d.layoutImposition().ok());
    Written out;
    const auto text = writtenText(d, out.path);
    ASSERT_TRUE(text);
    // Only the first side is counted, because the back shows the same page three times again.
    const QString front = text->split(QLatin1Char('\f')).value(0);
    EXPECT_EQ(front.count(QLatin1String("Page text")), 3) << front.toStdString();
    EXPECT_EQ(front.count(QLatin1String("Flat note")), 3) << front.toStdString();
    EXPECT_FALSE(front.contains(QLatin1String("Hidden note")));
    // Nothing of the sheet is an annotation; the page with its note is one form.
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"),
        { QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), out.path,
            QStringLiteral("-") });
    ASSERT_TRUE(qpdf.waitForFinished(30000));
    const QString qdf = QString::fromLatin1(qpdf.readAllStandardOutput());
    // An annotation carried over as such would be shown a second time on top of its flattened
    // copy, and only in one place of the sheet.
    EXPECT_FALSE(qdf.contains(QLatin1String("/Annots")));
    EXPECT_EQ(qdf.count(QStringLiteral("/Subtype /Form")), 3); // page with note, its content, the note
}

TEST(ImposedWriter, TheShippedTemplatesImposeACorpusFile)
{
    VARNEL_REQUIRE_CORPUS();
    const QString shipped = plat::Paths::resource(ImpositionTemplatesFile::fileName());
    ASSERT_FALSE(shipped.isEmpty()) << "no default templates file among the resources";
    QTemporaryDir user;
    // The user folder is empty, so this read starts from the shipped file, and any message means
    // that a shipped template was refused or changed.
    ImpositionTemplatesFile file(user.path(), shipped);
    const ImpositionTemplatesRead read = file.read();
    EXPECT_TRUE(read.messages.isEmpty()) << read.messages.join(u'\n').toStdString();
    ASSERT_GE(read.templates.size(), 4);
    // Exactly what the program's own writer makes of it.
    QFile original(shipped);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    // Compared byte for byte, so the shipped file must keep the order, the formatting and the
    // version that the writer produces. An edit by hand that loads well can still fail here.
    ASSERT_TRUE(file.write(read.templates).ok());
    QFile rewritten(file.path());
    ASSERT_TRUE(rewritten.open(QIODevice::ReadOnly));
    EXPECT_EQ(rewritten.readAll(), original.readAll());

    // Trimmed once and shared by all templates; each turn of the loop makes its own imposed
    // document around it.
    const auto source = corpusPages(QStringLiteral("rotated-20-pages.pdf"), 12);
    ASSERT_TRUE(source);
    for (const auto& t : read.templates) {
        SCOPED_TRACE(t->name().toStdString());
        VRL_ImposedPDFDocument d;
        d.setSourceDocument(ImpositionSource::fromDocument(source));
        d.setImpositionTemplate(t);
        ASSERT_TRUE(d.layoutImposition().ok());
        ASSERT_FALSE(d.sheetSides().empty());
        // Every page of the source is on a sheet.
        std::set<qint64> placed;
        // A set counts a page once however many slots repeat it, and slots of another kind are
        // passed over. Its size is 12 only if no source page was left out.
        for (const auto& side : d.sheetSides())
            for (const auto& slot : side->sheetSlots())
                if (slot->page.kind == SlotPage::Source)
                    placed.insert(slot->page.index);
        EXPECT_EQ(placed.size(), 12u);
        // A step-and-repeat sheet is filled: every sheet side of a page's copies holds the whole grid.
        if (t->stepAndRepeat())
            EXPECT_EQ(d.sheetSides().front()->sheetSlots().size(), t->slotsPerSheetSide());
        Written out;
        const auto text = writtenText(d, out.path);
        ASSERT_TRUE(text);
        // The last page is the one that goes missing first when a layout ends too early, so its
        // text is looked for in the file as well.
        EXPECT_TRUE(text->contains(QStringLiteral("Original page 12"))) << text->toStdString();
    }
}

// Every page lands exactly on its content bounds, which its clip and its
// marks are placed by: slots without creep have none, in page-sequence and
// step-and-repeat layouts, on fronts and backs, with and without common backs.
TEST(ImposedWriter, PagesLandExactlyWhereTheirSlotsAndMarksAre)
{
    // Four pages of 300 x 400 fill this sheet exactly, and eight pages make one sheet with both
    // sides used.
    auto sequence = std::make_shared<VRL_ImpositionTemplate>();
    sequence->setRowsColumns(2, 2);
    sequence->pageSequenceFrontSide() = { 1, 2, 3, 4 };
    sequence->pageSequenceBackSide() = { 5, 6, 7, 8 };
    sequence->setSheetSize(QSizeF(600, 800));
    auto cards = std::make_shared<VRL_ImpositionTemplate>();
    cards->setStepAndRepeat(true);
    // Five rows of two are ten slots, and the rule below hands out ten copies, so one page fills a
    // side.
    cards->setRowsColumns(5, 2);
    cards->setSheetSize(QSizeF(595, 842));
    cards->setSheetMarginsOddPages(QRectF(50, 30, 50, 30));
    cards->setSlotSizeMode(1);
    // The sizes are not whole points, so rounding anywhere in the placement would show against the
    // tolerance used below.
    cards->setFixedSlotSize(QSizeF(240.9448818897638, 155.90551181102364));
    cards->setCentersContentsWithinSheetMargins(true);
    auto rule = std::make_shared<VRL_StepRepeatRule>();
    rule->setRuleType(1);
    rule->setPageRanges({ { 1, 0 } });
    rule->setDistributionAmount(10);
    cards->stepAndRepeatRules() = { rule };
    struct Case
    {
        const char* what;
        std::shared_ptr<VRL_ImpositionTemplate> t;
        QSizeF page;
        bool commonBack;
    };
    const Case cases[] = {
        { "page sequence", sequence, QSizeF(300, 400), false },
        { "page sequence with a common back", sequence, QSizeF(300, 400), true },
        { "step and repeat", cards, QSizeF(240.9448818897638, 155.90551181102364), false },
        { "step and repeat with common backs", cards, QSizeF(240.9448818897638, 155.90551181102364), true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share two template objects, so the flag has to be set either way in every
        // turn; otherwise the setting of the case before would carry over.
        c.t->setUsesCommonBack(c.commonBack);
        VRL_ImposedPDFDocument d;
        d.setSourceDocument(pages(8, c.page));
        d.setCommonBackDocument(c.commonBack ? pages(1, c.page) : nullptr);
        d.setImpositionTemplate(c.t);
        ASSERT_TRUE(d.layoutImposition().ok());
        ASSERT_GE(d.pageCount(), 2u);
        int backs = 0;
        for (const auto& side : d.sheetSides()) {
            // Adds one for each back side, so that the check after the loop can tell whether any
            // back was looked at.
            backs += side->isBackSide();
            for (const auto& slot : side->sheetSlots()) {
                const ImpositionSourcePage* page = slot->pageBoxes();
                ASSERT_TRUE(page);
                EXPECT_EQ(slot->creep, QSizeF(0, 0));
                // The page's box is taken through the transform the writer draws with and compared
                // with the bounds the slot works out by itself. Two calculations must agree here;
                // if only one of them is changed, pages drift away from their clip and marks.
                const QRectF drawn
                    = ImposedWriter::pageTransformForSlot(*slot).mapRect(page->boundsForBox(0));
                const QRectF expected = slot->contentBoundsForBox(0);
                EXPECT_NEAR(drawn.left(), expected.left(), 1e-6);
                EXPECT_NEAR(drawn.top(), expected.top(), 1e-6);
                EXPECT_NEAR(drawn.right(), expected.right(), 1e-6);
                EXPECT_NEAR(drawn.bottom(), expected.bottom(), 1e-6);
                // A page of the slot's size fills its clip to the edge.
                if (c.t == cards) {
                    // The card pages are as large as the slots, which leaves no room for centring:
                    // the drawn page must also match the slot's own bounds, not just its content
                    // bounds.
                    EXPECT_NEAR(drawn.left(), slot->bounds.left(), 1e-6);
                    EXPECT_NEAR(drawn.top(), slot->bounds.top(), 1e-6);
                    EXPECT_NEAR(drawn.width(), slot->bounds.width(), 1e-6);
                    EXPECT_NEAR(drawn.height(), slot->bounds.height(), 1e-6);
                }
            }
        }
        // Step and repeat without a common back is left out, as it need not produce any back side.
        // In the other cases a count of zero would mean that the loop had checked fronts only.
        if (c.t == sequence || c.commonBack)
            EXPECT_GT(backs, 0) << "backs are checked too";
    }
}
