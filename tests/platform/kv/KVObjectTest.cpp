/*
 * Tests objects whose properties are read, written and observed by name. Each class describes its
 * keys in a static table of getters, setters, dependencies and to-many accessors; a call by key
 * looks there, converts the value and runs the member. Observers are told of changes with old and
 * new values, directly, through dependent keys or along a key path, and they stay registered as
 * long as their token lives. The last tests use the same keys and values for named transformers
 * and for sorting.
 */
#include "platform/kv/KVObject.h"
#include "platform/base/Log.h"
#include "platform/kv/KeyPathObserver.h"
#include "platform/kv/SortDescriptor.h"
#include "platform/kv/ValueTransformer.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QRectF>

using namespace plat;

namespace {

// The test model with one property of each sort: a setter that announces its change, plain setters
// that do not, and two read-only values worked out from the bounds. Calling a plain setter
// directly tells no observer; the change has to go through setValueForKey for that.
class Shape : public KVObject
{
public:
    double rotation() const { return m_rotation; }
    // changeValue both stores the new value in the member and sends the notice, so the setter must
    // not assign the member itself.
    void setRotation(double r) { changeValue("rotation", m_rotation, r); } // announces itself
    QRectF bounds() const { return m_bounds; }
    void setBounds(const QRectF& r) { m_bounds = r; } // relies on automatic notices
    double area() const { return m_bounds.width() * m_bounds.height(); }
    // The limit is exclusive: an area of exactly 100 is not large.
    bool isLarge() const { return area() > 100; }
    QString name() const { return m_name; }
    void setName(const QString& n) { m_name = n; }
    int tiles() const { return m_tiles; }
    void setTiles(int n) { m_tiles = n; }

    // Called when nil is written to a key whose type cannot hold it. Tiles get 1 instead, and
    // other keys fall through to the base class, which logs and leaves the value alone. The nested
    // setValueForKey passes a real number, so it does not come back here.
    void setNilValueForKey(const QString& key) override
    {
        if (key == "tiles")
            setValueForKey(1, key);
        else
            KVObject::setNilValueForKey(key);
    }

    // Static, so that a subclass can name this table as its base without having an object.
    static const PropertyTable& table()
    {
        // Built on the first call and shared by all objects of the class. The dependencies form a
        // chain: bounds changes area, and area changes isLarge, so one write to bounds notifies
        // observers of both.
        static const PropertyTable t = PropertyTable::Builder<Shape>()
                                           .property("rotation", &Shape::rotation, &Shape::setRotation)
                                           .property("bounds", &Shape::bounds, &Shape::setBounds)
                                           .property("name", &Shape::name, &Shape::setName)
                                           .property("tiles", &Shape::tiles, &Shape::setTiles)
                                           .readOnly("area", &Shape::area)
                                           .readOnly("isLarge", &Shape::isLarge)
                                           .dependsOn("area", { "bounds" })
                                           .dependsOn("isLarge", { "area" })
                                           .build();
        return t;
    }
    const PropertyTable& kvTable() const override { return table(); }

private:
    double m_rotation = 0;
    QRectF m_bounds;
    QString m_name;
    // Starts at a value other than the substitute 1, so a nil write that did nothing would not
    // look like a successful one.
    int m_tiles = 4;
};

// Holds one main shape and an ordered list of shapes, with different ownership. The list owns its
// elements and deletes them on removal and in the destructor; the main shape and the view are only
// pointed to, and the tests keep those on the stack.
class Page : public KVObject
{
public:
    ~Page() override { qDeleteAll(m_shapes); }
    Shape* mainShape() const { return m_main; }
    void setMainShape(Shape* s) { changeValue("mainShape", m_main, s); }
    int countOfShapes() const { return int(m_shapes.size()); }
    // at() needs an index within the list, so the range has to be checked before the call. By key
    // this is done: index 2 of two elements gives an invalid value.
    Shape* objectInShapesAtIndex(int i) const { return m_shapes.at(i); }
    void insertObjectInShapesAtIndex(Shape* s, int i) { m_shapes.insert(i, s); }
    // Deletes the element at once. Whoever still has the pointer, such as an observer that kept
    // the old value, may compare it but not follow it.
    void removeObjectFromShapesAtIndex(int i) { delete m_shapes.takeAt(i); }
    QObject* view() const { return m_view; }
    void setView(QObject* v) { m_view = v; }

