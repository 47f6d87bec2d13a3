// What the user sets in the window is what the page shows and the written
// file keeps: form data through its CSV file and back, a free text's font
// family and side, right-to-left titles read from the page, the lines of a
// text box below its edge, and the changed mark after Undo.
#include "ProgramWindow.h"

#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "outlines/OutlineGenerationSheet.h"
#include "outlines/TextAutomationsView.h"
#include "platform/pdf/PDFAnnotationNotes.h"
#include "platform/pdf/PDFAnnotationWidgets.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFOutline.h"
#include "platform/pdf/PDFPage.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/Error.h"
#include "platform/ui/FontManager.h"
#include "platform/ui/FontPanel.h"
#include "platform/undo/UndoManager.h"
#include "tests/support/AppearanceReaders.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QFontDatabase>
#include <QFontDialog>
#include <QMenu>
#include <QPainter>
#include <QPdfWriter>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

using varnel::test::ProgramWindow;

class WhatTheUserSet : public ::testing::Test
{
protected:
    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(plat::testing::writeFile(path, bytes));
        return path;
    }
    // Saves a copy of the window's document; empty when it cannot.
    QString saveCopy(ProgramWindow& w, const QString& name)
    {
        const QString saved = dir.filePath(name);
        plat::Error error;
        if (!w.doc()->writeToUrl(QUrl::fromLocalFile(saved), QStringLiteral("com.adobe.pdf"), &error)) {
            ADD_FAILURE() << error.toString().toStdString();
            return {};
        }
        const auto check = plat::testing::qpdfCheck(saved);
        EXPECT_TRUE(check.ran && check.passed()) << check.report.toStdString();
        return saved;
    }
    // Gives the shown file panel the path, as the user types it, and accepts.
    static bool giveFilePanel(const QString& path)
    {
        plat::FilePanelDialog* panel = varnel::test::shownFilePanel();
        if (!panel || !panel->nameField())
            return false;
        panel->nameField()->setText(path);
        panel->accept();
        plat::EventPump::endEvent();
        return true;
    }
    QTemporaryDir dir;
};

// A letter page of multi-line text fields "f0" … holding the values.
QByteArray formOfValues(const QStringList& values)
{
    auto doc = plat::PDFDocument::fromData(plat::testing::makePdf({ QString() }));
    auto page = doc->pageAtIndex(0);
    for (qsizetype i = 0; i < values.size(); ++i) {
        auto field = std::make_shared<plat::PDFAnnotationTextWidget>(QRectF(60, 700 - 50 * i, 400, 40));
        page->addAnnotation(field);
        field->setMultiline(true);
        field->setFieldName(QStringLiteral("f%1").arg(i));
        field->setStringValue(values[i]);
    }
    return doc->dataRepresentation().value();
}

} // namespace

// File ▸ Export ▸ Form Data To CSV, Tools ▸ Clear All Form Fields, File ▸
// Import ▸ Import Form Data From CSV: every value comes back as it was,
// twice over.
TEST_F(WhatTheUserSet, FormDataComesBackExactlyFromItsCsvFile)
{
    const QStringList values = { QStringLiteral("Zażółć, \"quoted\" שלום 你好"), QStringLiteral("\"\""),
        QStringLiteral("one\ntwo, \"three\"\nfour"), QStringLiteral(",,"), QStringLiteral("नमस्ते \"दुनिया\""),
        QStringLiteral("مرحبا, بالعالم"), QStringLiteral("ends with a quote\"") };
    ProgramWindow w;
    ASSERT_TRUE(w.open(file(QStringLiteral("Form.pdf"), formOfValues(values))));
    const auto page = w.canvas()->document()->pageAtIndex(0);
    // A menu item, once the panel of the command before is gone (its
    // deletion handled, as the program's event loop handles it).
    const auto chooseWhenEnabled = [&](const QStringList& path) {
        return plat::EventPump::until([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QAction* item = w.menuItem(path);
            return item && item->isEnabled();
        }) && w.choose(path);
    };
    const auto fieldValues = [&] {
        QStringList out;
        for (const auto& a : page->annotations())
            if (auto* f = dynamic_cast<plat::PDFAnnotationTextWidget*>(a.get()))
                out << f->stringValue();
        return out;
    };
    ASSERT_EQ(fieldValues(), values);
    for (int cycle = 1; cycle <= 2; ++cycle) {
        SCOPED_TRACE(cycle);
        const QString csv = dir.filePath(QStringLiteral("Form %1.csv").arg(cycle));
        ASSERT_TRUE(chooseWhenEnabled(
            { QStringLiteral("File"), QStringLiteral("Export"), QStringLiteral("Form Data To CSV…") }));
        ASSERT_TRUE(giveFilePanel(csv));
        ASSERT_TRUE(plat::EventPump::until([&] { return QFileInfo::exists(csv) && !w.doc()->isBusy(); }));
        ASSERT_TRUE(w.choose({ QStringLiteral("Tools"), QStringLiteral("Dynamic Annotations"),
            QStringLiteral("Clear All Form Fields") }));
        plat::EventPump::endEvent();
        EXPECT_EQ(fieldValues(), QStringList(values.size(), QString()));
        const QStringList import = { QStringLiteral("File"), QStringLiteral("Import"),
            QStringLiteral("Import Form Data From CSV…") };
        ASSERT_TRUE(chooseWhenEnabled(import));
        ASSERT_TRUE(giveFilePanel(csv));
        plat::EventPump::until([&] { return !fieldValues().value(0).isEmpty(); });
        EXPECT_EQ(fieldValues(), values);
    }
}

