// Every file of the shared corpus: opens or fails cleanly, renders, yields
// text, and (unencrypted) survives open -> add an annotation -> write ->
// reopen with the same pages and text; qpdf accepts what we write. Hostile
// files run under the layer's memory and time limits.
#include "tests/support/Corpus.h"
#include "platform/pdf/Engine.h"
#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/testing/TestFiles.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace plat;
using varnel::test::CorpusEntry;

namespace {

QString squeeze(const QString& s)
{
    QString n = s.normalized(QString::NormalizationForm_KC);
    n.remove(QRegularExpression(QStringLiteral("[\\s\\p{Cf}]")));
    return n;
}

// Share of want's characters found in have (as a multiset): reading order
// differs between extractors, the characters should not.
double coverage(const QString& want, QString have)
{
    int found = 0;
    for (QChar ch : want) {
        const qsizetype i = have.indexOf(ch);
        if (i >= 0) {
            ++found;
            have.remove(i, 1);
        }
    }
    return want.isEmpty() ? 1.0 : double(found) / want.size();
}

// Files whose first text lives in annotations or form fields (not page
// text), or whose glyphs carry no Unicode for MuPDF.
bool textOutsidePageContent(const CorpusEntry& e)
{
    return e.hasFeature(QStringLiteral("annot-freetext")) || e.hasFeature(QStringLiteral("widget"))
        || e.file == QLatin1String("cjk-korean.pdf") || e.file == QLatin1String("type3-word-spacing.pdf");
}

QString password(const QString& p)
{
    return p == QLatin1String("(empty)") ? QString() : p;
}

class Corpus : public ::testing::TestWithParam<CorpusEntry>
{
protected:
    static void SetUpTestSuite()
    {
        Engine::setMemoryLimit(std::size_t(768) << 20);
        Engine::setMaxPixmapPixels(qint64(50) * 1000 * 1000);
    }
    static void TearDownTestSuite()
    {
        Engine::setMemoryLimit(std::size_t(1024) << 20);
        Engine::setMaxPixmapPixels(qint64(400) * 1000 * 1000);
    }
};

std::string testName(const ::testing::TestParamInfo<CorpusEntry>& info)
{
    QString n = info.param.file;
    n.chop(4);
    n.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
    return n.toStdString();
}

} // namespace

TEST_P(Corpus, OpensRendersYieldsTextAndSurvivesWriting)
{
    const CorpusEntry& e = GetParam();
    varnel::test::noteCorpusFileUsed(e);
    const bool hostile = e.isHostile();
    QString error;
    auto doc = PDFDocument::fromFile(e.path, &error);
    if (!doc) {
        EXPECT_TRUE(hostile || e.damaged.startsWith(QLatin1String("yes")))
            << "cannot open: " << error.toStdString();
        return;
    }
    if (doc->isLocked()) {
        ASSERT_TRUE(e.isEncrypted());
        ASSERT_TRUE(doc->unlockWithPassword(password(e.userPassword)));
    }
    EXPECT_EQ(doc->isEncrypted(), e.isEncrypted());
    if (e.pages && *e.pages < 1000000 && !hostile) {
        EXPECT_EQ(doc->pageCount(), *e.pages);
    }
    // A malformed page tree can turn out smaller once its pages are read.
    auto firstPage = doc->pageAtIndex(0);
    if (!firstPage) {
        EXPECT_TRUE(hostile);
        return;
    }

    // Render the first page under a time limit.
    PDFRenderOptions o;
    o.scale = 0.5;
    o.timeoutMs = 15000;
    o.transparent = false;
    const PDFResult<QImage> img = firstPage->render(o);
    if (img)
        EXPECT_FALSE(img.value().isNull());
    else
        EXPECT_TRUE(hostile) << "render: " << img.failure().message.toStdString();

    // Text of every page; the first text of the manifest on the first pages.
    QStringList texts;
    for (const auto& p : doc->pages()) {
        try {
            texts << p->string();
        } catch (const PDFError& err) {
            EXPECT_TRUE(hostile) << "text: " << err.message().toStdString();
            texts << QString();
        }
    }
    const QString want = squeeze(e.firstText).left(16);
    const QString have = squeeze(texts.mid(0, 3).join(QString()));
    if (!want.isEmpty() && !hostile && !textOutsidePageContent(e)) {
        EXPECT_GE(coverage(want, have), 0.8)
            << "want " << want.toStdString() << " in " << have.left(200).toStdString();
    }

    // Every file that opens can be written, again and again: a protected
    // one with its own protection, a damaged one with what of it can be read.
    if (e.isEncrypted() || hostile) {
        QTemporaryDir dir;
        PDFWriteOptions keep;
        keep.keepsEncryption = true;
        for (const char* name : { "kept.pdf", "kept-again.pdf" }) {
            const QString out = dir.filePath(QString::fromLatin1(name));
            ASSERT_TRUE(doc->writeToFile(out, keep, &error)) << name << ": " << error.toStdString();
            auto again = PDFDocument::fromFile(out, &error);
            ASSERT_TRUE(again) << name << ": " << error.toStdString();
            EXPECT_EQ(again->isEncrypted(), e.isEncrypted()) << name;
            if (again->isLocked()) {
                EXPECT_TRUE(again->unlockWithPassword(password(e.userPassword))) << name;
            }
            EXPECT_EQ(again->pageCount(), doc->pageCount()) << name;
        }
        return;
    }
    auto first = doc->pageAtIndex(0);
    const size_t annotsBefore = first->annotations().size();
    const QRectF crop = first->boundsForBox(PDFDisplayBox::Crop);
    auto note = std::make_shared<PDFAnnotation>(
        QRectF(crop.topLeft() + QPointF(10, 10), QSizeF(40, 30)), QStringLiteral("Square"));
    note->setContents(QStringLiteral("corpus check"));
    first->addAnnotation(note);

    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.pdf"));
    ASSERT_TRUE(doc->writeToFile(out, {}, &error)) << error.toStdString();
    auto again = PDFDocument::fromFile(out, &error);
    ASSERT_TRUE(again) << error.toStdString();
    EXPECT_FALSE(again->wasRepaired());
    ASSERT_EQ(again->pageCount(), doc->pageCount());
    for (int i = 0; i < again->pageCount(); ++i)
        ASSERT_EQ(again->pageAtIndex(i)->string(), texts[i]) << "page " << i + 1;
    const auto annots = again->pageAtIndex(0)->annotations();
    ASSERT_EQ(annots.size(), annotsBefore + 1);
    EXPECT_EQ(annots.back()->contents(), QStringLiteral("corpus check"));

    // qpdf accepts the output; content-stream errors carried over from a
    // damaged original may remain, nothing worse than the original's.
    const plat::testing::QpdfCheck check = plat::testing::qpdfCheck(out);
    const int ours = check.exitCode;
    const QByteArray report = check.report.toUtf8().right(3000);
    if (ours != 0) {
        const int original = plat::testing::qpdfCheck(e.path).exitCode;
        const auto rank = [](int code) { return code == 0 ? 0 : code == 3 ? 1 : 2; };
        EXPECT_TRUE(original != 0 && rank(ours) <= rank(original) && ours >= 0) << report.toStdString();
        EXPECT_FALSE(report.contains("xref")) << report.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Manifest, Corpus, ::testing::ValuesIn(varnel::test::corpusEntries()), testName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Corpus);
