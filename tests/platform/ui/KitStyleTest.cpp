#include "platform/ui/KitStyle.h"
#include "platform/ui/Document.h"
#include "platform/ui/SearchField.h"
#include "platform/ui/WindowController.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QToolBar>

using plat::KitStyle;

namespace {

// Whether any image-format plugin is mapped into this process.
bool imagePluginsLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return true;
    return maps.readAll().contains("/imageformats/");
}

// Opaque pixels of an icon drawn at 16 pixels.
int inkOf(const QIcon& icon, QIcon::Mode mode = QIcon::Normal)
{
    const QImage image = icon.pixmap(QSize(16, 16), 1.0, mode).toImage();
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += image.pixelColor(x, y).alpha() > 128 ? 1 : 0;
    return ink;
}

} // namespace

TEST(KitStyle, TheFirstWindowInstallsItOnceAroundTheApplicationStyle)
{
    plat::WindowController controller;
    ASSERT_NE(controller.window(), nullptr);
    auto* style = qobject_cast<KitStyle*>(QApplication::style());
    ASSERT_NE(style, nullptr);
    KitStyle::install();
    EXPECT_EQ(QApplication::style(), style);

    // The toolbar's extension arrows, the line edits' clear button and the
    // search field's magnifier are drawn.
    for (auto icon :
        { QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton })
        EXPECT_GT(inkOf(style->standardIcon(icon)), 10) << int(icon);
    for (auto glyph : { KitStyle::Glyph::ChevronLeft, KitStyle::Glyph::Magnifier })
        EXPECT_GT(inkOf(KitStyle::drawnIcon(glyph), QIcon::Disabled), 10) << int(glyph);
    // Other icons still come from the wrapped style.
    EXPECT_FALSE(style->standardIcon(QStyle::SP_DirIcon).isNull());
}

// Run alone in a child process by the test below: a window with a toolbar
// and a search field is built without reading any image file.
TEST(KitStyle, DISABLED_WindowProbe)
{
    ASSERT_FALSE(imagePluginsLoaded()) << "loaded before the window was built";
    plat::WindowController controller;
    auto* window = qobject_cast<QMainWindow*>(controller.window());
    ASSERT_NE(window, nullptr);
    QToolBar* toolbar = window->addToolBar(QStringLiteral("Tools"));
    toolbar->addWidget(new plat::SearchField);
    window->show();
    QApplication::processEvents();
    EXPECT_FALSE(imagePluginsLoaded());
}

TEST(KitStyle, BuildingAWindowLoadsNoImagePlugin)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--gtest_also_run_disabled_tests"),
            QStringLiteral("--gtest_filter=KitStyle.DISABLED_WindowProbe") });
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.constData();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
}
