/*
 * Adds a page submenu to the top of the context menu and, when an item is chosen, reads the page
 * number back from its title.
 */
#include "foundation/widgets/AssistantPDFView.h"

#include "foundation/Localized.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/ui/MenuItemState.h"

#include <QAction>
#include <QMenu>

VRL_AssistantPDFView::VRL_AssistantPDFView(QWidget* parent)
    : plat::PDFView(parent)
{
}

QMenu* VRL_AssistantPDFView::menuForEvent(const QPointF& viewPoint)
{
    QMenu* menu = plat::PDFView::menuForEvent(viewPoint);
    if (!menu)
        menu = new QMenu(this);
    const QString title = TQLocalizedString(QStringLiteral("Go to Page:"));
    auto* pagesMenu = new QMenu(title, menu);
    pagesMenu->setObjectName(QStringLiteral("goToPageMenu"));
    // With no document, or one still locked, the submenu stays but is empty.
    const int count = document() && !document()->isLocked() ? document()->pageCount() : 0;
    for (int n = 1; n <= count; ++n) {
        auto* item = pagesMenu->addAction(QString::number(n));
        plat::MenuItemState::setCommand(item, QStringLiteral("goToPageNumberAction"));
        connect(item, &QAction::triggered, this, [this, item] { goToPageNumberAction(item); });
    }
    QAction* first = menu->actions().value(0);
    // The separator goes before the old first action and the submenu before the separator. In an
    // empty menu the first action is null, and Qt appends instead.
    QAction* separator = menu->insertSeparator(first);
    QAction* goTo = pagesMenu->menuAction();
    goTo->setText(title);
    menu->insertAction(separator, goTo);
    return menu;
}

void VRL_AssistantPDFView::goToPageNumberAction(QObject* sender)
{
    auto* item = qobject_cast<QAction*>(sender);
    auto doc = document();
    if (!item || !doc)
        return;
    bool ok = false;
    const qulonglong n = item->text().trimmed().toULongLong(&ok);
    // The document may have changed since the menu was built, so the number is checked against the
    // current page count.
    if (!ok || n < 1 || n > qulonglong(doc->pageCount()))
        return;
    if (auto page = doc->pageAtIndex(qint64(n - 1)))
        goToPage(page);
}
