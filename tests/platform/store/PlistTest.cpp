/*
 * Checks the property list reader and writer in both formats, from intact round trips to damaged
 * and hostile input. Trees built in memory go through Plist::write and back through Plist::read,
 * and fixture files are read against known values. For hand-shaped binary input, arrayOf encodes
 * an array object and bplist wraps raw objects with an offset table and a trailer, so a test
 * controls the bytes. Results carry ok() and an error text, and several refusal tests match a word
 * of that text to prove which rule refused the input. The tests share no state and can run in any
 * order.
 */
#include "platform/store/Plist.h"

#include "tests/support/Corpus.h"

#include <cstring>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <random>

using namespace plat;

namespace {

// A file that cannot be opened gives an empty array, the same as an empty file. Callers therefore
// assert that the result is not empty before using it; otherwise a missing fixture would look like
// a parser failure, or the corruption loops would have nothing to work on.
QByteArray readFixture(const char* name)
{
    QFile f(varnel::test::testDataPath(QStringLiteral("store/") + QLatin1String(name)));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// One tree with the values that are easiest to lose: integer limits, empty containers, text
// outside ASCII, markup characters and odd keys. It must hold only what both formats can store,
// because the round trip runs it through each of them.
PlistValue sampleTree()
{
    PlistDict inner;
    // "z" goes in before "a" on purpose: a dictionary that sorted its keys would give them back as
    // a, z and fail the order check in the round trip.
    inner.insert(QStringLiteral("z"), PlistValue(qint64(1)));
    inner.insert(QStringLiteral("a"), PlistValue(qint64(2)));
    PlistDict d;
    d.insert(QStringLiteral("string"), PlistValue(QStringLiteral("Grüße € 😀 <&> \"quoted\"")));
    d.insert(QStringLiteral("empty"), PlistValue(QString()));
    d.insert(QStringLiteral("negative"), PlistValue(qint64(-5)));
    d.insert(QStringLiteral("min"), PlistValue(std::numeric_limits<qint64>::min()));
    d.insert(QStringLiteral("max"), PlistValue(std::numeric_limits<qint64>::max()));
    // 0.1 has no exact binary form, so the XML text needs enough digits for the parsed number to
    // equal this one exactly.
    d.insert(QStringLiteral("real"), PlistValue(0.1));
    d.insert(QStringLiteral("huge"), PlistValue(1e300));
    d.insert(QStringLiteral("yes"), PlistValue(true));
    d.insert(QStringLiteral("no"), PlistValue(false));
    d.insert(QStringLiteral("date"), PlistValue::fromReferenceSeconds(353000000));
    // The length is given because the first byte is zero; without it the literal would be taken as
    // a C string and end up empty.
    d.insert(QStringLiteral("data"), PlistValue(QByteArray("\0\1\2\xff", 4)));
    d.insert(QStringLiteral("emptyData"), PlistValue(QByteArray()));
    d.insert(QStringLiteral("array"),
        PlistValue(PlistArray { PlistValue(1), PlistValue("two"), PlistValue(PlistArray {}) }));
    d.insert(QStringLiteral("dict"), PlistValue(inner));
    d.insert(QStringLiteral("emptyDict"), PlistValue(PlistDict()));
    d.insert(QStringLiteral("uid"), PlistValue(PlistUid { 7 }));
    d.insert(QStringLiteral("VRL_ScanAutoDeskew;"), PlistValue(true));
    // The leading spaces of the key and the tab and newline in the value show that white space is
    // content here and must not be trimmed or folded.
    d.insert(QStringLiteral("  Page List"), PlistValue(QStringLiteral("\tDefault\nnext line")));
    return PlistValue(d);
}

// A hand-made binary property list: objects given as raw bytes, 4-byte
// offsets and references, object 0 at the top.
QByteArray bplist(const std::vector<QByteArray>& objects, quint64 top = 0, quint64 claimedObjects = 0)
{
    QByteArray out("bplist00");
    std::vector<quint32> offsets;
    for (const QByteArray& o : objects) {
        // The offset is taken before the object is appended, so it counts from the start of the
        // file and includes the header.
        offsets.push_back(quint32(out.size()));
        out += o;
    }
    const quint64 table = quint64(out.size());
    for (quint32 off : offsets) {
        char buf[4];
        qToBigEndian(off, buf);
        out.append(buf, 4);
    }
    QByteArray trailer(32, '\0');
    // Byte 6 is the width of a table offset and byte 7 the width of an object reference. Both must
    // agree with the 4-byte values written above and in arrayOf. The object count, the top object
    // and the table position follow as 8-byte big-endian numbers.
    trailer[6] = 4;
    trailer[7] = 4;
    qToBigEndian<quint64>(claimedObjects ? claimedObjects : objects.size(), trailer.data() + 8);
    qToBigEndian<quint64>(top, trailer.data() + 16);
    qToBigEndian<quint64>(table, trailer.data() + 24);
    return out + trailer;
}

// The high half of the marker byte says array and the low half is the count, so at most 14
// references fit: 15 in the low half means that the count follows separately. With two references
// the marker is 0xA2 and the object takes 9 bytes.
QByteArray arrayOf(std::initializer_list<quint32> refs)
{
    QByteArray o;
    o += char(0xA0 | int(refs.size()));
    for (quint32 r : refs) {
        char buf[4];
        qToBigEndian(r, buf);
        o.append(buf, 4);
    }
    return o;
}

} // namespace

namespace plat {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// PlistValue. In the anonymous namespace it would not be found for failure messages.
void PrintTo(const PlistValue& v, std::ostream* os)
{
    *os << describe(v).toStdString();
}
} // namespace plat

class PlistRoundTrip : public ::testing::TestWithParam<PlistFormat>
{
};

// The reader is not told the format and has to recognise it from the bytes. Key lists are compared
// besides the trees, which pins the order at the top level and in the inner dictionary.
TEST_P(PlistRoundTrip, EveryTypeAndKeyOrderSurvive)
{
    const PlistValue tree = sampleTree();
    const PlistWriteResult w = Plist::write(tree, GetParam());
    ASSERT_TRUE(w.ok()) << w.error.toStdString();
    EXPECT_EQ(Plist::isBinary(w.bytes), GetParam() == PlistFormat::Binary);
    const PlistReadResult r = Plist::read(w.bytes);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.format, GetParam());
    EXPECT_EQ(r.value, tree) << describe(r.value).toStdString();
    EXPECT_EQ(r.value.dict().keys(), tree.dict().keys());
    EXPECT_EQ(r.value[QStringLiteral("dict")].dict().keys(), (QStringList { "z", "a" }));
    // Reference seconds count from the start of 2001 in UTC. 353000000 is 4085 days and 56000
    // seconds, which gives 9 March 2012 at 15:33:20.
    EXPECT_EQ(r.value[QStringLiteral("date")].toDateTime(),
        QDateTime(QDate(2012, 3, 9), QTime(15, 33, 20), Qt::UTC));
}

