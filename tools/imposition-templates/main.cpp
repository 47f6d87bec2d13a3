// Writes the imposition templates a new user starts with, through the
// program's own templates-file writer:
//   imposition-templates FOLDER
// makes FOLDER/"PDF Varnel Imposition Templates.plist" (copy it into
// resources/). Identifiers are fixed so that the file only changes when a
// template does.
#include "imposition/ImpositionTemplate.h"
#include "imposition/PaperSizes.h"
#include "imposition/StepRepeatRule.h"
#include "imposition/TemplatesFile.h"
#include "imposition/editors/BookletImposition.h"
#include "imposition/editors/TemplateCommands.h"

#include <QCoreApplication>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

namespace {

constexpr double kMillimetre = 72.0 / 25.4;
constexpr qint64 kA3 = 1005, kA4 = 1006, kTabloid = 4003;

QSizeF landscape(qint64 code)
{
    return PaperSizes::sizeForPaperCode(code).transposed();
}

void trimMarks(VRL_ImpositionTemplate& t)
{
    t.setDrawsTrimMarks(true);
    t.setTrimMarkHorizontalLength(15);
    t.setTrimMarkVerticalLength(15);
    t.setTrimMarkHorizontalGap(5);
    t.setTrimMarkVerticalGap(5);
    t.setFinishingMarksLineWidth(0.5);
}

// Two pages side by side on each sheet side, folded in the middle.
std::shared_ptr<VRL_ImpositionTemplate> booklet(
    const char* id, const char* name, QSizeF sheet, quint32 sheetsPerSignature)
{
    VRLCommonImpositionDefaults settings;
    settings.numberOfSheetsPerSignature = sheetsPerSignature;
    settings.slotSizeMode = 4; // the pages as they are, scaled down to fit
    auto t = BookletImposition::makeTemplate(settings, sheet);
    t->setUniqueID(QString::fromLatin1(id));
    t->setName(QString::fromUtf8(name));
    return t;
}

// Two booklets on each sheet side (a 2 x 2 grid), split in halves.
std::shared_ptr<VRL_ImpositionTemplate> fourUp(const char* id, const char* name, qint32 binding)
{
    auto t = std::make_shared<VRL_ImpositionTemplate>(QString::fromLatin1(id), QString::fromUtf8(name));
    t->setSheetSize(PaperSizes::sizeForPaperCode(kA3));
    t->setSplitHalvesImpositionType(binding);
    t->setReadingDirection(0);
    TemplateCommands::activateSpecial2x2Up(*t, true);
    t->setSlotSizeMode(0); // the sheet shared evenly: A5 slots
    t->setContentFit(1);
    t->setDerivesMarksFromSourcePages(true);
    return t;
}

std::shared_ptr<VRL_ImpositionTemplate> businessCards()
{
    auto t = std::make_shared<VRL_ImpositionTemplate>(QStringLiteral("6B1F0D1E-4C1E-4F57-9A0B-0000000000C5"),
        QString::fromUtf8("Business Cards 85 × 55 mm (10-up on A4)"));
    t->setStepAndRepeat(true);
    t->setSheetSize(PaperSizes::sizeForPaperCode(kA4));
    t->setRowsColumns(5, 2);
    t->setSlotSizeMode(1);
    t->setFixedSlotSize(QSizeF(85 * kMillimetre, 55 * kMillimetre));
    t->setContentFit(1);
    // A little less than the room left, so that rounding never pushes the
    // last column or row off the sheet; the grid is centred on the sheet.
    const double side = 19 * kMillimetre, topBottom = 10 * kMillimetre;
    t->setSheetMarginsOddPages(QRectF(side, topBottom, side, topBottom));
    t->setSheetMarginsEvenPages(QRectF(side, topBottom, side, topBottom));
    t->setCentersContentsWithinSheetMargins(true);
    t->setBasesMarksOnSlotBounds(true);
    trimMarks(*t);
    // Every page ten times: one sheet per card design.
    auto rule = std::make_shared<VRL_StepRepeatRule>();
    rule->setRuleType(1);
    rule->setPageRanges({ plat::StringRange { 1, 0 } });
    rule->setDistributionType(0);
    rule->setDistributionAmount(10);
    t->setStepAndRepeatRules({ rule });
    return t;
}

std::shared_ptr<VRL_ImpositionTemplate> proof()
{
    auto t = std::make_shared<VRL_ImpositionTemplate>(QStringLiteral("6B1F0D1E-4C1E-4F57-9A0B-0000000000F1"),
        QStringLiteral("1-up Proof with Marks (A4 on A3)"));
    t->setSheetSize(PaperSizes::sizeForPaperCode(kA3));
    t->setRowsColumns(1, 1);
    t->setPageSequenceFrontSide({ 1 });
    t->setPageSequenceBackSide({ 2 });
    t->setSheetsPerSignature(1);
    t->setSlotSizeMode(4);
    t->setCentersContentsWithinSheetMargins(true);
    t->setDerivesMarksFromSourcePages(true);
    trimMarks(*t);
    t->setDrawsRegistrationMarks(true);
    t->setDrawnRegistrationMarks(0x2 | 0x10 | 0x80 | 0x400); // the centre of each edge
    t->setRegistrationMarkPageGap(10);
    t->setDrawsColorBar(true);
    t->setDrawsGrayBar(true);
    t->setTintBarSquareSize(12);
    t->setTintBarPageGap(30);
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: imposition-templates FOLDER\n");
        return 2;
    }
    ImpositionTemplateList templates {
        proof(),
        booklet("6B1F0D1E-4C1E-4F57-9A0B-0000000000B1", "2-up Booklet, Saddle Stitch (A4 on A3)",
            landscape(kA3), 0),
        booklet("6B1F0D1E-4C1E-4F57-9A0B-0000000000B2", "2-up Booklet, Saddle Stitch (Letter on Tabloid)",
            landscape(kTabloid), 0),
        booklet("6B1F0D1E-4C1E-4F57-9A0B-0000000000B3", "2-up Booklet, Perfect Bind (A4 on A3)",
            landscape(kA3), 1),
        fourUp("6B1F0D1E-4C1E-4F57-9A0B-0000000000D1", "4-up (2 × 2) Booklets, Cut and Stack (A3)", 0),
        fourUp("6B1F0D1E-4C1E-4F57-9A0B-0000000000D2", "4-up (2 × 2) Booklet, Two Copies per Sheet (A3)", 1),
        businessCards(),
    };
    // In the order the editor lists them, so that the editor's first save
    // rewrites the file as it is.
    std::stable_sort(templates.begin(), templates.end(), [](const auto& a, const auto& b) {
        return QString::compare(a->name(), b->name(), Qt::CaseSensitive) < 0;
    });
    ImpositionTemplatesFile file(args[1]);
    const ImpositionStatus written = file.write(templates);
    if (!written.ok()) {
        QTextStream(stderr) << written.error << '\n';
        return 1;
    }
    QTextStream(stdout) << file.path() << '\n';
    return 0;
}
