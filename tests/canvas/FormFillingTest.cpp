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

#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QGraphicsProxyWidget>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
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
            // By its full name, or by its last part (a form whose fields
            // sit in a tree of subforms).
            const bool named
                = f && (f->fieldName() == name || f->fieldName().endsWith(QLatin1Char('.') + name));
            if (named && (on.isEmpty() || (b && b->onStateValue() == on)))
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

// The text mutool finds on the saved file's pages, as it draws them.
QString mutoolText(const QString& file)
{
    QProcess mutool;
    mutool.start(QStringLiteral("mutool"),
        { QStringLiteral("draw"), QStringLiteral("-F"), QStringLiteral("txt"), QStringLiteral("-o"),
            QStringLiteral("-"), file });
    if (!mutool.waitForFinished(60000))
        return {};
    return QString::fromUtf8(mutool.readAllStandardOutput());
}

QString withoutSpaces(QString s)
{
    s.remove(QRegularExpression(QStringLiteral("\\s")));
    return s;
}

// Dark pixels of an image inside a rectangle.
int inkIn(const QImage& image, const QRect& r)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += image.valid(x, y) && qGray(image.pixel(x, y)) < 100 && qAlpha(image.pixel(x, y)) > 128;
    return n;
}

// The box around the dark pixels of an image.
QRect inkBox(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 100 && qAlpha(image.pixel(x, y)) > 128)
                box |= QRect(x, y, 1, 1);
    return box;
}

