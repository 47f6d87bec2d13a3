// VRL_ExtraPDFPagePersistence: the record of one page in a document package's
// state archive: what a plain PDF cannot hold of a page (its source name, its
// raw label with variables, its drawing objects). Records are read when a
// package is opened and applied to the pages; the program never writes them.
//
// Archived form: under "extraPersistentPDFPageData:<page index>", an object of
// class "VRL_ExtraPDFPagePersistence" with the keys "sourceName",
// "privateLabel" and "pageObjects" (each may be missing).
#pragma once

#include "model/VRL_PDFPage.h"
#include "platform/kv/KVObject.h"

#include <QMetaType>
#include <QString>
#include <memory>
#include <mutex>

namespace plat {
class KeyedClassRegistry;
class KeyedUnarchiver;
} // namespace plat

class VRL_PDFDocument;

class VRL_ExtraPDFPagePersistence : public plat::KVObject
{
public:
    VRL_ExtraPDFPagePersistence() = default;

    static QString archivedClassName() { return QStringLiteral("VRL_ExtraPDFPagePersistence"); }
    // The archive key of the record of the page at a zero-based index.
    static QString keyForPageIndex(quint64 index);

    // Reads the three keys of the object being decoded.
    static std::shared_ptr<VRL_ExtraPDFPagePersistence> initWithCoder(plat::KeyedUnarchiver& coder);
    // Adds the record's class, the drawing-object classes and what they hold
    // to an unarchiver's allow-list.
    static void addArchivedClasses(plat::KeyedClassRegistry& registry);
    // The allow-list of a page-record archive: the record, strings, lists and
    // the drawing objects; nothing else is decoded.
    static plat::KeyedClassRegistry allowedClasses();
    // The allow-list of a document package's whole state archive: the page
    // records, and the numbers, colours, strings and lists of its settings.
    // Anything else decodes as none.
    static plat::KeyedClassRegistry stateArchiveClasses();

    // Applies the record to the page: source name and raw label (also when
    // none, no undo), and, when the record has objects, its list becomes the
    // page's list and the page claims them.
    void copySettingsToPage(VRL_PDFPage& page) const;

    // For each page of the document, decodes the record under its key and
    // applies it; records beyond the page count are not read. Returns the
    // number of records applied.
    static int restorePageData(plat::KeyedUnarchiver& unarchiver, VRL_PDFDocument& document);

    QString sourceName() const;
    void setSourceName(const QString& name);
    QString privateLabel() const;
    void setPrivateLabel(const QString& label);
    VRL_PDFPage::PageObjectList pageObjects() const;
    bool hasPageObjects() const;
    void setPageObjects(const VRL_PDFPage::PageObjectList& objects, bool has = true);

private:
    mutable std::mutex m_mutex;
    QString m_sourceName;
    QString m_privateLabel;
    VRL_PDFPage::PageObjectList m_pageObjects;
    bool m_hasPageObjects = false;
};

Q_DECLARE_METATYPE(std::shared_ptr<VRL_ExtraPDFPagePersistence>)
