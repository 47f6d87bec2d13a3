/*
 * Turns file URLs into open documents and tracks which of them the user is working in. Opening
 * first looks for a document that already holds the file, compared by canonical path; otherwise a
 * type is chosen, a document is made, it reads the file, and it joins the list before its windows
 * are made. Focus changes update a remembered main window, from which the current document is
 * found. Documents are held by weak pointers, so lookups go through documents(), which skips those
 * already deleted. Closing everything is a chain of callbacks, one document at a time.
 */
#include "platform/ui/DocumentController.h"

#include "platform/ui/Document.h"
#include "platform/ui/OpenPanel.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/WindowController.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QWidget>

namespace plat {

namespace {

// The weak pointer turns null by itself when the shared controller is deleted, so shared() can
// then make another.
QPointer<DocumentController>& sharedRef()
{
    static QPointer<DocumentController> shared;
    return shared;
}

QString text(const char* s)
{
    return QCoreApplication::translate("Localizable", s);
}

// One spelling per file, so that a file opened twice is found. resolved
// tells whether the path names a file (else its absolute spelling stands).
QString canonicalPath(const QUrl& url, bool* resolved = nullptr)
{
    const QString path = url.toLocalFile();
    if (resolved)
        *resolved = false;
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    // canonicalFilePath() follows symbolic links and is empty when nothing exists at the path. If
    // /a/link points to /a/real.txt, both give /a/real.txt; a missing file keeps its absolute path
    // instead.
    const QString canonical = info.canonicalFilePath();
    if (resolved)
        *resolved = !canonical.isEmpty();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

} // namespace

DocumentController::DocumentController(QObject* parent)
    : QObject(parent)
{
    // A later controller leaves the slot alone, and the destructor clears it only for the
    // controller that holds it.
    if (!sharedRef())
        sharedRef() = this;
    // The document window has to be noted while it is active: once a window without a document
    // takes over, the active window no longer leads to it.
    if (qApp)
        connect(qApp, &QApplication::focusChanged, this, [this] { trackActiveWindow(); });
}

DocumentController::~DocumentController()
{
    if (sharedRef() == this)
        sharedRef() = nullptr;
}

DocumentController* DocumentController::shared()
{
    // The constructor puts the new object into the slot, so the result of new is not needed here.
    // The application is its parent and deletes it.
    if (!sharedRef())
        new DocumentController(qApp);
    return sharedRef();
}

DocumentController* DocumentController::sharedIfAny()
{
    return sharedRef();
}

void DocumentController::registerDocumentType(const DocumentType& type)
{
    // Replacing in place keeps the type's position, which matters: typeForUrl() returns the first
    // match and openUntitledDocument() takes the first writable type.
    for (DocumentType& t : m_types) {
        if (t.identifier == type.identifier) {
            t = type;
            return;
        }
    }
    m_types.append(type);
}

QStringList DocumentController::packageExtensions() const
{
    QStringList exts;
    for (const DocumentType& t : m_types) {
        if (t.isPackage)
            exts += t.extensions;
    }
    return exts;
}

QString DocumentController::typeForUrl(const QUrl& url) const
{
    const QFileInfo info(url.toLocalFile());
    // Folders match only package types and files only the others. With a package type for "rtfd",
    // a folder note.rtfd gets that type, but a plain file of the same name does not.
    if (info.isDir()) {
        for (const DocumentType& t : m_types) {
            if (t.isPackage && t.extensions.contains(info.suffix()))
                return t.identifier;
        }
        return {};
    }
    const QString suffix = info.suffix();
    // suffix() is the part after the last dot, so a.tar.gz is looked up as "gz". An extension that
    // no type claims ends the search without a look at the contents.
    if (!suffix.isEmpty()) {
        for (const DocumentType& t : m_types) {
            if (!t.isPackage && t.extensions.contains(suffix, Qt::CaseInsensitive))
                return t.identifier;
        }
        return {};
    }
    // No extension: go by the contents.
    if (!info.isFile())
        return {};
    // The contents give a MIME type, and its usual suffixes are compared with the registered
    // extensions. Contents recognised as PDF give "pdf", which picks the first non-package type
    // listing it.
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchContent);
    for (const DocumentType& t : m_types) {
        if (t.isPackage)
            continue;
        for (const QString& ext : t.extensions) {
            if (mime.suffixes().contains(ext, Qt::CaseInsensitive))
                return t.identifier;
        }
    }
    return {};
}

QList<Document*> DocumentController::documents() const
{
    QList<Document*> out;
    // The result is a separate list, so callers can keep iterating while documents are added or
    // removed.
    for (const auto& d : m_documents) {
        if (d)
            out.append(d);
    }
    return out;
}

void DocumentController::addDocument(Document* document)
{
    if (!document || documents().contains(document))
        return;
    m_documents.append(document);
    emit documentAdded(document);
}

void DocumentController::removeDocument(Document* document)
{
    const qsizetype before = m_documents.size();
    m_documents.removeAll(document);
    // Also prunes entries whose document was deleted without being removed first.
    m_documents.removeAll(nullptr);
    if (m_documents.size() != before)
        emit documentRemoved(document);
}

Document* DocumentController::documentForUrl(const QUrl& url) const
{
    const QString path = canonicalPath(url);
    if (path.isEmpty())
        return nullptr;
    for (Document* d : documents()) {
        // Untitled documents have no URL and can't match a file.
        if (!d->fileUrl().isEmpty() && knownCanonicalPath(d->fileUrl()) == path)
            return d;
    }
    return nullptr;
}

QString DocumentController::knownCanonicalPath(const QUrl& url) const
{
    // Resolving a path asks the file system about each of its folders, and
    // every file opened or saved is compared with every open and recent
    // one: a batch over many files would resolve the same paths over and
    // over. (The file asked about is resolved afresh by the callers.) A path
    // that names no file yet is not kept: what it comes to name decides.
    const QString path = url.toLocalFile();
    if (const auto it = m_canonicalPaths.constFind(path); it != m_canonicalPaths.cend())
        return *it;
    bool resolved = false;
    const QString canonical = canonicalPath(url, &resolved);
    if (!resolved)
        return canonical;
    // Bounds the map in a long run. At 4096 entries all are dropped and the new path becomes the
    // only one; a dropped path just has to be resolved once more.
    if (m_canonicalPaths.size() >= 4096)
        m_canonicalPaths.clear();
    m_canonicalPaths.insert(path, canonical);
    return canonical;
}

Document* DocumentController::documentForWindow(const QWidget* window)
{
    // Walks outward through the parents, so a child widget or a sheet finds the document of the
    // window it belongs to. A controller without a document doesn't stop the walk, and a null
    // window gives null.
    for (const QWidget* w = window; w; w = w->parentWidget()) {
        if (WindowController* wc = WindowController::forWidget(w)) {
            if (wc->document())
                return wc->document();
        }
    }
    return nullptr;
}

void DocumentController::trackActiveWindow()
{
    QWidget* active = QApplication::activeWindow();
    if (!active)
        return;
    // Sheets and panels leave the main window as it was.
    if (Document* doc = documentForWindow(active)) {
        // Walks again to find the widget that supplied the document. When that is a parent of the
        // active sheet, the parent's window is remembered and not the sheet.
        for (QWidget* w = active; w; w = w->parentWidget()) {
            if (WindowController::forWidget(w) && WindowController::forWidget(w)->document() == doc) {
                m_mainWindow = w->window();
                break;
            }
        }
    }
}

QWidget* DocumentController::mainWindow() const
{
    // The tracking method isn't const, but the one member it changes is mutable, so a const caller
    // can still get an up-to-date answer.
    const_cast<DocumentController*>(this)->trackActiveWindow();
    // A hidden window no longer counts. Forgetting it makes currentDocument() null until a
    // document window is active again.
    if (m_mainWindow && !m_mainWindow->isVisible())
        m_mainWindow = nullptr;
    return m_mainWindow;
}

Document* DocumentController::currentDocument() const
{
    return documentForWindow(mainWindow());
}

Document* DocumentController::makeDocument(const QString& type)
{
    // The result must be a new heap object, because openDocument() deletes it when reading fails.
    if (m_factory)
        return m_factory(type);
    return new Document;
}

Document* DocumentController::openDocument(const QUrl& url, bool display, OpenCompletion completion)
{
    // A file that is already open is neither read again nor moved up in the recent list.
    if (Document* open = documentForUrl(url)) {
        if (display)
            open->showWindows();
        if (completion)
            completion(open, true, {});
        return open;
    }
    const QString name = QFileInfo(url.toLocalFile()).fileName();
    Error error;
    const QString type = typeForUrl(url);
    // Checked before any document is made, so a bad URL never reaches the factory. Existence comes
    // first: a missing file of an unknown type is reported as missing.
    if (!url.isLocalFile() || !QFileInfo::exists(url.toLocalFile())) {
        error = Error(QStringLiteral("PlatformKit"), -1,
            text("The document “%1” could not be opened.").arg(name), text("The file doesn't exist."));
    } else if (type.isEmpty()) {
        error = Error(QStringLiteral("PlatformKit"), -1,
            text("The document “%1” could not be opened.").arg(name),
            text("Files of this type cannot be opened."));
    }
    Document* doc = error.isNull() ? makeDocument(type) : nullptr;
    // The URL is rebuilt from the absolute path, so the document doesn't depend on the working
    // directory.
    if (doc
        && !doc->initWithContentsOfUrl(
            QUrl::fromLocalFile(QFileInfo(url.toLocalFile()).absoluteFilePath()), type, &error)) {
        delete doc;
        doc = nullptr;
        // A document may fail without filling in the error. runOpenPanel() shows only errors that
        // are not null, so a general one is supplied.
        if (error.isNull())
            error = Error(
                QStringLiteral("PlatformKit"), -1, text("The document “%1” could not be opened.").arg(name));
    }
    if (!doc) {
        if (completion)
            completion(nullptr, false, error);
        return nullptr;
    }
    // Slots of documentAdded run here, before the window controllers are made.
    addDocument(doc);
    noteNewRecentDocumentUrl(doc->fileUrl());
    if (display) {
        doc->makeWindowControllers();
        doc->showWindows();
    }
    if (completion)
        completion(doc, false, {});
    return doc;
}

Document* DocumentController::openUntitledDocument(bool display, Error* error)
{
    QString type;
    // The first writable type in registration order wins. If there is none, the document is made
    // with an empty type.
    for (const DocumentType& t : m_types) {
        if (t.writable) {
            type = t.identifier;
            break;
        }
    }
    Document* doc = makeDocument(type);
    if (!doc) {
        if (error)
            *error = Error(QStringLiteral("PlatformKit"), -1, text("A new document could not be made."));
        return nullptr;
    }
    doc->setFileType(type);
    addDocument(doc);
    if (display) {
        doc->makeWindowControllers();
        doc->showWindows();
    }
    return doc;
}

void DocumentController::noteNewRecentDocumentUrl(const QUrl& url)
{
    if (!url.isLocalFile())
        return;
    const QString path = canonicalPath(url);
    // Removing the old entry before prepending keeps one entry per file. With ten entries, noting
    // the fourth again moves it to the front and loses nothing; noting a new file makes eleven,
    // and the last is dropped.
    m_recent.erase(std::remove_if(m_recent.begin(), m_recent.end(),
                       [&](const QUrl& u) { return knownCanonicalPath(u) == path; }),
        m_recent.end());
    m_recent.prepend(QUrl::fromLocalFile(path));
    while (m_recent.size() > maximumRecentDocumentCount())
        m_recent.removeLast();
    if (m_saveRecent) {
        QStringList paths;
        for (const QUrl& u : m_recent)
            paths << u.toLocalFile();
        m_saveRecent(paths);
    }
    emit recentDocumentsChanged();
}

void DocumentController::setRecentDocumentsStore(
    std::function<QStringList()> load, std::function<void(const QStringList&)> save)
{
    // Taken over even when there is no load function; the current list then stays as it is.
    m_saveRecent = std::move(save);
    if (!load)
        return;
    m_recent.clear();
    for (const QString& p : load()) {
        // Empty and relative paths are skipped and don't use up places. Existence isn't checked,
        // so a file that is absent now stays listed.
        if (!p.isEmpty() && QDir::isAbsolutePath(p) && m_recent.size() < maximumRecentDocumentCount())
            m_recent.append(QUrl::fromLocalFile(p));
    }
    emit recentDocumentsChanged();
}

void DocumentController::clearRecentDocuments(QObject*)
{
    m_recent.clear();
    if (m_saveRecent)
        m_saveRecent({});
    emit recentDocumentsChanged();
}

void DocumentController::prepareOpenPanel(OpenPanel* panel)
{
    QStringList allowed;
    // Package extensions are left out here because the panel gets them separately below.
    for (const DocumentType& t : m_types) {
        if (!t.isPackage)
            allowed += t.extensions;
    }
    panel->setAllowedFileTypes(allowed);
    panel->setPackageExtensions(packageExtensions());
    panel->setAllowsMultipleSelection(true);
}

void DocumentController::presentOpenError(const Error& error)
{
    plat::presentError(nullptr, error);
}

void DocumentController::runOpenPanel(QWidget* window, std::function<void(const QList<Document*>&)> done)
{
    auto* panel = new OpenPanel(this);
    prepareOpenPanel(panel);
    QPointer<DocumentController> self(this);
    panel->beginSheet(window, [self, panel, done](int result) {
        // Copied out first, so the loop below no longer needs the panel.
        const QList<QUrl> urls = panel->urls();
        panel->deleteLater();
        QList<Document*> opened;
        if (self && result == Sheet::OK) {
            for (const QUrl& url : urls) {
                // Capturing opened by reference works because openDocument() calls the completion
                // before it returns. A failure doesn't stop the loop: if the second of three files
                // fails, its error is shown and opened holds the first and third.
                self->openDocument(url, true, [&](Document* doc, bool, const Error& error) {
                    if (doc)
                        opened.append(doc);
                    else if (!error.isNull())
                        self->presentOpenError(error);
                });
            }
        }
        // Also runs after a cancel, with an empty list.
        if (done)
            done(opened);
    });
}

void DocumentController::newDocument(QObject*)
{
    Error error;
    if (!openUntitledDocument(true, &error) && !error.isNull())
        presentOpenError(error);
}

void DocumentController::openDocument(QObject*)
{
    runOpenPanel(nullptr);
}

bool DocumentController::hasEditedDocuments() const
{
    for (Document* d : documents()) {
        if (d->isDocumentEdited())
            return true;
    }
    return false;
}

void DocumentController::closeAllDocuments(std::function<void(bool)> done)
{
    // Weak pointers, since a document may be deleted while an earlier one is still being asked;
    // closeNext() skips such entries.
    QList<QPointer<Document>> all;
    for (Document* d : documents())
        all.append(d);
    closeNext(all, std::move(done));
}

void DocumentController::closeNext(QList<QPointer<Document>> remaining, std::function<void(bool)> done)
{
    while (!remaining.isEmpty() && !remaining.first())
        remaining.removeFirst();
    if (remaining.isEmpty()) {
        // Looks at the list itself, so a document opened in the meantime, or still listed after
        // close(), gives false.
        if (done)
            done(documents().isEmpty());
        return;
    }
    QPointer<Document> doc = remaining.takeFirst();
    QPointer<DocumentController> self(this);
    // The answer may come later, so the next step is taken from the callback and its state is
    // captured by value. With A, B and C, if A agrees and B refuses, A is already closed,
    // done(false) runs and C isn't asked. If the controller is gone by then, done isn't called.
    doc->canClose([self, doc, remaining, done](bool ok) {
        if (!self)
            return;
        if (!ok) {
            if (done)
                done(false);
            return;
        }
        if (doc)
            doc->close();
        self->closeNext(remaining, done);
    });
}

} // namespace plat