    const PropertyTable& kvTable() const override
    {
        static const PropertyTable t
            = PropertyTable::Builder<Page>()
                  .property("mainShape", &Page::mainShape, &Page::setMainShape)
                  .property("view", &Page::view, &Page::setView)
                  .toMany("shapes", &Page::countOfShapes, &Page::objectInShapesAtIndex,
                      &Page::insertObjectInShapesAtIndex, &Page::removeObjectFromShapesAtIndex)
                  .build();
        return t;
    }

private:
    Shape* m_main = nullptr;
    QList<Shape*> m_shapes;
    QObject* m_view = nullptr;
};

// A subclass inherits its base's keys.
class Oval : public Shape
{
public:
    int sides() const { return 0; }
    const PropertyTable& kvTable() const override
    {
        // Only the added key is listed; the base table passed to build() supplies rotation, bounds
        // and the others.
        static const PropertyTable t
            = PropertyTable::Builder<Oval>().readOnly("sides", &Oval::sides).build(&Shape::table());
        return t;
    }
};

} // namespace

TEST(KVObject, KeysReadAndWriteWithTypeChecks)
{
    // A subclass object is used on purpose, so the inherited keys and the added one are both
    // looked up through the same virtual table call.
    Oval s;
    EXPECT_TRUE(s.setValueForKey(12.5, "rotation"));
    EXPECT_EQ(s.rotation(), 12.5);
    EXPECT_TRUE(s.setValueForKey(QStringLiteral("7"), "rotation")); // converts like the platform
    EXPECT_EQ(s.valueForKey("rotation").toDouble(), 7.0);
    EXPECT_EQ(s.valueForKey("sides").toInt(), 0);
    EXPECT_TRUE(s.setValueForKey(QRectF(0, 0, 20, 10), "bounds"));
    // Area has no stored value: the getter multiplies 20 by 10 from the bounds just written.
    EXPECT_EQ(s.valueForKey("area").toDouble(), 200.0);

    LogCapture log;
    // Text that is no number is refused and the earlier 7 stays, unlike the text "7" above, which
    // converts.
    EXPECT_FALSE(s.setValueForKey(QStringLiteral("abc"), "rotation"));
    EXPECT_EQ(s.rotation(), 7.0);
    EXPECT_FALSE(s.setValueForKey(1, "area")); // read-only
    EXPECT_FALSE(s.setValueForKey(1, "noSuchKey"));
    EXPECT_FALSE(s.valueForKey("noSuchKey").isValid());
    EXPECT_TRUE(log.contains("noSuchKey"));
    // Keys come back in the order they were declared, with the read-only ones where the builder
    // added them.
    EXPECT_EQ(
        Shape::table().keys(), (QStringList { "rotation", "bounds", "name", "tiles", "area", "isLarge" }));
}

TEST(KVObject, NilGoesThroughTheHookForScalarsOnly)
{
    Shape s;
    // Set to 9 first, so that the 1 afterwards can only come from the hook and not from the
    // initial 4.
    s.setTiles(9);
    s.setValueForKey(QVariant(), "tiles"); // the subclass substitutes 1
    EXPECT_EQ(s.tiles(), 1);
    s.setRotation(30);
    LogCapture log;
    s.setValueForKey(QVariant(), "rotation"); // default hook: logged, unchanged
    EXPECT_EQ(s.rotation(), 30);
    EXPECT_TRUE(log.contains("rotation"));
    s.setName("x");
    s.setValueForKey(QVariant(), "name"); // strings take nil as empty
    // A nil write leaves a null string, which is stricter than an empty one: isNull() is false for
    // "".
    EXPECT_TRUE(s.name().isNull());
}

