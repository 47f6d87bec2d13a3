// Keeps the open documents in opening order and opens files as documents: one
// document per file (a file already open is brought forward), untitled
// documents, the Open panel, recent documents, and the current document (the
// document of the main window).
//
// The program registers its document types and a factory (or subclasses
// makeDocument). The first controller made is the shared one.
#pragma once

#include "platform/ui/Error.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <functional>

class QWidget;

namespace plat {

class Document;
class OpenPanel;

struct DocumentType
{
    QString identifier; // "com.adobe.pdf"
    QString name; // shown in panels
    QStringList extensions; // without dots, first the preferred one
    bool isPackage = false; // a folder with one of the extensions is one document
    bool writable = true;
};

class DocumentController : public QObject
{
    Q_OBJECT
public:
    using Factory = std::function<Document*(const QString& type)>;
    using OpenCompletion = std::function<void(Document* document, bool wasAlreadyOpen, const Error& error)>;

    explicit DocumentController(QObject* parent = nullptr);
    ~DocumentController() override;

    // The shared controller, made on first use when none exists yet.
    static DocumentController* shared();
    static DocumentController* sharedIfAny();

    // ---- types
    void registerDocumentType(const DocumentType& type);
    QList<DocumentType> documentTypes() const { return m_types; }
    // The type of the file or folder at url; empty when no type claims it.
    QString typeForUrl(const QUrl& url) const;
    QStringList packageExtensions() const;
    void setDocumentFactory(Factory factory) { m_factory = std::move(factory); }

    // ---- documents
    QList<Document*> documents() const;
    void addDocument(Document* document);
    void removeDocument(Document* document);
    Document* documentForUrl(const QUrl& url) const;
    // The document of the main window: the active window, or the document
    // window that was active last when a panel or sheet is active now.
    Document* currentDocument() const;
    QWidget* mainWindow() const;
    static Document* documentForWindow(const QWidget* window);

    // Opens the file (or brings its document forward) and reports on the main
    // thread; the completion runs before this returns. Errors are presented
    // by the caller (the completion gets them).
    Document* openDocument(const QUrl& url, bool display, OpenCompletion completion = {});
    Document* openUntitledDocument(bool display, Error* error = nullptr);

    // ---- recent documents (most recent first, at most maximumRecentDocumentCount)
    QList<QUrl> recentDocumentUrls() const { return m_recent; }
    void noteNewRecentDocumentUrl(const QUrl& url);
    int maximumRecentDocumentCount() const { return 10; }
    // Where the list is kept between runs (the program stores it in its
    // user defaults); without it the list lives only for this run.
    void setRecentDocumentsStore(
        std::function<QStringList()> load, std::function<void(const QStringList&)> save);

    // ---- panel
    // Prepares the Open panel: allowed types, packages as documents.
    virtual void prepareOpenPanel(OpenPanel* panel);
    // Runs the Open panel and opens what was chosen; errors are presented.
    void runOpenPanel(QWidget* window = nullptr, std::function<void(const QList<Document*>&)> done = {});

    // Asks every edited document in turn; done(true) when all have closed.
    void closeAllDocuments(std::function<void(bool allClosed)> done);
    bool hasEditedDocuments() const;

public slots:
    // Commands of the File menu.
    void newDocument(QObject* sender = nullptr);
    void openDocument(QObject* sender = nullptr);
    void clearRecentDocuments(QObject* sender = nullptr);

signals:
    void documentAdded(plat::Document* document);
    void documentRemoved(plat::Document* document);
    void recentDocumentsChanged();

protected:
    virtual Document* makeDocument(const QString& type);

private:
    void presentOpenError(const Error& error);
    void trackActiveWindow();
    void closeNext(QList<QPointer<Document>> remaining, std::function<void(bool)> done);
    // The one spelling of a file the controller already knows (an open
    // document's, a recent one's), resolved once.
    QString knownCanonicalPath(const QUrl& url) const;

    QList<DocumentType> m_types;
    Factory m_factory;
    QList<QPointer<Document>> m_documents;
    QList<QUrl> m_recent;
    std::function<void(const QStringList&)> m_saveRecent;
    mutable QPointer<QWidget> m_mainWindow;
    mutable QHash<QString, QString> m_canonicalPaths; // of knownCanonicalPath()
};

} // namespace plat
