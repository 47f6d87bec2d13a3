// The varnel-pdf tool: every command on a small file, checked in what it
// writes; annotate adds one annotation of each kind the layer creates,
// through the layer's annotation classes.
#include "PdfTestUtil.h"
#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFAnnotationWidgets.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/testing/TestFiles.h"
#include "tests/support/Corpus.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <zlib.h>

using namespace plat;

#ifdef VARNEL_PDF_TOOL
namespace {

struct ToolRun
{
    int exitCode = -1;
    QString out, err;
};

ToolRun runTool(const QStringList& args)
{
    QProcess tool;
    tool.start(QStringLiteral(VARNEL_PDF_TOOL), args);
    ToolRun r;
    if (!tool.waitForFinished(120000))
        return r;
    r.exitCode = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    r.out = QString::fromUtf8(tool.readAllStandardOutput());
    r.err = QString::fromUtf8(tool.readAllStandardError());
    return r;
}

// The chunk types of a PNG file when every chunk is whole (its CRC right)
// and the file ends with its last chunk; empty otherwise.
QList<QByteArray> pngChunks(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray d = f.readAll();
    if (!d.startsWith("\x89PNG\r\n\x1a\n"))
        return {};
    QList<QByteArray> types;
    qsizetype at = 8;
    while (at + 12 <= d.size()) {
        const quint32 n = qFromBigEndian<quint32>(d.constData() + at);
        if (n > quint32(d.size() - at - 12))
            return {};
        const auto* bytes = reinterpret_cast<const Bytef*>(d.constData() + at + 4);
        if (crc32(crc32(0, nullptr, 0), bytes, uInt(n + 4)) != qFromBigEndian<quint32>(bytes + n + 4))
            return {};
        types << d.mid(at + 4, 4);
        at += 12 + qsizetype(n);
    }
    return at == d.size() ? types : QList<QByteArray>();
}

} // namespace
#endif

