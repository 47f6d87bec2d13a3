// Filling in a form in a real document window, as a user does: clicks and
// typing on the page, Tab, Space on a check box, Undo and Redo as the menu
// sends them, then the saved file reopened and as other readers see it.
#include "canvas/VRL_PDFView.h"

#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"
#include "platform/pdf/PDFAnnotationWidgets.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdfview/PDFFormFiller.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/FormFixture.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/Error.h"
#include "platform/ui/ResponderChain.h"

#include "tests/support/CanvasWindow.h"
#include "tests/support/Corpus.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Widget = std::shared_ptr<plat::PDFAnnotationWidget>;

Widget fieldOf(plat::PDFDocument& doc, const QString& name, const QString& on = {})
{
    for (int i = 0; i < doc.pageCount(); ++i)
        for (const auto& a : doc.pageAtIndex(i)->annotations()) {
            auto f = std::dynamic_pointer_cast<plat::PDFAnnotationWidget>(a);
            auto* b = dynamic_cast<plat::PDFAnnotationButtonWidget*>(a.get());
            if (f && f->fieldName() == name && (on.isEmpty() || (b && b->onStateValue() == on)))
                return f;
        }
    return nullptr;
}

QString textOf(plat::PDFDocument& doc, const QString& name)
{
    auto t = std::dynamic_pointer_cast<plat::PDFAnnotationTextWidget>(fieldOf(doc, name));
    return t ? t->stringValue() : QStringLiteral("<no such field>");
}

int stateOf(plat::PDFDocument& doc, const QString& name, const QString& on = {})
{
    auto b = std::dynamic_pointer_cast<plat::PDFAnnotationButtonWidget>(fieldOf(doc, name, on));
    return b ? b->state() : -1;
}

// The field's dictionary as mutool prints it (one line, found by its name).
QString mutoolField(const QString& file, const QString& name)
{
    QProcess mutool;
    mutool.start(QStringLiteral("mutool"), { QStringLiteral("show"), file, QStringLiteral("grep") });
    if (!mutool.waitForFinished(60000))
        return {};
    const QStringList lines = QString::fromUtf8(mutool.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString& line : lines)
        if (line.contains(QStringLiteral("/T(%1)").arg(name)))
            return line;
    return {};
}

class FormFillingTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        w.close();
        DocumentWindowController::setCanvasFactory({});
    }
    bool open(const QString& path)
    {
        w = varnel::test::openCanvasWindow(path, QSize(1000, 800));
        return bool(w);
    }
    plat::PDFDocument& doc() const { return *w.canvas->document(); }
    void click(const QString& name, const QString& on = {})
    {
        auto f = fieldOf(doc(), name, on);
        ASSERT_TRUE(f) << name.toStdString();
        w.canvas->goToRect(f->bounds(), f->page());
        plat::EventPump::endEvent();
        const QPoint at = w.canvas->convertPointFromPage(f->bounds().center(), *f->page()).toPoint();
        QTest::mouseClick(w.canvas->viewport(), Qt::LeftButton, {}, at);
        plat::EventPump::endEvent();
    }
    QLineEdit* line() const { return qobject_cast<QLineEdit*>(w.canvas->formFiller().editor()); }
    QString focused() const
    {
        auto f = w.canvas->formFiller().focusedField();
        return f ? f->fieldName() : QString();
    }
    // Keys go where the window sends them: the focused widget.
    void key(Qt::Key k)
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : w.canvas;
        QTest::keyClick(target, k);
        plat::EventPump::endEvent();
    }
    // A menu command, sent along the responder chain from the canvas.
    void menu(const char* command)
    {
        EXPECT_TRUE(plat::ResponderChain::send(QString::fromLatin1(command), nullptr, w.canvas)) << command;
        plat::EventPump::endEvent();
    }

    QTemporaryDir dir;
    varnel::test::CanvasWindow w;
};

} // namespace

