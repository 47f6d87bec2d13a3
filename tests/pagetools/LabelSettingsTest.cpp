// The page-label settings sheet: what OK commits, in which order, as one undo
// step; Cancel and an untouched OK store nothing; margins follow the unit.
#include "PageListSupport.h"
#include "WindowSupport.h"

#include "pagetools/LabelSettingsEditor.h"

#include "foundation/MetricsFormatter.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/FakeBeep.h"
#include "platform/ui/FontManager.h"
#include "platform/ui/FormattedLineEdit.h"
#include "platform/ui/Sheet.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

class LabelSettings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The formatters are set up before a sheet is built, because the margin fields show
        // lengths through the metrics formatter.
        docs.services().setupFormatters();
        document = docs.open(QStringLiteral("AB"));
    }
    // The values that changed at each notice of the document, in order.
    void recordChanges()
    {
        // Shared pointers, because the lambda outlives this call: it compares each notice with the
        // values at the one before, starting from those of now.
        auto last = std::make_shared<VRL_PageLabelValues>(VRL_PageLabelValues::ofDocument(*document));
        auto order = std::make_shared<QStringList>();
        QObject::connect(
            document, &PDFVarnelDocument::pageLabelSettingsChanged, document, [this, last, order] {
                const auto now = VRL_PageLabelValues::ofDocument(*document);
                if (now.mode != last->mode)
                    *order << "mode";
                if (now.opacity != last->opacity)
                    *order << "opacity";
                if (now.evenJustification != last->evenJustification)
                    *order << "even";
                if (now.oddJustification != last->oddJustification)
                    *order << "odd";
                if (now.horizontalMargin != last->horizontalMargin)
                    *order << "horizontal";
                if (now.verticalMargin != last->verticalMargin)
                    *order << "vertical";
                if (now.fontName != last->fontName)
                    *order << "fontName";
                if (now.fontSize != last->fontSize)
                    *order << "fontSize";
                *last = now;
            });
        m_order = order;
    }
    // Empty as long as recordChanges() has not been called.
    QStringList order() const { return m_order ? *m_order : QStringList(); }

    pagetools_test::Documents docs;
    PDFVarnelDocument* document = nullptr;
    std::shared_ptr<QStringList> m_order;
};

TEST_F(LabelSettings, CommitsChangedValuesInOrderAsOneStep)
{
    const VRL_PageLabelValues before = VRL_PageLabelValues::ofDocument(*document);
    recordChanges();
    VRL_PageLabelValues v = before;
    // The fields are set in another order than the commit's, so the order recorded below is the
    // commit's own.
    v.fontSize = 20;
    v.mode = 2;
    v.verticalMargin = 9;
    v.opacity = 0.5;
    v.evenJustification = 0;
    // The return value counts the values that differ from the document's.
    EXPECT_EQ(VRL_commitPageLabelSettings(*document, v), 5);
    EXPECT_EQ(order(), (QStringList { "mode", "opacity", "even", "vertical", "fontSize" }));
    EXPECT_EQ(document->undoManager()->undoActionName(), QStringLiteral("Edit Page Label Settings"));
    plat::EventPump::endEvent();
    // One undo call has to take back all five changes, which is why the event is ended first.
    document->undoManager()->undo();
    const VRL_PageLabelValues after = VRL_PageLabelValues::ofDocument(*document);
    EXPECT_EQ(after.mode, before.mode);
    EXPECT_EQ(after.fontSize, before.fontSize);
    EXPECT_EQ(after.opacity, before.opacity);
    // The same values again change nothing.
    EXPECT_EQ(VRL_commitPageLabelSettings(*document, after), 0);
    plat::EventPump::endEvent();
    // A new undo entry would clear the redo stack, so the redo still being there shows that the
    // second commit registered nothing.
    EXPECT_TRUE(document->undoManager()->canRedo());
}

TEST_F(LabelSettings, UntouchedOkAndCancelStoreNothing)
{
    {
        VRL_LabelSettingsEditor sheet(document);
        sheet.panelDidEnd(plat::Sheet::OK);
        EXPECT_FALSE(document->undoManager()->canUndo());
    }
    {
        VRL_LabelSettingsEditor sheet(document);
        sheet.pageLabelModePopupButton()->setCurrentIndex(2);
        sheet.panelDidEnd(plat::Sheet::Cancel);
        EXPECT_EQ(document->pageLabelMode(), 0);
        EXPECT_FALSE(document->undoManager()->canUndo());
    }
    VRL_LabelSettingsEditor sheet(document);
    // The index in the popup is the mode itself: choosing entry 2 stores mode 2 on OK.
    sheet.pageLabelModePopupButton()->setCurrentIndex(2);
    sheet.panelDidEnd(plat::Sheet::OK);
    EXPECT_EQ(document->pageLabelMode(), 2);
    EXPECT_EQ(document->undoManager()->undoActionName(), QStringLiteral("Edit Page Label Settings"));
    plat::EventPump::endEvent();
    document->undoManager()->undo();
    EXPECT_EQ(document->pageLabelMode(), 0);
}

