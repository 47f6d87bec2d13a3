// Documents opened in real windows with the program's canvas, the app-wide
// services (clipboard cache, factory settings) and helpers that run the
// canvas's commands as the menus do.
#pragma once

#include "canvas/VRL_PDFView.h"
#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/UserInterfaceItem.h"
#include "platform/undo/UndoManager.h"
#include "services/AppServices.h"
#include "tests/support/CanvasWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QPointer>
#include <QTemporaryDir>

#include <deque>

namespace objcmds {

// Each test opens PDFs written to a temporary folder and drives their canvas by the
// check-then-perform route of a menu. open() keeps the document, window and canvas in a deque, and
// the struct's helpers reach pages, undo and commands from there. SetUp makes the services before
// a test opens a window; TearDown closes the documents first and drops the services last.
struct OpenDocument
{
    // The guarded pointer turns null when the document is destroyed, so TearDown can test it
    // before closing; the two plain pointers below give no such sign.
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
        // The count so far goes before the name, so two documents with the default name become
        // 0Doc.pdf and 1Doc.pdf instead of sharing one file.
        const QString path = m_dir.filePath(QString::number(m_open.size()) + name);
        EXPECT_TRUE(plat::testing::writeFile(path, plat::testing::makePdf(pages)));
        const varnel::test::CanvasWindow w = varnel::test::openCanvasWindow(path);
        EXPECT_TRUE(w);
        OpenDocument d { w.doc, w.window, w.canvas };
        m_open.push_back(d);
        return m_open.back();
    }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    std::unique_ptr<VRL_AppServices> m_services;
    // A deque keeps references to its elements valid across push_back, so the reference from an
    // earlier open() still holds after a second one.
    std::deque<OpenDocument> m_open;
};

} // namespace objcmds
