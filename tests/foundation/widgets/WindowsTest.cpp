/*
 * Runs two window helpers on widgets really shown on screen: a sheet must hand its return code to
 * its block once for each time it is begun, and an overlay must follow the content area it covers.
 * Both tests wait for the window to be exposed, then process events between steps so that queued
 * work is done before the checks.
 */
#include "foundation/widgets/OverlayWindow.h"
#include "foundation/widgets/Sheets.h"

#include "Printers.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QMainWindow>
#include <QTest>

TEST(Sheets, BlockRunsOnceWithTheReturnCode)
{
    QWidget window;
    window.resize(300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QDialog sheet;
    std::vector<std::int64_t> codes;
    beginSheet(&sheet, &window, [&](std::int64_t code) { codes.push_back(code); });
    QCoreApplication::processEvents();
    sheet.done(7);
    QCoreApplication::processEvents();
    ASSERT_EQ(codes, std::vector<std::int64_t> { 7 });
    // The caller keeps the sheet and may begin it again.
    beginSheet(&sheet, &window, [&](std::int64_t code) { codes.push_back(code); });
    QCoreApplication::processEvents();
    sheet.accept();
    QCoreApplication::processEvents();
    // The sheet has already finished with accept(), so this adds no third code; the 1 in the list
    // is QDialog::Accepted.
    sheet.reject();
    QCoreApplication::processEvents();
    EXPECT_EQ(codes, (std::vector<std::int64_t> { 7, 1 }));
}

TEST(OverlayWindow, CoversTheContentArea)
{
    QMainWindow window;
    auto* content = new QWidget;
    window.setCentralWidget(content);
    window.resize(800, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* plain = new QWidget;
    plain->setGeometry(5, 5, 10, 10);
    SZOverlayWindow overlay(content, plain);
    overlay.setAnimationDuration(0);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(overlay.alphaValue(), 0.0); // present but invisible
    EXPECT_EQ(overlay.geometry(), content->rect());
    EXPECT_EQ(plain->geometry(), QRect(5, 5, 10, 10));
    overlay.resizeWithTopMargin(40, false);
    EXPECT_EQ(overlay.geometry().size(), QSize(content->width(), content->height() - 40));
    // The margin comes off the top: 40 less height, the same bottom edge.
    EXPECT_EQ(overlay.geometry().bottom(), content->rect().bottom());
    window.resize(900, 700);
    QCoreApplication::processEvents();
    overlay.parentDidResize();
    // The full rectangle is expected again, without the earlier margin of 40.
    EXPECT_EQ(overlay.geometry(), content->rect());
    overlay.animateAlphaValue(0.8);
    QCoreApplication::processEvents();
    EXPECT_NEAR(overlay.alphaValue(), 0.8, 1e-9);
    EXPECT_TRUE(overlay.canBecomeKeyWindow());
}
