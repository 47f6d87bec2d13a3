/*
 * Checks that a widget property and a model key path stay in step in both directions, and that an
 * array controller shows a model's list as sorted, selectable rows. Item and Owner are key-value
 * models that publish their keys through a static table, while Controller is an ordinary QObject
 * reached through its property and notify signal. A typical case binds first, changes one side,
 * then reads the other, so the order of statements within a test matters.
 */
#include "platform/ui/Binding.h"
#include "platform/kv/KVObject.h"
#include "platform/kv/ValueTransformer.h"
#include "platform/ui/ArrayController.h"
#include "platform/ui/FormattedLineEdit.h"

#include "UiTestPrinters.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

#include <limits>
#include <memory>

using namespace plat;

namespace {

constexpr qint64 kNotFound = std::numeric_limits<qint64>::max();

// A model whose setters go through changeValue under the same key that kvTable lists, which is
// what lets bindings and controllers hear of a change. A setter that assigned its field directly
// would leave bound widgets showing the old value.
class Item : public KVObject
{
public:
    explicit Item(QString name = {}, int rotation = 0)
        : m_name(std::move(name))
        , m_rotation(rotation)
    {
    }

    const PropertyTable& kvTable() const override
    {
        // Built on the first call and then shared by all Items, so the accessors receive the
        // instance as an argument and must not capture one.
        static const PropertyTable table = PropertyTable::Builder<Item>()
                                               .property("name", &Item::name, &Item::setName)
                                               .property("rotation", &Item::rotation, &Item::setRotation)
                                               .property("layout", &Item::layout, &Item::setLayout)
                                               .property("shown", &Item::shown, &Item::setShown)
                                               .custom(
                                                   "note", [](const Item& i) { return i.m_note; },
                                                   [](Item& i, const QVariant& v) {
                                                       i.changeValue("note", i.m_note, v);
                                                       return true;
                                                   })
                                               .build();
        return table;
    }
    QString name() const { return m_name; }
    void setName(const QString& n) { changeValue("name", m_name, n); }
    int rotation() const { return m_rotation; }
    void setRotation(int r) { changeValue("rotation", m_rotation, r); }
    qint64 layout() const { return m_layout; }
    void setLayout(qint64 l) { changeValue("layout", m_layout, l); }
    bool shown() const { return m_shown; }
    void setShown(bool s) { changeValue("shown", m_shown, s); }
    // An int cannot hold nil, so a nil write to the rotation becomes 0, sent through the setter so
    // that the change is announced. Other keys keep the base class handling.
    void setNilValueForKey(const QString& key) override
    {
        if (key == QLatin1String("rotation"))
            setRotation(0);
        else
            KVObject::setNilValueForKey(key);
    }

private:
    QString m_name;
    int m_rotation = 0;
    qint64 m_layout = kNotFound;
    bool m_shown = false;
    QVariant m_note;
};

// Holds plain pointers and deletes none of them, so the caller keeps the Items alive for as long
// as they are used through the list or the current key.
class Owner : public KVObject
{
public:
    const PropertyTable& kvTable() const override
    {
        static const PropertyTable table
            = PropertyTable::Builder<Owner>()
                  .toMany("items", &Owner::countOfItems, &Owner::objectInItemsAtIndex, &Owner::insertItem,
                      &Owner::removeItem)
                  .property("current", &Owner::current, &Owner::setCurrent)
                  .build();
        return table;
    }
    int countOfItems() const { return int(m_items.size()); }
    Item* objectInItemsAtIndex(int i) const { return m_items.at(i); }
    // Changes the list and announces nothing itself. The tests therefore add items with
    // insertObject on the items key, which reaches this method through the table.
    void insertItem(Item* item, int i) { m_items.insert(i, item); }
    void removeItem(int i) { m_items.removeAt(i); }
    Item* current() const { return m_current; }
    void setCurrent(Item* c) { changeValue("current", m_current, c); }

    QList<Item*> m_items;
    Item* m_current = nullptr;
};

class Controller : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int zoom READ zoom WRITE setZoom NOTIFY zoomChanged)
public:
    int zoom() const { return m_zoom; }
    void setZoom(int z)
    {
        // An equal value ends here without a signal, so a binding that writes back what it has
        // just read cannot go round in circles.
        if (z == m_zoom)
            return;
        m_zoom = z;
        emit zoomChanged();
    }