TEST(VarnelPdfTool, EveryCommandDoesItsWorkOrFailsWithAMessage)
{
#ifndef VARNEL_PDF_TOOL
    GTEST_SKIP() << "varnel-pdf is not built";
#else
    QTemporaryDir dir;
    auto path = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    const QString in = path("in.pdf"), other = path("other.pdf");
    ASSERT_TRUE(plat::testing::writeFile(
        in, pdftest::makePdf({ QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma") })));
    ASSERT_TRUE(plat::testing::writeFile(other, pdftest::makePdf({ QStringLiteral("Delta") })));
    // Large enough that its page objects are not all read when it opens.
    const QString tree = path("tree.pdf");
    ASSERT_TRUE(plat::testing::writeFile(tree, pdftest::flatTree(600, 590, "42")));
    // A page image as written: whole, white where the page is blank, at the
    // resolution asked, with the pixels of the layer's own rendering.
    auto checkImage = [&](const QString& out, int pageIndex, double dpi) {
        const QList<QByteArray> chunks = pngChunks(out);
        ASSERT_GE(chunks.size(), 4) << "not a whole PNG file";
        EXPECT_EQ(chunks.first(), "IHDR");
        EXPECT_EQ(chunks.last(), "IEND");
        EXPECT_TRUE(chunks.contains("pHYs") && chunks.contains("IDAT"));
        const QImage image(out);
        const int dpm = int(dpi / 0.0254 + 0.5);
        EXPECT_EQ(image.dotsPerMeterX(), dpm);
        EXPECT_EQ(image.dotsPerMeterY(), dpm);
        auto doc = PDFDocument::fromFile(in);
        ASSERT_TRUE(doc);
        PDFRenderOptions o;
        o.box = PDFDisplayBox::Crop;
        o.scale = dpi / 72;
        o.transparent = false;
        o.opaqueRGB = true;
        const PDFResult<QImage> expected = doc->pageAtIndex(pageIndex)->render(o);
        ASSERT_TRUE(expected);
        EXPECT_TRUE(image.convertToFormat(QImage::Format_RGB888) == expected.value());
        EXPECT_EQ(image.pixel(1, 1), qRgb(255, 255, 255));
        // MuPDF's own tool draws the same pixels.
        QTemporaryDir elsewhere;
        const QString reference = elsewhere.filePath(QStringLiteral("mutool.png"));
        QProcess mutool;
        mutool.start(QStringLiteral("mutool"),
            { QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-r"), QString::number(dpi),
                QStringLiteral("-o"), reference, in, QString::number(pageIndex + 1) });
        if (mutool.waitForFinished(60000) && mutool.exitCode() == 0) {
            EXPECT_TRUE(QImage(reference).convertToFormat(QImage::Format_RGB888)
                == image.convertToFormat(QImage::Format_RGB888));
        }
    };

    struct Case
    {
        const char* name;
        QStringList args;
        // What the command leaves behind; empty for a refused command, which
        // exits non-zero with a message and writes nothing.
        const char* output;
        std::function<void(const ToolRun&, const QString& output)> check;
    };
    const QString u = QStringLiteral("u"), o = QStringLiteral("o");
    const Case cases[] = {
        { "write with both passwords",
            { "write", in, path("enc.pdf"), "--user-password", u, "--owner-password", o }, "enc.pdf",
            [&](const ToolRun&, const QString& out) {
                EXPECT_TRUE(plat::testing::qpdfCheck(out, u).passed());
                EXPECT_EQ(plat::testing::pdftotextText(out, u).value_or(QString()).simplified(),
                    QStringLiteral("Alpha Beta Gamma"));
                auto d = PDFDocument::fromFile(out);
                ASSERT_TRUE(d);
                EXPECT_TRUE(d->isLocked());
                EXPECT_TRUE(d->unlockWithPassword(u));
            } },
        { "write with an owner password and no printing",
            { "write", in, path("owner.pdf"), "--owner-password", o, "--no-print" }, "owner.pdf",
            [&](const ToolRun&, const QString& out) {
                EXPECT_TRUE(plat::testing::qpdfCheck(out).passed());
                auto d = PDFDocument::fromFile(out);
                ASSERT_TRUE(d);
                EXPECT_TRUE(d->isEncrypted());
                EXPECT_FALSE(d->isLocked());
                EXPECT_FALSE(d->allowsPrinting());
                EXPECT_TRUE(d->allowsCopying());
            } },
        { "merge", { "merge", path("merged.pdf"), in, other }, "merged.pdf",
            [&](const ToolRun&, const QString& out) {
                EXPECT_TRUE(plat::testing::qpdfCheck(out).passed());
                EXPECT_EQ(plat::testing::pdftotextText(out).value_or(QString()).simplified(),
                    QStringLiteral("Alpha Beta Gamma Delta"));
            } },
        { "info", { "info", in }, nullptr,
            [&](const ToolRun& r, const QString&) {
                const QJsonObject info = QJsonDocument::fromJson(r.out.toUtf8()).object();
                EXPECT_EQ(info.value(QStringLiteral("pages")).toInt(), 3);
                EXPECT_FALSE(info.value(QStringLiteral("encrypted")).toBool());
            } },
        { "text of a range", { "text", in, "2-3" }, nullptr,
            [&](const ToolRun& r, const QString&) {
                EXPECT_EQ(r.out.simplified(), QStringLiteral("Beta Gamma"));
            } },
        { "info of a tree with a kid that is no page", { "info", tree }, nullptr,
            [&](const ToolRun& r, const QString&) {
                const QJsonObject info = QJsonDocument::fromJson(r.out.toUtf8()).object();
                EXPECT_EQ(info.value(QStringLiteral("pages")).toInt(), 599);
            } },
        { "render", { "render", in, "2", "36", path("page.png") }, "page.png",
            [&](const ToolRun&, const QString& out) {
                EXPECT_EQ(QImage(out).size(), QSize(306, 396));
                checkImage(out, 1, 36);
            } },
        // A page-sized image, in memory of its own.
        { "render at 150 dpi", { "render", in, "3", "150", path("large.png") }, "large.png",
            [&](const ToolRun&, const QString& out) { checkImage(out, 2, 150); } },
        { "render a range", { "render", in, "1-3", "50.5", path("p%d.png") }, "p3.png",
            [&](const ToolRun&, const QString&) {
                for (int n = 1; n <= 3; ++n) {
                    SCOPED_TRACE(n);
                    checkImage(path("p%1.png").arg(n), n - 1, 50.5);
                }
            } },
        // Pages drawn at once, each into its own file with its own pixels.
        { "render a range three pages at a time",
            { "render", in, "1-3", "40", path("t%d.png"), "--threads", "3" }, "t3.png",
            [&](const ToolRun&, const QString&) {
                for (int n = 1; n <= 3; ++n) {
                    SCOPED_TRACE(n);
                    checkImage(path("t%1.png").arg(n), n - 1, 40);
                }
            } },
        { "a page out of range", { "text", in, "4" }, nullptr, {} },
        { "no thread to draw with", { "render", in, "1-3", "40", path("n%d.png"), "--threads", "0" }, nullptr,
            {} },
        { "an unknown option", { "write", in, path("never.pdf"), "--sign" }, nullptr, {} },
        { "a missing input", { "write", path("none.pdf"), path("never.pdf") }, nullptr, {} },
        { "an output folder that does not exist", { "merge", path("none/never.pdf"), in }, nullptr, {} },
        { "an unknown command", { "shred", in }, nullptr, {} },
    };
    // What the folder holds: a refused command adds nothing (no output, no
    // part of one).
    QStringList written = QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun r = runTool(c.args);
        if (!c.check) {
            EXPECT_NE(r.exitCode, 0);
            EXPECT_TRUE(r.err.contains(QLatin1String("varnel-pdf: "))) << r.err.toStdString();
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), written);
            continue;
        }
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QString output = c.output ? path(c.output) : QString();
        if (c.output) {
            ASSERT_TRUE(QFile::exists(output));
        }
        c.check(r, output);
        written = QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    }
#endif
}

TEST(VarnelPdfTool, AnnotateAddsEveryKindAndWritesAValidFile)
{
#ifndef VARNEL_PDF_TOOL
    GTEST_SKIP() << "varnel-pdf is not built";
#else
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.pdf")), out = dir.filePath(QStringLiteral("out.pdf"));
    {
        QFile f(in);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pdftest::makePdf({ QStringLiteral("First"), QStringLiteral("Second") }));
    }
    QProcess tool;
    tool.start(QStringLiteral(VARNEL_PDF_TOOL), { QStringLiteral("annotate"), in, out });
    ASSERT_TRUE(tool.waitForFinished(120000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), { QStringLiteral("--check"), out });
    ASSERT_TRUE(qpdf.waitForFinished(60000));
    EXPECT_EQ(qpdf.exitCode(), 0) << qpdf.readAllStandardOutput().toStdString();

    auto doc = PDFDocument::fromFile(out);
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->pageCount(), 2);
    QStringList classes;
    for (const auto& a : doc->pageAtIndex(0)->annotations())
        classes << a->platformClassName();
    EXPECT_EQ(classes,
        (QStringList { "PDFAnnotationSquare", "PDFAnnotationCircle", "PDFAnnotationLine",
            "PDFAnnotationFreeText", "PDFAnnotationText", "PDFAnnotationPopup", "PDFAnnotationInk",
            "PDFAnnotationMarkup", "PDFAnnotationStamp", "PDFAnnotationLink", "PDFAnnotationLink",
            "PDFAnnotationButtonWidget", "PDFAnnotationTextWidget", "PDFAnnotationChoiceWidget" }));
    const auto list = doc->pageAtIndex(0)->annotations();
    EXPECT_EQ(list[0]->contents(), QStringLiteral("Square annotation"));
    EXPECT_EQ(list[1]->color().alpha(), 128); // opacity kept in the file
    EXPECT_EQ(list[4]->popup(), list[5]);
    // Kinds whose bounds follow their geometry (added before it was set) sit
    // in their cells on the page.
    const QRectF pageBox = doc->pageAtIndex(0)->boundsForBox(PDFDisplayBox::Crop);
    for (int i : { 2, 6, 7 }) {
        const QRectF b = list[size_t(i)]->bounds();
        EXPECT_TRUE(pageBox.contains(b) && b.width() > 50) << i << " " << b.x() << " " << b.width();
    }
    auto check = std::dynamic_pointer_cast<PDFAnnotationButtonWidget>(list[11]);
    ASSERT_TRUE(check);
    EXPECT_EQ(check->state(), 1);

    // Bad input: a clear error, no output.
    QProcess bad;
    bad.start(QStringLiteral(VARNEL_PDF_TOOL),
        { QStringLiteral("annotate"), dir.filePath(QStringLiteral("none.pdf")),
            dir.filePath(QStringLiteral("never.pdf")) });
    ASSERT_TRUE(bad.waitForFinished(60000));
    EXPECT_NE(bad.exitCode(), 0);
    EXPECT_FALSE(bad.readAllStandardError().isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("never.pdf"))));
