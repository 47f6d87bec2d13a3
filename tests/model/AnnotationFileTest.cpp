// A document with every kind of annotation, edited through the undoable
// setters, saved, checked by qpdf and opened again as the program's classes.
#include "AnnotationTestSupport.h"

#include "foundation/Geometry.h"
#include "model/AnnotationButtonWidget.h"
#include "model/AnnotationExtensions.h"
#include "model/AnnotationKinds.h"
#include "model/AnnotationLine.h"
#include "model/AnnotationLineGeometry.h"
#include "model/AnnotationStamp.h"
#include "platform/base/SystemInfo.h"
#include "platform/pdf/Engine.h"

#include <gtest/gtest.h>

using namespace annottest;

// The first half puts one annotation of each kind on a page, mixing plain setters with undoable
// ones, and writes the document; the second half opens the file and looks at classes, order and
// values. What is expected there can only have come through the file.
TEST(AnnotationFile, EveryKindSurvivesSaveAndReopen)
{
    Stamping on(true, true);
    // The directory is deleted when this object goes, so it has to outlive both the writing and
    // the reopening.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("annotations.pdf"));
    {
        // Lives only until the inner block ends, so no object built here is still held by the test
        // when the file is read back.
        Document doc;
        auto square = doc.add<VRL_PDFAnnotationSquare>(QRectF(50, 600, 100, 60));
        square->setColor(QColor(255, 0, 0));
        square->setInteriorColor(QColor(255, 255, 0));
        // doc.edit gathers what its callback does into one undo step, which is why the undoable
        // setters are called through it.
        doc.edit([&] { square->undoableSetOpacity(0.5); });
        doc.edit([&] { square->undoableSetLockedState(true); });
        auto circle = doc.add<VRL_PDFAnnotationCircle>(QRectF(200, 600, 60, 60));
        doc.edit([&] { undoableSetContents(*circle, QStringLiteral("round")); });
        // Starts level, in a rectangle of height 0. Moving the end to (250, 520) tilts the line,
        // and the bounds check after reopening needs that tilt.
        auto line = doc.add<VRL_PDFAnnotationLine>(QRectF(50, 500, 200, 0));
        // The platform's line styles do not know these two names, so they come back only if the
        // names themselves are written to the file.
        line->setLineEndNames(QStringLiteral("Slash"), QStringLiteral("Butt"));
        doc.edit([&] { setEndPointInPageSpace(*line, QPointF(250, 520)); });
        auto text = doc.add<VRL_PDFAnnotationFreeText>(QRectF(50, 400, 200, 40));
        doc.edit([&] { undoableSetContents(*text, QStringLiteral("free text")); });
        auto note = doc.add<VRL_PDFAnnotationText>(QRectF(300, 400, 20, 20));
        doc.edit([&] { undoableSetIconType(*note, plat::PDFIconKey); });
        auto link = doc.add<VRL_PDFAnnotationLink>(QRectF(50, 350, 100, 20));
        doc.edit([&] { undoableSetURL(*link, QUrl(QStringLiteral("https://example.org/"))); });
        auto ink = doc.add<VRL_PDFAnnotationInk>(QRectF(300, 300, 50, 50));
        QPainterPath stroke(QPointF(0, 0));
        stroke.lineTo(50, 50);
        ink->setPaths({ stroke });
        auto markup
            = doc.add<VRL_PDFAnnotationMarkup>(QRectF(50, 300, 100, 12), int(plat::PDFMarkupTypeUnderline));
        auto stamp = doc.add<VRL_AnnotationStamp>(QRectF(400, 600, 120, 40), QStringLiteral("Approved"));
        auto field = doc.add<VRL_PDFAnnotationTextWidget>(QRectF(50, 200, 150, 20));
        doc.edit([&] { undoableSetFieldName(*field, QStringLiteral("name")); });
        doc.edit([&] { undoableSetStringValue(*field, QStringLiteral("value")); });
        auto box = doc.add<VRL_PDFAnnotationButtonWidget>(
            QRectF(250, 200, 20, 20), int(plat::PDFWidgetCheckBoxControl));
        doc.edit([&] { undoableSetButtonWidgetFieldName(*box, QStringLiteral("agree")); });
        doc.edit([&] { undoableSetButtonWidgetState(*box, 1); });
        auto choice = doc.add<VRL_PDFAnnotationChoiceWidget>(QRectF(300, 200, 100, 20));
        doc.edit([&] { undoableSetChoiceWidgetFieldName(*choice, QStringLiteral("pick")); });
        doc.edit([&] {
            undoableSetChoiceWidgetChoices(*choice, { QStringLiteral("one"), QStringLiteral("two") });
        });
        (void)markup;

        QString error;
        ASSERT_TRUE(doc.pdf->writeToFile(path, {}, &error)) << error.toStdString();
    }
    // An empty string means that the check found nothing to report; any other text appears in the
    // failure message.
    EXPECT_EQ(qpdfCheck(path), QString());

    QString error;
    auto reopened = VRL_PDFDocument::fromFile(path, &error);
    ASSERT_TRUE(reopened) << error.toStdString();
    Delegate delegate;
    // The delegate is declared after the document and so is destroyed before it. That is why the
    // test detaches it again as its last step.
    reopened->setDelegate(&delegate);
    auto page = reopened->varnelPageAtIndex(0);
    page->finishSetup();
    QStringList classes;
    // Popups are left out of the class list, so the expected list names only the annotations added
    // above.
    for (const auto& a : page->annotations())
        if (!dynamic_cast<plat::PDFAnnotationPopup*>(a.get()))
            classes << (VRL_annotationFamily(*a) ? QStringLiteral("VRL:") : QString())
                    + a->platformClassName();
    // The order is that of the calls to add. The stamp is the one entry without the prefix: it was
    // added as VRL_AnnotationStamp but is read back as the platform's class.
    EXPECT_EQ(classes,
        (QStringList { "VRL:PDFAnnotationSquare", "VRL:PDFAnnotationCircle", "VRL:PDFAnnotationLine",
            "VRL:PDFAnnotationFreeText", "VRL:PDFAnnotationText", "VRL:PDFAnnotationLink",
            "VRL:PDFAnnotationInk", "VRL:PDFAnnotationMarkup", "PDFAnnotationStamp",
            "VRL:PDFAnnotationTextWidget", "VRL:PDFAnnotationButtonWidget",
            "VRL:PDFAnnotationChoiceWidget" }));

    // This list still contains any popups, unlike the class list. The fixed positions used below,
    // such as 2 for the line and 8 for the stamp, hold only while no popup comes before them.
    const auto list = page->annotations();
    auto square = std::dynamic_pointer_cast<VRL_PDFAnnotationSquare>(list[0]);
    ASSERT_TRUE(square);
    EXPECT_NEAR(square->opacity(), 0.5, 0.01) << "opacity is the annotation's opacity in the file";
    EXPECT_FALSE(square->isLocked()) << "the lock is the program's own state";
    EXPECT_EQ(square->userName(), plat::SystemInfo::fullUserName());
    EXPECT_EQ(list[1]->contents(), QStringLiteral("round"));
    auto line = std::dynamic_pointer_cast<VRL_PDFAnnotationLine>(list[2]);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->recordedStartName(), QStringLiteral("Slash"));
    EXPECT_EQ(line->recordedEndName(), QStringLiteral("Butt"));
    EXPECT_NEAR(line->endPointInPageSpace().x(), 250, 0.01);
    EXPECT_NEAR(line->endPointInPageSpace().y(), 520, 0.01);
    // QRectF::contains answers false for a rectangle without width or height, so a level line
    // would fail here even with correct bounds.
    EXPECT_TRUE(
        line->bounds().contains(rectFromPoints(line->startPointInPageSpace(), line->endPointInPageSpace())));
    // Cast to the platform's stamp class, since a cast to VRL_AnnotationStamp would give null for
    // the reopened object.
    auto stamp = std::dynamic_pointer_cast<plat::PDFAnnotationStamp>(list[8]);
    ASSERT_TRUE(stamp);
    EXPECT_EQ(stamp->name(), QStringLiteral("Approved"));
    EXPECT_TRUE(stamp->hasAppearanceStream()) << "the program's drawing went into the file";
    EXPECT_EQ(std::dynamic_pointer_cast<plat::PDFAnnotationTextWidget>(list[9])->stringValue(),
        QStringLiteral("value"));
    EXPECT_EQ(std::dynamic_pointer_cast<plat::PDFAnnotationButtonWidget>(list[10])->state(), 1);
    reopened->setDelegate(nullptr);
}

