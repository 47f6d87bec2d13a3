/*
 * Exercises the keyed archive reader and writer from three sides: decoding stored fixtures,
 * reading back what KeyedArchiver writes, and giving unarchiveRootObject hand-built or corrupted
 * bytes. Decoded values arrive as QVariants in a KeyedDecodeResult. Its error marks a failed
 * decode, while its warnings can tell of classes passed over with ok() still true, so the tests
 * check the value as well as ok(). RawArchive lays out an object table by index, which lets a test
 * place bad references exactly where it wants them.
 */
#include "platform/store/CocoaDecoders.h"
#include "platform/store/KeyedArchiver.h"
#include "platform/store/KeyedUnarchiver.h"

#include "tests/support/Corpus.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

#include <random>

using namespace plat;

namespace {

QByteArray fixture(const char* name)
{
    QFile f(varnel::test::testDataPath(QStringLiteral("store/") + QLatin1String(name)));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// The emptiness check is non-fatal because ASSERT macros need a function returning void. Decoding
// therefore still runs on empty data, and the caller's own ASSERT on ok() is what stops the test.
KeyedDecodeResult decodeFixture(const char* name)
{
    const QByteArray data = fixture(name);
    EXPECT_FALSE(data.isEmpty()) << name;
    return unarchiveRootObject(data);
}

// An archive in Apple's layout built by hand: objects[0] is "$null".
struct RawArchive
{
    // References are indexes into this list, so entries are only appended and an index stays valid
    // once add has returned it. With one entry present from the start, the first add returns 1.
    PlistArray objects { PlistValue(QStringLiteral("$null")) };

    quint64 add(PlistValue v)
    {
        objects.push_back(std::move(v));
        return objects.size() - 1;
    }
    quint64 cls(const QString& name)
    {
        PlistDict d;
        d.insert(QStringLiteral("$classname"), name);
        d.insert(
            QStringLiteral("$classes"), PlistValue(PlistArray { PlistValue(name), PlistValue("NSObject") }));
        return add(PlistValue(d));
    }
    static PlistValue uid(quint64 i) { return PlistValue(PlistUid { i }); }
    // The root index is not checked against the list, so a test can ask for a root such as 5000
    // that has no entry.
    QByteArray bytes(quint64 root) const
    {
        PlistDict top;
        top.insert(QStringLiteral("root"), uid(root));
        PlistDict a;
        a.insert(QStringLiteral("$archiver"), PlistValue("NSKeyedArchiver"));
        a.insert(QStringLiteral("$version"), PlistValue(qint64(100000)));
        a.insert(QStringLiteral("$top"), PlistValue(top));
        a.insert(QStringLiteral("$objects"), PlistValue(objects));
        return Plist::write(PlistValue(a), PlistFormat::Binary).bytes;
    }
};

// Only builds the dictionary; the caller adds it to a RawArchive. The references are bare numbers
// that may name entries not added yet, or the array itself, which is how the cycle and nesting
// cases are made.
PlistDict arrayObject(quint64 cls, std::initializer_list<quint64> refs)
{
    PlistArray a;
    for (quint64 r : refs)
        a.push_back(RawArchive::uid(r));
    PlistDict d;
    d.insert(QStringLiteral("NS.objects"), PlistValue(a));
    d.insert(QStringLiteral("$class"), RawArchive::uid(cls));
    return d;
}

} // namespace

TEST(KeyedUnarchiver, DecodesFoundationClassesMadeWithPlistlib)
{
    const KeyedDecodeResult r = decodeFixture("foundation.archive");
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    const QVariantMap m = r.value.toMap();
    EXPECT_EQ(m.value("title").toString(), QStringLiteral("Handbook"));
    EXPECT_EQ(m.value("count").toLongLong(), 12);
    EXPECT_DOUBLE_EQ(m.value("ratio").toDouble(), 0.75);
    EXPECT_EQ(m.value("flag").typeId(), QMetaType::Bool);
    // The explicit length keeps the leading zero byte, at which a C string would end.
    EXPECT_EQ(m.value("blob").toByteArray(), QByteArray("\0\1\2", 3));
    const QVariantList list = m.value("list").toList();
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].toString(), QStringLiteral("a"));
    EXPECT_EQ(list[1].toLongLong(), 2);
    EXPECT_FALSE(list[2].isValid()); // $null
    EXPECT_EQ(m.value("date").toDateTime(), QDateTime(QDate(2012, 3, 9), QTime(15, 33, 20, 500), Qt::UTC));
    EXPECT_EQ(m.value("url").toUrl().toLocalFile(), QStringLiteral("/tmp/a b.pdf"));
    EXPECT_EQ(m.value("rect").toRectF(), QRectF(1, 2, 30.5, 40));
    EXPECT_EQ(m.value("range").value<StringRange>(), (StringRange { 3, 9 }));
    EXPECT_EQ(m.value("mutable").toString(), QStringLiteral("editable"));
    EXPECT_EQ(m.value("mdata").toByteArray(), QByteArray("xyz"));
}

