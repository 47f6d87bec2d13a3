/*
 * Checks how lengths held in points are written as text in a chosen unit, read back from committed
 * text, and judged while they are being typed. The unit factors and the choice of decimals are
 * tested first, since the formatter's texts depend on them. Most cases are rows of a table run
 * through a new formatter, so no row sees the settings of another. The locale is fixed to C except
 * in the German test, as the decimal sign would otherwise depend on the machine.
 */
#include "foundation/MetricsFormatter.h"

#include "Printers.h"

#include <QCoreApplication>
#include <QTranslator>

#include <gtest/gtest.h>

#include <cfloat>

namespace {

// The range is as wide as a float, so rows using this formatter are not refused for their size. A
// `fixed` other than 0 keeps trailing zeros.
TQMetricsFormatter formatter(TQUnitType unit, std::uint64_t precision, std::uint64_t fixed = 0)
{
    TQMetricsFormatter f(unit, precision, fixed, QStringLiteral("--"), -double(FLT_MAX), double(FLT_MAX));
    f.setLocale(QLocale::c());
    return f;
}

// Gives every key of the "Localizable" table the same translation.
class FixedTranslator : public QTranslator
{
public:
    explicit FixedTranslator(QString text)
        : m_text(std::move(text))
    {
    }
    // A QTranslator without a loaded file counts as empty; false tells Qt that this one has text
    // to give.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char*, const char*, int) const override
    {
        // For any other context the null string lets Qt go on to its next translator or the source
        // text.
        return qstrcmp(context, "Localizable") == 0 ? m_text : QString();
    }

private:
    QString m_text;
};

} // namespace

TEST(Units, FactorsAndShortNames)
{
    EXPECT_DOUBLE_EQ(TQPointsPerUnit(TQUnitCentimeters), 28.34645669);
    EXPECT_DOUBLE_EQ(TQPointsPerUnit(TQUnitMillimeters), 2.834645669);
    EXPECT_DOUBLE_EQ(TQPointsPerUnit(TQUnitInches), 72);
    EXPECT_DOUBLE_EQ(TQPointsPerUnit(TQUnitPicas), 12);
    // A code outside the enum gets factor 1, so its value is taken as points, and its short name
    // is the question marks checked below.
    EXPECT_DOUBLE_EQ(TQPointsPerUnit(static_cast<TQUnitType>(7)), 1);
    EXPECT_DOUBLE_EQ(TQPointsPerUnit(static_cast<TQUnitType>(-1)), 1);
    EXPECT_EQ(TQShortUnitTypeString(TQUnitPoints), "pt");
    EXPECT_EQ(TQShortUnitTypeString(TQUnitPicas), "p");
    EXPECT_EQ(TQShortUnitTypeString(static_cast<TQUnitType>(5)), "??");
    // Stored codes: 0..4 are the units, in that order; others are none.
    for (qint64 code = 0; code <= 4; ++code) {
        ASSERT_TRUE(TQUnitTypeFromCode(code).has_value()) << code;
        EXPECT_EQ(TQUnitTypeCode(*TQUnitTypeFromCode(code)), code);
    }
    EXPECT_EQ(TQUnitTypeFromCode(2), TQUnitMillimeters);
    EXPECT_EQ(TQUnitTypeFromCode(4), TQUnitPicas);
    EXPECT_FALSE(TQUnitTypeFromCode(5).has_value());
    EXPECT_FALSE(TQUnitTypeFromCode(-1).has_value());
}

TEST(Units, PrecisionFormat)
{
    // The format carries as many decimals as the value needs once rounded to the precision. At
    // precision 3, 0.25 is .250 and loses one zero, giving 2 decimals; 2.9999 rounds to a whole
    // number and gets none.
    struct Case
    {
        std::uint64_t precision, fixed;
        double value;
        const char* format;
    } cases[] = {
        { 3, 0, 0.25, "%1.2f" }, { 3, 0, 7.5, "%1.1f" }, { 3, 0, 2.0001, "%1.0f" }, // written as .000
        { 3, 0, 2.9999, "%1.0f" }, // rounds up to 1.000
        { 3, 0, 1.0 / 3.0, "%1.3f" }, { 3, 0, -0.25, "%1.2f" }, // sign does not matter
        { 9, 0, 1.0 / 3.0, "%1.6f" }, // capped at 6
        { 3, 1, 0.25, "%1.3f" }, // fixed
        { 3, 1, 1.0, "%1.0f" }, // a zero fraction never gets decimals
        { 9, 1, 0.5, "%1.9f" }, // fixed is not capped at 6
    };
    for (const auto& c : cases)
        EXPECT_EQ(TQPrecisionFormat(c.precision, c.fixed, c.value), QLatin1String(c.format)) << c.value;
}

