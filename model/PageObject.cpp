/*
 * Keeps one process-wide table of drawing-object decoders and one snapshot maker, both behind a
 * single mutex, so the model can create drawing objects without knowing their classes. Classes
 * register a decoder first; addArchivedClasses() later wraps those decoders for an unarchiver, so
 * a class registered after that call is missing from that registry. Separately, a per-thread
 * counter marks the time during which silent drawing copies are made.
 */
#include "model/PageObject.h"

#include "model/VRL_PDFPage.h"
#include "platform/store/KeyedUnarchiver.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace {

struct ArchivedClass
{
    VRL_PageObject::Decoder decoder;
    QStringList extraClasses;
};

QMutex& registryMutex()
{
    static QMutex m;
    return m;
}

QHash<QString, ArchivedClass>& archivedClasses()
{
    static QHash<QString, ArchivedClass> classes;
    return classes;
}

VRL_PageObject::PageSnapshotMaker& snapshotMaker()
{
    static VRL_PageObject::PageSnapshotMaker maker;
    return maker;
}

} // namespace

VRL_PageObject::~VRL_PageObject() = default;

namespace {

// A counter instead of a flag, because copies can nest: a drawingCopy() that calls
// silentDrawingCopy() on another object takes it through 0, 1, 2, 1, 0, and the thread stays
// silent until the outer copy is done.
thread_local int t_silentChanges = 0;

} // namespace

std::shared_ptr<VRL_PageObject> VRL_PageObject::silentDrawingCopy() const
{
    struct Silence
    {
        Silence() { ++t_silentChanges; }
        ~Silence() { --t_silentChanges; }
        Silence(const Silence&) = delete;
        Silence& operator=(const Silence&) = delete;
    } silence;
    // The copy is finished before silence is destroyed, and the destructor lowers the counter even
    // when drawingCopy() throws.
    return drawingCopy();
}

bool VRL_PageObject::changesAreSilent()
{
    return t_silentChanges > 0;
}

std::shared_ptr<VRL_PDFPage> VRL_PageObject::page() const
{
    return m_page.lock();
}

void VRL_PageObject::setPage(VRL_PDFPage* page)
{
    m_page = page ? page->sharedPage() : std::shared_ptr<VRL_PDFPage>();
}

void VRL_PageObject::registerArchivedClass(
    const QString& className, Decoder decoder, const QStringList& extraClasses)
{
    QMutexLocker lock(&registryMutex());
    // A second registration under the same name replaces the first.
    archivedClasses().insert(className, ArchivedClass { std::move(decoder), extraClasses });
}

bool VRL_PageObject::isArchivedClassRegistered(const QString& className)
{
    QMutexLocker lock(&registryMutex());
    return archivedClasses().contains(className);
}

void VRL_PageObject::addArchivedClasses(plat::KeyedClassRegistry& registry)
{
    // Copied under the lock and walked without it, so registerClass() does not run while the
    // non-recursive mutex is held.
    QHash<QString, ArchivedClass> classes;
    {
        QMutexLocker lock(&registryMutex());
        classes = archivedClasses();
    }
    QStringList extras;
    for (auto it = classes.cbegin(); it != classes.cend(); ++it) {
        const Decoder decoder = it.value().decoder;
        registry.registerClass(it.key(), [decoder](plat::KeyedUnarchiver& coder) -> QVariant {
            std::shared_ptr<VRL_PageObject> object = decoder ? decoder(coder) : nullptr;
            return object ? toVariant(object) : QVariant();
        });
        extras << it.value().extraClasses;
    }
    const plat::KeyedClassRegistry standard = plat::KeyedClassRegistry::standard().restrictedTo(extras);
    for (const QString& name : standard.classNames()) {
        // A name already in the registry keeps its decoder; the standard one just fills gaps.
        if (registry.contains(name))
            continue;
        if (const plat::KeyedDecoder* d = standard.decoderFor({ name }))
            registry.registerClass(name, *d);
    }
}

QVariant VRL_PageObject::toVariant(const std::shared_ptr<VRL_PageObject>& object)
{
    return QVariant::fromValue(object);
}

std::shared_ptr<VRL_PageObject> VRL_PageObject::fromVariant(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<std::shared_ptr<VRL_PageObject>>())
        return value.value<std::shared_ptr<VRL_PageObject>>();
    return nullptr;
}

void VRL_PageObject::setPageSnapshotMaker(PageSnapshotMaker maker)
{
    QMutexLocker lock(&registryMutex());
    snapshotMaker() = std::move(maker);
}

std::shared_ptr<VRL_PageObject> VRL_PageObject::makePageSnapshot(
    VRL_PDFPage& page, const QRectF& bounds, VRL_PDFPage& represented, plat::PDFDisplayBox box)
{
    PageSnapshotMaker maker;
    {
        QMutexLocker lock(&registryMutex());
        maker = snapshotMaker();
    }
    // Called after the lock is released, so a maker may itself use the class registry without a
    // deadlock.
    return maker ? maker(page, bounds, represented, box) : nullptr;
}