TEST(Plist, BinaryDatesKeepFractionsOfASecond)
{
    // XML dates hold whole seconds (the format's own text form).
    const PlistValue date = PlistValue::fromReferenceSeconds(-1000.25);
    const PlistReadResult r
        = Plist::read(Plist::write(PlistValue(PlistArray { date }), PlistFormat::Binary).bytes);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value.at(0), date);
    // 1000.25 seconds are 16 minutes and 40.25 seconds, so counting back from midnight at the
    // start of 2001 gives 23:43:19.750 on the last day of 2000.
    EXPECT_EQ(r.value.at(0).toDateTime(), QDateTime(QDate(2000, 12, 31), QTime(23, 43, 19, 750), Qt::UTC));
}

INSTANTIATE_TEST_SUITE_P(Formats, PlistRoundTrip, ::testing::Values(PlistFormat::Xml, PlistFormat::Binary));

// A binary date within the second before the earliest one the library reads
// (its seconds are a 32-bit count) reads as that earliest date, which can be
// written again (a fuzzing finding: the fraction put it out of reach).
TEST(Plist, TheEarliestBinaryDateIsWrittenAgain)
{
    for (const double seconds : { -2147483648.5, -2147483648.0 }) {
        quint64 bits = 0;
        std::memcpy(&bits, &seconds, sizeof bits);
        // 0x33 marks a date, stored as an 8-byte big-endian double. The loop takes the highest
        // byte first whatever the byte order of the machine: for -2147483648.0 the bytes begin C1
        // E0 and the rest are zero.
        QByteArray date(1, char(0x33));
        for (int i = 7; i >= 0; --i)
            date += char((bits >> (8 * i)) & 0xff);
        const PlistReadResult r = Plist::read(bplist({ date }));
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_EQ(r.value.referenceSeconds(), -2147483648.0);
        const PlistWriteResult w = Plist::write(r.value, PlistFormat::Binary);
        ASSERT_TRUE(w.ok()) << w.error.toStdString();
        // Reading the written bytes once more shows that the clamped date is stable and does not
        // drift with each save.
        EXPECT_EQ(Plist::read(w.bytes).value, r.value);
    }
}

