// Letters of the world's scripts typed and picked in a document window: free
// text, a text field, a pop-up choice and a list reach every reader of the
// saved file, in fonts the file carries.
#include "ProgramWindow.h"

#include "model/VRL_PDFPage.h"
#include "platform/pdf/PDFAnnotationNotes.h"
#include "platform/pdf/PDFAnnotationWidgets.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdfview/PDFFormFiller.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/Error.h"
#include "tests/support/AppearanceReaders.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {

using varnel::test::ProgramWindow;

const QRectF kTextField(60, 640, 360, 28);
const QRectF kCombo(60, 580, 360, 28);
const QRectF kList(60, 470, 360, 60);

// A letter page with a single-line text field, an editable pop-up choice and
// a list whose first option is in Thai.
QByteArray formOfThreeFields(const QString& listOption)
{
    auto doc = plat::PDFDocument::fromData(plat::testing::makePdf({ QString() }));
    auto page = doc->pageAtIndex(0);
    auto text = std::make_shared<plat::PDFAnnotationTextWidget>(kTextField);
    page->addAnnotation(text);
    text->setMultiline(false);
    text->setFieldName(QStringLiteral("text"));
    auto combo = std::make_shared<plat::PDFAnnotationChoiceWidget>(kCombo);
    page->addAnnotation(combo);
    combo->setFieldName(QStringLiteral("combo"));
    combo->setChoices({ QStringLiteral("Other") });
    combo->setFieldFlag(1 << 18, true); // editable
    auto list = std::make_shared<plat::PDFAnnotationChoiceWidget>(kList, true);
    page->addAnnotation(list);
    list->setFieldName(QStringLiteral("list"));
    list->setChoices({ listOption, QStringLiteral("Other") });
    return doc->dataRepresentation().value();
}

} // namespace

TEST(AppearanceScriptsWindow, LettersTypedAndPickedInTheWindowReachEveryReader)
{
    struct Row
    {
        const char* place;
        QRectF bounds; // of the free text: as dragged
        QString text;
    };
    const Row rows[] = {
        { "text field (Hebrew)", kTextField, QStringLiteral("שלום עולם") },
        { "pop-up choice (Devanagari)", kCombo, QStringLiteral("नमस्ते दुनिया") },
        { "list (Thai)", kList, QStringLiteral("สวัสดีชาวโลก") },
        { "free text (Arabic)", QRectF(60, 700, 360, 60), QStringLiteral("مرحبا بالعالم") },
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Form.pdf"));
    ASSERT_TRUE(plat::testing::writeFile(path, formOfThreeFields(rows[2].text)));
    ProgramWindow w;
    ASSERT_TRUE(w.open(path));
    VRL_PDFView* canvas = w.canvas();
    auto page = canvas->document()->pageAtIndex(0);
    auto clickAt = [&](QPointF pagePoint) {
        QTest::mouseClick(
            canvas->viewport(), Qt::LeftButton, {}, canvas->convertPointFromPage(pagePoint, *page).toPoint());
        plat::EventPump::endEvent();
    };

    // Typed into the text field on the page; Tab keeps the typing and goes
    // on to the pop-up choice, which takes typed text; Tab again.
    clickAt(kTextField.center());
    auto* line = qobject_cast<QLineEdit*>(canvas->formFiller().editor());
    ASSERT_TRUE(line) << "a click on a text field opens its editor";
    varnel::test::typeText(line, rows[0].text);
    QTest::keyClick(line, Qt::Key_Tab);
    plat::EventPump::endEvent();
    auto* combo = qobject_cast<QComboBox*>(canvas->formFiller().editor());
    ASSERT_TRUE(combo && combo->lineEdit()) << "Tab opens the pop-up choice for typing";
    varnel::test::typeText(combo->lineEdit(), rows[1].text);
    QTest::keyClick(combo->lineEdit(), Qt::Key_Tab);
    plat::EventPump::endEvent();
    if (QWidget* list = canvas->formFiller().editor())
        QTest::keyClick(list, Qt::Key_Escape);
    plat::EventPump::endEvent();
    // Picked in the list with a click on its first row.
    clickAt(QPointF(kList.left() + 40, kList.bottom() - 6));
    if (QWidget* list = canvas->formFiller().editor())
        QTest::keyClick(list, Qt::Key_Escape);
    plat::EventPump::endEvent();

    // Free text drawn with its tool, typed in place of its first text.
    const std::shared_ptr<plat::PDFAnnotationFreeText> freeText
        = w.typeIntoNewFreeText(rows[3].bounds, rows[3].text);
    ASSERT_TRUE(freeText);
    w.shortcut(QKeySequence(Qt::Key_Escape));
    plat::EventPump::endEvent();
    ASSERT_EQ(freeText->contents(), rows[3].text);

    const QString saved = dir.filePath(QStringLiteral("Filled.pdf"));
    plat::Error error;
    ASSERT_TRUE(w.doc()->writeToUrl(QUrl::fromLocalFile(saved), QStringLiteral("com.adobe.pdf"), &error))
        << error.toString().toStdString();
    const auto check = plat::testing::qpdfCheck(saved);
    EXPECT_TRUE(check.ran && check.passed()) << check.report.toStdString();
    const QString extracted = varnel::test::mutoolPageText(saved);
    const QStringList unshown = varnel::test::fontsReadersCannotShow(saved);
    EXPECT_TRUE(unshown.isEmpty()) << unshown.join(QLatin1Char('\n')).toStdString();
    const auto images = varnel::test::drawnByTheReaders(saved, dir, 100);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.place);
        EXPECT_TRUE(extracted.contains(varnel::test::withoutWhiteSpace(row.text))) << extracted.toStdString();
        const QRectF place = row.bounds == rows[3].bounds ? freeText->bounds() : row.bounds;
        const QRectF inside = place.adjusted(3, 3, -3, -3);
        const int own = varnel::test::inkInPlace(images.front().second, inside, 100, 792);
        EXPECT_GT(own, 40);
        for (const auto& [who, image] : images) {
            const int ink = varnel::test::inkInPlace(image, inside, 100, 792);
            EXPECT_GT(ink, own / 2) << who;
            EXPECT_LT(ink, own * 2) << who;
        }
    }
}