TEST(KeyedUnarchiver, DecodesColoursOfEveryColourSpace)
{
    const KeyedDecodeResult r = decodeFixture("colors.archive");
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    const QVariantList list = r.value.toList();
    ASSERT_EQ(list.size(), 7);
    // toRgb lets one table of RGBA values cover the CMYK entry, list[4], along with the others.
    // Its spec is checked separately after the loop, since the conversion here hides it.
    auto rgba = [&](int i) {
        const QColor c = list[i].value<QColor>().toRgb();
        return std::array<double, 4> { c.redF(), c.greenF(), c.blueF(), c.alphaF() };
    };
    struct Expect
    {
        double r, g, b, a;
    };
    const Expect expected[] = { { 1, 0.5, 0, 1 }, { 0, 0, 1, 0.25 }, { 0.5, 0.5, 0.5, 1 }, { 1, 1, 1, 0.5 },
        { 1, 0, 0, 1 }, { 0.2, 0.4, 0.6, 1 }, { 0.1, 0.2, 0.3, 1 } };
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(list[i].typeId(), QMetaType::QColor);
        const auto c = rgba(i);
        EXPECT_NEAR(c[0], expected[i].r, 1e-3);
        EXPECT_NEAR(c[1], expected[i].g, 1e-3);
        EXPECT_NEAR(c[2], expected[i].b, 1e-3);
        EXPECT_NEAR(c[3], expected[i].a, 1e-3);
    }
    EXPECT_EQ(list[4].value<QColor>().spec(), QColor::Cmyk);
}