TEST(Plist, ReadsFilesMadeByPythonPlistlib)
{
    // Both fixtures are held to the same expectations, so the two parsers must agree on types,
    // values and key order.
    for (const char* name : { "types.bplist", "types.xml" }) {
        SCOPED_TRACE(name);
        const QByteArray bytes = readFixture(name);
        ASSERT_FALSE(bytes.isEmpty());
        const PlistReadResult r = Plist::read(bytes);
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        const PlistValue& v = r.value;
        EXPECT_EQ(v[QStringLiteral("string")].toString(), QStringLiteral("Grüße €"));
        EXPECT_TRUE(v[QStringLiteral("empty")].isString());
        EXPECT_EQ(v[QStringLiteral("negative")].toInteger(), -42);
        EXPECT_EQ(v[QStringLiteral("large")].toInteger(), (qint64(1) << 40) + 7);
        EXPECT_DOUBLE_EQ(v[QStringLiteral("real")].toReal(), 0.1);
        EXPECT_TRUE(v[QStringLiteral("yes")].isBool());
        EXPECT_TRUE(v[QStringLiteral("yes")].toBool());
        // The fallback is true, so a false answer can only come from the stored value and not from
        // a missing key.
        EXPECT_FALSE(v[QStringLiteral("no")].toBool(true));
        EXPECT_EQ(
            v[QStringLiteral("date")].toDateTime(), QDateTime(QDate(2012, 3, 4), QTime(5, 6, 7), Qt::UTC));
        EXPECT_EQ(v[QStringLiteral("data")].toData().size(), 16);
        EXPECT_EQ(v[QStringLiteral("array")].at(2).at(0).toReal(), 3.5);
        EXPECT_EQ(v[QStringLiteral("nested")].dict().keys(), (QStringList { "z", "a", "m" }));
        EXPECT_TRUE(v[QStringLiteral("VRL_ScanAutoDeskew;")].toBool());
        // The next two keys differ only in the case of their first letter and hold different
        // numbers, so a lookup that ignored case would fail one of them.
        EXPECT_EQ(v[QStringLiteral("registrationMarkPageGap")].toReal(), 5.0);
        EXPECT_EQ(v[QStringLiteral("RegistrationMarkPageGap")].toReal(), 6.0);
        EXPECT_EQ(v[QStringLiteral("  Page List")].toString(), QStringLiteral("\tDefault"));
        EXPECT_EQ(v.dict().keys().first(), QStringLiteral("string"));
    }
}

TEST(Plist, GarbageAndTruncatedInputFailWithAMessage)
{
    // These cover no input, no known header, a header with nothing behind it, a trailer of all
    // 0xFF bytes, another binary version, and XML that stops early.
    const QByteArray cases[] = { QByteArray(), QByteArray("garbage"), QByteArray("bplist00"),
        QByteArray("bplist00") + QByteArray(40, '\xff'), QByteArray("bplist15xxxx"),
        QByteArray("<plist><dict><key>a</key>"), QByteArray("<?xml version=\"1.0\"?>"),
        QByteArray("<plist><!-- never closed") };
    for (const QByteArray& c : cases) {
        const PlistReadResult r = Plist::read(c);
        EXPECT_FALSE(r.ok()) << c.toStdString();
        EXPECT_FALSE(r.error.isEmpty());
    }

    // Every prefix and many single-byte corruptions of real files: a clean
    // answer each time (success or a message), never a crash.
    std::mt19937 rng(1234);
    for (const char* name : { "types.bplist", "types.xml", "foundation.archive" }) {
        const QByteArray good = readFixture(name);
        ASSERT_FALSE(good.isEmpty());
        for (qsizetype n = 0; n < good.size(); ++n) {
            const PlistReadResult r = Plist::read(good.left(n));
            EXPECT_TRUE(r.ok() || !r.error.isEmpty());
        }
        for (int i = 0; i < 2000; ++i) {
            QByteArray bad = good;
            bad[qsizetype(rng() % quint32(bad.size()))] = char(rng() & 0xFF);
            const PlistReadResult r = Plist::read(bad);
            EXPECT_TRUE(r.ok() || !r.error.isEmpty());
        }
    }
}

