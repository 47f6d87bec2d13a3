// The program's auxiliary windows close with Escape and with Ctrl+W, as a
// user closes them from the keyboard: each is opened from the document
// window's menu bar, made the active window, and the key typed into what
// has the focus there. The document window itself stays.
#include "ProgramWindow.h"

#include "platform/testing/EventPump.h"
#include "platform/testing/TempXdg.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/Panel.h"
#include "platform/ui/WindowCloseKeys.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

namespace {

using varnel::test::ProgramWindow;

// The visible top-level window of that name, or null.
QWidget* shownWindow(const QString& name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible())
            return w;
    return nullptr;
}

// Types the keys into the window's focus widget (the window itself when
// nothing there has the focus).
void typeInto(QWidget* window, const QKeySequence& keys)
{
    window->activateWindow();
    (void)QTest::qWaitForWindowActive(window, 1000);
    QWidget* focus = window->focusWidget();
    QTest::keySequence(focus ? focus : window, keys);
    plat::EventPump::endEvent();
}

TEST(AuxiliaryWindowKeys, EscapeAndCtrlWCloseTheWindowsOpenedFromTheMenus)
{
    plat::TempXdg xdg;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("Two.pdf"));
    ASSERT_TRUE(plat::testing::writeFile(
        file, plat::testing::makePdf({ QStringLiteral("One"), QStringLiteral("Two") })));
    ProgramWindow w;
    ASSERT_TRUE(w.open(file));
    ASSERT_TRUE(plat::WindowCloseKeys::isInstalled());

    struct Case
    {
        QStringList menu;
        const char* window;
    };
    const Case cases[] = {
        { { "PDF Varnel", "About PDF Varnel" }, "VRL_AboutWindowController" },
        { { "PDF Varnel", "Preferences…" }, "VRL_Preferences" },
        { { "Bookmarks", "Edit Bookmarks…" }, "VRL_BookmarksWindowController" },
        { { "Tools", "Imposition Templates…" }, "VRL_AdvancedImpositionsController" },
    };
    for (const QKeySequence& keys :
        { QKeySequence(Qt::Key_Escape), QKeySequence(QStringLiteral("Ctrl+W")) }) {
        for (const Case& c : cases) {
            SCOPED_TRACE(
                c.menu.join(QStringLiteral(" > ")).toStdString() + " then " + keys.toString().toStdString());
            ASSERT_TRUE(w.choose(c.menu));
            plat::EventPump::endEvent();
            const QPointer<QWidget> window = shownWindow(QString::fromLatin1(c.window));
            ASSERT_TRUE(window);
            typeInto(window, keys);
            EXPECT_TRUE(!window || !window->isVisible());
            if (window && window->isVisible())
                window->close();
        }
    }
    // The document window keeps its Escape (its canvas's) and closes by its menu.
    typeInto(w.widget(), QKeySequence(Qt::Key_Escape));
    EXPECT_TRUE(w.widget()->isVisible());
}

// A key the focused control takes for itself does not close the window.
TEST(AuxiliaryWindowKeys, KeysTheFocusedControlTakesLeaveTheWindowOpen)
{
    QWidget window(nullptr, Qt::Window);
    auto* field = new QLineEdit(&window);
    // A control that uses Escape (clearing, cancelling) accepts it.
    class Taking : public QLineEdit
    {
    public:
        using QLineEdit::QLineEdit;

    protected:
        void keyPressEvent(QKeyEvent* e) override
        {
            if (e->key() == Qt::Key_Escape && !text().isEmpty()) {
                clear();
                e->accept();
                return;
            }
            QLineEdit::keyPressEvent(e);
        }
    };
    auto* taking = new Taking(&window);
    taking->move(0, 40);
    plat::WindowCloseKeys::install();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    taking->setText(QStringLiteral("query"));
    taking->setFocus();
    QTest::keyClick(taking, Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(taking->text().isEmpty());
    // Once there is nothing to clear the key is the window's.
    QTest::keyClick(taking, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());

    window.show();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(window.isVisible());

    // A pop-up button would take the key for a letter to search for.
    auto* popUp = new QComboBox(&window);
    popUp->addItems({ QStringLiteral("Points"), QStringLiteral("Millimetres") });
    popUp->move(0, 80);
    for (const QKeySequence& keys :
        { QKeySequence(Qt::Key_Escape), QKeySequence(QStringLiteral("Ctrl+W")) }) {
        window.show();
        popUp->setFocus();
        QTest::keySequence(popUp, keys);
        EXPECT_FALSE(window.isVisible()) << keys.toString().toStdString();
        EXPECT_EQ(popUp->currentIndex(), 0);
    }

    // A floating panel (a palette, an inspector) hides.
    plat::Panel panel;
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    QTest::keyClick(&panel, Qt::Key_Escape);
    EXPECT_FALSE(panel.isVisible());

    // A dialog answers Escape itself (Cancel); Ctrl+W cancels it the same way.
    QDialog dialog;
    int rejected = 0;
    QObject::connect(&dialog, &QDialog::rejected, [&] { ++rejected; });
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClick(&dialog, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(rejected, 1);
}

} // namespace
