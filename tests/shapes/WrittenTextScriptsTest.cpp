// Text the program draws into saved pages (a text box, a text box of
// imported rich text, a watermark, a page label) in the world's scripts and
// an emoji: MuPDF and poppler extract it as typed, every font is embedded
// with a map back to the text and written once, and MuPDF and poppler draw
// it as the program does.
#include "model/ClassSubstitution.h"
#include "model/DocumentDelegate.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "model/Watermark.h"
#include "shapes/TextBox.h"

#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/testing/TestFiles.h"
#include "tests/support/AppearanceReaders.h"

#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace written_text_scripts {

struct Line
{
    const char* name;
    const char* text;
};

const Line kLines[] = {
    { "Polish", "Zażółć gęślą jaźń" },
    { "Greek", "Καλημέρα κόσμε" },
    { "Russian", "Съешь ещё булок" },
    { "Hebrew", "שלום עולם" },
    { "Arabic", "مرحبا بالعالم" },
    { "Hindi", "हिन्दी नमस्ते" },
    { "Thai", "สวัสดีชาวโลก" },
    { "Chinese", "你好世界" },
    { "Emoji", "ok 👍" },
};

// Where each place lies on the letter page (user space, y up).
const QRectF kTextBox(50, 680, 400, 40);
const QRectF kImported(50, 600, 400, 40);

class LabellingDelegate : public VRL_DocumentDelegate, public VRL_DrawingSettingsSource
{
public:
    const VRL_DrawingSettingsSource* drawingSettingsSource() const override { return this; }
    VRL_DocumentDrawingSettings drawingSettings() const override
    {
        VRL_DocumentDrawingSettings s;
        s.canvasDisplayBox = plat::PDFDisplayBox::Media;
        for (const auto& w : watermarks)
            s.watermarks.push_back(w);
        s.pageLabel.mode = 1;
        s.pageLabel.fontSize = 14;
        return s;
    }
    qint64 pageListIndexOfPage(const plat::PDFPage* page) const override { return page ? page->index() : -1; }
    QList<std::shared_ptr<VRL_Watermark>> watermarks;
};

// A text box of rich text as an import or a paste makes it: two colours,
// a bold stretch, centred.
std::unique_ptr<QTextDocument> richText(const QString& text)
{
    auto doc = std::make_unique<QTextDocument>();
    doc->setDefaultFont(QFont(QStringLiteral("DejaVu Serif"), 18));
    QTextCursor c(doc.get());
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    c.setBlockFormat(centred);
    QTextCharFormat blue;
    blue.setForeground(QColor(0, 0, 160));
    c.insertText(text, blue);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    c.insertText(QStringLiteral(" ") + text, bold);
    return doc;
}

} // namespace written_text_scripts

using namespace written_text_scripts;

TEST(WrittenTextScripts, EveryScriptInEveryPlaceReachesEveryReader)
{
    VRL_installClassSubstitution();
    QTemporaryDir dir;
    for (const Line& line : kLines) {
        SCOPED_TRACE(line.name);
        const QString text = QString::fromUtf8(line.text);
        auto doc = VRL_PDFDocument::fromData(plat::testing::makePdf({ QString() }));
        ASSERT_TRUE(doc);
        LabellingDelegate delegate;
        doc->setDelegate(&delegate);
        auto watermark = VRL_Watermark::create(text, {}, doc);
        watermark->setUseNameAsSource(true);
        delegate.watermarks = { watermark };
        auto page = VRL_PDFPage::cast(doc->pageAtIndex(0));
        ASSERT_TRUE(page);
        page->finishSetup();
        page->setPrivateLabel(text);
        page->addShape(VRL_TextBox::create(page, kTextBox, text, QFont(QStringLiteral("DejaVu Sans"), 20)));
        page->addShape(VRL_TextBox::create(page, kImported, *richText(text)));

        const QString path = dir.filePath(QStringLiteral("%1.pdf").arg(QString::fromLatin1(line.name)));
        QString error;
        ASSERT_TRUE(doc->writeToFile(path, {}, &error)) << error.toStdString();
        doc->setDelegate(nullptr);
        const auto check = plat::testing::qpdfCheck(path);
        EXPECT_TRUE(check.ran && check.passed()) << check.report.toStdString();

        // The text box shows it once, the imported box twice, the watermark
        // and the label once each.
        const QString wanted = varnel::test::withoutWhiteSpace(text);
        const QString mu = varnel::test::mutoolPageText(path);
        EXPECT_EQ(mu.count(wanted), 5) << "mutool: " << mu.toStdString();
        const QString poppler = varnel::test::popplerPageText(path);
        EXPECT_EQ(poppler.count(wanted), 5) << "pdftotext: " << poppler.toStdString();

        // Every font embedded with its map back to the text, each once.
        const QStringList unshown = varnel::test::fontsReadersCannotShow(path);
        EXPECT_TRUE(unshown.isEmpty()) << unshown.join(QLatin1Char('\n')).toStdString();
        const QStringList repeated = varnel::test::fontsWrittenMoreThanOnce(path);
        EXPECT_TRUE(repeated.isEmpty()) << repeated.join(QLatin1Char(' ')).toStdString();

        const double height = 792;
        const auto drawn = varnel::test::drawnByTheReaders(path, dir, 100);
        for (const QRectF& place : { kTextBox, kImported }) {
            const int mine = varnel::test::inkInPlace(drawn.front().second, place, 100, height);
            EXPECT_GT(mine, 40) << "the program draws no text at " << place.y();
            for (const auto& [who, image] : drawn) {
                ASSERT_FALSE(image.isNull()) << who;
                const int theirs = varnel::test::inkInPlace(image, place, 100, height);
                EXPECT_GT(theirs, mine * 2 / 3) << who << " at " << place.y();
                EXPECT_LT(theirs, mine * 3 / 2) << who << " at " << place.y();
            }
        }
    }
}