TEST_F(FormFillingTest, FilledOnTheCanvasUndoneAndSaved)
{
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Form.pdf"));
    ASSERT_TRUE(plat::testing::writeFile(path, plat::testing::formPdf()));
    ASSERT_TRUE(open(path));
    ASSERT_FALSE(w.doc->isDocumentEdited());
    click(QStringLiteral("name"));
    ASSERT_TRUE(line()) << "a click on a text field in text mode opens its editor";
    line()->selectAll();
    QTest::keyClicks(line(), QStringLiteral("Alice"));
    key(Qt::Key_Tab); // on to the next field, keeping the typing
    EXPECT_EQ(textOf(doc(), QStringLiteral("name")), QStringLiteral("Alice"));
    EXPECT_TRUE(w.doc->isDocumentEdited());
    click(QStringLiteral("agree"));
    EXPECT_EQ(stateOf(doc(), QStringLiteral("agree")), 1);

    menu("undo");
    EXPECT_EQ(stateOf(doc(), QStringLiteral("agree")), 0);
    menu("undo");
    EXPECT_EQ(textOf(doc(), QStringLiteral("name")), QStringLiteral("Bob"));
    menu("redo");
    menu("redo");
    EXPECT_EQ(textOf(doc(), QStringLiteral("name")), QStringLiteral("Alice"));
    EXPECT_EQ(stateOf(doc(), QStringLiteral("agree")), 1);

    const QString saved = dir.filePath(QStringLiteral("Filled.pdf"));
    plat::Error error;
    ASSERT_TRUE(w.doc->writeToUrl(QUrl::fromLocalFile(saved), QStringLiteral("com.adobe.pdf"), &error))
        << error.toString().toStdString();
    const auto check = plat::testing::qpdfCheck(saved);
    EXPECT_TRUE(check.ran && check.passed()) << check.report.toStdString();
    const auto text = plat::testing::pdftotextText(saved);
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->contains(QStringLiteral("Alice"))) << text->toStdString();
    const QString agree = mutoolField(saved, QStringLiteral("agree"));
    EXPECT_TRUE(agree.contains(QStringLiteral("/V/Ja")) && agree.contains(QStringLiteral("/AS/Ja")))
        << agree.toStdString();
}

