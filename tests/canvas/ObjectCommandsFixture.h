// Documents opened in real windows with the program's canvas, the app-wide
// services (clipboard cache, factory settings) and helpers that run the
// canvas's commands as the menus do.
#pragma once

#include "app/services/AppServices.h"
#include "canvas/VRL_PDFView.h"
#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/UserInterfaceItem.h"
#include "platform/undo/UndoManager.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QPointer>
#include <QTemporaryDir>

#include <deque>

namespace objcmds {

struct OpenDocument
{
    QPointer<PDFVarnelDocument> doc;
    DocumentWindowController* window = nullptr;
    VRL_PDFView* canvas = nullptr;

    std::shared_ptr<VRL_PDFPage> page(int i) const
    {
        return VRL_PDFPage::cast(canvas->document()->pageAtIndex(i));
    }
    plat::UndoManager& undo() const { return *doc->undoManager(); }
    // Runs a command as the menu does (its check first); false when refused.
    bool run(const QString& command) const
    {
        plat::UserInterfaceItem item(command);
        if (!plat::ResponderChain::validateWithTarget(canvas, item))
            return false;
        const bool ran = plat::ResponderChain::perform(canvas, command, canvas);
        plat::EventPump::endEvent(); // closes the undo group of the "event"
        return ran;
    }
    bool enabled(const QString& command) const
    {
        plat::UserInterfaceItem item(command);
        return plat::ResponderChain::validateWithTarget(canvas, item);
    }
};

class ObjectCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        VRL_AppServices::setupUserDefaults();
        m_services = std::make_unique<VRL_AppServices>();
        DocumentWindowController::setCanvasFactory(
            [](PDFVarnelDocument* document) -> plat::PDFView* { return new VRL_PDFView(document); });
        QGuiApplication::clipboard()->clear();
    }
    void TearDown() override
    {
        for (auto& d : m_open)
            if (d.doc)
                d.doc->close();
        plat::EventPump::endEvent();
        DocumentWindowController::setCanvasFactory({});
        m_services.reset();
    }
    OpenDocument& open(const QStringList& pages, const QString& name = QStringLiteral("Doc.pdf"))
    {
        const QString path = m_dir.filePath(QString::number(m_open.size()) + name);
        EXPECT_TRUE(plat::testing::writeFile(path, plat::testing::makePdf(pages)));
        OpenDocument d;
        d.doc = new PDFVarnelDocument;
        plat::Error error;
        EXPECT_TRUE(
            d.doc->initWithContentsOfUrl(QUrl::fromLocalFile(path), QStringLiteral("com.adobe.pdf"), &error));
        d.doc->makeWindowControllers();
        d.window = qobject_cast<DocumentWindowController*>(d.doc->windowControllers().value(0));
        EXPECT_TRUE(d.window);
        d.window->setAnimationDuration(0);
        d.window->window()->resize(1200, 800);
        d.doc->showWindows();
        d.canvas = dynamic_cast<VRL_PDFView*>(d.window->pdfView());
        EXPECT_TRUE(d.canvas);
        EXPECT_TRUE(plat::EventPump::until([&] { return d.canvas->viewport()->height() > 300; }));
        d.canvas->setAutoScales(false);
        d.canvas->setScaleFactor(1.0);
        plat::EventPump::endEvent();
        m_open.push_back(d);
        return m_open.back();
    }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    std::unique_ptr<VRL_AppServices> m_services;
    std::deque<OpenDocument> m_open;
};

} // namespace objcmds
