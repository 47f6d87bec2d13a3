// VRL_PageObject: a drawing object as the page sees it. The drawing objects
// (VRL_Shape and its kinds, in shapes/) derive from it; a page keeps its
// objects as VRL_PageObjects in drawing order and knows nothing else of them.
//
// An object refers to its page weakly. Keyed archiving goes through a class
// registry: every drawing-object class registers its archived class name, the
// class chain it writes and a decoder, so that the page records of a document
// package can decode the objects they hold, and only those classes.
#pragma once

#include "platform/kv/KVObject.h"
#include "platform/pdf/PDFTypes.h"

#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace plat {
class PageCanvas;
class KeyedArchiver;
class KeyedUnarchiver;
class KeyedClassRegistry;
} // namespace plat

class VRL_PDFPage;

class VRL_PageObject : public plat::KVObject, public std::enable_shared_from_this<VRL_PageObject>
{
public:
    VRL_PageObject() = default;
    ~VRL_PageObject() override;

    // The page the object lies on (held weakly), or nullptr.
    std::shared_ptr<VRL_PDFPage> page() const;
    // Takes a weak reference to the page (nullptr clears it).
    virtual void setPage(VRL_PDFPage* page);
    void setPage(const std::shared_ptr<VRL_PDFPage>& page) { setPage(page.get()); }

    // A deep copy with all attributes, not bound to any page list (it keeps
    // this object's page until the caller gives it another).
    virtual std::shared_ptr<VRL_PageObject> copy() const = 0;
    // The copy a drawing thread draws in the object's place: as it shows on
    // the page now (an object being edited in place leaves out what its
    // editor shows over it).
    virtual std::shared_ptr<VRL_PageObject> drawingCopy() const { return copy(); }
    // drawingCopy() made without a word: a copy taken to draw a page (the
    // canvas, a thumbnail, a page image) is no change of the page, and
    // announcing one would ask for the next drawing, for ever.
    std::shared_ptr<VRL_PageObject> silentDrawingCopy() const;
    // Whether the objects' changes on this thread go unannounced now (a
    // drawing copy is being made).
    static bool changesAreSilent();
    // Draws the object in page coordinates.
    virtual void drawWithBox(plat::PageCanvas& canvas, plat::PDFDisplayBox box) = 0;
    // The unrotated bounds in page coordinates.
    virtual QRectF bounds() const = 0;
    // Stroke style, undoably; 0 means no stroke.
    virtual void setStrokeStyle(unsigned style) = 0;

    // Whether this is exactly a plain text box (not a kind derived from it):
    // the page ends its in-place editing before removing it.
    virtual bool isPlainTextBox() const { return false; }

    // ---- keyed archiving
    // The class chain written into archives, most specific first
    // (e.g. {"VRL_Rectangle", "VRL_Shape", "NSObject"}).
    virtual QStringList archivedClassChain() const { return {}; }
    // Writes the object's keys into the coder (whose current object is this one).
    virtual void encodeWithCoder(plat::KeyedArchiver&) const { }

    using Decoder = std::function<std::shared_ptr<VRL_PageObject>(plat::KeyedUnarchiver&)>;
    // Registers a drawing-object class by its archived name (thread-safe).
    // Classes the objects' records contain besides themselves (colours, paths,
    // attributed strings, ...) are named in extraClasses so that the page
    // record's allow-list admits them.
    static void registerArchivedClass(
        const QString& className, Decoder decoder, const QStringList& extraClasses = {});
    static bool isArchivedClassRegistered(const QString& className);
    // Adds every registered drawing-object class (and their extra classes from
    // the standard registry) to an unarchiver's allow-list.
    static void addArchivedClasses(plat::KeyedClassRegistry& registry);
    // A decoder's result: the object wrapped for the unarchiver, and back.
    static QVariant toVariant(const std::shared_ptr<VRL_PageObject>& object);
    static std::shared_ptr<VRL_PageObject> fromVariant(const QVariant& value);

    // ---- detached page contents
    // Makes the drawing object that draws a snapshot of `represented`'s
    // content in its box (its annotations not shown) over bounds, on `page`.
    // The drawing objects register the maker; without one, nullptr.
    using PageSnapshotMaker = std::function<std::shared_ptr<VRL_PageObject>(
        VRL_PDFPage& page, const QRectF& bounds, VRL_PDFPage& represented, plat::PDFDisplayBox box)>;
    static void setPageSnapshotMaker(PageSnapshotMaker maker);
    static std::shared_ptr<VRL_PageObject> makePageSnapshot(
        VRL_PDFPage& page, const QRectF& bounds, VRL_PDFPage& represented, plat::PDFDisplayBox box);

private:
    std::weak_ptr<VRL_PDFPage> m_page;
};

Q_DECLARE_METATYPE(std::shared_ptr<VRL_PageObject>)