// The corpus's word-processor form in its window: the stored values show in
// the editor, Tab follows the file's own order of the fields (the order its
// page lists them in), Space ticks the focused check box, a radio button
// switches its group; saved, the file reopens with the values and other
// readers show them.
TEST_F(FormFillingTest, CorpusFormFilledWithMouseAndKeyboardAndReopened)
{
    VARNEL_REQUIRE_CORPUS();
    const auto entry = varnel::test::corpusEntry(QStringLiteral("libreoffice-form.pdf"));
    ASSERT_TRUE(entry);
    varnel::test::noteCorpusFileUsed(*entry);
    ASSERT_TRUE(dir.isValid());
    const QString copy = dir.filePath(QStringLiteral("form.pdf"));
    ASSERT_TRUE(QFile::copy(entry->path, copy));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_TRUE(open(copy));
    EXPECT_FALSE(w.doc->isDocumentEdited()) << "opening the form changed nothing yet";

    // The stored first name shows on the page before anything is typed (the
    // file's own appearance of it is empty, and its form asks readers to make
    // them): the ink inside the field, away from its frame.
    {
        auto first = fieldOf(doc(), QStringLiteral("First Name"));
        ASSERT_TRUE(first);
        w.canvas->setScaleFactor(3);
        w.canvas->goToRect(first->bounds(), first->page());
        w.canvas->viewport()->repaint();
        ASSERT_TRUE(plat::EventPump::until([&] { return w.canvas->pendingRenders() == 0; }));
        w.canvas->viewport()->repaint();
        const QImage shot = w.canvas->viewport()->grab().toImage();
        const QRect inside = w.canvas->convertRectFromPage(first->bounds(), *first->page())
                                 .toAlignedRect()
                                 .adjusted(4, 4, -4, -4);
        int ink = 0;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                ink += shot.valid(x, y) && qGray(shot.pixel(x, y)) < 150;
        EXPECT_GT(ink, 20) << "the stored value is not drawn";
        w.canvas->setScaleFactor(1);
    }

    // The last name is empty; typed into and left with Tab, it holds the
    // typing once, and the focus goes to the first name (the next on the page's list).
    click(QStringLiteral("Last Name"));
    ASSERT_TRUE(line());
    EXPECT_EQ(line()->text(), QString());
    QTest::keyClicks(line(), QStringLiteral("Smith"));
    key(Qt::Key_Tab);
    EXPECT_EQ(textOf(doc(), QStringLiteral("Last Name")), QStringLiteral("Smith"));
    EXPECT_EQ(focused(), QStringLiteral("First Name"));
    ASSERT_TRUE(line());
    EXPECT_EQ(line()->text(), QStringLiteral("Alice"));
    // Reached with Tab, the field's text is selected: typing replaces it.
    QTest::keyClicks(line(), QStringLiteral("Carol"));
    key(Qt::Key_Tab);
    EXPECT_EQ(textOf(doc(), QStringLiteral("First Name")), QStringLiteral("Carol"));
    EXPECT_EQ(focused(), QStringLiteral("Birthday"));
    key(Qt::Key_Escape);
    EXPECT_EQ(focused(), QString());

    // A click ticks the check box; Space on it unticks and ticks it again.
    click(QStringLiteral("gdpr"));
    EXPECT_EQ(stateOf(doc(), QStringLiteral("gdpr")), 1);
    key(Qt::Key_Space);
    EXPECT_EQ(stateOf(doc(), QStringLiteral("gdpr")), 0);
    key(Qt::Key_Space);
    EXPECT_EQ(stateOf(doc(), QStringLiteral("gdpr")), 1);
    // The radio group: one on, then the other.
    click(QStringLiteral("female"), QStringLiteral("1"));
    EXPECT_EQ(stateOf(doc(), QStringLiteral("female"), QStringLiteral("1")), 1);
    click(QStringLiteral("female"), QStringLiteral("2"));
    EXPECT_EQ(stateOf(doc(), QStringLiteral("female"), QStringLiteral("1")), 0);
    EXPECT_EQ(stateOf(doc(), QStringLiteral("female"), QStringLiteral("2")), 1);
    EXPECT_TRUE(w.doc->isDocumentEdited());

    const QString saved = dir.filePath(QStringLiteral("filled.pdf"));
    plat::Error error;
    ASSERT_TRUE(w.doc->writeToUrl(QUrl::fromLocalFile(saved), QStringLiteral("com.adobe.pdf"), &error))
        << error.toString().toStdString();
    const auto check = plat::testing::qpdfCheck(saved);
    EXPECT_TRUE(check.ran && check.passed()) << check.report.toStdString();

    QString openError;
    auto reopened = plat::PDFDocument::fromFile(saved, &openError);
    ASSERT_TRUE(reopened) << openError.toStdString();
    EXPECT_EQ(textOf(*reopened, QStringLiteral("Last Name")), QStringLiteral("Smith"));
    EXPECT_EQ(textOf(*reopened, QStringLiteral("First Name")), QStringLiteral("Carol"));
    EXPECT_EQ(stateOf(*reopened, QStringLiteral("gdpr")), 1);
    EXPECT_EQ(stateOf(*reopened, QStringLiteral("female"), QStringLiteral("2")), 1);

    const auto text = plat::testing::pdftotextText(saved);
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->contains(QStringLiteral("Smith"))) << text->toStdString();
    EXPECT_TRUE(text->contains(QStringLiteral("Carol"))) << text->toStdString();
    EXPECT_FALSE(text->contains(QStringLiteral("SmithSmith"))) << text->toStdString();
    const QString gdpr = mutoolField(saved, QStringLiteral("gdpr"));
    EXPECT_TRUE(gdpr.contains(QStringLiteral("/V/Yes")) && gdpr.contains(QStringLiteral("/AS/Yes")))
        << gdpr.toStdString();
}