TEST(Plist, HostileBinaryStructuresAreRefused)
{
    // 100,000 arrays each holding the next: would exhaust the parser's stack.
    std::vector<QByteArray> deep;
    const quint32 depth = 100000;
    // Object i refers to object i + 1, and the empty array added after the loop ends the chain, so
    // the list has exactly 100,000 objects and every reference is valid. Depth alone is then the
    // reason to refuse it.
    for (quint32 i = 0; i + 1 < depth; ++i)
        deep.push_back(arrayOf({ i + 1 }));
    deep.push_back(QByteArray(1, char(0xA0)));
    PlistReadResult r = Plist::read(bplist(deep));
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.error.contains(QStringLiteral("nested"))) << r.error.toStdString();

    // An array that holds itself.
    r = Plist::read(bplist({ arrayOf({ 0 }) }));
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.error.contains(QStringLiteral("cycle"))) << r.error.toStdString();

    // 64 levels, each array holding the next one twice: 2^64 values once expanded.
    std::vector<QByteArray> dag;
    // No object refers back to an earlier one, so a cycle check does not catch this, and 64 levels
    // are few. Only a count of the expanded values stops it, although the file holds just 65
    // objects.
    for (quint32 i = 0; i < 64; ++i)
        dag.push_back(arrayOf({ i + 1, i + 1 }));
    dag.push_back(QByteArray(1, char(0x09)));
    r = Plist::read(bplist(dag));
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.error.contains(QStringLiteral("more than"))) << r.error.toStdString();

    // An array claiming 2^60 elements; a reference past the table; a trailer
    // claiming more objects than the file holds.
    QByteArray huge;
    // The low half F says that a separate integer holds the count; 0x13 announces an integer of 8
    // bytes, and hex 1000000000000000 is 2^60. A reader must compare that with the file size
    // before it reserves memory.
    huge += char(0xAF);
    huge += char(0x13);
    huge += QByteArray::fromHex("1000000000000000");
    EXPECT_FALSE(Plist::read(bplist({ huge })).ok());
    EXPECT_FALSE(Plist::read(bplist({ arrayOf({ 5 }) })).ok());
    EXPECT_FALSE(Plist::read(bplist({ QByteArray(1, char(0x09)) }, 0, 1000000)).ok());
    // A dictionary whose key is not a string.
    QByteArray dict;
    // D1 is a dictionary of one pair, followed by the key reference and the value reference. Both
    // point at object 1, which is the boolean true.
    dict += char(0xD1);
    dict += QByteArray::fromHex("00000001");
    dict += QByteArray::fromHex("00000001");
    EXPECT_FALSE(Plist::read(bplist({ dict, QByteArray(1, char(0x09)) })).ok());
    // A key holding a NUL character (the library would abort on it).
    QByteArray pair;
    pair += char(0xD1);
    pair += QByteArray::fromHex("0000000100000002");
    // 0x53 is an ASCII string of three characters. The literal is split because the hex escape
    // would otherwise run on into the letter a, and the length 4 keeps the NUL inside.
    EXPECT_FALSE(Plist::read(bplist({ pair,
                                 QByteArray("\x53"
                                            "a\0b",
                                     4),
                                 QByteArray(1, char(0x09)) }))
                     .ok());
    // The same pair with an ordinary key is accepted, which proves that the refusal above comes
    // from the NUL and not from a mistake in the hand-made bytes.
    EXPECT_TRUE(Plist::read(bplist({ pair,
                                QByteArray("\x53"
                                           "abc",
                                    4),
                                QByteArray(1, char(0x09)) }))
                    .ok());
}

TEST(Plist, HostileXmlIsRefused)
{
    const QByteArray deep = "<plist>" + QByteArray("<array>").repeated(5000)
        + QByteArray("</array>").repeated(5000) + "</plist>";
    PlistReadResult r = Plist::read(deep);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.error.contains(QStringLiteral("nested")));

    // The entity is harmless in itself; the test pins that a document which declares and uses its
    // own entities is refused, whatever they expand to.
    const QByteArray entities = "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY a \"aaaa\">]>"
                                "<plist><string>&a;</string></plist>";
    EXPECT_FALSE(Plist::read(entities).ok());

    PlistLimits small;
    small.maxObjects = 10;
    // Eleven values inside the array already exceed the limit of 10, whether or not the array
    // itself is counted.
    const QByteArray many = "<plist><array>" + QByteArray("<true/>").repeated(11) + "</array></plist>";
    EXPECT_FALSE(Plist::read(many, small).ok());
    // The text breaks both limits now, and the message has to name the size.
    small.maxBytes = 16;
    r = Plist::read(many, small);
    EXPECT_TRUE(r.error.contains(QStringLiteral("larger"))) << r.error.toStdString();

    // XML holds no NUL character, raw or as a reference: a text with one is
    // damaged (it was read as a string that no write could keep).
    const char raw[] = "<plist><dict><key>k</key><string>a\0b</string></dict></plist>";
    // The size is passed because a C string would end at the embedded NUL; the 1 taken off is the
    // terminator of the literal.
    r = Plist::read(QByteArray(raw, sizeof(raw) - 1));
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.error.contains(QStringLiteral("NUL"))) << r.error.toStdString();
    for (const QByteArray& reference : { QByteArray("<plist><string>a&#0;b</string></plist>"),
             QByteArray("<plist><string>a&#x0;b</string></plist>") })
        EXPECT_FALSE(Plist::read(reference).ok()) << reference.toStdString();
}

