// The document window's outline pane: the outline list, and the outline editor
// under it.
#include "document/DocumentWindow.h"

#include "document/DocumentStrings.h"
#include "document/DocumentWindowParts.h"
#include "document/PDFVarnelDocument.h"
#include "document/WindowIcons.h"
#include "foundation/widgets/AnchoredButtonBar.h"
#include "foundation/widgets/SmallViews.h"
#include "model/VRL_PDFDocument.h"
#include "platform/pdf/PDFOutline.h"
#include "platform/pdfview/PDFView.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

#include <utility>

using namespace VRL_PaneRules;

namespace {

using VRL_DocumentStrings::text;

// The outline of the document, item by item; each row keeps its outline.
void fillOutline(QStandardItem* into, const plat::PDFOutline& outline, int& budget)
{
    for (qint64 i = 0; i < outline.numberOfChildren() && budget > 0; ++i, --budget) {
        const auto child = outline.childAtIndex(i);
        if (!child)
            continue;
        auto* item = new QStandardItem(child->label());
        item->setEditable(false);
        item->setData(QVariant::fromValue(reinterpret_cast<quintptr>(child.get())), Qt::UserRole + 1);
        into->appendRow(item);
        fillOutline(item, *child, budget);
    }
}

} // namespace

namespace {
DocumentWindowController::OutlineListFactory& outlineListFactory()
{
    static DocumentWindowController::OutlineListFactory factory;
    return factory;
}
DocumentWindowController::OutlineEditorFactory& outlineEditorFactory()
{
    static DocumentWindowController::OutlineEditorFactory factory;
    return factory;
}
} // namespace

void DocumentWindowController::setOutlineEditorFactory(OutlineEditorFactory factory)
{
    outlineEditorFactory() = std::move(factory);
}

void DocumentWindowController::setOutlineListFactory(OutlineListFactory factory)
{
    outlineListFactory() = std::move(factory);
}

QWidget* DocumentWindowController::buildOutlinePane()
{
    m_bookmarksSplitView = new plat::SplitView(Qt::Vertical);
    m_bookmarksSplitView->setObjectName(QStringLiteral("bookmarksSplitView"));
    if (const OutlineListFactory& factory = outlineListFactory())
        m_outlineList = factory(m_varnelDocument, m_pdfView);
    if (m_outlineList) {
        // The installed list follows the document's outline itself.
        m_outlineModel = m_outlineList->model();
    } else {
        m_outlineList = new QTreeView;
        m_outlineList->setObjectName(QStringLiteral("bookmarksView"));
        m_outlineList->setHeaderHidden(true);
        auto* model = new QStandardItemModel(m_outlineList);
        m_outlineModel = model;
        m_plainOutlineModel = model;
        m_outlineList->setModel(model);
        connect(m_outlineList, &QTreeView::clicked, this, [this](const QModelIndex& index) {
            const auto document = m_pdfView ? m_pdfView->document() : nullptr;
            if (!document)
                return;
            // The row's outline item, found again by its path from the root.
            QList<int> path;
            for (QModelIndex i = index; i.isValid(); i = i.parent())
                path.prepend(i.row());
            std::shared_ptr<plat::PDFOutline> item = document->outlineRoot();
            for (int r : path) {
                if (!item)
                    return;
                item = item->childAtIndex(r);
            }
            if (item && item->destination().page())
                m_pdfView->plat::PDFView::goToDestination(item->destination());
        });
    }

    if (const OutlineEditorFactory& factory = outlineEditorFactory(); factory && !m_plainOutlineModel)
        m_outlineEditor = factory(m_outlineList);
    if (!m_outlineEditor) {
        m_outlineEditor = new QGroupBox(text("Outline Destination"));
        m_outlineEditor->setObjectName(QStringLiteral("outlineEditorBox"));
        auto* form = new QFormLayout(m_outlineEditor);
        for (const char* field : { "Page:", "X:", "Y:", "Zoom:", "URL:" }) {
            auto* edit = new QLineEdit;
            edit->setReadOnly(true);
            form->addRow(text(field), edit);
        }
    }
    // The editor sits in a shaded frame, darker towards the top, with an
    // inner shadow along its left and bottom edges.
    auto* shade = new VRL_RightAndUpFacingInnerShadowView;
    shade->setObjectName(QStringLiteral("editOutlineShadowView"));
    shade->setOpacity(0.3);
    auto* inShade = new QVBoxLayout(shade);
    inShade->setContentsMargins(0, 0, 0, 0);
    inShade->addWidget(m_outlineEditor);
    m_bookmarksSplitView->addWidget(m_outlineList);
    m_bookmarksSplitView->addWidget(shade);
    m_bookmarksSplitView->setStretchFactor(0, 1);
    m_bookmarksSplitView->setCollapsible(0, false);
    m_bookmarksSplitView->setCollapsible(1, true);
    m_bookmarksSplitView->setDelegate(this);
    m_bookmarksSplitView->setSizes({ 600, 0 });

    // The pane: the outline split view over a small bar whose handle, at its
    // left end, drags the divider beside the pane, and whose button shows or
    // hides the outline editor.
    auto* pane = new QWidget;
    pane->setObjectName(QStringLiteral("outlinePane"));
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_bookmarksSplitView, 1);
    QHBoxLayout* row = nullptr;
    m_bookmarksButtonBar = VRL_DocumentWindowParts::smallButtonBar(
        pane, QStringLiteral("bookmarksButtonBar"), QMargins(16, 1, 0, 0), &row);
    TQAnchoredButtonBar* bar = m_bookmarksButtonBar;
    row->setSpacing(0);
    row->addStretch(1);
    auto* toggle = new TQAnchoredButton(bar);
    m_toggleBookmarkEditor = toggle;
    toggle->setObjectName(QStringLiteral("toggleBookmarkEditorButton"));
    toggle->setCheckable(true);
    toggle->setFlat(true);
    toggle->setFocusPolicy(Qt::NoFocus);
    toggle->setFixedSize(22, bar->height() - 1);
    toggle->setIconSize(QSize(9, 9));
    toggle->setToolTip(text("Show or hide the outline editor"));
    connect(toggle, &QAbstractButton::clicked, this, [this] { toggleBookmarksEditorState(); });
    row->addWidget(toggle);
    column->addWidget(bar);
    // The button follows the editor as the user drags it open or closed
    // (the window's own moves tell it when they end).
    connect(m_bookmarksSplitView, &plat::SplitView::didResizeSubviews, this,
        [this] { adjustBookmarkEditorDisclosureButton(); });
    adjustBookmarkEditorDisclosureButton();
    return pane;
}

void DocumentWindowController::adjustBookmarkEditorDisclosureButton()
{
    if (!m_toggleBookmarkEditor)
        return;
    const bool shown = isShowingBookmarksEditor();
    m_toggleBookmarkEditor->setChecked(shown);
    // Up opens the editor from below, down puts it away.
    m_toggleBookmarkEditor->setIcon(VRL_WindowIcons::icon(
        shown ? QStringLiteral("disclosureTriangleDown") : QStringLiteral("disclosureTriangleUp"), QString(),
        m_toggleBookmarkEditor->palette()));
}

void DocumentWindowController::reloadOutlineList()
{
    auto* model = m_plainOutlineModel.data();
    if (!model)
        return;
    model->removeRows(0, model->rowCount());
    const auto pdf = m_varnelDocument ? m_varnelDocument->sourcePDFDocument() : nullptr;
    if (!pdf || pdf->isLocked())
        return;
    if (const auto root = pdf->outlineRoot()) {
        int budget = 20000;
        fillOutline(model->invisibleRootItem(), *root, budget);
    }
}