TEST(KVObject, ObserverGetsOldAndNewOncePerChange)
{
    Shape s;
    s.setRotation(10);
    QList<std::pair<double, double>> seen;
    Observation token = s.addObserver("rotation", [&](const KVChange& c) {
        EXPECT_EQ(c.object, &s);
        EXPECT_EQ(c.key, "rotation");
        seen.append({ c.oldValue.toDouble(), c.newValue.toDouble() });
    });
    s.setRotation(20); // the setter announces
    s.setValueForKey(30, "rotation"); // automatic notice plus the setter's own: still once
    s.setRotation(30); // unchanged value still notifies, as the platform does
    // Three writes give three notices, each old value being the new value before it. The write by
    // key would appear twice if the automatic notice and the setter's own were both sent.
    EXPECT_EQ(seen, (QList<std::pair<double, double>> { { 10, 20 }, { 20, 30 }, { 30, 30 } }));
    // Resetting the token ends the observation, so the write of 40 is not recorded.
    token.reset();
    s.setRotation(40);
    EXPECT_EQ(seen.size(), 3);
}

TEST(KVObject, DependentKeysFireWithTheirOwnValues)
{
    Shape s;
    QStringList seen;
    auto record = [&](const KVChange& c) {
        seen << QStringLiteral("%1:%2->%3").arg(c.key, c.oldValue.toString(), c.newValue.toString());
    };
    Observation a = s.addObserver("area", record);
    Observation b = s.addObserver("isLarge", record);
    s.setValueForKey(QRectF(0, 0, 5, 5), "bounds");
    s.setValueForKey(QRectF(0, 0, 20, 20), "bounds");
    // A 5 by 5 rectangle gives area 25, which is not over 100, so isLarge is announced as false to
    // false: dependent keys fire even when their value stays the same. A 20 by 20 one gives 400
    // and turns it true. For each write area comes before isLarge.
    EXPECT_EQ(
        seen, (QStringList { "area:0->25", "isLarge:false->false", "area:25->400", "isLarge:false->true" }));
}

TEST(KVObject, InitialOptionAndObserverRemovedDuringNotice)
{
    Shape s;
    s.setRotation(5);
    QList<double> seen;
    // Declared before the first observation because that one's callback captures it. The callback
    // already runs inside addObserver for the initial value, when this token is still empty.
    Observation second;
    Observation first = s.addObserver(
        "rotation",
        [&](const KVChange& c) {
            seen << c.newValue.toDouble();
            if (!c.initial)
                second.reset(); // a later observer removed during delivery
        },
        KVObserveInitial);
    second = s.addObserver("rotation", [&](const KVChange&) { seen << -1; });
    s.setRotation(6);
    // 5 is the initial delivery and 6 the change. No -1 appears, because the first callback
    // removes the second observer before its turn in the same notice.
    EXPECT_EQ(seen, (QList<double> { 5, 6 }));
    EXPECT_TRUE(first.isActive());
}

TEST(KVObject, ObservationOutlivingItsObjectIsHarmless)
{
    // Declared outside the block so that the observed object dies first. The token then reports
    // itself inactive, and resetting it must not reach for the dead object.
    Observation token;
    {
        Shape s;
        token = s.addObserver("rotation", [](const KVChange&) {});
        EXPECT_TRUE(s.hasObservers("rotation"));
    }
    EXPECT_FALSE(token.isActive());
    token.reset();
}

TEST(KVObject, CopiesCarryNoObservers)
{
    Shape s;
    int calls = 0;
    Observation t = s.addObserver("rotation", [&](const KVChange&) { ++calls; });
    // The copy takes the values but not the registrations, so changing it does not call the
    // original's observer.
    Shape copy = s;
    copy.setRotation(3);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(copy.hasObservers("rotation"));
}

TEST(KVObject, ToManyAccessAndIndexedNotices)
{
    Page page;
    QList<KVChange> changes;
    Observation t = page.addObserver("shapes", [&](const KVChange& c) { changes << c; });
    // These shapes go to the page when they are inserted, and it deletes them; the test must not.
    auto* a = new Shape;
    a->setName("a");
    auto* b = new Shape;
    b->setName("b");
    EXPECT_TRUE(page.insertObject(KVObject::toVariant(a), 0, "shapes"));
    // Inserting b at 0 pushes a to index 1, so the list is b, a. That is why index 0 reads as b
    // and the removal at index 1 below takes out a.
    EXPECT_TRUE(page.insertObject(KVObject::toVariant(b), 0, "shapes"));
    EXPECT_FALSE(page.insertObject(KVObject::toVariant(a), 5, "shapes")); // out of range
    EXPECT_EQ(page.countOf("shapes"), 2);
    EXPECT_EQ(KVObject::fromVariant(page.objectAtIndex("shapes", 0)), b);
    EXPECT_FALSE(page.objectAtIndex("shapes", 2).isValid());
    EXPECT_EQ(page.valueForKeyPath("shapes").toList().size(), 2);
    EXPECT_TRUE(page.removeObjectAtIndex(1, "shapes"));
    // Two insertions and one removal. The refused insertion at index 5 sends no notice.
    ASSERT_EQ(changes.size(), 3);
    EXPECT_EQ(changes[0].kind, KVChange::Kind::Insertion);
    EXPECT_EQ(changes[1].indexes, QList<int> { 0 });
    EXPECT_EQ(changes[2].kind, KVChange::Kind::Removal);
    EXPECT_EQ(changes[2].indexes, QList<int> { 1 });
    ASSERT_EQ(changes[2].oldValue.toList().size(), 1);
    // Only the pointer's value is compared here, since the page has already deleted the shape.
    EXPECT_EQ(
        KVObject::fromVariant(changes[2].oldValue.toList().first()), a); // the removed element (now deleted)
}