TEST_F(LabelSettings, FontLabelAndTheFontManagerComesBack)
{
    VRL_LabelSettingsEditor sheet(document);
    EXPECT_TRUE(sheet.fontNameLabel()->text().endsWith(QStringLiteral(" - 12.0 Point")))
        << sheet.fontNameLabel()->text().toStdString();
    plat::FontManager* manager = plat::FontManager::shared();
    // The font manager is shared by the whole program. The sheet takes over its action and target
    // while fonts are chosen and has to give the action back when it ends, here even on Cancel.
    const QString action = manager->action();
    sheet.editFont();
    EXPECT_EQ(manager->action(), QStringLiteral("userChangedFont"));
    EXPECT_EQ(manager->target(), &sheet);
    sheet.panelDidEnd(plat::Sheet::Cancel);
    EXPECT_EQ(manager->action(), action);
    EXPECT_EQ(document->pageLabelFontName(), QStringLiteral("Helvetica"));
}

TEST_F(LabelSettings, MarginsFollowThePreferredUnit)
{
    // 36 points are half an inch, and half of 25.4 mm is 12.7 mm; the two texts checked below
    // follow from that.
    document->setPageLabelHorizontalMargin(36);
    TQMetricsFormatter* formatter = docs.services().metricsFormatter();
    ASSERT_TRUE(formatter);
    formatter->setDefaultUnitType(TQUnitInches);
    VRL_LabelSettingsEditor sheet(document);
    // Only the start is checked, which leaves the unit after the number open.
    EXPECT_TRUE(sheet.horizontalMarginTextField()->text().startsWith(QStringLiteral("0.5")))
        << sheet.horizontalMarginTextField()->text().toStdString();
    formatter->setDefaultUnitType(TQUnitMillimeters);
    // The sheet is open already, so it has to follow this notice to show the new unit. The event
    // is ended before the check to let the update run.
    plat::NotificationCenter::defaultCenter().post(TQDefaultUnitsChanged, nullptr);
    plat::EventPump::endEvent();
    EXPECT_TRUE(sheet.horizontalMarginTextField()->text().startsWith(QStringLiteral("12.7")))
        << sheet.horizontalMarginTextField()->text().toStdString();
    sheet.panelDidEnd(plat::Sheet::OK);
    // Showing the margin in another unit is no edit: the exact 36 stays and OK stores nothing.
    EXPECT_EQ(document->pageLabelHorizontalMargin(), 36);
    EXPECT_FALSE(document->undoManager()->canUndo());
}

// Typed into the sheet opened on a document window: text that is not a
// length is refused and the margin kept, whether the field commits it
// (Return, which also presses OK) or OK is pressed while it is emptied.
class LabelSettingsSheet : public pagetools_test::PageToolsWindow
{
};

TEST_F(LabelSettingsSheet, WhatIsNotALengthKeepsTheMargin)
{
    open(2);
    window.doc->setPageLabelHorizontalMargin(36);
    window.doc->setPageLabelVerticalMargin(20);
    // Setting the margins is cleared from the history, so the undo in the loop can only meet the
    // sheet's own step.
    window.doc->undoManager()->removeAllActions();
    for (const char* typed : { "abc", "" }) {
        SCOPED_TRACE(typed);
        auto* sheet = openSheet<VRL_LabelSettingsEditor>("showPageLabels");
        ASSERT_TRUE(sheet);
        plat::FakeBeep beep;
        // Gives OK a change to commit in both rounds: mode 1 afterwards shows that OK went through
        // although the margin was refused.
        QTest::keyClick(sheet->pageLabelModePopupButton(), Qt::Key_Down); // "At Top"
        plat::FormattedLineEdit* field = sheet->horizontalMarginTextField();
        field->setFocus();
        field->selectAll();
        // Deleting first makes the empty round real, as typing an empty string sends no key.
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, QString::fromLatin1(typed));
        if (*typed)
            QTest::keyClick(field, Qt::Key_Return);
        else
            QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
        ASSERT_TRUE(plat::EventPump::until([&] { return !sheet->isVisible(); }));
        // A beep is only required when text was refused; the round with the emptied field makes no
        // claim about sound.
        if (*typed) {
            EXPECT_GE(beep.count(), 1);
        }
        EXPECT_EQ(window.doc->pageLabelMode(), 1);
        EXPECT_DOUBLE_EQ(window.doc->pageLabelHorizontalMargin(), 36);
        EXPECT_DOUBLE_EQ(window.doc->pageLabelVerticalMargin(), 20);
        plat::EventPump::endEvent();
        window.doc->undoManager()->undo();
        // Back at mode 0, the next round's Key_Down lands on entry 1 again.
        EXPECT_EQ(window.doc->pageLabelMode(), 0);
    }
}

} // namespace
