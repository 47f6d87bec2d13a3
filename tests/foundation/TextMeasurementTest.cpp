/*
 * Checks that text is measured without padding, wrapped to a width and cut to the whole lines that
 * fit a height, for plain strings with a font and for text documents.
 */
#include "foundation/TextMeasurement.h"

#include "Printers.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QTextDocument>
#include <cfloat>

TEST(TextMeasurement, SizesOfText)
{
    QTextDocument empty;
    EXPECT_EQ(TQ_sizeForWidth(empty, 100, FLT_MAX), QSizeF(0, 0));

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(12);
    const QFontMetricsF metrics(font);
    const QSizeF one = TQ_sizeForWidth(QStringLiteral("Hello"), 1000, FLT_MAX, &font);
    // A QTextDocument's default margin of 4 on each side would add 8 and fail this.
    EXPECT_NEAR(one.width(), metrics.horizontalAdvance(QStringLiteral("Hello")), 1.0); // no padding
    EXPECT_NEAR(one.height(), metrics.height(), 1.5); // one line

    const QString words = QStringLiteral("one two three four five six seven eight nine ten");
    const QSizeF narrow = TQ_sizeForWidth(words, 60, FLT_MAX, &font);
    EXPECT_LE(narrow.width(), 60.0);
    EXPECT_GT(narrow.height(), 3 * one.height());
    // Only the lines that fit the height count.
    const QSizeF clipped = TQ_sizeForWidth(words, 60, float(2.5 * one.height()), &font);
    // A height of 2.5 lines holds two whole lines; the third, cut one adds nothing.
    EXPECT_NEAR(clipped.height(), 2 * one.height(), 2.0);

    EXPECT_EQ(
        TQ_sizeForWidth(QStringLiteral("x"), 100, 100, static_cast<const QFont*>(nullptr)), QSizeF(0, 0));

    QTextDocument doc;
    doc.setDefaultFont(font);
    doc.setPlainText(words);
    // The same words and font must measure alike through either function.
    EXPECT_NEAR(heightOfAttributedStringForWidth(doc, 60), narrow.height(), 0.01);
}