TEST(KVObject, KeyPathsThroughObjectsQObjectsAndMaps)
{
    Page page;
    Shape shape;
    shape.setRotation(45);
    // The page only points to this shape, so an object on the stack will do; the page's destructor
    // does not touch it.
    page.setMainShape(&shape);
    EXPECT_EQ(page.valueForKeyPath("mainShape.rotation").toDouble(), 45);
    EXPECT_TRUE(page.setValueForKeyPath(90, "mainShape.rotation"));
    EXPECT_EQ(shape.rotation(), 90);

    QObject view;
    view.setObjectName("canvas");
    // A property set by name on a QObject, holding a map, gives the path three kinds of step: key
    // table, QObject property and map entry.
    view.setProperty("dictionary", QVariantMap { { "PDFPrintAutoRotate", true } });
    page.setView(&view);
    EXPECT_EQ(page.valueForKeyPath("view.objectName").toString(), "canvas");
    EXPECT_EQ(page.valueForKeyPath("view.dictionary.PDFPrintAutoRotate").toBool(), true);
    EXPECT_TRUE(page.setValueForKeyPath(QStringLiteral("other"), "view.objectName"));
    EXPECT_EQ(view.objectName(), "other");
    // A step that finds nothing ends the path with an invalid value, and the remaining names are
    // not an error.
    EXPECT_FALSE(page.valueForKeyPath("view.missing.deeper").isValid());
    EXPECT_TRUE(page.setValueForKey(QVariant(), "mainShape")); // pointers take nil
    EXPECT_EQ(page.mainShape(), nullptr);
    // With the main shape now null the path stops in the middle and gives an invalid value instead
    // of following the pointer.
    EXPECT_FALSE(page.valueForKeyPath("mainShape.rotation").isValid());
}

TEST(KeyPathObserver, MovesToTheNewMiddleObject)
{
    Page page;
    Shape first, second;
    first.setRotation(1);
    second.setRotation(2);
    page.setMainShape(&first);
    QList<std::pair<QVariant, QVariant>> seen;
    // Declared after the page and both shapes, so it is destroyed before the objects it watches.
    KeyPathObserver observer(&page, "mainShape.rotation", [&](const QVariant& o, const QVariant& n) {
        seen.append({ o, n });
    });
    EXPECT_EQ(observer.value().toDouble(), 1);
    first.setRotation(10);
    page.setMainShape(&second);
    first.setRotation(11); // no longer on the path
    second.setRotation(20);
    page.setMainShape(nullptr);
    // The four notices are 1 to 10, 10 to 2 on the switch to the second shape, 2 to 20, and 20 to
    // nothing when the main shape is cleared. Setting the first shape to 11 adds none, since the
    // observer has moved off it.
    ASSERT_EQ(seen.size(), 4);
    EXPECT_EQ(seen[0].second.toDouble(), 10);
    EXPECT_EQ(seen[1].first.toDouble(), 10);
    EXPECT_EQ(seen[1].second.toDouble(), 2);
    EXPECT_EQ(seen[2].second.toDouble(), 20);
    EXPECT_FALSE(seen[3].second.isValid());
}

