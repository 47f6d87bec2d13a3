// The page-label settings sheet: what OK commits, in which order, as one undo
// step; Cancel and an untouched OK store nothing; margins follow the unit.
#include "PageListSupport.h"

#include "pagetools/LabelSettingsEditor.h"

#include "foundation/MetricsFormatter.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/testing/EventPump.h"
#include "platform/ui/FontManager.h"
#include "platform/ui/FormattedLineEdit.h"
#include "platform/ui/Sheet.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>

namespace {

class LabelSettings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        docs.services().setupFormatters();
        document = docs.open(QStringLiteral("AB"));
    }
    // The values that changed at each notice of the document, in order.
    void recordChanges()
    {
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
    v.fontSize = 20;
    v.mode = 2;
    v.verticalMargin = 9;
    v.opacity = 0.5;
    v.evenJustification = 0;
    EXPECT_EQ(VRL_commitPageLabelSettings(*document, v), 5);
    EXPECT_EQ(order(), (QStringList { "mode", "opacity", "even", "vertical", "fontSize" }));
    EXPECT_EQ(document->undoManager()->undoActionName(), QStringLiteral("Edit Page Label Settings"));
    plat::EventPump::endEvent();
    document->undoManager()->undo();
    const VRL_PageLabelValues after = VRL_PageLabelValues::ofDocument(*document);
    EXPECT_EQ(after.mode, before.mode);
    EXPECT_EQ(after.fontSize, before.fontSize);
    EXPECT_EQ(after.opacity, before.opacity);
    // The same values again change nothing.
    EXPECT_EQ(VRL_commitPageLabelSettings(*document, after), 0);
    plat::EventPump::endEvent();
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
    document->setPageLabelHorizontalMargin(36);
    TQMetricsFormatter* formatter = docs.services().metricsFormatter();
    ASSERT_TRUE(formatter);
    formatter->setDefaultUnitType(TQUnitInches);
    VRL_LabelSettingsEditor sheet(document);
    EXPECT_TRUE(sheet.horizontalMarginTextField()->text().startsWith(QStringLiteral("0.5")))
        << sheet.horizontalMarginTextField()->text().toStdString();
    formatter->setDefaultUnitType(TQUnitMillimeters);
    plat::NotificationCenter::defaultCenter().post(TQDefaultUnitsChanged, nullptr);
    plat::EventPump::endEvent();
    EXPECT_TRUE(sheet.horizontalMarginTextField()->text().startsWith(QStringLiteral("12.7")))
        << sheet.horizontalMarginTextField()->text().toStdString();
    sheet.panelDidEnd(plat::Sheet::OK);
    EXPECT_EQ(document->pageLabelHorizontalMargin(), 36);
    EXPECT_FALSE(document->undoManager()->canUndo());
}

} // namespace