// A free text given a serif family in the font panel (Ctrl+T) is drawn in
// a serif on the page and in the file: the standard Times for URW's copy of
// it, an embedded serif for another.
TEST_F(WhatTheUserSet, AFreeTextIsDrawnInTheSerifFamilyPicked)
{
    struct Row
    {
        const char* family;
        const char* fontInFile; // a name pdffonts lists
    };
    const Row rows[]
        = { { "Nimbus Roman", "Times-Roman" }, { "P052", "Serif" }, { "DejaVu Serif", "DejaVuSerif" } };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.family);
        if (!QFontDatabase::hasFamily(QString::fromLatin1(row.family)))
            continue;
        ProgramWindow w;
        ASSERT_TRUE(w.open(file(QStringLiteral("Blank %1.pdf").arg(QLatin1String(row.family)),
            plat::testing::makePdf({ QString() }))));
        auto first = w.typeIntoNewFreeText(QRectF(60, 700, 300, 40), QStringLiteral("Serif words"));
        ASSERT_TRUE(first);
        w.shortcut(QKeySequence(QStringLiteral("Ctrl+T")));
        plat::FontPanel* fonts = plat::FontManager::shared()->fontPanel(false);
        ASSERT_TRUE(fonts && fonts->isVisible());
        QFont picked = fonts->panelFont();
        picked.setFamily(QString::fromLatin1(row.family));
        picked.setStyleName(QString());
        picked.setBold(false);
        picked.setItalic(false);
        fonts->chooser()->setCurrentFont(picked);
        plat::EventPump::endEvent();
        w.widget()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.widget()));
        w.shortcut(QKeySequence(Qt::Key_Escape));
        plat::EventPump::endEvent();
        ASSERT_EQ(first->contents(), QStringLiteral("Serif words"));
        EXPECT_TRUE(first->font().family().startsWith(QString::fromLatin1(row.family))
            || plat::PDFTextStyle::isStandardFont(first->font()))
            << first->font().family().toStdString();

        fonts->close();

        const QString saved = saveCopy(w, QStringLiteral("Serif %1.pdf").arg(QLatin1String(row.family)));
        ASSERT_FALSE(saved.isEmpty());
        const QString listed = varnel::test::readerOutput(QStringLiteral("pdffonts"), { saved });
        EXPECT_TRUE(listed.contains(QLatin1String(row.fontInFile))) << listed.toStdString();
        EXPECT_FALSE(listed.contains(QLatin1String("DejaVuSans"))) << listed.toStdString();
        const QString text = varnel::test::mutoolPageText(saved);
        EXPECT_TRUE(text.contains(QStringLiteral("Serifwords"))) << text.toStdString();
    }
}

