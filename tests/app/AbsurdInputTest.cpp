// Absurd values typed where the document window takes numbers: the largest
// and smallest each field accepts leave the window drawing and answering.
#include "ProgramWindow.h"

#include "foundation/widgets/GridPanel.h"
#include "foundation/widgets/MetricsTextField.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TestFiles.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

namespace {

using varnel::test::ProgramWindow;

// Types the text into the field as a user does, replacing what it held, and
// leaves it with Tab.
void typeInto(QWidget* field, const QString& text)
{
    field->window()->activateWindow();
    QApplication::setActiveWindow(field->window());
    field->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->selectAll();
    else if (auto* spin = qobject_cast<QAbstractSpinBox*>(field))
        spin->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Tab);
}

} // namespace

// Tools ▸ Grid ▸ Edit Grid… with the finest grid the sheet takes, or one
// moved kilometres off the page, and Show Grid: the canvas is drawn at once
// instead of making a line per thousandth of a point.
TEST(AbsurdInput, TheFinestOrFarthestGridStillDraws)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Grid.pdf"));
    ASSERT_TRUE(plat::testing::writeFile(file, plat::testing::makePdf({ QStringLiteral("Grid") })));
    struct Case
    {
        const char* name;
        QString size;
        int steps;
        QString offset;
    };
    for (const Case& c : { Case { "finest", QStringLiteral("0.001 mm"), 1000, QStringLiteral("0 mm") },
             Case { "far off the page", QStringLiteral("1 mm"), 1000, QStringLiteral("-3000000 mm") } }) {
        SCOPED_TRACE(c.name);
        ProgramWindow w;
        ASSERT_TRUE(w.open(file));
        ASSERT_TRUE(
            w.choose({ QStringLiteral("Tools"), QStringLiteral("Grid"), QStringLiteral("Edit Grid…") }));
        TQGridPanelController* grid = nullptr;
        ASSERT_TRUE(plat::EventPump::until([&] {
            grid = w.doc()->findChild<TQGridPanelController*>();
            return grid && grid->window() && grid->window()->isVisible();
        }));
        for (TQMetricsTextField* field : { grid->gridSizeXField(), grid->gridSizeYField() })
            typeInto(field, c.size);
        for (TQMetricsTextField* field : { grid->gridOffsetXField(), grid->gridOffsetYField() })
            typeInto(field, c.offset);
        for (QSpinBox* steps : { grid->stepsXField(), grid->stepsYField() })
            typeInto(steps, QString::number(c.steps));
        ASSERT_EQ(w.doc()->gridStepsHorizontal(), qulonglong(c.steps));
        ASSERT_GT(w.doc()->gridSizeHorizontal(), 0);
        ASSERT_LT(w.doc()->gridSizeHorizontal(), 3);
        if (!grid->showGridCheckBox()->isChecked())
            grid->showGridCheckBox()->click();
        grid->okButton()->click();
        ASSERT_TRUE(w.doc()->showGrid());
        QElapsedTimer clock;
        clock.start();
        const QImage drawn = w.canvas()->viewport()->grab().toImage();
        EXPECT_LT(clock.elapsed(), 5000) << "drawing the grid took " << clock.elapsed() << " ms";
        EXPECT_FALSE(drawn.isNull());
    }
}
