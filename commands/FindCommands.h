// The document window's find in its own terms: the search field's menu (find
// on pages or in annotation texts, the recent searches), the change of
// category that runs the field's search again in the new one, and the
// "Found: n" count under the results list while a page find runs. The find
// itself, its results and their highlighting are the document's. Installed
// per document (a child of it). Main thread.
#pragma once

#include "document/PDFVarnelDocument.h"

#include <QObject>
#include <QPointer>

class DocumentWindowController;
class QAction;
class QMenu;

class VRL_FindCommands : public QObject
{
    Q_OBJECT
public:
    // Recent searches kept by the search field.
    static constexpr int kMaximumRecentSearches = 20;

    static VRL_FindCommands* install(PDFVarnelDocument* document);

    // Gives the window's search field its menu (once per window).
    void setupSearchMenuTemplate(DocumentWindowController* window);
    QMenu* searchMenuTemplate() const { return m_template; }

    // Cancels the running find, drops the results and the canvas's
    // highlights and selection, and searches the field's text again in
    // the category (0 the pages, 1 the annotation texts).
    void setSearchCategory(int category);

    // "Found: n" for the results listed now.
    static QString foundText(qint64 count);
    void updateFoundLabel();

private:
    explicit VRL_FindCommands(PDFVarnelDocument* document);
    DocumentWindowController* windowController() const;
    void updateCategoryChecks();

    QPointer<PDFVarnelDocument> m_document;
    QPointer<QMenu> m_template;
    QPointer<QAction> m_onPages;
    QPointer<QAction> m_inAnnotations;
};