signals:
    void zoomChanged();

private:
    int m_zoom = 100;
};

// Registers a forward and a reverse function under one name. Forward subtracts one and turns the
// sentinel into -1: 5 becomes 4. Reverse adds one and turns -1 back into the sentinel: 7 becomes
// 8. The sentinel is tested before the arithmetic, or it would come out as a huge number. Input
// that is no number gives an invalid QVariant in both directions.
void registerTransformer()
{
    ValueTransformers::registerNamed(
        "TestNotFoundTransformer",
        [](const QVariant& v) {
            bool ok = false;
            const qint64 n = v.toLongLong(&ok);
            if (!ok)
                return QVariant();
            return QVariant(n == kNotFound ? qint64(-1) : n - 1);
        },
        [](const QVariant& v) {
            bool ok = false;
            const qint64 n = v.toLongLong(&ok);
            if (!ok)
                return QVariant();
            return QVariant(n == -1 ? kNotFound : n + 1);
        });
}

} // namespace

TEST(Binding, TextFieldFollowsTheModelAndWritesBackWhenEditingEnds)
{
    Item item("first");
    QLineEdit edit;
    Binding* b = Binding::bind(&edit, {}, &item, "name");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->widgetProperty(), "text");
    EXPECT_EQ(edit.text(), "first");
    item.setName("second");
    EXPECT_EQ(edit.text(), "second");

    edit.setText("typed");
    EXPECT_EQ(item.name(), "second"); // not until editing ends
    emit edit.editingFinished();
    EXPECT_EQ(item.name(), "typed");

    BindingOptions continuous;
    continuous.continuouslyUpdatesValue = true;
    Binding::bind(&edit, "text", &item, "name", continuous);
    EXPECT_EQ(Binding::bindingFor(&edit)->keyPath(), "name");
    edit.setText("live");
    EXPECT_EQ(item.name(), "live");

    // One unbind must be enough after two binds: if either binding survived, the text would turn
    // to "unbound".
    Binding::unbind(&edit);
    item.setName("unbound");
    EXPECT_EQ(edit.text(), "live");
}

TEST(Binding, EmptyTextIsNilAndRefusedValuesAreReplaced)
{
    Item item("x", 45);
    QLineEdit edit;
    Binding* b = Binding::bind(&edit, "text", &item, "rotation");
    EXPECT_EQ(edit.text(), "45");
    // Counts refusals over the three edits that follow. A cleared field goes in as nil and becomes
    // 0, 90 converts, and ninety does not, so the model keeps 90, the field is put back to it and
    // the count ends at 1.
    QSignalSpy refused(b, &Binding::valueRefused);

    edit.setText("");
    emit edit.editingFinished();
    EXPECT_EQ(item.rotation(), 0); // the model's nil substitute
    EXPECT_EQ(edit.text(), "0");

    edit.setText("90");
    emit edit.editingFinished();
    EXPECT_EQ(item.rotation(), 90);

    edit.setText("ninety");
    emit edit.editingFinished();
    EXPECT_EQ(item.rotation(), 90);
    EXPECT_EQ(edit.text(), "90");
    EXPECT_EQ(refused.count(), 1);
}

TEST(Binding, NamedTransformerWorksBothWays)
{
    registerTransformer();
    Item item;
    QSpinBox spin;
    // Set before binding and reaching down to -1, because a spin box clamps to its range and would
    // otherwise show 0 for the missing layout.
    spin.setRange(-1, 100);
    BindingOptions o;
    o.valueTransformerName = "TestNotFoundTransformer";
    Binding::bind(&spin, {}, &item, "layout", o);
    EXPECT_EQ(spin.value(), -1); // not found
    item.setLayout(5);
    EXPECT_EQ(spin.value(), 4);
    spin.setValue(7);
    EXPECT_EQ(item.layout(), 8);
    spin.setValue(-1);
    EXPECT_EQ(item.layout(), kNotFound);

    // A transformer that cannot reverse makes the binding read-only.
    ValueTransformers::registerNamed("TestOneWay", [](const QVariant& v) { return QVariant(!v.toBool()); });
    // With shown false the negated value is true, so the box starts checked. Unchecking it must
    // not reach the model, as there is no function to turn the value back.
    QCheckBox check;
    o.valueTransformerName = "TestOneWay";
    Binding* b = Binding::bind(&check, "checked", &item, "shown", o);
    EXPECT_TRUE(b->isReadOnly());
    EXPECT_TRUE(check.isChecked());
    check.setChecked(false);
    EXPECT_FALSE(item.shown());
    item.setShown(true);
    EXPECT_FALSE(check.isChecked());
}

