// A document window over a small file with an outline, shown offscreen with
// the outline list installed, and the rows of its list as the user sees them.
#pragma once

#include "document/DocumentWindow.h"
#include "outlines/OutlineView.h"
#include "platform/pdfview/PDFView.h"
#include "tests/outlines/OutlineSupport.h"

#include "platform/testing/EventPump.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPointer>
#include <QTest>

namespace outlines_test {

class OutlineList : public ::testing::Test
{
protected:
    void SetUp() override { VRL_installOutlineList(); }
    void TearDown() override
    {
        if (doc) {
            doc->close();
            plat::EventPump::endEvent();
        }
        VRL_uninstallOutlineList();
    }

    // A window over a file of `pages` pages whose outline is the tree.
    void open(int pages, const QString& tree)
    {
        auto d = files.withTree(pages, tree);
        const QString path = files.path(QStringLiteral("window.pdf"));
        plat::Error error;
        ASSERT_TRUE(d->writeToUrl(QUrl::fromLocalFile(path), QStringLiteral("com.adobe.pdf"), &error));
        doc = new PDFVarnelDocument;
        ASSERT_TRUE(
            doc->initWithContentsOfUrl(QUrl::fromLocalFile(path), QStringLiteral("com.adobe.pdf"), &error));
        doc->makeWindowControllers();
        window = qobject_cast<DocumentWindowController*>(doc->windowControllers().value(0));
        ASSERT_TRUE(window);
        window->setAnimationDuration(0);
        window->window()->resize(1200, 800);
        doc->showWindows();
        canvas = window->pdfView();
        ASSERT_TRUE(plat::EventPump::until([this] { return canvas->viewport()->height() > 300; }));
        view = qobject_cast<VRL_PDFOutlineView*>(window->bookmarksView());
        ASSERT_TRUE(view) << "the window shows the outline list";
        view->expandAll();
        plat::EventPump::endEvent();
    }

    // The rows as shown, top to bottom, indented by level.
    QStringList rows() const
    {
        QStringList list;
        for (QModelIndex i = view->model()->index(0, 0); i.isValid(); i = view->indexBelow(i)) {
            int level = 0;
            for (QModelIndex p = i.parent(); p.isValid(); p = p.parent())
                ++level;
            list << QString(level, QLatin1Char('.')) + i.data().toString();
        }
        return list;
    }

    QModelIndex row(const QString& label) const
    {
        for (QModelIndex i = view->model()->index(0, 0); i.isValid(); i = view->indexBelow(i))
            if (i.data().toString() == label)
                return i;
        ADD_FAILURE() << "no row " << label.toStdString();
        return {};
    }

    void click(const QString& label)
    {
        const QModelIndex i = row(label);
        view->scrollTo(i);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(i).center());
        plat::EventPump::endEvent();
    }

    // Drags the payload onto the middle of the row (or below the rows when
    // label is empty); true when the list took the drop.
    bool drop(QMimeData* data, const QString& label)
    {
        const QPoint at = label.isEmpty() ? QPoint(20, view->viewport()->height() - 5)
                                          : view->visualRect(row(label)).center();
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(view->viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(view->viewport(), &move);
        if (!move.isAccepted())
            return false;
        QDropEvent dropped(QPointF(at), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(view->viewport(), &dropped);
        plat::EventPump::endEvent();
        return dropped.isAccepted();
    }

    // What a drag of the selected rows carries.
    QMimeData* dragSelected() const
    {
        return view->model()->mimeData(view->selectionModel()->selectedRows());
    }

    qint64 canvasPage() const { return doc->sourcePDFDocument()->indexForPage(canvas->currentPage().get()); }

    Files files;
    QPointer<PDFVarnelDocument> doc;
    DocumentWindowController* window = nullptr;
    plat::PDFView* canvas = nullptr;
    VRL_PDFOutlineView* view = nullptr;
};

} // namespace outlines_test