TEST(KeyedUnarchiver, DecodesBezierPathsTextAndImages)
{
    KeyedDecodeResult r = decodeFixture("bezier.archive");
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    const BezierPath bp = r.value.value<BezierPath>();
    EXPECT_EQ(bp.windingRule, BezierPath::EvenOdd);
    EXPECT_EQ(bp.path.fillRule(), Qt::OddEvenFill);
    EXPECT_DOUBLE_EQ(bp.lineWidth, 2.5);
    EXPECT_DOUBLE_EQ(bp.miterLimit, 4.0);
    EXPECT_EQ(bp.lineCapStyle, 1);
    EXPECT_EQ(bp.lineJoinStyle, 2);
    EXPECT_EQ(bp.path.boundingRect(), QRectF(0, 0, 100, 100));
    EXPECT_TRUE(bp.path.contains(QPointF(50, 50)));
    EXPECT_FALSE(bp.path.contains(QPointF(95, 95))); // outside the curve

    r = decodeFixture("attributed.archive");
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    const AttributedString as = r.value.value<AttributedString>();
    EXPECT_EQ(as.string, QStringLiteral("Bold text\nplain"));
    ASSERT_EQ(as.runs.size(), 2);
    EXPECT_EQ(as.runs[0].length, 4);
    EXPECT_EQ(as.runs[1].location, 4);
    const FontDescriptor font = as.runs[0].attributes.value("NSFont").value<FontDescriptor>();
    EXPECT_EQ(font.name, QStringLiteral("Helvetica-Bold"));
    EXPECT_EQ(font.family(), QStringLiteral("Helvetica"));
    EXPECT_TRUE(font.isBold());
    EXPECT_DOUBLE_EQ(font.size, 14.0);
    const ParagraphStyle para = as.runs[0].attributes.value("NSParagraphStyle").value<ParagraphStyle>();
    EXPECT_EQ(para.alignment, ParagraphStyle::Center);
    EXPECT_DOUBLE_EQ(para.firstLineHeadIndent, 20.0);
    ASSERT_EQ(para.tabStops.size(), 1);
    EXPECT_DOUBLE_EQ(para.tabStops[0].location, 36.0);
    EXPECT_EQ(as.runs[1].attributes.value("NSUnderline").toLongLong(), 1);

    QTextDocument doc;
    as.toTextDocument(doc);
    EXPECT_EQ(doc.toPlainText(), as.string);
    // QTextDocument turns the newline into a block boundary, so "Bold text" and "plain" become two
    // blocks, and toPlainText joins them with a newline again.
    EXPECT_EQ(doc.blockCount(), 2);
    EXPECT_EQ(doc.firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    const QTextCharFormat first = doc.firstBlock().begin().fragment().charFormat();
    EXPECT_TRUE(first.font().bold());
    EXPECT_EQ(first.foreground().color(), QColor(Qt::red));

    r = decodeFixture("image.archive");
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    const ArchivedImage image = r.value.value<ArchivedImage>();
    EXPECT_EQ(image.size, QSizeF(64, 32));
    ASSERT_EQ(image.representations.size(), 1);
    EXPECT_EQ(image.representations[0].format, QStringLiteral("tiff"));
    // "II*" opens a little-endian TIFF file, so the representation holds the encoded image bytes
    // rather than decoded pixels.
    EXPECT_TRUE(image.representations[0].data.startsWith("II*"));
}

TEST(KeyedArchiver, WhatItWritesReadsBack)
{
    BezierPath bp;
    bp.path.moveTo(1, 2);
    bp.path.lineTo(10, 2);
    bp.path.cubicTo(10, 10, 5, 12, 1, 10);
    bp.path.closeSubpath();
    bp.lineWidth = 3;
    AttributedString as;
    as.string = QStringLiteral("ab");
    as.runs << AttributedString::Run { 0, 1,
        { { "NSFont", QVariant::fromValue(FontDescriptor { "Times-Italic", 9, 0 }) } } }
            << AttributedString::Run { 1, 1, { { "NSColor", QColor(Qt::blue) } } };
    ParagraphStyle para;
    para.alignment = ParagraphStyle::Right;
    para.tabStops << TextTab { 0, 72 };
    // "string" and "same" hold equal text, so an entry shared by the writer has to come back under
    // both keys. The list ends in an invalid QVariant, which must return as invalid and still
    // count as the third element.
    const QVariantMap root {
        { "string", QStringLiteral("text") },
        { "same", QStringLiteral("text") },
        { "int", qint64(-7) },
        { "double", 2.5 },
        { "bool", true },
        { "data", QByteArray("\0x", 2) },
        { "list", QVariantList { 1, QStringLiteral("two"), QVariant() } },
        { "date", QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC) },
        { "url", QUrl(QStringLiteral("https://example.org/a?b=c")) },
        { "point", QPointF(1.5, -2) },
        { "size", QSizeF(3, 4) },
        { "rect", QRectF(1, 2, 3, 4) },
        { "range", QVariant::fromValue(StringRange { 5, 6 }) },
        { "color", QColor::fromRgbF(0.25f, 0.5f, 0.75f, 0.5f) },
        { "path", QVariant::fromValue(bp) },
        { "text", QVariant::fromValue(as) },
        { "para", QVariant::fromValue(para) },
    };
    // XML property lists have no element for object references, so the same root goes through that
    // format too, to show that links between objects survive it.
    for (PlistFormat format : { PlistFormat::Binary, PlistFormat::Xml }) {
        const PlistWriteResult w = KeyedArchiver::archivedDataWithRootObject(root, format);
        ASSERT_TRUE(w.ok()) << w.error.toStdString();
        const KeyedDecodeResult r = unarchiveRootObject(w.bytes);
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        const QVariantMap m = r.value.toMap();
        for (const char* key :
            { "string", "same", "int", "double", "bool", "data", "date", "url", "point", "size", "rect" })
            EXPECT_EQ(m.value(key), root.value(key)) << key;
        EXPECT_EQ(m.value("list").toList().size(), 3);
        EXPECT_FALSE(m.value("list").toList()[2].isValid());
        EXPECT_EQ(m.value("range").value<StringRange>(), (StringRange { 5, 6 }));
        EXPECT_NEAR(m.value("color").value<QColor>().blueF(), 0.75, 1e-3);
        EXPECT_NEAR(m.value("color").value<QColor>().alphaF(), 0.5, 1e-3);
        const BezierPath bp2 = m.value("path").value<BezierPath>();
        // The path has six elements: a move, a line, three for the curve, and the line
        // closeSubpath adds back to (1, 2). An equal count shows that the closing line is neither
        // lost nor doubled.
        EXPECT_EQ(bp2.path.elementCount(), bp.path.elementCount());
        EXPECT_EQ(bp2.path.boundingRect(), bp.path.boundingRect());
        EXPECT_DOUBLE_EQ(bp2.lineWidth, 3);
        const AttributedString as2 = m.value("text").value<AttributedString>();
        ASSERT_EQ(as2.runs.size(), 2);
        EXPECT_EQ(as2.runs[0].attributes.value("NSFont").value<FontDescriptor>(),
            (FontDescriptor { "Times-Italic", 9, 0 }));
        EXPECT_EQ(m.value("para").value<ParagraphStyle>(), para);
    }

    // Equal strings share one entry; classes are listed once.
    KeyedArchiver a;
    a.encodeObject(
        QVariantList { QStringLiteral("x"), QStringLiteral("x"), QVariantList {} }, QStringLiteral("root"));
    const PlistValue archive = a.archive();
    const PlistArray& objects = archive[QStringLiteral("$objects")].array();
    EXPECT_EQ(objects.size(), 5u); // $null, outer array, "x", inner array, NSArray class
}

