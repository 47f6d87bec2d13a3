// The outline list as a user meets it in the program's window: with the list
// holding the keyboard, the Edit menu's Delete removes the selected outlines
// (one undo step brings them back) and Select All selects every row; while a
// label is being typed both stay with the text; a renamed item is saved in
// place.
#include "ProgramWindow.h"
#include "app/AppDelegate.h"
#include "model/OutlineExtensions.h"
#include "model/VRL_PDFDocument.h"
#include "outlines/OutlineView.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFOutline.h"
#include "platform/pdf/PDFPage.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/QpdfObjects.h"
#include "platform/testing/TestFiles.h"
#include "platform/undo/UndoManager.h"
#include "services/AppServices.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>

#include <memory>

namespace {

using varnel::test::ProgramWindow;

class OutlineListMenu : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        delegate = std::make_unique<VRL_AppDelegate>();
        VRL_AppServices::setupUserDefaults();
        delegate->setupObjectProperties();
    }
    void TearDown() override
    {
        window.reset();
        plat::EventPump::endEvent();
        delegate.reset();
    }

    // Three pages with the outline A (A1, A2), B, C.
    QString outlinedFile() const
    {
        const auto pdf = plat::PDFDocument::fromData(plat::testing::makePdf({ "one", "two", "three" }));
        if (!pdf || pdf->pageCount() != 3)
            return {};
        auto root = std::make_shared<plat::PDFOutline>();
        const auto add = [&](const std::shared_ptr<plat::PDFOutline>& parent, const char* label, int page) {
            auto o = std::make_shared<plat::PDFOutline>();
            o->setLabel(QString::fromLatin1(label));
            o->setDestination(plat::PDFDestination(pdf->pageAtIndex(page)));
            parent->insertChild(o, parent->numberOfChildren());
            return o;
        };
        const auto a = add(root, "A", 0);
        a->setIsOpen(true);
        add(a, "A1", 0);
        add(a, "A2", 1);
        add(root, "B", 1);
        add(root, "C", 2);
        pdf->setOutlineRoot(root);
        const QString file = dir.filePath(QStringLiteral("Outlined.pdf"));
        return pdf->writeToFile(file, {}) ? file : QString();
    }

    QStringList labels() const
    {
        QStringList list;
        const auto root = window->doc()->sourcePDFDocument()->outlineRoot();
        for (auto o = root && root->numberOfChildren() ? root->childAtIndex(0) : nullptr; o;
             o = nextOutline(*o))
            list << o->label();
        return list;
    }

    QModelIndex row(VRL_PDFOutlineView* list, const QString& label) const
    {
        for (QModelIndex i = list->model()->index(0, 0); i.isValid(); i = list->indexBelow(i))
            if (i.data().toString() == label)
                return i;
        return {};
    }

    QTemporaryDir dir;
    std::unique_ptr<VRL_AppDelegate> delegate;
    std::unique_ptr<ProgramWindow> window = std::make_unique<ProgramWindow>();
};

} // namespace

TEST_F(OutlineListMenu, EditMenuDeletesAndSelectsAllInTheList)
{
    const QString file = outlinedFile();
    ASSERT_FALSE(file.isEmpty());
    ASSERT_TRUE(window->open(file));
    auto* list = qobject_cast<VRL_PDFOutlineView*>(window->window()->bookmarksView());
    ASSERT_TRUE(list) << "the window shows the outline list";
    ASSERT_EQ(labels(), QStringList({ "A", "A1", "A2", "B", "C" }));
    const QStringList deleteItem = { QStringLiteral("Edit"), QStringLiteral("Delete") };
    const QStringList selectAllItem = { QStringLiteral("Edit"), QStringLiteral("Select All") };

    // A row picked with the mouse: the list has the keyboard.
    list->scrollTo(row(list, "A"));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row(list, "A")).center());
    plat::EventPump::endEvent();
    ASSERT_TRUE(list->hasFocus());
    ASSERT_TRUE(window->choose(deleteItem)) << "Edit > Delete is enabled for the selected outline";
    EXPECT_EQ(labels(), QStringList({ "B", "C" })) << "the outline goes with its children";
    window->doc()->undoManager()->undo();
    plat::EventPump::endEvent();
    EXPECT_EQ(labels(), QStringList({ "A", "A1", "A2", "B", "C" }));

    list->setFocus();
    ASSERT_TRUE(window->choose(selectAllItem));
    EXPECT_EQ(list->selectionModel()->selectedRows().size(), 5);

    // Typing a label: the menu items are the text's, the outlines stay.
    list->selectionModel()->clearSelection();
    list->setCurrentIndex(row(list, "B"));
    list->edit(row(list, "B"));
    plat::EventPump::endEvent();
    ASSERT_TRUE(qobject_cast<QLineEdit*>(QApplication::focusWidget())) << "the label is being typed";
    window->choose(deleteItem);
    EXPECT_EQ(labels(), QStringList({ "A", "A1", "A2", "B", "C" }));
}