TEST(ValueTransformers, NamedRegistryAndBuiltIns)
{
    // The program's transformer: -1 (not found) <-> nil, n <-> n+1.
    ValueTransformers::registerNamed(
        "MinusOneNotFoundElsePlusOneTransformer",
        [](const QVariant& v) { return v.toLongLong() == -1 ? QVariant() : QVariant(v.toLongLong() + 1); },
        [](const QVariant& v) {
            return v.isValid() ? QVariant(v.toLongLong() - 1) : QVariant(qlonglong(-1));
        });
    auto t = ValueTransformers::named("MinusOneNotFoundElsePlusOneTransformer");
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->allowsReverseTransformation());
    // The value -1 becomes an invalid variant, not a zero, and the reverse direction turns that
    // back into -1.
    EXPECT_FALSE(t->transformedValue(qlonglong(-1)).isValid());
    EXPECT_EQ(t->transformedValue(qlonglong(4)).toLongLong(), 5);
    EXPECT_EQ(t->reverseTransformedValue(QVariant()).toLongLong(), -1);
    EXPECT_EQ(t->reverseTransformedValue(qlonglong(5)).toLongLong(), 4);

    EXPECT_FALSE(ValueTransformers::named("NoSuchTransformer"));
    EXPECT_EQ(ValueTransformers::named("NSNegateBoolean")->transformedValue(true).toBool(), false);
    EXPECT_TRUE(ValueTransformers::named("NSIsNil")->transformedValue(QVariant()).toBool());
    // A variant that holds a null object pointer counts as nil too, just like an invalid variant.
    EXPECT_TRUE(ValueTransformers::named("NSIsNil")->transformedValue(KVObject::toVariant(nullptr)).toBool());
    EXPECT_TRUE(ValueTransformers::named("NSIsNotNil")->transformedValue(3).toBool());
    EXPECT_FALSE(ValueTransformers::named("NSIsNotNil")->allowsReverseTransformation());
    // The registry is shared by the process, so the test takes its entry out again and checks that
    // the name is no longer found.
    ValueTransformers::unregisterNamed("MinusOneNotFoundElsePlusOneTransformer");
    EXPECT_FALSE(ValueTransformers::named("MinusOneNotFoundElsePlusOneTransformer"));
}

TEST(SortDescriptor, SortsByKeyPathsStablyWithComparators)
{
    // The shapes are owned here, while the list holds only pointers to them. The vector is
    // declared first and so outlives the list.
    std::vector<std::unique_ptr<Shape>> shapes;
    QVariantList list;
    const QList<std::pair<QString, double>> data { { "b", 2 }, { "a", 2 }, { "c", 1 }, { "B", 3 },
        { "", 1 } };
    for (const auto& [name, rotation] : data) {
        shapes.push_back(std::make_unique<Shape>());
        shapes.back()->setName(name);
        shapes.back()->setRotation(rotation);
        list << KVObject::toVariant(shapes.back().get());
    }
    auto names = [&] {
        QStringList out;
        for (const QVariant& v : list)
            out << KVObject::fromVariant(v)->valueForKey("name").toString();
        return out;
    };
    SortDescriptor::sort(list, { SortDescriptor("rotation"), SortDescriptor("name", false) });
    // Rotation comes first, upwards: c and "" have 1, b and a have 2, B has 3. Within equal
    // rotations the name runs downwards, which puts c before "" and b before a.
    EXPECT_EQ(names(), (QStringList { "c", "", "b", "a", "B" }));
    SortDescriptor::sort(list, { SortDescriptor("name") });
    // The default comparison of text is case-sensitive, so the capital B sorts ahead of a.
    EXPECT_EQ(names(), (QStringList { "", "B", "a", "b", "c" }));
    SortDescriptor caseless("name", true, [](const QVariant& a, const QVariant& b) {
        return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
    });
    SortDescriptor::sort(list, { caseless.reversed() });
    // To this comparator B and b are equal, so the stable sort leaves them as the previous sort
    // had them, B first, even though the order is reversed.
    EXPECT_EQ(names(), (QStringList { "c", "B", "b", "a", "" }));
    // An invalid value sorts before a number. In the next check the numbers are compared as
    // fractions; cut down to whole numbers, 2.5 and 2 would be equal.
    EXPECT_EQ(SortDescriptor::compareValues(QVariant(), 1), -1);
    EXPECT_EQ(SortDescriptor::compareValues(2.5, 2), 1);
}