// The writer finds an encoder by the QVariant's meta type and the reader finds a decoder by the
// archived class name, so the two are registered separately and have to agree on the keys "label",
// "bounds" and "locked". The encoder is registered on KeyedArchiver itself, not on one archiver,
// whereas the decoder goes into a registry that must be handed to each call.
TEST(KeyedArchiver, ProgramClassesRegisterEncodersAndDecoders)
{
    struct Marker
    {
        QString label;
        QRectF bounds;
    };
    // Registered the way the program registers its own classes.
    KeyedArchiver::registerEncoder(QMetaType::fromType<QPair<QString, QRectF>>(),
        { "TestMarker", "NSObject" }, [](const QVariant& v, KeyedArchiver& c) {
            const auto p = v.value<QPair<QString, QRectF>>();
            c.encodeObject(p.first, QStringLiteral("label"));
            c.encodeRect(p.second, QStringLiteral("bounds"));
            c.encodeBool(true, QStringLiteral("locked"));
        });
    const QByteArray data = KeyedArchiver::archivedDataWithRootObject(
        QVariant::fromValue(qMakePair(QStringLiteral("m"), QRectF(1, 2, 3, 4))))
                                .bytes;
    ASSERT_FALSE(data.isEmpty());

    // Not registered for reading: decodes as none with a warning.
    KeyedDecodeResult r = unarchiveRootObject(data);
    // An unknown class is not an error, so code that needs the object has to test the value as
    // well as ok().
    EXPECT_TRUE(r.ok());
    EXPECT_FALSE(r.value.isValid());
    ASSERT_FALSE(r.warnings.isEmpty());
    EXPECT_TRUE(r.warnings.first().contains(QStringLiteral("TestMarker")));

    KeyedClassRegistry registry = KeyedClassRegistry::standard();
    registry.registerClass(QStringLiteral("TestMarker"), [](KeyedUnarchiver& c) {
        Marker m { c.decodeString(QStringLiteral("label")), c.decodeRect(QStringLiteral("bounds")) };
        EXPECT_TRUE(c.decodeBool(QStringLiteral("locked")));
        EXPECT_EQ(c.currentClassName(), QStringLiteral("TestMarker"));
        return QVariant::fromValue(qMakePair(m.label, m.bounds));
    });
    r = unarchiveRootObject(data, registry);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ((r.value.value<QPair<QString, QRectF>>().second), QRectF(1, 2, 3, 4));
}

