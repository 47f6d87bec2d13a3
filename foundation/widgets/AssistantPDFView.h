// The assistant page view shown beside the editing canvas: a plain page view
// whose context menu starts with a "Go to Page:" submenu listing every page.
#pragma once

#include "platform/pdfview/PDFView.h"

class VRL_AssistantPDFView : public plat::PDFView
{
    Q_OBJECT
public:
    explicit VRL_AssistantPDFView(QWidget* parent = nullptr);

    // The page view's menu with "Go to Page:" (one item per page, titled with
    // the page number) and a separator at its top. Built anew on every request.
    QMenu* menuForEvent(const QPointF& viewPoint) override;

    // Shows the page whose number (counted from 1) is the item's title.
    Q_INVOKABLE void goToPageNumberAction(QObject* sender);
};