// A Hebrew line typed into a free text stands on the same side of its box in
// the editor as on the page and in the file.
TEST_F(WhatTheUserSet, AHebrewFreeTextStandsOnTheSameSideInTheEditorAndTheFile)
{
    ProgramWindow w;
    ASSERT_TRUE(w.open(file(QStringLiteral("Blank.pdf"), plat::testing::makePdf({ QString() }))));
    w.canvas()->setScaleFactor(1.0);
    const QRectF bounds(60, 600, 400, 40);
    auto note = w.typeIntoNewFreeText(bounds, QString());
    ASSERT_TRUE(note);
    QWidget* editor = QApplication::focusWidget();
    ASSERT_TRUE(editor);
    // Pasted in place of the new free text's text.
    QGuiApplication::clipboard()->setText(QStringLiteral("שלום"));
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    // Where the editor shows the line: its ink in the left or right half.
    plat::EventPump::endEvent();
    const QImage shown = editor->grab().toImage();
    const double width = shown.width(), height = shown.height();
    const bool editorLeft = varnel::test::inkInPlace(shown, QRectF(0, 0, width / 2, height), 72, height)
        > varnel::test::inkInPlace(shown, QRectF(width / 2, 0, width / 2, height), 72, height);
    w.shortcut(QKeySequence(Qt::Key_Escape));
    plat::EventPump::endEvent();
    ASSERT_EQ(note->contents(), QStringLiteral("שלום"));

    const QString saved = saveCopy(w, QStringLiteral("Hebrew.pdf"));
    ASSERT_FALSE(saved.isEmpty());
    const auto images = varnel::test::drawnByTheReaders(saved, dir, 100);
    const QRectF box = note->bounds();
    const QRectF left(box.left(), box.top(), box.width() / 2, box.height());
    const QRectF right(box.center().x(), box.top(), box.width() / 2, box.height());
    for (const auto& [who, image] : images) {
        SCOPED_TRACE(who);
        const int l = varnel::test::inkInPlace(image, left, 100, 792);
        const int r = varnel::test::inkInPlace(image, right, 100, 792);
        EXPECT_GT(l + r, 20);
        EXPECT_EQ(l > r, editorLeft) << "ink left " << l << ", right " << r;
    }
}

// Tools ▸ Outline and Link Automation ▸ Create Outlines from Table of
// Contents over a Hebrew contents line gives the title as it is read, in the
// list and in the file.
TEST_F(WhatTheUserSet, OutlineTitlesFromRightToLeftTextReadInOrder)
{
    const QString title = QStringLiteral("שלום עולם");
    const QByteArray contents = plat::testing::drawPdf([&](QPainter& p, QPdfWriter& writer) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(14);
        p.setFont(font);
        // Laid out as a right-to-left line, the page number at its left end,
        // and drawn from left to right, letter by letter, as most writers
        // draw such a line (the reverse of the order it is read in).
        p.drawText(QPointF(72, 150), QStringLiteral("2"));
        p.drawText(QPointF(90, 150), QStringLiteral("........"));
        double x = 160;
        const QFontMetricsF metrics(font);
        for (qsizetype i = title.size() - 1; i >= 0; --i) {
            p.drawText(QPointF(x, 150), QString(title.at(i)));
            x += metrics.horizontalAdvance(title.at(i));
        }
        writer.newPage();
        p.drawText(QPointF(72, 300), title);
    });
    auto doc = plat::PDFDocument::fromData(contents);
    ASSERT_TRUE(doc);
    // The page's own text reads in order (as find and links read it).
    EXPECT_TRUE(doc->pageAtIndex(0)->string().contains(title)) << doc->pageAtIndex(0)->string().toStdString();
    ProgramWindow w;
    ASSERT_TRUE(w.open(file(QStringLiteral("Contents.pdf"), contents)));
    ASSERT_TRUE(w.choose({ QStringLiteral("Tools"), QStringLiteral("Outline and Link Automation"),
        QStringLiteral("Create Outlines from Table of Contents…") }));
    auto* sheet = varnel::test::shownWidget<VRL_OutlineGenerationSheet>();
    ASSERT_TRUE(sheet);
    sheet->fromPageTextField()->setValue(1);
    sheet->toPageTextField()->setValue(1);
    sheet->view()->setInterestingRects({ QRectF(60, 792 - 400, 480, 290) });
    sheet->okButton()->click();
    const auto pdf = w.doc()->sourcePDFDocument();
    ASSERT_TRUE(plat::EventPump::until([&] {
        const auto root = pdf->outlineRoot();
        return root && root->numberOfChildren() > 0 && !w.doc()->isBusy();
    }));
    EXPECT_EQ(pdf->outlineRoot()->childAtIndex(0)->label().trimmed(), title);
    const QString saved = saveCopy(w, QStringLiteral("Outlined.pdf"));
    const auto reread = plat::PDFDocument::fromFile(saved);
    ASSERT_TRUE(reread && reread->outlineRoot() && reread->outlineRoot()->numberOfChildren() > 0);
    EXPECT_EQ(reread->outlineRoot()->childAtIndex(0)->label().trimmed(), title);
}