#endif
}

// The tool runs without the GUI application the program has: it writes
// every form of the corpus (forms with fields whose appearances a reader
// is asked to make among them) and never aborts.
// What write, merge and annotate write over is treated as the program's
// saves treat it: a private file stays private, a read-only file is not
// replaced, a link stays a link and its file gets the output. A file size
// limit smaller than the output fails the command with the reason (the
// system no longer ends it) and leaves no temporary file. A file whose page
// tree lists pages that cannot be read is written with the others and the
// command fails saying so.
TEST(VarnelPdfTool, OutputsAreReplacedAsTheProgramSavesThem)
{
#ifndef VARNEL_PDF_TOOL
    GTEST_SKIP() << "varnel-pdf is not built";
#else
    QTemporaryDir dir;
    auto path = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    const QString in = path("in.pdf");
    ASSERT_TRUE(plat::testing::writeFile(
        in, pdftest::makePdf({ QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma") })));
    const QByteArray old = pdftest::makePdf({ QStringLiteral("Old") });
    const auto bytesOf = [](const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const auto pagesOf = [](const QString& file) {
        const auto d = PDFDocument::fromFile(file);
        return d ? d->pageCount() : -1;
    };
    const auto files
        = [&] { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name); };
    // A private file keeps its mode, through each command.
    for (const QStringList& args : { QStringList { QStringLiteral("write"), in, path("private.pdf") },
             QStringList { QStringLiteral("merge"), path("private.pdf"), in },
             QStringList { QStringLiteral("annotate"), in, path("private.pdf") } }) {
        SCOPED_TRACE(args.first().toStdString());
        ASSERT_TRUE(plat::testing::writeFile(path("private.pdf"), old));
        ASSERT_TRUE(QFile::setPermissions(path("private.pdf"), QFile::ReadOwner | QFile::WriteOwner));
        const ToolRun r = runTool(args);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        struct stat st
        {
        };
        ASSERT_EQ(::stat(QFile::encodeName(path("private.pdf")).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(pagesOf(path("private.pdf")), 3);
    }
    // A read-only file is refused, and kept.
    ASSERT_TRUE(plat::testing::writeFile(path("locked.pdf"), old));
    ASSERT_TRUE(QFile::setPermissions(path("locked.pdf"), QFile::ReadOwner | QFile::ReadGroup));
    ToolRun r = runTool({ QStringLiteral("write"), in, path("locked.pdf") });
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("read-only"))) << r.err.toStdString();
    EXPECT_EQ(bytesOf(path("locked.pdf")), old);
    // A link stays a link, and its file gets the output.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("kept")));
    ASSERT_TRUE(plat::testing::writeFile(path("kept/target.pdf"), old));
    ASSERT_TRUE(QFile::link(QStringLiteral("kept/target.pdf"), path("link.pdf")));
    r = runTool({ QStringLiteral("write"), in, path("link.pdf") });
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(QFileInfo(path("link.pdf")).isSymLink());
    EXPECT_EQ(pagesOf(path("kept/target.pdf")), 3);
    // A file size limit below the output's size: the reason, the old file
    // whole and nothing beside it.
    ASSERT_TRUE(plat::testing::writeFile(path("limited.pdf"), old));
    const QStringList before = files();
    QProcess tool;
    tool.setChildProcessModifier([] {
        struct rlimit limit
        {
        };
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 300;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    tool.start(QStringLiteral(VARNEL_PDF_TOOL), { QStringLiteral("write"), in, path("limited.pdf") });
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tool.exitCode(), 1);
    const QString err = QString::fromLocal8Bit(tool.readAllStandardError());
    EXPECT_TRUE(err.contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << err.toStdString();
    EXPECT_EQ(bytesOf(path("limited.pdf")), old);
    EXPECT_EQ(files(), before);
    // A page tree whose only page lies below more nested nodes than a reader
    // follows: the output holds no page, and the command fails saying so.
    if (const auto deep = varnel::test::corpusEntry(QStringLiteral("hostile-deep-pages-tree.pdf"))) {
        varnel::test::noteCorpusFileUsed(*deep);
        r = runTool({ QStringLiteral("write"), deep->path, path("deep-copy.pdf") });
        EXPECT_NE(r.exitCode, 0);
        EXPECT_TRUE(r.err.contains(QStringLiteral("1 of its 1 pages cannot be read"))) << r.err.toStdString();
    }
#endif
}

TEST(VarnelPdfTool, WriteCopiesEveryCorpusForm)
{
#ifndef VARNEL_PDF_TOOL
    GTEST_SKIP() << "varnel-pdf is not built";
#else
    VARNEL_REQUIRE_CORPUS();
    QTemporaryDir dir;
    int forms = 0;
    for (const auto& e : varnel::test::corpusEntries()) {
        if (e.isHostile() || e.isEncrypted()
            || !(e.hasFeature(QStringLiteral("acroform")) || e.hasFeature(QStringLiteral("widget"))))
            continue;
        SCOPED_TRACE(e.file.toStdString());
        varnel::test::noteCorpusFileUsed(e);
        ++forms;
        const QString out = dir.filePath(QStringLiteral("copy.pdf"));
        const ToolRun r = runTool({ QStringLiteral("write"), e.path, out });
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        QProcess qpdf;
        qpdf.start(QStringLiteral("qpdf"), { QStringLiteral("--check"), out });
        ASSERT_TRUE(qpdf.waitForFinished(60000));
        EXPECT_NE(qpdf.exitCode(), 2) << qpdf.readAllStandardOutput().toStdString();
    }
    EXPECT_GT(forms, 0);
#endif
}