// Three refusals are told apart by words in the error text, so rewording "cycle", "deeper" or
// "many times over" in the reader breaks this test.
TEST(KeyedUnarchiver, HostileArchivesFailCleanly)
{
    // An array that contains itself.
    {
        RawArchive a;
        const quint64 cls = a.cls(QStringLiteral("NSArray"));
        // add returns the size the list had before the call, so this is the index the array is
        // about to get, and it can refer to itself.
        const quint64 self = a.objects.size();
        a.add(PlistValue(arrayObject(cls, { self })));
        const KeyedDecodeResult r = unarchiveRootObject(a.bytes(self));
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.error.contains(QStringLiteral("cycle"))) << r.error.toStdString();
    }
    // 1,000 arrays nested in each other.
    {
        RawArchive a;
        const quint64 cls = a.cls(QStringLiteral("NSArray"));
        const quint64 first = a.objects.size();
        // Array i refers to index first + i + 1, the entry added next. The last, i = 999, is
        // empty, so the chain ends properly and only its depth can be at fault.
        for (quint64 i = 0; i < 1000; ++i)
            a.add(PlistValue(i + 1 < 1000 ? arrayObject(cls, { first + i + 1 }) : arrayObject(cls, {})));
        const KeyedDecodeResult r = unarchiveRootObject(a.bytes(first));
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.error.contains(QStringLiteral("deeper"))) << r.error.toStdString();
    }
    // A collection over the count limit; a reference out of range; a class
    // entry that is not one; a dictionary with more keys than values.
    {
        RawArchive a;
        const quint64 cls = a.cls(QStringLiteral("NSArray"));
        const quint64 str = a.add(PlistValue("x"));
        // Fifty references to one string count as fifty elements, so the limit of 10 set below
        // refuses them although only one distinct object is involved.
        PlistArray many(50, RawArchive::uid(str));
        PlistDict big;
        big.insert(QStringLiteral("NS.objects"), PlistValue(many));
        big.insert(QStringLiteral("$class"), RawArchive::uid(cls));
        const quint64 bigArray = a.add(PlistValue(big));
        const quint64 outOfRange = a.add(PlistValue(arrayObject(cls, { 999 })));
        const quint64 badClass = a.add(PlistValue(arrayObject(str, {})));
        const quint64 dcls = a.cls(QStringLiteral("NSDictionary"));
        PlistDict d;
        d.insert(
            QStringLiteral("NS.keys"), PlistValue(PlistArray { RawArchive::uid(str), RawArchive::uid(str) }));
        d.insert(QStringLiteral("NS.objects"), PlistValue(PlistArray { RawArchive::uid(str) }));
        d.insert(QStringLiteral("$class"), RawArchive::uid(dcls));
        const quint64 uneven = a.add(PlistValue(d));

        KeyedArchiveLimits limits;
        limits.maxCollectionCount = 10;
        EXPECT_FALSE(unarchiveRootObject(a.bytes(bigArray), KeyedClassRegistry::standard(), limits).ok());
        // With default limits the same array decodes, even though the table also holds the broken
        // entries: only what the root reaches matters.
        EXPECT_TRUE(unarchiveRootObject(a.bytes(bigArray)).ok());
        // Each of the first three roots picks one broken object from the same table. The last,
        // 5000, has no entry at all, so the root reference itself must be range-checked.
        for (quint64 root : { outOfRange, badClass, uneven, quint64(5000) })
            EXPECT_FALSE(unarchiveRootObject(a.bytes(root)).ok()) << root;
    }
    // Arrays 34 deep, each holding the next one twice: a few hundred bytes
    // that hold 2^34 objects. Each is decoded once, and the whole is refused
    // at once; the same shape a few levels deep decodes, its arrays shared.
    for (const quint64 depth : { quint64(34), quint64(4) }) {
        RawArchive a;
        const quint64 cls = a.cls(QStringLiteral("NSArray"));
        const quint64 first = a.objects.size();
        // Each level doubles the arrays below it: at depth 4 the four entries expand to 1 + 2 + 4
        // + 8 = 15 arrays, and at depth 34 the same rule gives 2^34 - 1.
        for (quint64 i = 0; i < depth; ++i)
            a.add(PlistValue(
                i + 1 < depth ? arrayObject(cls, { first + i + 1, first + i + 1 }) : arrayObject(cls, {})));
        QElapsedTimer clock;
        clock.start();
        const KeyedDecodeResult r = unarchiveRootObject(a.bytes(first));
        // The time bound catches a reader that gives the right answer only after walking the
        // expanded tree.
        EXPECT_LT(clock.elapsed(), 2000);
        if (depth == 34) {
            EXPECT_FALSE(r.ok());
            EXPECT_TRUE(r.error.contains(QStringLiteral("many times over"))) << r.error.toStdString();
            continue;
        }
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        const QVariantList top = r.value.toList();
        ASSERT_EQ(top.size(), 2);
        EXPECT_EQ(top[0].toList().size(), 2);
    }
    // Not an archive at all.
    for (const QByteArray& data : { QByteArray(), QByteArray("garbage"),
             Plist::write(PlistValue(PlistArray {}), PlistFormat::Binary).bytes }) {
        // The third input is a well-formed property list with an array at the top instead of the
        // archive's dictionary, so it gets past parsing and has to be refused afterwards.
        const KeyedDecodeResult r = unarchiveRootObject(data);
        EXPECT_FALSE(r.ok());
        EXPECT_FALSE(r.error.isEmpty());
    }
    // Random corruption of real archives never crashes.
    QLoggingCategory::setFilterRules(QStringLiteral("plat.store.archive.warning=false"));
    // The fixed seed makes mt19937 give the same sequence on each run, so a failing corruption can
    // be reproduced.
    std::mt19937 rng(99);
    for (const char* name :
        { "foundation.archive", "attributed.archive", "bezier.archive", "colors.archive" }) {
        const QByteArray good = fixture(name);
        for (int i = 0; i < 1500; ++i) {
            // Each round starts from the good bytes again, so damage does not pile up and at most
            // three bytes differ.
            QByteArray bad = good;
            for (int k = 0; k < 3; ++k)
                bad[qsizetype(rng() % quint32(bad.size()))] = char(rng() & 0xFF);
            const KeyedDecodeResult r = unarchiveRootObject(bad);
            // A changed byte may leave the archive readable, so success is accepted; a failure has
            // to carry an error text.
            EXPECT_TRUE(r.ok() || !r.error.isEmpty());
        }
    }
    // Filter rules apply to the whole process, so the warning filter is lifted for the tests that
    // follow.
    QLoggingCategory::setFilterRules(QString());
}

TEST(KeyedUnarchiver, OnlyAllowedClassesAreDecoded)
{
    // A colour-only registry refuses the attributed string's classes.
    const KeyedClassRegistry colorsOnly
        = KeyedClassRegistry::standard().restrictedTo({ "NSColor", "NSArray" });
    const KeyedDecodeResult r = unarchiveRootObject(fixture("attributed.archive"), colorsOnly);
    // A class left out by restrictedTo behaves like one never registered: the decode succeeds, the
    // value is invalid and a warning is recorded.
    EXPECT_TRUE(r.ok());
    EXPECT_FALSE(r.value.isValid());
    EXPECT_FALSE(r.warnings.isEmpty());
    // A subclass the registry does not know decodes through its superclass
    // (NSTextStorage through NSAttributedString is in the fixture already).
    EXPECT_TRUE(unarchiveRootObject(fixture("attributed.archive")).value.canConvert<AttributedString>());
}