TEST(Binding, PlaceholderKeyPathsAndModelLifetime)
{
    auto owner = std::make_unique<Owner>();
    Item a("a"), bItem("b");
    owner->setCurrent(&a);
    QLineEdit edit;
    Binding::bind(&edit, "text", owner.get(), "current.name");
    EXPECT_EQ(edit.text(), "a");
    owner->setCurrent(&bItem); // the middle object changes
    EXPECT_EQ(edit.text(), "b");
    bItem.setName("b2");
    EXPECT_EQ(edit.text(), "b2");

    QLineEdit noteEdit;
    BindingOptions o;
    o.nullPlaceholder = QStringLiteral("No Value");
    Binding::bind(&noteEdit, "text", &a, "note", o);
    EXPECT_EQ(noteEdit.text(), "");
    EXPECT_EQ(noteEdit.placeholderText(), "No Value");
    a.setValueForKey(QStringLiteral("remark"), "note");
    EXPECT_EQ(noteEdit.text(), "remark");

    // Fetched before the owner goes, then used after it: the binding object outlives its model,
    // and commit reports false because there is nothing left to write to.
    Binding* b = Binding::bindingFor(&edit);
    owner.reset(); // the model goes away: the binding stays quiet
    edit.setText("after");
    EXPECT_FALSE(b->commit());
}

TEST(Binding, QObjectModelsAndFormattedFields)
{
    Controller c;
    QSpinBox spin;
    // A spin box stops at 99 by default, so the range is widened before binding; otherwise the
    // zoom of 100 could not be shown.
    spin.setRange(1, 1000);
    Binding::bind(&spin, {}, static_cast<QObject*>(&c), "zoom");
    EXPECT_EQ(spin.value(), 100);
    c.setZoom(250);
    EXPECT_EQ(spin.value(), 250);
    spin.setValue(50);
    EXPECT_EQ(c.zoom(), 50);

    // A formatted field binds its value (its user property).
    Item item("x", 12);
    FormattedLineEdit field;
    Binding* b = Binding::bind(&field, {}, &item, "rotation");
    EXPECT_EQ(b->widgetProperty(), "value");
    EXPECT_EQ(field.text(), "12");
    field.setText("30");
    field.commit();
    EXPECT_EQ(item.rotation(), 30);
}

TEST(ArrayController, ArrangesSortsAndKeepsSelectionByObject)
{
    Owner owner;
    Item c("c", 3), a("a", 1), b("b", 2);
    owner.insertObject(KVObject::toVariant(&c), 0, "items");
    owner.insertObject(KVObject::toVariant(&a), 1, "items");
    owner.insertObject(KVObject::toVariant(&b), 2, "items");
    ArrayController ctl;
    ctl.setColumns({ "name", "rotation" }, { "Name", "Rotation" });
    ctl.setContent(&owner, "items");
    EXPECT_EQ(ctl.rowCount(), 3);
    EXPECT_EQ(ctl.data(ctl.index(0, 0)).toString(), "c"); // content order without descriptors

    // b sits at row 2 now and at row 1 once the names are sorted to a, b, c. The selection follows
    // the object, so its index changes while the selected object does not.
    ASSERT_TRUE(ctl.setSelectedObjects({ KVObject::toVariant(&b) }));
    EXPECT_EQ(ctl.selectionIndexes(), QList<int> { 2 });
    ctl.sort(0, Qt::AscendingOrder); // a header click
    EXPECT_EQ(ctl.data(ctl.index(0, 0)).toString(), "a");
    EXPECT_EQ(ctl.data(ctl.index(2, 1)).toInt(), 3);
    EXPECT_EQ(ctl.selectionIndexes(), QList<int> { 1 }); // still b
    EXPECT_EQ(KVObject::fromVariant(ctl.selectedObjects().first()), &b);
    ctl.setSortDescriptors({ SortDescriptor("rotation", false) });
    EXPECT_EQ(ctl.data(ctl.index(0, 0)).toString(), "c");

    // Changes made to the model directly show up.
    Item d("d", 0);
    // The controller is still sorted by descending rotation, so d with 0 belongs after 3, 2 and 1,
    // at row 3.
    owner.insertObject(KVObject::toVariant(&d), 3, "items");
    EXPECT_EQ(ctl.rowCount(), 4);
    EXPECT_EQ(ctl.data(ctl.index(3, 0)).toString(), "d");
    QSignalSpy changed(&ctl, &ArrayController::dataChanged);
    a.setName("a2");
    EXPECT_GE(changed.count(), 1);

    // Editing through the view writes the model.
    EXPECT_TRUE(ctl.setData(ctl.index(0, 0), "c2"));
    EXPECT_EQ(c.name(), "c2");
}