TEST(MetricsFormatter, WritesValues)
{
    // Values are points, divided by the factor of the unit: 36 / 72 is 0.5 in. Picas are split
    // into whole picas and remaining points, so 40.5 is 3 times 12 plus 4.5, written 3p4.5. For a
    // negative length both parts carry the sign, as in -1p-3. A value that is no number gives an
    // empty text.
    struct Case
    {
        TQUnitType unit;
        std::uint64_t precision, fixed;
        QVariant value;
        const char* text;
    } cases[] = {
        { TQUnitInches, 3, 0, 0.0, "0 in" },
        { TQUnitInches, 3, 0, 36.0, "0.5 in" },
        { TQUnitMillimeters, 2, 0, 1.0, "0.35 mm" },
        { TQUnitCentimeters, 2, 0, 10.0, "0.35 cm" },
        { TQUnitPoints, 3, 0, 0, "0 pt" },
        { TQUnitPicas, 3, 0, 12.0, "1p0" },
        { TQUnitPicas, 3, 0, 15.0, "1p3" },
        { TQUnitPicas, 3, 0, 40.5, "3p4.5" },
        { TQUnitPicas, 3, 0, -15.0, "-1p-3" },
        { TQUnitInches, 3, 1, 18.0, "0.250 in" },
        { TQUnitInches, 3, 1, 72.0, "1 in" },
        { TQUnitPoints, 3, 0, QStringLiteral("12.5"), "12.5 pt" }, // a string stands for its number
        { static_cast<TQUnitType>(9), 3, 0, 5.0, "5 ??" }, // unknown unit: factor 1
        { TQUnitPoints, 3, 0, QVariant(), "" },
        { TQUnitPoints, 3, 0, QVariant(QPointF(1, 2)), "" },
        // A value that rounds to zero carries no sign.
        { TQUnitMillimeters, 2, 0, -0.001, "0 mm" },
        { TQUnitMillimeters, 2, 0, -0.0, "0 mm" },
        { TQUnitMillimeters, 2, 0, -0.1, "-0.04 mm" },
        { TQUnitPicas, 3, 0, -0.0001, "0p0" },
    };
    for (const auto& c : cases) {
        auto f = formatter(c.unit, c.precision, c.fixed);
        EXPECT_EQ(f.stringForObjectValue(c.value), QString::fromUtf8(c.text)) << c.text;
    }
    auto f = formatter(TQUnitInches, 3);
    // The placeholder passes through as it is, without a unit behind it.
    EXPECT_EQ(f.stringForObjectValue(QStringLiteral("--")), "--");
}

TEST(MetricsFormatter, CommaLocaleRoundTrip)
{
    auto f = formatter(TQUnitCentimeters, 2);
    f.setLocale(QLocale(QLocale::German, QLocale::Germany));
    // Exactly 1.25 cm, which two decimals can hold, so the text loses nothing and the value read
    // back can be compared closely.
    const double points = 1.25 * 28.34645669;
    const QString text = f.stringForObjectValue(points);
    EXPECT_EQ(text, "1,25 cm");
    QVariant value;
    QString error;
    ASSERT_TRUE(f.getObjectValue(&value, text, &error));
    EXPECT_NEAR(value.toDouble(), points, 1e-9);
}

