// Tools ▸ Rotate ▸ Deskew in a document window on scanned pages: a page
// whose lines lean is turned straight; a page without lines to measure (a
// blank or solid black scan) is left as it was scanned.
#include "ProgramWindow.h"

#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TestFiles.h"
#include "shapes/Shape.h"

#include "tests/support/ScanImages.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include <cmath>

namespace {

using varnel::test::ProgramWindow;

// A Letter-size scan in the colour, with lines leaning by the angle unless
// it is NaN.
QImage scan(QColor paper, double degrees)
{
    return varnel::test::ruledScan(QSize(612, 792), degrees, paper);
}

} // namespace

TEST(DeskewWindow, DeskewTurnsLeaningLinesAndLeavesFeaturelessScansAlone)
{
    struct Case
    {
        const char* name;
        QImage image;
        double angle; // NaN: the page is not turned at all
    };
    const double none = std::nan("");
    for (const Case& c :
        { Case { "solid black", scan(Qt::black, none), none }, Case { "blank", scan(Qt::white, none), none },
            Case { "mid grey", scan(QColor(128, 128, 128), none), none },
            Case { "leaning lines", scan(Qt::white, 3.0), 3.0 } }) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Scan.pdf"));
        {
            auto pdf = std::make_shared<VRL_PDFDocument>();
            ASSERT_TRUE(pdf->insertPage(VRL_PDFPage::fromImage(c.image), 0).ok());
            ASSERT_TRUE(plat::testing::writeFile(file, pdf->dataRepresentation().value()));
        }
        ProgramWindow w;
        ASSERT_TRUE(w.open(file));
        ASSERT_TRUE(
            w.choose({ QStringLiteral("Tools"), QStringLiteral("Rotate"), QStringLiteral("Deskew") }));
        ASSERT_TRUE(w.doc()->waitForBackgroundWork(30000));
        plat::EventPump::endEvent();
        const auto page = w.doc()->objectInPagesAtIndex(0);
        const auto* contents = dynamic_cast<const VRL_Shape*>(page->detachedContents().get());
        if (std::isnan(c.angle)) {
            EXPECT_FALSE(contents) << "turned by " << (contents ? contents->rotation() : 0.0);
            EXPECT_FALSE(w.doc()->isDocumentEdited());
        } else {
            ASSERT_TRUE(contents);
            // Turned back by the lean, either way round the circle.
            EXPECT_NEAR(std::abs(std::remainder(contents->rotation(), 360.0)), c.angle, 1.0);
            EXPECT_TRUE(w.doc()->isDocumentEdited());
        }
    }
}