TEST(ArrayController, InsertRemoveAndSelectionVeto)
{
    Owner owner;
    Item a("a"), b("b"), x("x");
    owner.insertObject(KVObject::toVariant(&a), 0, "items");
    owner.insertObject(KVObject::toVariant(&b), 1, "items");
    ArrayController ctl;
    ctl.setColumns({ "name" });
    ctl.setContent(&owner, "items");
    ctl.setSortDescriptors({ SortDescriptor("name", false) }); // b, a

    // A descending sort by name would place x first. The rows become b, x, a instead, because an
    // explicit position wins over the descriptors.
    ctl.insertObjectAtArrangedIndex(KVObject::toVariant(&x), 1);
    // Inserted where asked, not sorted in; selected; in the model's content.
    EXPECT_EQ(ctl.data(ctl.index(1, 0)).toString(), "x");
    EXPECT_EQ(ctl.selectionIndexes(), QList<int> { 1 });
    EXPECT_EQ(owner.countOfItems(), 3);

    QList<QList<int>> asked;
    bool allow = false;
    ctl.setSelectionShouldChange([&](const QList<int>& rows) {
        asked << rows;
        return allow;
    });
    EXPECT_FALSE(ctl.setSelectionIndexes({ 0, 2 }));
    EXPECT_EQ(ctl.selectionIndexes(), QList<int> { 1 });
    // A view's selection is vetoed the same way.
    QTableView view;
    view.setModel(&ctl);
    // Must follow setModel, which gives the view a fresh selection model of its own; with the
    // controller's one in place, selecting in the view reaches the veto.
    view.setSelectionModel(ctl.selectionModel());
    view.selectRow(0);
    EXPECT_EQ(ctl.selectionIndexes(), QList<int> { 1 });
    allow = true;
    view.selectRow(2);
    EXPECT_EQ(ctl.selectionIndexes(), QList<int> { 2 });
    EXPECT_EQ(asked.size(), 3);

    ctl.removeSelectedObjects();
    EXPECT_EQ(owner.countOfItems(), 2);
    EXPECT_EQ(ctl.rowCount(), 2);
    EXPECT_TRUE(ctl.selectionIndexes().isEmpty());

    ArrayController own;
    own.setAvoidsEmptySelection(true);
    // Filling the controller selects its first object, 3, because an empty selection is to be
    // avoided. Sorting then moves 3 to index 2, and the selection goes with it.
    own.setContent(QVariantList { 3, 1, 2 });
    own.setSortDescriptors({ SortDescriptor(QString(), true) });
    EXPECT_EQ(own.arrangedObjects(), (QVariantList { 1, 2, 3 }));
    EXPECT_EQ(own.selectionIndexes(), QList<int> { 2 }); // the first object, 3, stays selected
    own.addObject(0);
    EXPECT_EQ(own.arrangedObjects(), (QVariantList { 0, 1, 2, 3 }));
    EXPECT_EQ(own.selectionIndexes(), QList<int> { 0 });
}

#include "BindingTest.moc"