TEST(MetricsFormatter, ReadsCommittedText)
{
    // A unit in the text wins over the unit of the formatter, and its first letter is enough: c, i
    // or m. A bare number is in the formatter's unit, so 10 in a millimetre field is 28.34645669
    // points. A unit that is not known leaves the number as points, even in an inch field. 3p4 is
    // 3 times 12 plus 4, which is 40.
    struct Case
    {
        TQUnitType unit;
        const char* text;
        double points;
    } cases[] = {
        { TQUnitPoints, "3p4", 40 },
        { TQUnitPoints, "3p", 36 }, // no points part: 3p0
        { TQUnitPoints, "1in", 72 },
        { TQUnitPoints, "1 i", 72 },
        { TQUnitPoints, "2.54 c", 2.54 * 28.34645669 },
        { TQUnitPoints, "3 cm", 3 * 28.34645669 },
        { TQUnitPoints, "4mm", 4 * 2.834645669 },
        { TQUnitPoints, "4 m", 4 * 2.834645669 },
        { TQUnitMillimeters, "10", 28.34645669 },
        { TQUnitMillimeters, "  10  ", 28.34645669 },
        { TQUnitInches, "12 pt", 12 },
        { TQUnitInches, "12 xyz", 12 },
        { TQUnitPoints, "-2.5", -2.5 },
    };
    for (const auto& c : cases) {
        auto f = formatter(c.unit, 3);
        QVariant value;
        QString error;
        ASSERT_TRUE(f.getObjectValue(&value, QString::fromUtf8(c.text), &error)) << c.text;
        // The result is a double even for whole numbers, so callers need not handle an integer
        // variant.
        EXPECT_EQ(value.typeId(), QMetaType::Double) << c.text;
        EXPECT_NEAR(value.toDouble(), c.points, 1e-9) << c.text;
    }
    auto f = formatter(TQUnitPoints, 3);
    QVariant value;
    ASSERT_TRUE(f.getObjectValue(&value, QStringLiteral("2.54 c"), nullptr));
    // 2.54 times 28.34645669 is about 71.99999999, just short of an inch.
    EXPECT_LT(value.toDouble(), 72.0); // the centimetre factor is not 72/2.54
}

TEST(MetricsFormatter, PlaceholderAndRefusals)
{
    TQMetricsFormatter f(TQUnitPoints, 3, QStringLiteral("--"), 0.1, 100);
    f.setLocale(QLocale::c());
    // An emptied field and the placeholder both read as the placeholder, without being held
    // against the range, so a user can leave a field unset.
    for (const char* text : { "--", "" }) {
        QVariant value;
        ASSERT_TRUE(f.getObjectValue(&value, QString::fromUtf8(text), nullptr));
        EXPECT_EQ(value.toString(), "--");
    }
    QVariant value;
    QString error;
    EXPECT_FALSE(f.getObjectValue(&value, QStringLiteral("0"), &error));
    EXPECT_EQ(error, "Value must be equal to or greater than 0.100");
    // The value is stored before the range is checked, so a caller must go by the return value and
    // not by whether the variant was filled.
    EXPECT_DOUBLE_EQ(value.toDouble(), 0.0); // already set when refused
    // The range is in points, whatever unit was typed: 2 in is 144 and exceeds 100.
    EXPECT_FALSE(f.getObjectValue(&value, QStringLiteral("2in"), &error));
    EXPECT_EQ(error, "Value must be equal to or smaller than 100.000");
    // Text that does not begin with a number has no value.
    for (const char* text : { "-", ".", "p4", "abc" }) {
        // Emptied in each round, or the message of the text before would satisfy the check.
        error.clear();
        EXPECT_FALSE(f.getObjectValue(&value, QString::fromUtf8(text), &error)) << text;
        EXPECT_FALSE(error.isEmpty()) << text;
    }

    // Without a range of its own a field takes lengths a PDF file holds as
    // they are: up to 1e7 points either way, in any unit.
    TQMetricsFormatter open(TQUnitPoints, 3, QStringLiteral("--"));
    open.setLocale(QLocale::c());
    for (const char* text : { "10000000", "-10000000", "138888in", "0.5" })
        EXPECT_TRUE(open.getObjectValue(&value, QString::fromUtf8(text), nullptr)) << text;
    // Two of these sit right at the limit: 138888 in is 9999936 points and is taken above, while
    // 138889 in is 10000008 and is refused. 1e400 is too large for a double and still has to end
    // in a range message.
    for (const char* text : { "1e30", "3e9", "-1e8", "10000001", "138889in", "1e400" }) {
        error.clear();
        EXPECT_FALSE(open.getObjectValue(&value, QString::fromUtf8(text), &error)) << text;
        EXPECT_TRUE(error.startsWith("Value must be equal to or")) << text << ": " << error.toStdString();
    }
}

