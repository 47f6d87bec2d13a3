/*
 * Turns drawing objects into keyed-archive bytes and back. A one-time registration ties the name
 * of each kind to an encoder, a decoder and a wrapper. On the way out, the object's class name
 * picks the wrapper, whose value type leads the archiver to the encoder of that kind and so to
 * encodeWithCoder(). On the way in, the registered decoder makes a bare object and fills it
 * through initWithCoder(). VRL_shapeFromValue() does not register anything itself; the other entry
 * points do so first.
 */
#include "shapes/ShapeArchiving.h"

#include "platform/store/KeyedArchiver.h"
#include "platform/store/KeyedUnarchiver.h"
#include "shapes/ImageShape.h"
#include "shapes/Line.h"
#include "shapes/ObjectGroup.h"
#include "shapes/PDFPageShape.h"
#include "shapes/PolyLine.h"
#include "shapes/Shape.h"
#include "shapes/ShapeKinds.h"
#include "shapes/TextBox.h"

#include <QHash>
#include <QMutex>

#include <functional>
#include <mutex>

namespace {

// One value type per kind, so that the archiver writes each with its own
// class chain.
template <class T> struct ArchivedShape
{
    // Shared ownership keeps the object alive for as long as a QVariant holds this value.
    std::shared_ptr<const VRL_Shape> shape;
};

using Wrap = std::function<QVariant(const std::shared_ptr<const VRL_Shape>&)>;

QHash<QString, Wrap>& wrappers()
{
    static QHash<QString, Wrap> table;
    return table;
}

QMutex& wrappersMutex()
{
    static QMutex m;
    return m;
}

// The classes the records of drawing objects hold besides the objects.
QStringList archivedValueClasses()
{
    return { QStringLiteral("NSColor"), QStringLiteral("NSArray"), QStringLiteral("NSMutableArray"),
        QStringLiteral("NSNumber"), QStringLiteral("NSString"), QStringLiteral("NSMutableString"),
        QStringLiteral("NSData"), QStringLiteral("NSMutableData"), QStringLiteral("NSBezierPath"),
        QStringLiteral("NSAttributedString"), QStringLiteral("NSMutableAttributedString"),
        QStringLiteral("NSTextStorage"), QStringLiteral("NSFont"), QStringLiteral("NSParagraphStyle"),
        QStringLiteral("NSMutableParagraphStyle"), QStringLiteral("NSTextTab"),
        QStringLiteral("NSDictionary"), QStringLiteral("NSMutableDictionary"), QStringLiteral("NSImage"),
        QStringLiteral("NSBitmapImageRep"), QStringLiteral("NSPDFImageRep"), QStringLiteral("NSEPSImageRep"),
        QStringLiteral("NSValue"), QStringLiteral("NSURL"), QStringLiteral("NSNull") };
}

template <class T> void registerKind()
{
    // A throwaway bare object supplies the chain, so T needs a default constructor and must
    // override classChain(): an inherited chain would register T under its base's name and replace
    // the base's wrapper.
    const QStringList chain = T().classChain();
    plat::KeyedArchiver::registerEncoder(QMetaType::fromType<ArchivedShape<T>>(), chain,
        [](const QVariant& value, plat::KeyedArchiver& coder) {
            const auto ref = value.value<ArchivedShape<T>>();
            if (ref.shape)
                ref.shape->encodeWithCoder(coder);
        });
    auto decode = [](plat::KeyedUnarchiver& coder) -> std::shared_ptr<VRL_PageObject> {
        auto s = std::make_shared<T>();
        s->initWithCoder(coder);
        return s;
    };
    VRL_PageObject::registerArchivedClass(chain.first(), decode, archivedValueClasses());
    // The same decoder serves both registries; here its result is wrapped in a QVariant, as this
    // one deals in values.
    plat::KeyedClassRegistry::registerStandardClass(chain.first(),
        [decode](plat::KeyedUnarchiver& coder) { return VRL_PageObject::toVariant(decode(coder)); });
    QMutexLocker lock(&wrappersMutex());
    // The key equals className(), the first entry of the chain, which VRL_archiveValue() looks up.
    wrappers().insert(chain.first(), [](const std::shared_ptr<const VRL_Shape>& s) {
        return QVariant::fromValue(ArchivedShape<T> { s });
    });
}

} // namespace

void VRL_registerShapeClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        registerKind<VRL_Shape>();
        registerKind<VRL_Rectangle>();
        registerKind<VRL_Oval>();
        registerKind<VRL_Polygon>();
        registerKind<VRL_FreehandSketch>();
        registerKind<VRL_Line>();
        registerKind<VRL_PolyLine>();
        registerKind<VRL_ObjectGroup>();
        registerKind<VRL_ImageShape>();
        registerKind<VRL_PDFPageShape>();
        registerKind<VRL_TextBox>();
        // Pages turn their content into an embedded page object when it is
        // detached for free rotation.
        VRL_PageObject::setPageSnapshotMaker(
            [](VRL_PDFPage& page, const QRectF& bounds, VRL_PDFPage& represented,
                plat::PDFDisplayBox box) -> std::shared_ptr<VRL_PageObject> {
                // The box's part of the page fills the bounds at its own
                // size: detaching changes nothing that shows.
                auto shape = VRL_PDFPageShape::create(page.sharedPage(), bounds, represented);
                shape->setDisplayBox(qint64(box));
                return shape;
            });
    });
}

QVariant VRL_archiveValue(const std::shared_ptr<const VRL_Shape>& shape)
{
    if (!shape)
        return QVariant();
    // Must come before the lock below: registerKind() takes the same non-recursive mutex, so a
    // first call made while holding it would deadlock.
    VRL_registerShapeClasses();
    Wrap wrap;
    {
        QMutexLocker lock(&wrappersMutex());
        // The wrapper is copied out so that it runs after the lock is released. An unregistered
        // class name yields an empty function, and the result is then an invalid QVariant.
        wrap = wrappers().value(shape->className());
    }
    return wrap ? wrap(shape) : QVariant();
}

std::shared_ptr<VRL_Shape> VRL_shapeFromValue(const QVariant& value)
{
    // A page object that is not a VRL_Shape becomes null in the cast.
    return std::dynamic_pointer_cast<VRL_Shape>(VRL_PageObject::fromVariant(value));
}

QByteArray VRL_archivedShapes(const QList<std::shared_ptr<VRL_Shape>>& shapes)
{
    VRL_registerShapeClasses();
    QVariantList list;
    // A null entry still adds an invalid QVariant, so the list keeps its length and order.
    for (const auto& s : shapes)
        list << VRL_archiveValue(s);
    const plat::PlistWriteResult r = plat::KeyedArchiver::archivedDataWithRootObject(list);
    return r.bytes;
}

QList<std::shared_ptr<VRL_Shape>> VRL_unarchivedShapes(const QByteArray& data, QString* error)
{
    VRL_registerShapeClasses();
    const plat::KeyedDecodeResult r = plat::unarchiveRootObject(data);
    // Written on every call, so a caller's earlier text is replaced even when decoding succeeds.
    if (error)
        *error = r.error;
    QList<std::shared_ptr<VRL_Shape>> out;
    // Entries that yield no shape are dropped: three values with one of another type give two
    // objects, so positions may shift against the archived list.
    for (const QVariant& v : r.value.toList())
        if (auto s = VRL_shapeFromValue(v))
            out << s;
    return out;
}