// Which of a comb's cells hold ink (cells across the image's width, their
// middle half looked at, away from the lines between them).
QString inkedCells(const QImage& image, int cells)
{
    QString out;
    const double w = double(image.width()) / cells;
    for (int i = 0; i < cells; ++i) {
        const QRect middle(int(i * w + w / 4), image.height() / 5, int(w / 2), image.height() * 3 / 5);
        out += inkIn(image, middle) > 3 ? QLatin1Char('#') : QLatin1Char('.');
    }
    return out;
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

    // Saves the document as the window does, then checks the file with qpdf.
    bool saveChecked(const QString& saved)
    {
        plat::Error error;
        if (!w.doc->writeToUrl(QUrl::fromLocalFile(saved), QStringLiteral("com.adobe.pdf"), &error)) {
            ADD_FAILURE() << error.toString().toStdString();
            return false;
        }
        const auto check = plat::testing::qpdfCheck(saved);
        EXPECT_TRUE(check.ran && check.passed()) << check.report.toStdString();
        return true;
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
    ASSERT_TRUE(saveChecked(saved));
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
    ASSERT_TRUE(saveChecked(saved));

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

// A password typed on the page is masked in the editor, on the page and in
// the saved file, where the value itself is kept.
TEST_F(FormFillingTest, APasswordTypedOnThePageShowsMasked)
{
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Form.pdf"));
    ASSERT_TRUE(plat::testing::writeFile(path, plat::testing::formPdf()));
    ASSERT_TRUE(open(path));
    click(QStringLiteral("pin"));
    ASSERT_TRUE(line());
    EXPECT_EQ(line()->echoMode(), QLineEdit::Password);
    QTest::keyClicks(line(), QStringLiteral("48213")); // one more than the field takes
    key(Qt::Key_Return);
    EXPECT_EQ(textOf(doc(), QStringLiteral("pin")), QStringLiteral("4821"));

    const QString saved = dir.filePath(QStringLiteral("Filled.pdf"));
    ASSERT_TRUE(saveChecked(saved));
    QString openError;
    auto reopened = plat::PDFDocument::fromFile(saved, &openError);
    ASSERT_TRUE(reopened) << openError.toStdString();
    EXPECT_EQ(textOf(*reopened, QStringLiteral("pin")), QStringLiteral("4821"));
    const auto text = plat::testing::pdftotextText(saved);
    ASSERT_TRUE(text);
    for (const QString& shown : { *text, mutoolText(saved) }) {
        EXPECT_FALSE(shown.contains(QStringLiteral("4821"))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("****"))) << shown.toStdString();
    }
}

// Comb and turned fields: a click opens the editor over the field, turned as
// the field's text runs on the screen (its own rotation and the page's), a
// comb puts each typed character in a cell of its own; the typing lands in
// the field, and the saved file shows it the same way.
TEST_F(FormFillingTest, CombAndTurnedFieldsAreEditedAsTheyAreShown)
{
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Turned.pdf"));
    ASSERT_TRUE(plat::testing::writeFile(path, plat::testing::turnedFormPdf()));
    ASSERT_TRUE(open(path));
    // The turned page is made upright when the file opens; its fields read
    // on the screen as they did.
    ASSERT_TRUE(w.doc->waitForBackgroundWork(60000));
    plat::EventPump::endEvent();
    ASSERT_TRUE(w.canvas->document());
    ASSERT_EQ(w.canvas->document()->pageAtIndex(1)->rotation(), 0);
    w.canvas->setScaleFactor(2);
    struct Case
    {
        const char* field;
        const char* typed;
        int angle; // clockwise on the screen
    };
    const Case cases[] = {
        { "code", "K7Q2", 0 },
        { "up", "UPWARD", 270 },
        { "flip", "FLIPPED", 180 },
        { "down", "DOWNWARD", 90 },
        { "side", "SIDEWAYS", 90 },
        { "level", "LEVEL", 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const QString name = QString::fromLatin1(c.field);
        click(name);
        ASSERT_TRUE(line()) << "a click opens the field's editor";
        auto field = fieldOf(doc(), name);
        QWidget* shown = w.canvas->formFiller().editorFrame();
        ASSERT_TRUE(shown && shown->isVisible());
        const QRect fieldInView
            = w.canvas->convertRectFromPage(field->bounds(), *field->page()).toAlignedRect();
        EXPECT_EQ(shown->geometry(), fieldInView) << "the editor covers the field";
        auto* proxy = line()->graphicsProxyWidget();
        EXPECT_EQ(proxy ? int(proxy->rotation()) : 0, c.angle);
        QTest::keyClicks(line(), QString::fromLatin1(c.typed));
        plat::EventPump::endEvent();

        // The typing as it shows in the editor: along the text's direction.
        const QImage editing = shown->grab().toImage();
        const QRect ink = inkBox(editing);
        ASSERT_FALSE(ink.isEmpty());
        if (c.angle % 180 == 90)
            EXPECT_GT(ink.height(), 2 * ink.width()) << "the editor's text runs up or down";
        else
            EXPECT_GT(ink.width(), 2 * ink.height()) << "the editor's text runs across";
        if (name == QLatin1String("code")) {
            EXPECT_EQ(inkedCells(editing, 6), QStringLiteral("####.."));
        }
        key(Qt::Key_Return);
        EXPECT_EQ(textOf(doc(), name), QString::fromLatin1(c.typed));
        EXPECT_FALSE(w.canvas->formFiller().editor());
    }
    // Escape in a turned field drops the typing.
    click(QStringLiteral("up"));
    ASSERT_TRUE(line());
    QTest::keyClicks(line(), QStringLiteral("X"));
    key(Qt::Key_Escape);
    EXPECT_FALSE(w.canvas->formFiller().editor());
    EXPECT_EQ(textOf(doc(), QStringLiteral("up")), QStringLiteral("UPWARD"));
    // A click on a comb's third cell puts the caret before its third character.
    click(QStringLiteral("code"));
    ASSERT_TRUE(line());
    auto code = fieldOf(doc(), QStringLiteral("code"));
    const QRectF cells = w.canvas->convertRectFromPage(code->bounds(), *code->page());
    QTest::mouseClick(w.canvas->formFiller().editorFrame(), Qt::LeftButton, {},
        QPoint(int(cells.width() * 2.1 / 6), int(cells.height() / 2)));
    EXPECT_EQ(line()->cursorPosition(), 2);
    QTest::keyClicks(line(), QStringLiteral("X"));
    EXPECT_EQ(line()->text(), QStringLiteral("K7XQ2"));
    key(Qt::Key_Escape); // and dropped again
    EXPECT_EQ(textOf(doc(), QStringLiteral("code")), QStringLiteral("K7Q2"));

    const QString saved = dir.filePath(QStringLiteral("Filled.pdf"));
    ASSERT_TRUE(saveChecked(saved));
    const QString text = withoutSpaces(mutoolText(saved));
    for (const auto& c : cases)
        EXPECT_TRUE(text.contains(QString::fromLatin1(c.typed))) << text.toStdString();
    // The written comb: one character in each of the first four cells.
    QString openError;
    auto reopened = plat::PDFDocument::fromFile(saved, &openError);
    ASSERT_TRUE(reopened) << openError.toStdString();
    plat::PDFRenderOptions options;
    options.scale = 2;
    options.transparent = false;
    const auto page = reopened->pageAtIndex(0)->render(options);
    ASSERT_TRUE(page.ok());
    // (100,340)-(280,364) in points, y up on a 400-point page, inside the border.
    const QImage comb = page.value().copy(QRect(100 * 2 + 2, (400 - 364) * 2 + 2, 180 * 2 - 4, 24 * 2 - 4));
    EXPECT_EQ(inkedCells(comb, 6), QStringLiteral("####.."));
}

// A click on an item of a list box picks that item at once, as a click in a
// list does; it is one undoable step like every other change of the list.
TEST_F(FormFillingTest, AClickOnAListItemPicksIt)
{
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Form.pdf"));
    ASSERT_TRUE(plat::testing::writeFile(path, plat::testing::formPdf()));
    ASSERT_TRUE(open(path));
    const auto values = [&] {
        auto list = std::dynamic_pointer_cast<plat::PDFAnnotationChoiceWidget>(
            fieldOf(doc(), QStringLiteral("fruit")));
        return list ? list->selectedValues() : QStringList { QStringLiteral("<no such field>") };
    };
    ASSERT_EQ(values(), QStringList { QStringLiteral("Banana") });
    // Where "Cherry" lies on the screen: its row in the field's editor,
    // reached with Shift-Tab from the next field.
    click(QStringLiteral("pin"));
    key(Qt::Key_Backtab);
    ASSERT_EQ(focused(), QStringLiteral("fruit"));
    auto* list = qobject_cast<QListWidget*>(w.canvas->formFiller().editor());
    ASSERT_TRUE(list);
    ASSERT_EQ(list->count(), 3);
    const QPoint cherry
        = list->viewport()->mapTo(w.canvas->viewport(), list->visualItemRect(list->item(2)).center());
    key(Qt::Key_Escape);
    ASSERT_FALSE(w.canvas->formFiller().editor());
    EXPECT_EQ(values(), QStringList { QStringLiteral("Banana") }) << "opening the list changed nothing";

    // The list was not open: the one click on "Cherry" adds it (the list
    // selects several).
    QTest::mouseClick(w.canvas->viewport(), Qt::LeftButton, {}, cherry);
    plat::EventPump::endEvent();
    EXPECT_EQ(values(), (QStringList { QStringLiteral("Banana"), QStringLiteral("Cherry") }));
    key(Qt::Key_Escape);
    menu("undo");
    EXPECT_EQ(values(), QStringList { QStringLiteral("Banana") });
}

// A combo box tall enough to show as a list is edited on its value's row,
// its options staying in sight beneath; a click on one of them picks it, as
// in a list, and Undo takes the pick back.
TEST_F(FormFillingTest, AClickOnAnOptionOfAComboShownAsAListPicksIt)
{
    VARNEL_REQUIRE_CORPUS();
    const auto entry = varnel::test::corpusEntry(QStringLiteral("form-field-types-libreoffice.pdf"));
    ASSERT_TRUE(entry);
    varnel::test::noteCorpusFileUsed(*entry);
    const QString copy = dir.filePath(QStringLiteral("types.pdf"));
    ASSERT_TRUE(QFile::copy(entry->path, copy));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_TRUE(open(copy));
    auto combo = std::dynamic_pointer_cast<plat::PDFAnnotationChoiceWidget>(
        fieldOf(doc(), QStringLiteral("combolist1")));
    ASSERT_TRUE(combo);
    ASSERT_TRUE(combo->showsAsList());
    ASSERT_EQ(combo->choices(),
        (QStringList {
            QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("pi"), QStringLiteral("four") }));
    w.canvas->setScaleFactor(2);
    w.canvas->goToRect(combo->bounds(), combo->page());
    plat::EventPump::endEvent();
    // The middle of the third option's row, below the value's row.
    const QRectF b = combo->bounds().normalized();
    const double depth = combo->valueRowHeight() + 2.5 * combo->rowHeight();
    const QPoint pi
        = w.canvas->convertPointFromPage(QPointF(b.left() + 10, b.bottom() - depth), *combo->page())
              .toPoint();
    QTest::mouseClick(w.canvas->viewport(), Qt::LeftButton, {}, pi);
    plat::EventPump::endEvent();
    EXPECT_EQ(combo->stringValue(), QStringLiteral("pi"));
    QWidget* editor = w.canvas->formFiller().editor();
    ASSERT_TRUE(editor && editor->isVisible());
    const QRect field = w.canvas->convertRectFromPage(combo->bounds(), *combo->page()).toAlignedRect();
    EXPECT_LT(editor->height(), field.height() / 3) << "the editor covers the options";
    EXPECT_LT(editor->geometry().bottom(), pi.y());
    key(Qt::Key_Escape);
    menu("undo");
    EXPECT_EQ(combo->stringValue(), QString());
}

namespace {

// A page of a file drawn at 144 dpi by another reader ("pdftoppm" or
// "mutool"), or a null image when it cannot run.
QImage renderedBy(const QString& tool, const QString& file, const QString& stem)
{
    QProcess p;
    if (tool == QLatin1String("pdftoppm"))
        p.start(tool,
            { QStringLiteral("-r"), QStringLiteral("144"), QStringLiteral("-f"), QStringLiteral("1"),
                QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-png"),
                QStringLiteral("-singlefile"), file, stem });
    else
        p.start(tool,
            { QStringLiteral("draw"), QStringLiteral("-r"), QStringLiteral("144"), QStringLiteral("-o"),
                stem + QStringLiteral(".png"), file, QStringLiteral("1") });
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QImage(stem + QStringLiteral(".png")).convertToFormat(QImage::Format_ARGB32);
}

// Pixels of the list boxes' mark of a chosen row (a light blue).
QRect markBox(const QImage& image, const QRect& r)
{
    QRect box;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            if (!image.valid(x, y))
                continue;
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - 153) < 12 && std::abs(c.green() - 191) < 12
                && std::abs(c.blue() - 217) < 12)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

struct FieldAction
{
    enum Kind { Click, Pick, Type } kind;
    const char* field;
    const char* detail; // the on state clicked, the option picked, the text typed
};

struct FieldLook
{
    const char* field;
    const char* on; // a button of a group: its on state
    bool inked; // a check box or radio button shows its mark
};

struct CorpusForm
{
    const char* file;
    std::vector<FieldAction> actions;
    std::vector<FieldLook> buttons;
    QStringList texts; // values every reader finds in the page's text
    std::vector<const char*> lists; // lists whose chosen row is marked alike everywhere
    std::vector<const char*> shown; // fields drawn (not blank) as soon as the form opens
    std::vector<const char*> framed; // fields whose frame every reader draws once filled
};

} // namespace

// Every kind of field of the corpus's forms filled through the window: what
// the page shows at once, what the program draws of the saved file, and what
// both other families of readers draw and extract of it are the same values.
TEST_F(FormFillingTest, FilledFormsReadAlikeInEveryReader)
{
    VARNEL_REQUIRE_CORPUS();
    for (const char* tool : { "pdftoppm", "pdftotext", "mutool" })
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    const CorpusForm forms[] = {
        { "libreoffice-form.pdf",
            { { FieldAction::Click, "female", "1" }, { FieldAction::Pick, "Nationality", "French" },
                { FieldAction::Click, "gdpr", "" }, { FieldAction::Click, "other", "" } },
            { { "female", "1", true }, { "female", "2", false }, { "gdpr", "", true },
                { "other", "", true } },
            { QStringLiteral("French"), QStringLiteral("Alice") }, {}, {}, {} },
        // A combo box tall enough for a list shows as one: its value above
        // its options, at once, and the picked option marked.
        { "form-field-types-libreoffice.pdf",
            { { FieldAction::Click, "r1", "2" }, { FieldAction::Click, "checkbox1", "" },
                { FieldAction::Click, "checkbox2", "" }, { FieldAction::Click, "r2", "3" },
                { FieldAction::Pick, "drop1", "elephant" }, { FieldAction::Pick, "combolist1", "four" },
                { FieldAction::Pick, "combodrop1", "gamma" }, { FieldAction::Type, "text", "Hello" },
                { FieldAction::Pick, "list1", "seven" } },
            { { "r1", "1", false }, { "r1", "2", true }, { "checkbox1", "", true },
                { "checkbox2", "", false }, { "r2", "2", false }, { "r2", "3", true } },
            { QStringLiteral("elephant"), QStringLiteral("four"), QStringLiteral("gamma"),
                QStringLiteral("Hello"), QStringLiteral("salad") },
            { "list1", "combolist1" }, { "list1", "combolist1" }, {} },
        // A text field and a check box drawn by the typesetter, beside a push button.
        { "pdflatex-forms.pdf",
            { { FieldAction::Type, "Name", "Zoe Quill" }, { FieldAction::Click, "Check", "" } },
            { { "Check", "", true } }, { QStringLiteral("Zoe Quill") }, {}, {} },
        // Every kind the other maker writes, with options of their own export values.
        { "acrobat-form-resetform.pdf",
            { { FieldAction::Type, "Text1", "Delta" }, { FieldAction::Type, "Text5", "Kilo" },
                { FieldAction::Click, "Check Box7", "" }, { FieldAction::Click, "Check Box10", "" },
                { FieldAction::Click, "Group11", "Choice3" }, { FieldAction::Pick, "Dropdown12", "B" },
                { FieldAction::Pick, "List Box13", "F" } },
            { { "Check Box7", "", true }, { "Check Box8", "", false }, { "Check Box10", "", true },
                { "Group11", "Choice1", false }, { "Group11", "Choice3", true } },
            { QStringLiteral("Delta"), QStringLiteral("Kilo"), QStringLiteral("B") }, { "List Box13" }, {},
            { "Dropdown12", "List Box13" } },
        // A designer's form whose fields sit in subforms, on the first of two pages.
        { "irs-form-1040-2010-prefilled.pdf",
            { { FieldAction::Type, "p1-t4[0]", "Robin" }, { FieldAction::Type, "p1-t10[0]", "12 Elm Row" },
                { FieldAction::Click, "c1_05[0]", "" } },
            { { "c1_05[0]", "", true }, { "c1_06[0]", "", false } },
            { QStringLiteral("Robin"), QStringLiteral("12 Elm Row") }, {}, {}, {} },
    };
    for (const CorpusForm& form : forms) {
        SCOPED_TRACE(form.file);
        const auto entry = varnel::test::corpusEntry(QString::fromLatin1(form.file));
        ASSERT_TRUE(entry);
        varnel::test::noteCorpusFileUsed(*entry);
        const QString copy = dir.filePath(QString::fromLatin1(form.file));
        ASSERT_TRUE(QFile::copy(entry->path, copy));
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        ASSERT_TRUE(open(copy));
        // What the page shows of a field before anything is done to it.
        const auto inkOnCanvas = [&](const char* name, const char* on = "") {
            auto f = fieldOf(doc(), QString::fromLatin1(name), QString::fromLatin1(on));
            if (!f)
                return -1;
            w.canvas->goToRect(f->bounds(), f->page());
            w.canvas->viewport()->repaint();
            if (!plat::EventPump::until([&] { return w.canvas->pendingRenders() == 0; }))
                return -1;
            w.canvas->viewport()->repaint();
            const QImage shot = w.canvas->viewport()->grab().toImage();
            const QRect r = w.canvas->convertRectFromPage(f->bounds(), *f->page()).toAlignedRect();
            return inkIn(shot, r.adjusted(r.width() / 4, r.height() / 4, -r.width() / 4, -r.height() / 4));
        };
        w.canvas->setScaleFactor(2);
        for (const char* name : form.shown)
            EXPECT_GT(inkOnCanvas(name), 4) << name << " shows blank until it is clicked";
        w.canvas->setScaleFactor(1);

        for (const FieldAction& a : form.actions) {
            const QString name = QString::fromLatin1(a.field), detail = QString::fromUtf8(a.detail);
            SCOPED_TRACE(a.field);
            if (a.kind == FieldAction::Click) {
                click(name, detail);
                continue;
            }
            click(name);
            if (a.kind == FieldAction::Type) {
                ASSERT_TRUE(line());
                line()->selectAll();
                QTest::keyClicks(line(), detail);
            } else if (auto* combo = qobject_cast<QComboBox*>(w.canvas->formFiller().editor())) {
                const int i = combo->findText(detail);
                ASSERT_GE(i, 0);
                QAbstractItemView* view = combo->view();
                const QRect row = view->visualRect(view->model()->index(i, 0));
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row.center());
                plat::EventPump::endEvent();
            } else if (auto* list = qobject_cast<QListWidget*>(w.canvas->formFiller().editor())) {
                const auto items = list->findItems(detail, Qt::MatchExactly);
                ASSERT_EQ(items.size(), 1);
                const QPoint at
                    = list->viewport()->mapTo(w.canvas->viewport(), list->visualItemRect(items[0]).center());
                QTest::mouseClick(w.canvas->viewport(), Qt::LeftButton, {}, at);
                plat::EventPump::endEvent();
            } else {
                FAIL() << "no editor for " << a.field << "; focused: " << focused().toStdString()
                       << " editor "
                       << (w.canvas->formFiller().editor()
                                  ? w.canvas->formFiller().editor()->metaObject()->className()
                                  : "none");
            }
            key(Qt::Key_Tab);
            key(Qt::Key_Escape);
        }

        // The page in the window shows the marks at once.
        w.canvas->setScaleFactor(2);
        for (const FieldLook& b : form.buttons) {
            SCOPED_TRACE(std::string(b.field) + "/" + b.on);
            auto f = fieldOf(doc(), QString::fromLatin1(b.field), QString::fromLatin1(b.on));
            ASSERT_TRUE(f);
            w.canvas->goToRect(f->bounds(), f->page());
            w.canvas->viewport()->repaint();
            ASSERT_TRUE(plat::EventPump::until([&] { return w.canvas->pendingRenders() == 0; }));
            w.canvas->viewport()->repaint();
            const QImage shot = w.canvas->viewport()->grab().toImage();
            const QRect r = w.canvas->convertRectFromPage(f->bounds(), *f->page()).toAlignedRect();
            const int ink
                = inkIn(shot, r.adjusted(r.width() / 4, r.height() / 4, -r.width() / 4, -r.height() / 4));
            EXPECT_EQ(ink > 4, b.inked) << "on the canvas: " << ink;
        }
        for (const char* name : form.lists) {
            // The list shows its chosen row at once.
            SCOPED_TRACE(name);
            auto f = fieldOf(doc(), QString::fromLatin1(name));
            ASSERT_TRUE(f);
            w.canvas->goToRect(f->bounds(), f->page());
            w.canvas->viewport()->repaint();
            ASSERT_TRUE(plat::EventPump::until([&] { return w.canvas->pendingRenders() == 0; }));
            w.canvas->viewport()->repaint();
            const QImage shot = w.canvas->viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
            const QRect r = w.canvas->convertRectFromPage(f->bounds(), *f->page()).toAlignedRect();
            EXPECT_FALSE(markBox(shot, r).isEmpty()) << "the chosen row is not marked on the canvas";
        }
        w.canvas->setScaleFactor(1);

        const QString saved = dir.filePath(QStringLiteral("filled-") + QString::fromLatin1(form.file));
        ASSERT_TRUE(saveChecked(saved));
        w.close();

        QString openError;
        auto reopened = plat::PDFDocument::fromFile(saved, &openError);
        ASSERT_TRUE(reopened) << openError.toStdString();
        auto page = reopened->pageAtIndex(0);
        const double height = page->boundsForBox(plat::PDFDisplayBox::Media).height();
        plat::PDFRenderOptions options;
        options.scale = 2;
        options.transparent = false;
        const auto own = page->render(options);
        ASSERT_TRUE(own.ok());
        const QImage ours = own.value().convertToFormat(QImage::Format_ARGB32);
        const QImage poppler
            = renderedBy(QStringLiteral("pdftoppm"), saved, dir.filePath(QStringLiteral("pop")));
        const QImage mupdf = renderedBy(QStringLiteral("mutool"), saved, dir.filePath(QStringLiteral("mu")));
        ASSERT_FALSE(poppler.isNull());
        ASSERT_FALSE(mupdf.isNull());
        const auto pixels = [&](const QRectF& b) {
            return QRectF(b.left() * 2, (height - b.bottom()) * 2, b.width() * 2, b.height() * 2)
                .toAlignedRect();
        };
        for (const FieldLook& b : form.buttons) {
            auto f = fieldOf(*reopened, QString::fromLatin1(b.field), QString::fromLatin1(b.on));
            ASSERT_TRUE(f);
            const QRect r = pixels(f->bounds());
            const QRect middle = r.adjusted(r.width() / 4, r.height() / 4, -r.width() / 4, -r.height() / 4);
            const std::pair<const char*, const QImage*> readers[]
                = { { "the program", &ours }, { "pdftoppm", &poppler }, { "mutool", &mupdf } };
            for (const auto& [who, image] : readers)
                EXPECT_EQ(inkIn(*image, middle) > 4, b.inked)
                    << b.field << "/" << b.on << " drawn by " << who;
        }
        for (const char* name : form.lists) {
            SCOPED_TRACE(name);
            auto f = fieldOf(*reopened, QString::fromLatin1(name));
            ASSERT_TRUE(f);
            const QRect r = pixels(f->bounds());
            const QRect a = markBox(ours, r), p = markBox(poppler, r), m = markBox(mupdf, r);
            EXPECT_FALSE(a.isEmpty()) << "the chosen row is marked";
            // A row as high as a line of the field's text (in points, not
            // in the screen's pixels).
            const double size = f->font().pointSizeF() > 0 ? f->font().pointSizeF() : 12.0;
            EXPECT_LE(a.height(), 2 * 1.35 * size) << "rows spaced wider than a line";
            EXPECT_LE(std::abs(a.center().y() - p.center().y()), 3) << "pdftoppm marks another row";
            EXPECT_LE(std::abs(a.center().y() - m.center().y()), 3) << "mutool marks another row";
        }

        for (const char* name : form.framed) {
            // Ink along the field's left edge, away from its corners.
            auto f = fieldOf(*reopened, QString::fromLatin1(name));
            ASSERT_TRUE(f);
            const QRect r = pixels(f->bounds());
            const QRect edge(r.left(), r.top() + r.height() / 4, 3, r.height() / 2);
            const std::pair<const char*, const QImage*> readers[]
                = { { "the program", &ours }, { "pdftoppm", &poppler }, { "mutool", &mupdf } };
            for (const auto& [who, image] : readers)
                EXPECT_GT(inkIn(*image, edge), edge.height() / 2) << name << " has no frame drawn by " << who;
        }

        const auto popplerText = plat::testing::pdftotextText(saved);
        ASSERT_TRUE(popplerText);
        const QString mupdfText = mutoolText(saved);
        for (const QString& value : form.texts) {
            EXPECT_TRUE(popplerText->contains(value))
                << value.toStdString() << " in " << popplerText->toStdString();
            EXPECT_TRUE(mupdfText.contains(value))
                << value.toStdString() << " in " << mupdfText.toStdString();
        }
        // Nothing is left for the readers to make up.
        QProcess show;
        show.start(QStringLiteral("mutool"),
            { QStringLiteral("show"), saved, QStringLiteral("trailer/Root/AcroForm") });
        ASSERT_TRUE(show.waitForFinished(60000));
        const QString acroForm = QString::fromUtf8(show.readAllStandardOutput());
        EXPECT_FALSE(acroForm.contains(QStringLiteral("NeedAppearances"))) << acroForm.toStdString();
    }
}