// A translated refusal message is text, never a printf format: conversions a
// translator wrote by mistake show as they are, and the bound goes where the
// number conversion stands.
TEST(MetricsFormatter, TranslatedRefusalIsNotAFormat)
{
    // Only a floating point conversion is filled in, with the decimals it asks for: 0.1 becomes
    // 0.100 for %2.3f and 0.1 for %2.1f. Others such as %s, %d and %n stay as text, and a
    // translation with no place for the bound is shown unchanged.
    struct Case
    {
        const char* translation;
        const char* message;
    } cases[] = {
        { "Mindestens %2.3f", "Mindestens 0.100" },
        { "%s ist zu klein (%2.3f)", "%s ist zu klein (0.100)" },
        { "Wert %d: %2.1f %n", "Wert %d: 0.1 %n" },
        { "Zu klein", "Zu klein" },
    };
    TQMetricsFormatter f(TQUnitPoints, 3, QStringLiteral("--"), 0.1, 100);
    f.setLocale(QLocale::c());
    for (const auto& c : cases) {
        FixedTranslator translator(QString::fromUtf8(c.translation));
        QCoreApplication::installTranslator(&translator);
        QVariant value;
        QString error;
        EXPECT_FALSE(f.getObjectValue(&value, QStringLiteral("0"), &error));
        // Removed before the comparison, so that a failing check leaves no translator behind for
        // the next row, whose own one is created afresh.
        QCoreApplication::removeTranslator(&translator);
        EXPECT_EQ(error, QString::fromUtf8(c.message)) << c.translation;
    }
}

TEST(MetricsFormatter, ChecksKeystrokes)
{
    const QString invalidUnit = QStringLiteral("Invalid Unit Type");
    const QString noNumber = QStringLiteral("String has to start with a number");
    struct Case
    {
        const char* text;
        bool valid;
        // No replacement and an empty one differ: nullopt offers nothing to put in the field,
        // while the empty string clears it, as for a lone x.
        std::optional<QString> replacement;
        QString message;
    } cases[] = {
        { "", true, std::nullopt, {} },
        { "-", true, std::nullopt, {} },
        { ".", true, std::nullopt, {} },
        { "12", true, std::nullopt, {} },
        { "12 ", true, std::nullopt, {} },
        { "x", false, QString(""), noNumber },
        { "pt", false, std::nullopt, {} },
        { "p", true, std::nullopt, {} },
        { "p4", true, std::nullopt, {} },
        { "3x", false, QString("3"), invalidUnit },
        { "3 c", true, std::nullopt, {} },
        { "3 i", true, std::nullopt, {} },
        { "3m", true, std::nullopt, {} },
        { "3 cm", true, std::nullopt, {} },
        { "3in", true, std::nullopt, {} },
        { "3pt", true, std::nullopt, {} },
        { "3 cm ", false, QString("3 cm"), invalidUnit },
        { "3cmx", false, QString("3cm"), invalidUnit },
        { "3cm5", false, std::nullopt, {} },
        { "3xy", false, std::nullopt, {} },
        { "3p", true, std::nullopt, {} },
        { "3p4", true, std::nullopt, {} },
        { "3p4 ", true, std::nullopt, {} },
        { "3p4x", false, std::nullopt, {} },
    };
    // Typing is judged more mildly than committing. "-", "." and "p4" pass here as possible
    // beginnings, though getObjectValue refuses them. One wrong character at the end, as in 3x,
    // offers the text without it and a message; 3xy is refused without either.
    auto f = formatter(TQUnitPoints, 3);
    for (const auto& c : cases) {
        // Both results start with a marker, which shows that the call sets them each time, even
        // when the text is valid and they end up empty.
        std::optional<QString> replacement = QStringLiteral("untouched");
        QString error = QStringLiteral("untouched");
        EXPECT_EQ(f.isPartialStringValid(QString::fromUtf8(c.text), &replacement, &error), c.valid) << c.text;
        EXPECT_EQ(replacement, c.replacement) << c.text;
        EXPECT_EQ(error, c.message) << c.text;
    }
}

TEST(MetricsFormatter, ChangesApplyToTheNextText)
{
    auto f = formatter(TQUnitPoints, 3);
    EXPECT_EQ(f.stringForObjectValue(72.0), "72 pt");
    f.setDefaultUnitType(TQUnitInches);
    EXPECT_EQ(f.stringForObjectValue(72.0), "1 in");
    QVariant value;
    // The new unit counts for reading as well: a bare 2 is now 2 in, which is 144 points.
    ASSERT_TRUE(f.getObjectValue(&value, QStringLiteral("2"), nullptr));
    EXPECT_DOUBLE_EQ(value.toDouble(), 144);
}