TEST(Plist, WritingRefusesWhatAPropertyListCannotHold)
{
    // The cases are an invalid value at the top, one inside a dictionary, a string with a NUL
    // inside an array, and a date some 31,700 years after 2001. A refused write must also hand
    // back no bytes, so a caller cannot save half a list.
    PlistDict withHole;
    withHole.insert(QStringLiteral("a"), PlistValue());
    const PlistValue cases[] = {
        PlistValue(),
        PlistValue(withHole),
        PlistValue(PlistArray { PlistValue(QString::fromUtf8("a\0b", 3)) }),
        PlistValue::fromReferenceSeconds(1e12),
    };
    for (const PlistValue& v : cases) {
        for (PlistFormat f : { PlistFormat::Xml, PlistFormat::Binary }) {
            const PlistWriteResult w = Plist::write(v, f);
            EXPECT_FALSE(w.ok()) << describe(v).toStdString();
            EXPECT_TRUE(w.bytes.isEmpty());
        }
    }
}

TEST(Plist, FilesAreWrittenWholeAndReadBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("PDF Varnel Imposition Templates.plist"));
    PlistDict d;
    d.insert(QStringLiteral("version"), PlistValue(QStringLiteral("4")));
    d.insert(QStringLiteral("impositionTemplates"), PlistValue(PlistArray {}));
    QString error;
    ASSERT_TRUE(Plist::writeFile(path, PlistValue(d), PlistFormat::Xml, &error)) << error.toStdString();
    const PlistReadResult r = Plist::readFile(path);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value[QStringLiteral("version")].toString(), QStringLiteral("4"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1); // no temporary left behind
    // A small file is read as it is under a limit far larger than memory (a
    // fuzzing finding: each reading asked for a buffer of the limit's size).
    PlistLimits vast;
    vast.maxBytes = qint64(1) << 40;
    const PlistReadResult underVastLimit = Plist::readFile(path, vast);
    EXPECT_TRUE(underVastLimit.ok()) << underVastLimit.error.toStdString();

    // The folder does not exist and writeFile does not create it, so callers must make the parent
    // folder first.
    EXPECT_FALSE(Plist::writeFile(
        dir.filePath(QStringLiteral("missing/x.plist")), PlistValue(d), PlistFormat::Xml, &error));
    EXPECT_FALSE(error.isEmpty());
    const PlistReadResult missing = Plist::readFile(dir.filePath(QStringLiteral("none.plist")));
    EXPECT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error.contains(QStringLiteral("none.plist")));
}

// A real is cut towards zero, so 2.9 gives 2. A fallback argument is used when the value has no
// conversion, as with "x" and 7, but not for a stored zero, which is a real answer. A variant type
// without a counterpart, such as a point, gives an invalid value.
TEST(PlistValue, NumbersConvertAndVariantsMap)
{
    EXPECT_EQ(PlistValue(2.9).toInteger(), 2);
    EXPECT_EQ(PlistValue(true).toReal(), 1.0);
    EXPECT_EQ(PlistValue(qint64(0)).toBool(true), false);
    EXPECT_EQ(PlistValue("x").toInteger(7), 7);

    QVariantMap m { { "n", 3 }, { "s", "t" }, { "l", QStringList { "a" } } };
    const PlistValue v = PlistValue::fromVariant(m);
    ASSERT_TRUE(v.isDict());
    EXPECT_EQ(v[QStringLiteral("n")].toInteger(), 3);
    EXPECT_EQ(v.toVariant().toMap().value("l").toList().value(0).toString(), QStringLiteral("a"));
    EXPECT_FALSE(PlistValue::fromVariant(QVariant::fromValue(QPointF(1, 2))).isValid());
}
