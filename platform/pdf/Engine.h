// The PDF engine: the MuPDF contexts shared by the PDF layer, the error type
// every MuPDF failure turns into, memory limits, and the factory registry
// through which the layer creates every document, page and annotation.
//
// The layer never creates a PDFDocument, PDFPage or PDFAnnotation with `new`
// of its own classes: it asks the registry. The program registers its
// document and page classes once at start-up (before the first document is
// opened) and its annotation classes by name; a document's delegate may map a
// platform annotation class name ("PDFAnnotationButtonWidget") to another
// registered name ("VRL_PDFAnnotationButtonWidget"). A subclass constructed
// directly creates as itself.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

namespace plat {

class PDFDocument;
class PDFPage;
class PDFAnnotation;

// A MuPDF failure (or a refused request of the layer) as a C++ exception.
class PDFError : public std::runtime_error
{
public:
    enum Code { Generic = 2, Memory = 1, Syntax = 3, Aborted = 6, Locked = 100, Range = 101, Limit = 102 };
    PDFError(int code, const QString& message);
    int code() const { return m_code; }
    QString message() const { return QString::fromUtf8(what()); }
    bool isCancelled() const { return m_code == Aborted; }

private:
    int m_code;
};

class Engine
{
public:
    using DocumentFactory = std::function<std::shared_ptr<PDFDocument>()>;
    using PageFactory = std::function<std::shared_ptr<PDFPage>()>;
    using AnnotationFactory = std::function<std::shared_ptr<PDFAnnotation>()>;

    // Sets up the root context (idempotent; every entry point calls it).
    static void initialize();
    // MuPDF's messages are logged once per kind and file, their repeats
    // counted: logs how many times each came again since the last flush, and
    // starts counting afresh (a message seen before is logged again).
    static void flushMessages();
    static QString version();

    // Upper bound of memory MuPDF may hold at once, all threads together;
    // an allocation beyond it fails and the operation throws PDFError::Memory.
    static void setMemoryLimit(std::size_t bytes);
    static std::size_t memoryLimit();
    static std::size_t memoryInUse();

    // Bound on what pages keep for reuse (display lists and page text), all
    // documents together, in estimated bytes; the least recently used go
    // first. Default 64 MiB (the drawings of some thousand plain pages: a
    // view going through a long document does not keep every page it
    // passed); 0 keeps nothing.
    static void setCacheLimit(std::size_t bytes);
    static std::size_t cacheLimit();
    static std::size_t cacheInUse();

    // How many times a thread asked for one of MuPDF's locks it already held
    // (let through: a plain lock would wait for itself for ever). Above 0
    // means a path that should not be.
    static quint64 lockReentries();

    // Largest bitmap the layer renders, in pixels (width * height).
    static void setMaxPixmapPixels(qint64 pixels);
    static qint64 maxPixmapPixels();

    // Whether a document checks the page objects of a large page tree on a
    // thread of its own once it is read (the default; see
    // PDFDocument::pageTreeChecked()). Off, a document checks them only when
    // asked (PDFDocument::pagesLostOnLoad()) and each page when it is first
    // asked for: for a process that reads a few pages and ends, which would
    // otherwise read every page object of the file.
    static void setChecksPageTreesInBackground(bool on);
    static bool checksPageTreesInBackground();

    // Factories. Passing an empty function restores the layer's own class.
    static void setDocumentFactory(DocumentFactory f);
    static void setPageFactory(PageFactory f);
    static std::shared_ptr<PDFDocument> newDocument();
    static std::shared_ptr<PDFPage> newPage();

    // Annotation classes by class name ("PDFAnnotationSquare",
    // "VRL_PDFAnnotationSquare", ...). The annotation kinds register their
    // platform names; the program registers its subclasses.
    static void registerAnnotationClass(const QString& className, AnnotationFactory f);
    static bool hasAnnotationClass(const QString& className);
    // Creates an instance of the class, or nullptr when none is registered.
    static std::shared_ptr<PDFAnnotation> newAnnotation(const QString& className);
};

} // namespace plat