// The lines of a text box below its lower edge are in the written file:
// clipped away as on the page, and extracted.
TEST_F(WhatTheUserSet, LinesBelowATextBoxEdgeAreKeptInTheFile)
{
    ProgramWindow w;
    ASSERT_TRUE(
        w.open(file(QStringLiteral("Blank.pdf"), plat::testing::drawPdf([](QPainter&, QPdfWriter&) {}))));
    w.canvas()->setScaleFactor(1.0);
    const auto page = VRL_PDFPage::cast(w.canvas()->document()->pageAtIndex(0));
    const auto box = w.typeIntoNewTextBox(*page, QStringLiteral("First line"), QPoint(240, 24));
    ASSERT_TRUE(box);
    QWidget* editor = QApplication::focusWidget();
    ASSERT_TRUE(editor);
    for (const QString& line : { QStringLiteral("Zażółć gęślą"), QStringLiteral("Привет, мир") }) {
        QTest::keyClick(editor, Qt::Key_Return);
        varnel::test::typeText(editor, line);
    }
    w.shortcut(QKeySequence(Qt::Key_Escape));
    plat::EventPump::endEvent();
    ASSERT_LT(box->bounds().height(), 40) << "the box keeps the height it was drawn with";
    const QString saved = saveCopy(w, QStringLiteral("Box.pdf"));
    const QString text = varnel::test::mutoolPageText(saved);
    for (const char* line : { "Firstline", "Zażółćgęślą", "Привет,мир" })
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line << " in " << text.toStdString();
}

// Delete a page, Edit ▸ Undo: the window is no longer marked changed, and
// closing it asks nothing.
TEST_F(WhatTheUserSet, UndoBackToTheOpenedFileClearsTheChangedMark)
{
    ProgramWindow w;
    ASSERT_TRUE(w.open(file(QStringLiteral("Three.pdf"),
        plat::testing::makePdf({ QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three") }))));
    ASSERT_FALSE(w.doc()->isDocumentEdited());
    // Page two selected in the page list, then Edit ▸ Delete.
    QTableView* list = w.window()->pagesListView();
    ASSERT_TRUE(list);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
        list->visualRect(list->model()->index(1, 1)).center());
    list->setFocus();
    plat::EventPump::endEvent();
    ASSERT_TRUE(w.choose({ QStringLiteral("Edit"), QStringLiteral("Delete") }));
    plat::EventPump::endEvent();
    ASSERT_EQ(w.canvas()->document()->pageCount(), 2);
    EXPECT_TRUE(w.doc()->isDocumentEdited());
    EXPECT_TRUE(w.widget()->isWindowModified());
    // The item reads "Undo" and what it takes back.
    QMenu* edit = plat::MenuBuilder::findMenu(w.window()->windowMenuBar(), { QStringLiteral("Edit") });
    ASSERT_TRUE(edit);
    emit edit->aboutToShow();
    QAction* undo = nullptr;
    for (QAction* a : edit->actions())
        if (a->text().startsWith(QLatin1String("Undo")))
            undo = a;
    ASSERT_TRUE(undo && undo->isEnabled());
    undo->trigger();
    EXPECT_TRUE(w.doc()->waitForBackgroundWork(20000));
    plat::EventPump::endEvent();
    ASSERT_EQ(w.canvas()->document()->pageCount(), 3);
    EXPECT_FALSE(w.doc()->isDocumentEdited());
    EXPECT_FALSE(w.widget()->isWindowModified());
}
