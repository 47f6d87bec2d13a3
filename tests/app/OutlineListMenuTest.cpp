// The outline list as a user meets it in the program's window: with the list
// holding the keyboard, the Edit menu's Delete removes the selected outlines
// (one undo step brings them back) and Select All selects every row; while a
// label is being typed both stay with the text.
#include "ProgramWindow.h"
#include "app/AppDelegate.h"
#include "app/services/AppServices.h"
#include "model/OutlineExtensions.h"
#include "model/VRL_PDFDocument.h"
#include "outlines/OutlineView.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFOutline.h"
#include "platform/pdf/PDFPage.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TestFiles.h"
#include "platform/undo/UndoManager.h"

#include <gtest/gtest.h>

#include <QApplication>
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