// A click on the selected row of a list that does not have the keyboard
// only gives it the keyboard; a click on the selected row of the list that
// has it starts typing its label.
TEST_F(OutlineListMenu, AClickThatBringsTheListTheKeyboardRenamesNothing)
{
    const QString file = outlinedFile();
    ASSERT_FALSE(file.isEmpty());
    ASSERT_TRUE(window->open(file));
    auto* list = qobject_cast<VRL_PDFOutlineView*>(window->window()->bookmarksView());
    ASSERT_TRUE(list);
    list->scrollTo(row(list, "B"));
    list->setCurrentIndex(row(list, "B"));
    ASSERT_TRUE(list->selectionModel()->isSelected(row(list, "B")));
    window->canvas()->setFocus(Qt::OtherFocusReason);
    plat::EventPump::endEvent();
    ASSERT_FALSE(list->hasFocus());
    const auto clickB = [&] {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row(list, "B")).center());
        // Past the wait that tells a click from a double click.
        plat::EventPump::until([] { return false; }, QApplication::doubleClickInterval() + 300);
    };
    const auto renaming = [&] {
        auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        return field && list->isAncestorOf(field);
    };
    clickB();
    EXPECT_TRUE(list->hasFocus());
    EXPECT_FALSE(renaming()) << "the click that gave the list the keyboard started a rename";
    clickB();
    EXPECT_TRUE(renaming()) << "a click on the selected row of the list with the keyboard renames it";
}

// An outline item renamed in the list of a document opened from a file is
// saved into that file by File > Save's shortcut, without a Save panel; the
// file opened again has the new title with the destination it had (its kind
// of view included).
TEST_F(OutlineListMenu, ARenamedItemSavesInPlaceWithItsDestination)
{
    const QString file = outlinedFile();
    ASSERT_FALSE(file.isEmpty());
    {
        // B asks for the width of page 2 from a top.
        const auto pdf = plat::PDFDocument::fromFile(file);
        ASSERT_TRUE(pdf);
        const auto b = pdf->outlineRoot()->childAtIndex(1);
        ASSERT_EQ(b->label(), QStringLiteral("B"));
        b->setDestination(plat::PDFDestination::fitting(
            pdf->pageAtIndex(1), plat::PDFDestination::Kind::FitH, plat::PDFUnspecified, 600));
        const QString fitted = dir.filePath(QStringLiteral("Fitted.pdf"));
        ASSERT_TRUE(pdf->writeToFile(fitted, {}));
        ASSERT_TRUE(QFile::remove(file) && QFile::rename(fitted, file));
    }
    ASSERT_TRUE(window->open(file));
    EXPECT_EQ(window->doc()->fileType(), QStringLiteral("com.adobe.pdf"));
    auto* list = qobject_cast<VRL_PDFOutlineView*>(window->window()->bookmarksView());
    ASSERT_TRUE(list);

    // Picked with the mouse, renamed from the keyboard.
    list->scrollTo(row(list, "B"));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row(list, "B")).center());
    plat::EventPump::endEvent();
    ASSERT_TRUE(list->hasFocus());
    QTest::keyClick(list, Qt::Key_F2);
    plat::EventPump::endEvent();
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(editor) << "the label is being typed";
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Bravo"));
    QTest::keyClick(editor, Qt::Key_Return);
    plat::EventPump::endEvent();
    ASSERT_EQ(labels(), QStringList({ "A", "A1", "A2", "Bravo", "C" }));
    ASSERT_TRUE(window->doc()->isDocumentEdited());

    const auto panelShown = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QFileDialog*>(w) && w->isVisible())
                return true;
        return false;
    };
    window->shortcut(QKeySequence::Save);
    EXPECT_FALSE(panelShown()) << "Save asked for a place to save a file it was opened from";
    ASSERT_TRUE(plat::EventPump::until(
        [&] { return !window->doc()->isSaving() && !window->doc()->isDocumentEdited(); }, 10000));
    EXPECT_FALSE(panelShown());
    EXPECT_EQ(window->doc()->fileUrl(), QUrl::fromLocalFile(file));

    const auto saved = plat::PDFDocument::fromFile(file);
    ASSERT_TRUE(saved);
    const auto root = saved->outlineRoot();
    ASSERT_TRUE(root);
    ASSERT_EQ(root->numberOfChildren(), 3);
    const auto bravo = root->childAtIndex(1);
    EXPECT_EQ(bravo->label(), QStringLiteral("Bravo"));
    const plat::PDFDestination d = bravo->destination();
    ASSERT_TRUE(d.page());
    EXPECT_EQ(saved->indexForPage(d.page().get()), 1);
    EXPECT_EQ(d.kind(), plat::PDFDestination::Kind::FitH);
    EXPECT_EQ(d.top(), 600);
    const QStringList written = plat::testing::qpdfDestinations(file);
    if (!written.isEmpty()) {
        EXPECT_TRUE(written.contains(QStringLiteral("Bravo: 2 /FitH 600")))
            << written.join('\n').toStdString();
    }
}