// Checks the table in both directions: a platform name must lead to the program's name, and the
// engine must be able to build an object from that name which belongs to the program's family.
TEST(AnnotationFile, ClassesAreRegisteredUnderTheirNames)
{
    VRL_registerAnnotationClasses();
    for (const char* name : { "PDFAnnotation", "PDFAnnotationText", "PDFAnnotationButtonWidget",
             "PDFAnnotationSquare", "PDFAnnotationCircle", "PDFAnnotationFreeText", "PDFAnnotationLine",
             "PDFAnnotationLink", "PDFAnnotationMarkup", "PDFAnnotationTextWidget",
             "PDFAnnotationChoiceWidget", "PDFAnnotationInk", "PDFAnnotationPopup" }) {
        const QString cls = VRL_annotationClassForPlatformClass(QString::fromLatin1(name));
        EXPECT_EQ(cls, QStringLiteral("VRL_") + QString::fromLatin1(name));
        auto made = plat::Engine::newAnnotation(cls);
        // A missing object ends the test at once, because the next check dereferences it.
        ASSERT_TRUE(made) << name;
        EXPECT_TRUE(VRL_annotationFamily(*made)) << name;
    }
    // The stamp has no replacement class, so its name is returned unchanged. This agrees with the
    // unprefixed stamp in the reopened file.
    EXPECT_EQ(VRL_annotationClassForPlatformClass(QStringLiteral("PDFAnnotationStamp")),
        QStringLiteral("PDFAnnotationStamp"));
}
