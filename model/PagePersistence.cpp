/*
 * Turns the per-page records of a state archive into settings on the document's pages. The
 * allow-list functions name the classes an unarchiver may decode; restorePageData() then decodes
 * the record stored for each page index, which initWithCoder() builds, and copySettingsToPage()
 * hands it to the page. A flag beside the object list tells a record without a list from one with
 * an empty list. The record's fields share one mutex, which each accessor takes for itself.
 */
#include "model/PagePersistence.h"

#include "model/PageObject.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFFillerPage.h"
#include "platform/store/KeyedUnarchiver.h"

quint64 VRL_PDFFillerPage::rawIndexInDocument() const
{
    // A filler page reports no position, so callers must test for this value before using the
    // result as an index.
    return quint64(plat::PDFNotFound);
}

QString VRL_ExtraPDFPagePersistence::keyForPageIndex(quint64 index)
{
    return QStringLiteral("extraPersistentPDFPageData:%1").arg(index);
}

std::shared_ptr<VRL_ExtraPDFPagePersistence> VRL_ExtraPDFPagePersistence::initWithCoder(
    plat::KeyedUnarchiver& coder)
{
    auto record = std::make_shared<VRL_ExtraPDFPagePersistence>();
    record->setSourceName(coder.decodeString(QStringLiteral("sourceName")));
    record->setPrivateLabel(coder.decodeString(QStringLiteral("privateLabel")));
    // A missing or null entry leaves hasPageObjects() false, and the page keeps the objects it
    // has; an empty list sets it true and later replaces the page's list with an empty one.
    if (coder.containsValueForKey(QStringLiteral("pageObjects"))) {
        const QVariant value = coder.decodeObject(QStringLiteral("pageObjects"));
        if (value.isValid() && !value.isNull()) {
            VRL_PDFPage::PageObjectList objects;
            for (const QVariant& item : value.toList()) {
                // An item that is no drawing object is left out with a warning; the others still
                // load in their order.
                if (std::shared_ptr<VRL_PageObject> object = VRL_PageObject::fromVariant(item))
                    objects.append(object);
                else
                    coder.warn(QStringLiteral("A drawing object of a page record was skipped."));
            }
            record->setPageObjects(objects, true);
        }
    }
    return record;
}

void VRL_ExtraPDFPagePersistence::addArchivedClasses(plat::KeyedClassRegistry& registry)
{
    registry.registerClass(archivedClassName(),
        [](plat::KeyedUnarchiver& coder) -> QVariant { return QVariant::fromValue(initWithCoder(coder)); });
    VRL_PageObject::addArchivedClasses(registry);
}

plat::KeyedClassRegistry VRL_ExtraPDFPagePersistence::allowedClasses()
{
    plat::KeyedClassRegistry registry
        = plat::KeyedClassRegistry::standard().restrictedTo({ QStringLiteral("NSString"),
            QStringLiteral("NSMutableString"), QStringLiteral("NSArray"), QStringLiteral("NSMutableArray") });
    addArchivedClasses(registry);
    return registry;
}

plat::KeyedClassRegistry VRL_ExtraPDFPagePersistence::stateArchiveClasses()
{
    plat::KeyedClassRegistry registry = allowedClasses();
    const plat::KeyedClassRegistry standard = plat::KeyedClassRegistry::standard().restrictedTo(
        { QStringLiteral("NSNumber"), QStringLiteral("NSColor"), QStringLiteral("NSString"),
            QStringLiteral("NSMutableString"), QStringLiteral("NSArray"), QStringLiteral("NSMutableArray") });
    // Names that allowedClasses() already brought in, such as NSColor when a drawing class lists
    // it as an extra, keep the decoder they have.
    for (const QString& name : standard.classNames())
        if (!registry.contains(name))
            if (const plat::KeyedDecoder* decoder = standard.decoderFor({ name }))
                registry.registerClass(name, *decoder);
    return registry;
}

void VRL_ExtraPDFPagePersistence::copySettingsToPage(VRL_PDFPage& page) const
{
    // m_mutex must not be held here: it is not recursive, and each getter below locks it.
    page.setPrivSourceName(sourceName());
    page.setPrivateLabel(privateLabel());
    if (hasPageObjects()) {
        page.setPageObjects(pageObjects(), true);
        page.claimObjects();
    }
}

int VRL_ExtraPDFPagePersistence::restorePageData(plat::KeyedUnarchiver& unarchiver, VRL_PDFDocument& document)
{
    int applied = 0;
    const qint64 count = document.pageCount();
    // With 5 pages and records for indexes 0, 2 and 7, two records are applied and the key for 7
    // is not looked up.
    for (qint64 i = 0; i < count; ++i) {
        const QString key = keyForPageIndex(quint64(i));
        if (!unarchiver.containsValueForKey(key))
            continue;
        const QVariant value = unarchiver.decodeObject(key);
        // Once the unarchiver has failed the loop stops; pages already set stay set and are
        // counted.
        if (!unarchiver.isValid())
            break;
        const auto record = value.value<std::shared_ptr<VRL_ExtraPDFPagePersistence>>();
        const std::shared_ptr<VRL_PDFPage> page = document.varnelPageAtIndex(i);
        if (record && page) {
            record->copySettingsToPage(*page);
            ++applied;
        }
    }
    return applied;
}

QString VRL_ExtraPDFPagePersistence::sourceName() const
{
    std::lock_guard lock(m_mutex);
    return m_sourceName;
}

void VRL_ExtraPDFPagePersistence::setSourceName(const QString& name)
{
    std::lock_guard lock(m_mutex);
    m_sourceName = name;
}

QString VRL_ExtraPDFPagePersistence::privateLabel() const
{
    std::lock_guard lock(m_mutex);
    return m_privateLabel;
}

void VRL_ExtraPDFPagePersistence::setPrivateLabel(const QString& label)
{
    std::lock_guard lock(m_mutex);
    m_privateLabel = label;
}

VRL_PDFPage::PageObjectList VRL_ExtraPDFPagePersistence::pageObjects() const
{
    std::lock_guard lock(m_mutex);
    return m_pageObjects;
}

bool VRL_ExtraPDFPagePersistence::hasPageObjects() const
{
    std::lock_guard lock(m_mutex);
    return m_hasPageObjects;
}

void VRL_ExtraPDFPagePersistence::setPageObjects(const VRL_PDFPage::PageObjectList& objects, bool has)
{
    std::lock_guard lock(m_mutex);
    // The objects are dropped when has is false, so a list that is not empty implies that the flag
    // is true.
    m_pageObjects = has ? objects : VRL_PDFPage::PageObjectList();
    m_hasPageObjects = has;
}
