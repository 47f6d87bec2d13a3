// A PDF of numbered pages opened in a document window with the page tools
// installed, for the tests that open the page tools' sheets as their menu
// items do (by command, from the window's canvas) and work them as a user
// does, then check the saved file.
#pragma once

#include "pagetools/PageTools.h"

#include "document/PDFVarnelDocument.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/ResponderChain.h"
#include "platform/undo/UndoManager.h"
#include "services/AppServices.h"
#include "tests/support/CanvasWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QUrl>

namespace pagetools_test {

class PageToolsWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        services.setupFormatters();
        VRL_installPageTools();
    }
    void TearDown() override
    {
        window.close();
        VRL_uninstallPageTools();
        DocumentWindowController::setCanvasFactory({});
    }
    // Opens a document of `pages` pages reading "Page 1", "Page 2" ...
    void open(int pages)
    {
        QStringList texts;
        for (int i = 1; i <= pages; ++i)
            texts << QStringLiteral("Page %1").arg(i);
        const QString path = dir.filePath(QStringLiteral("Numbered.pdf"));
        ASSERT_TRUE(plat::testing::writeFile(path, plat::testing::makePdf(texts)));
        window = varnel::test::openCanvasWindow(path);
        ASSERT_TRUE(window);
        window.doc->undoManager()->removeAllActions();
    }
    // Sends the command as its menu item does and answers the sheet it shows.
    template <class Sheet> Sheet* openSheet(const char* command)
    {
        EXPECT_TRUE(plat::ResponderChain::send(QString::fromLatin1(command), nullptr, window.canvas));
        Sheet* shown = nullptr;
        plat::EventPump::until([&] {
            for (QWidget* w : QApplication::allWidgets())
                if (auto* sheet = qobject_cast<Sheet*>(w); sheet && sheet->isVisible())
                    shown = sheet;
            return shown != nullptr;
        });
        return shown;
    }
    // Writes the document as Save As does and answers the file.
    QString save(const QString& name)
    {
        const QString out = dir.filePath(name);
        plat::Error error;
        EXPECT_TRUE(window.doc->writeToUrl(QUrl::fromLocalFile(out), QStringLiteral("com.adobe.pdf"), &error))
            << error.toString().toStdString();
        const auto check = plat::testing::qpdfCheck(out);
        EXPECT_TRUE(!check.ran || check.passed()) << check.report.toStdString();
        return out;
    }

    VRL_AppServices services;
    QTemporaryDir dir;
    varnel::test::CanvasWindow window;
};

} // namespace pagetools_test
