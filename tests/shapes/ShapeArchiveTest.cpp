// Keyed archives of drawing objects: round trips through our archiver, and
// hand-made records in the platform's layout.
#include "shapes/ImageShape.h"
#include "shapes/Line.h"
#include "shapes/ObjectGroup.h"
#include "shapes/PDFPageShape.h"
#include "shapes/PolyLine.h"
#include "shapes/ShapeArchiving.h"
#include "shapes/ShapeKinds.h"
#include "shapes/TextBox.h"

#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/store/KeyedArchiver.h"
#include "platform/store/KeyedUnarchiver.h"
#include "platform/store/Plist.h"
#include "platform/store/UserDefaults.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>
#include <cstring>
#include <functional>

#include <gtest/gtest.h>

namespace {

// Archives one shape, decodes it and returns the result as T, or null if the list is empty or
// holds another class. The checks are EXPECTs because gtest's ASSERT macros need a function
// returning void, so callers must assert the returned pointer before using it.
template <class T> std::shared_ptr<T> roundTrip(const std::shared_ptr<T>& shape)
{
    const QByteArray data = VRL_archivedShapes({ shape });
    EXPECT_FALSE(data.isEmpty());
    QString error;
    const auto list = VRL_unarchivedShapes(data, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(list.size(), 1);
    auto out = list.isEmpty() ? nullptr : std::dynamic_pointer_cast<T>(list.first());
    EXPECT_TRUE(out) << "decoded as another class";
    return out;
}

// The root object's dictionary of an archive made by our archiver.
plat::PlistDict firstObjectRecord(const QByteArray& data, const QString& className)
{
    // A keyed archive keeps its objects in one flat array, "$objects", and they refer to each
    // other by UID, which is an index into that array.
    const plat::PlistReadResult r = plat::Plist::read(data);
    const plat::PlistArray& objects = r.value.dict().value(QStringLiteral("$objects")).array();
    for (const plat::PlistValue& v : objects) {
        // Plain strings, numbers and the class descriptions themselves carry no "$class" and are
        // passed over.
        if (!v.isDict() || !v.dict().contains(QStringLiteral("$class")))
            continue;
        // If a record's "$class" is UID 5, then objects[5] is the class description whose
        // "$classname" is compared. The first match in array order wins, so a test wanting one
        // particular record should archive a single shape of that class.
        const quint64 cls = v.dict().value(QStringLiteral("$class")).toUid().value;
        if (objects[cls].dict().value(QStringLiteral("$classname")).toString() == className)
            return v.dict();
    }
    // With no match the dictionary is empty, so a caller's contains() checks fail instead of
    // reading some other record.
    return {};
}

} // namespace

TEST(ShapeArchive, BaseRecordRoundTrip)
{
    auto r = VRL_Rectangle::create(nullptr, QRectF(10, 20, 30, 40));
    r->setRotation(33.3);
    r->setLineWidth(2.5);
    r->setDrawsFill(true);
    r->setFillColor(QColor(255, 0, 0, 128));
    r->setStrokeColor(QColor(0, 0, 255));
    r->setDashPattern({ 5, 2, 2, 2 });
    // The two radii differ, as do the cap and join styles below, so an encoder or decoder that
    // swapped a pair would be caught.
    r->setHorizontalCornerRadius(4);
    r->setVerticalCornerRadius(3);
    r->setFillBlendMode(1);
    r->setLineCapStyle(1);
    r->setLineJoinStyle(2);
    r->setOpacity(0.5);
    r->setLocked(true);
    r->setConstrainsProportions(true);
    r->setUsesEvenOddRule(true);
    r->setStrokePatternPhase(1.5);
    r->setHasCallout(true);
    r->setupCallout();

    auto d = roundTrip(r);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->bounds(), r->bounds());
    // 33.3 has no exact binary form, and single precision moves it by less than 2e-6, well within
    // the tolerance. Values such as 2.5, 0.5 and 1.5 are exact and can be compared for equality.
    EXPECT_NEAR(d->rotation(), 33.3, 1e-5);
    EXPECT_EQ(d->lineWidth(), 2.5);
    EXPECT_TRUE(d->drawsFill());
    // rgba() includes the alpha of 128, so the half-transparent fill is checked in full. rgb() on
    // the next line leaves alpha out.
    EXPECT_EQ(d->fillColor().rgba(), r->fillColor().rgba());
    EXPECT_EQ(d->strokeColor().rgb(), r->strokeColor().rgb());
    EXPECT_EQ(d->dashPattern(), r->dashPattern());
    EXPECT_EQ(d->horizontalCornerRadius(), 4);
    EXPECT_EQ(d->verticalCornerRadius(), 3);
    EXPECT_EQ(d->fillBlendMode(), 1);
    EXPECT_EQ(d->lineCapStyle(), 1u);
    EXPECT_EQ(d->lineJoinStyle(), 2u);
    EXPECT_EQ(d->opacity(), 0.5);
    EXPECT_TRUE(d->isLocked());
    EXPECT_TRUE(d->constrainsProportions());
    EXPECT_TRUE(d->usesEvenOddRule());
    EXPECT_EQ(d->strokePatternPhase(), 1.5);
    // Not set anywhere above: it comes from the 30 by 40 rectangle the shape was created with.
    EXPECT_EQ(d->originalSize(), QSizeF(30, 40));
    EXPECT_FALSE(d->hasCallout()); // callouts are not archived
    EXPECT_EQ(d->calloutEnd(), QPointF());
    EXPECT_TRUE(d->page() == nullptr);
}

TEST(ShapeArchive, KeysAndTypesAsThePackageRecordsHaveThem)
{
    auto r = VRL_Rectangle::create(nullptr, QRectF(1, 2, 3, 4));
    // No setter has been called on this shape, so the keys below must be written even when their
    // values are the initial ones.
    const plat::PlistDict rec = firstObjectRecord(VRL_archivedShapes({ r }), QStringLiteral("VRL_Rectangle"));
    for (const char* key :
        { "bounds", "constrainsProportions", "drawsFill", "strokeStyle", "rotation", "lineWidth",
            "lineJoinStyle", "lineCapStyle", "opacity", "strokeColor", "fillColor", "fillBlendMode",
            "horizontalCornerRadius", "verticalCornerRadius", "dashPattern", "usesEvenOddRule",
            "originalSize", "locked", "linkStrokePatternToLineWidth", "strokePatternPhase" })
        EXPECT_TRUE(rec.contains(QString::fromLatin1(key))) << key;
    // A property list tells booleans from integers, so a flag written as 0 or 1 would fail here
    // although it might still decode.
    EXPECT_TRUE(rec.value(QStringLiteral("drawsFill")).isBool());
    EXPECT_TRUE(rec.value(QStringLiteral("strokeStyle")).isInteger());
}

TEST(ShapeArchive, RecordWithoutOpacityIsOpaque)
{
    // A record in the platform's layout, made by hand: no "opacity", no colours.
    plat::KeyedArchiver a;
    // An empty type that serves as a handle: the archiver picks the encoder by the metatype of the
    // QVariant's content, which lets the test write whatever record it likes under a shape's class
    // name.
    struct Bare
    {
    };
    // The names run from the class itself up to its root. The first is the one the record is
    // decoded as, hence the cast to VRL_Oval below.
    plat::KeyedArchiver::registerEncoder(QMetaType::fromType<Bare>(),
        { QStringLiteral("VRL_Oval"), QStringLiteral("VRL_Shape"), QStringLiteral("NSObject") },
        [](const QVariant&, plat::KeyedArchiver& c) {
            c.encodeRect(QRectF(0, 0, 100, 50), QStringLiteral("bounds"));
            c.encodeFloat(90, QStringLiteral("rotation"));
            c.encodeInt64(1, QStringLiteral("strokeStyle"));
            // The decoder must pass over a key it does not know and still produce the shape.
            c.encodeObject(QStringLiteral("extra"), QStringLiteral("unknownKey"));
        });
    // The archive is built with KeyedArchiver directly, not through VRL_archivedShapes, so the
    // test registers the shape classes itself before decoding by name.
    VRL_registerShapeClasses();
    const QByteArray data
        = plat::KeyedArchiver::archivedDataWithRootObject(QVariantList { QVariant::fromValue(Bare {}) })
              .bytes;
    const auto list = VRL_unarchivedShapes(data);
    ASSERT_EQ(list.size(), 1);
    auto oval = std::dynamic_pointer_cast<VRL_Oval>(list.first());
    ASSERT_TRUE(oval);
    // Opacity is the exception among the missing numbers. The absent line width reads as 0, but an
    // opacity of 0 would make the shape invisible, so absence has to mean 1.
    EXPECT_EQ(oval->opacity(), 1.0);
    EXPECT_FALSE(oval->strokeColor().isValid());
    EXPECT_EQ(oval->rotation(), 90);
    EXPECT_EQ(oval->lineWidth(), 0);
    EXPECT_FALSE(oval->linkStrokePatternToLineWidth());
    // The drawn outline is the turned ellipse.
    const QRectF drawn = oval->drawnPath().boundingRect();
    // The bounds are 100 by 50, and a quarter turn swaps the sides to 50 by 100. The tolerance
    // absorbs rounding in the rotated curve points.
    EXPECT_NEAR(drawn.width(), 50, 1e-3);
    EXPECT_NEAR(drawn.height(), 100, 1e-3);
}

TEST(ShapeArchive, KindsRoundTrip)
{
    auto poly = VRL_Polygon::create(nullptr, QRectF(0, 0, 100, 100), 5);
    poly->setRotation(20);
    auto dp = roundTrip(poly);
    ASSERT_TRUE(dp);
    EXPECT_EQ(dp->numberOfSides(), 5u);
    // The first corner depends on the bounds, the side count and the 20 degree rotation together,
    // so one coordinate checks that they were decoded consistently.
    EXPECT_NEAR(dp->drawnPath().elementAt(0).x, poly->drawnPath().elementAt(0).x, 1e-4);

    QPainterPath stroke;
    stroke.moveTo(10, 10);
    // QPainterPath counts a moveTo as one element and a cubicTo as three, so this stroke has four.
    // Comparing element counts after decoding shows that the curve was not flattened into line
    // segments.
    stroke.cubicTo(20, 30, 40, 0, 60, 20);
    auto sketch = VRL_FreehandSketch::create(nullptr, QRectF(10, 0, 50, 30), stroke);
    sketch->setClosesPath(true);
    auto ds = roundTrip(sketch);
    ASSERT_TRUE(ds);
    EXPECT_TRUE(ds->closesPath());
    EXPECT_EQ(ds->path().elementCount(), sketch->path().elementCount());
    EXPECT_NEAR(ds->fittedPath().boundingRect().width(), sketch->fittedPath().boundingRect().width(), 1e-4);

    auto line = VRL_Line::create(nullptr, QPointF(0, 0), QPointF(100, 0));
    // The two ends get different types, 3 and 10, and the scale and fill colour are set on one end
    // each, so values landing on the wrong end would show.
    line->setStartShapeType(3);
    line->setEndShapeType(10);
    line->setStartShapeScale(2);
    line->setEndShapeFillColor(Qt::green);
    auto dl = roundTrip(line);
    ASSERT_TRUE(dl);
    EXPECT_EQ(dl->endPoint(), QPointF(100, 0));
    EXPECT_EQ(dl->startShapeType(), 3u);
    EXPECT_EQ(dl->endShapeType(), 10u);
    EXPECT_EQ(dl->startShapeScale(), 2);
    EXPECT_EQ(dl->endShapeFillColor().rgb(), QColor(Qt::green).rgb());

    // The polyline starts with the one point passed to create, and addPoint brings it to two. The
    // coordinates 1.5 and 40.25 are exact in binary, so equality is a fair test after decoding.
    auto pl = VRL_PolyLine::create(nullptr, QPointF(1.5, 2));
    pl->addPoint(QPointF(30, 40.25));
    pl->setClosesPath(true);
    const plat::PlistDict rec = firstObjectRecord(VRL_archivedShapes({ pl }), QStringLiteral("VRL_PolyLine"));
    // Looks at the raw record because the round trip alone would pass with any key name the
    // encoder and decoder agreed on.
    EXPECT_TRUE(rec.contains(QStringLiteral("controlPoints")));
    auto dpl = roundTrip(pl);
    ASSERT_TRUE(dpl);
    ASSERT_EQ(dpl->numberOfPoints(), 2);
    EXPECT_EQ(dpl->pointAtIndex(0), QPointF(1.5, 2));
    EXPECT_EQ(dpl->pointAtIndex(1), QPointF(30, 40.25));
    EXPECT_TRUE(dpl->closesPath());
    EXPECT_EQ(dpl->bounds(), pl->bounds());
}

TEST(ShapeArchive, LineWithoutDecorationKeys)
{
    struct BareLine
    {
    };
    plat::KeyedArchiver::registerEncoder(QMetaType::fromType<BareLine>(),
        { QStringLiteral("VRL_Line"), QStringLiteral("VRL_Shape"), QStringLiteral("NSObject") },
        [](const QVariant&, plat::KeyedArchiver& c) {
            // Bounds are the one key written, with zero height as for a horizontal line; such a
            // flat rectangle must still decode to a line.
            c.encodeRect(QRectF(0, 0, 10, 0), QStringLiteral("bounds"));
        });
    VRL_registerShapeClasses();
    const auto list = VRL_unarchivedShapes(
        plat::KeyedArchiver::archivedDataWithRootObject(QVariantList { QVariant::fromValue(BareLine {}) })
            .bytes);
    ASSERT_EQ(list.size(), 1);
    auto l = std::dynamic_pointer_cast<VRL_Line>(list.first());
    ASSERT_TRUE(l);
    // Unlike opacity, absent decoration values get no special treatment: type and scale read as 0
    // and the colour comes back invalid.
    EXPECT_EQ(l->startShapeType(), 0u);
    EXPECT_EQ(l->endShapeScale(), 0.0);
    EXPECT_FALSE(l->startShapeFillColor().isValid());
}

TEST(ShapeArchive, GroupKeepsMembersAndLinks)
{
    // The group starts with an empty rectangle and takes its bounds from the members added to it.
    auto g = VRL_ObjectGroup::create(nullptr, QRectF());
    g->addObject(VRL_Rectangle::create(nullptr, QRectF(10, 10, 20, 20)));
    g->addObject(VRL_Line::create(nullptr, QPointF(50, 40), QPointF(30, 60)));
    g->setRotation(90);
    auto d = roundTrip(g);
    ASSERT_TRUE(d);
    ASSERT_EQ(d->objects().size(), 2);
    for (const auto& m : d->objects())
        EXPECT_EQ(m->group(), d.get());
    // The rectangle covers 10 to 30 both ways, and the line covers 30 to 50 across and 40 to 60
    // down. Their union runs from (10, 10) to (50, 60), which is 40 by 50. The group's rotation of
    // 90 is kept apart and does not alter these bounds.
    EXPECT_EQ(d->bounds(), QRectF(10, 10, 40, 50));

    auto c = std::static_pointer_cast<VRL_ObjectGroup>(g->copyShape());
    ASSERT_EQ(c->objects().size(), 2);
    // The copy is deep. A member links back to a single group, so sharing members between the two
    // groups would leave one of them with wrong links.
    EXPECT_NE(c->objects()[0], g->objects()[0]);
    EXPECT_EQ(c->objects()[0]->group(), c.get());
    EXPECT_EQ(c->bounds(), g->bounds());
    EXPECT_EQ(c->rotation(), 90);
}

TEST(ShapeArchive, ImageRepresentations)
{
    QImage img(4, 2, QImage::Format_ARGB32);
    img.fill(Qt::red);
    auto shape = VRL_ImageShape::create(nullptr, QRectF(0, 0, 4, 2), VRL_Image::fromImage(img));
    EXPECT_EQ(shape->strokeStyle(), 0u);
    EXPECT_FALSE(shape->drawsFill());
    shape->setBounds(QRectF(0, 0, 200, 100));
    // The picture's size follows the shape's bounds, from 4 by 2 to 200 by 100, and is a separate
    // matter from its pixel count.
    EXPECT_EQ(shape->image().size, QSizeF(200, 100));

    auto& defaults = plat::UserDefaults::standard();
    // Changes the process-wide store, so the key is removed again once the compression checks are
    // done.
    defaults.setInteger(QStringLiteral("DefaultImageCompressionType"), 2);
    QByteArray data = VRL_archivedShapes({ shape });
    plat::PlistDict rec = firstObjectRecord(data, QStringLiteral("VRL_ImageShape"));
    // Chunks are numbered from 0, so a single bitmap gives imageData_0 and no imageData_1.
    EXPECT_TRUE(rec.contains(QStringLiteral("imageData_0")));
    EXPECT_FALSE(rec.contains(QStringLiteral("imageData_1")));
    EXPECT_TRUE(rec.contains(QStringLiteral("imageDataCount")));
    EXPECT_TRUE(rec.contains(QStringLiteral("imageSize")));
    const auto decoded = std::dynamic_pointer_cast<VRL_ImageShape>(VRL_unarchivedShapes(data).value(0));
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->image().representations.size(), 1);
    EXPECT_EQ(decoded->image().size, QSizeF(200, 100));
    // Exact equality is possible because PNG and TIFF keep pixels unchanged, whereas JPEG could
    // shift the red slightly.
    EXPECT_EQ(decoded->image().representations[0].bitmap.pixelColor(0, 0), QColor(Qt::red));
    // The formats are recognised by their opening bytes: type 2 gives a PNG signature, type 0 the
    // mark of a little-endian TIFF, and type 3 the start marker of a JPEG.
    EXPECT_EQ(
        VRL_ImageShape::bitmapData(shape->image().representations[0], 2).left(4), QByteArray("\x89PNG"));
    EXPECT_TRUE(VRL_ImageShape::bitmapData(shape->image().representations[0], 0).startsWith("II*"));
    EXPECT_TRUE(VRL_ImageShape::bitmapData(shape->image().representations[0], 3).startsWith("\xFF\xD8"));
    defaults.remove(QStringLiteral("DefaultImageCompressionType"));

    // A PDF and a bitmap: two chunks in order; EPS data is kept unchanged.
    plat::PDFDocument one;
    one.insertPage(std::make_shared<plat::PDFPage>(), 0);
    VRL_Image both;
    both.size = QSizeF(10, 10);
    // The order matters, since the checks below go by index. fromData settles the kind from the
    // bytes it is given: a PDF document's data gives PDF, and the "%!PS-Adobe" header gives EPS.
    both.representations << *VRL_ImageRep::fromData(one.dataRepresentation().value())
                         << VRL_ImageRep::fromImage(img)
                         << *VRL_ImageRep::fromData(QByteArray("%!PS-Adobe-3.0 EPSF-3.0\n"));
    auto multi = VRL_ImageShape::create(nullptr, QRectF(0, 0, 10, 10), both);
    auto dm = roundTrip(multi);
    ASSERT_TRUE(dm);
    ASSERT_EQ(dm->image().representations.size(), 3);
    EXPECT_EQ(dm->image().representations[0].kind, VRL_ImageRep::Kind::PDF);
    EXPECT_EQ(dm->image().representations[1].kind, VRL_ImageRep::Kind::Bitmap);
    EXPECT_EQ(dm->image().representations[2].kind, VRL_ImageRep::Kind::EPS);
    EXPECT_EQ(dm->image().representations[2].data, QByteArray("%!PS-Adobe-3.0 EPSF-3.0\n"));

    // A copy holds its own picture size.
    auto copy = std::static_pointer_cast<VRL_ImageShape>(shape->copyShape());
    // Resizing the copy changes its picture size too, so a size shared with the original would
    // turn the 200 by 100 below into 10 by 10.
    copy->setBounds(QRectF(0, 0, 10, 10));
    EXPECT_EQ(shape->image().size, QSizeF(200, 100));
}

TEST(ShapeArchive, OlderImageRecord)
{
    // An older record: the archived picture under "image" (an NSImage with a
    // bitmap representation), no "imageData_" keys.
    QImage img(3, 3, QImage::Format_RGB32);
    img.fill(Qt::blue);
    QByteArray tiff;
    {
        QBuffer b(&tiff);
        b.open(QIODevice::WriteOnly);
        // Writing TIFF needs Qt's image format plugin. Without it save() returns false, tiff stays
        // empty and the checks on the decoded picture fail.
        img.save(&b, "TIFF");
    }
    struct OldRep
    {
    };
    // The three types nest as the old record does: the shape holds an NSImage, which holds the
    // bitmap representation. Encoding the outer one reaches the others through encodeObject.
    struct OldNSImage
    {
    };
    struct OldImage
    {
    };
    plat::KeyedArchiver::registerEncoder(QMetaType::fromType<OldNSImage>(),
        { QStringLiteral("NSImage"), QStringLiteral("NSObject") },
        [](const QVariant&, plat::KeyedArchiver& c) {
            c.encodeSize(QSizeF(3, 3), QStringLiteral("NSSize"));
            // An entry of "NSReps" is itself an array, a number followed by the representation, so
            // the decoder has to look one level deeper for the bitmap.
            c.encodeObject(QVariantList { QVariantList { qint64(1), QVariant::fromValue(OldRep {}) } },
                QStringLiteral("NSReps"));
        });
    plat::KeyedArchiver::registerEncoder(QMetaType::fromType<OldRep>(),
        { QStringLiteral("NSBitmapImageRep"), QStringLiteral("NSImageRep"), QStringLiteral("NSObject") },
        [tiff](const QVariant&, plat::KeyedArchiver& c) {
            c.encodeObject(tiff, QStringLiteral("NSTIFFRepresentation"));
        });
    plat::KeyedArchiver::registerEncoder(QMetaType::fromType<OldImage>(),
        { QStringLiteral("VRL_ImageShape"), QStringLiteral("VRL_Shape"), QStringLiteral("NSObject") },
        [](const QVariant&, plat::KeyedArchiver& c) {
            c.encodeRect(QRectF(0, 0, 30, 30), QStringLiteral("bounds"));
            c.encodeObject(QVariant::fromValue(OldNSImage {}), QStringLiteral("image"));
            c.encodeObject(QStringLiteral("{30, 30}"), QStringLiteral("imageSize"));
        });
    VRL_registerShapeClasses();
    const auto list = VRL_unarchivedShapes(
        plat::KeyedArchiver::archivedDataWithRootObject(QVariantList { QVariant::fromValue(OldImage {}) })
            .bytes);
    ASSERT_EQ(list.size(), 1);
    auto shape = std::dynamic_pointer_cast<VRL_ImageShape>(list.first());
    ASSERT_TRUE(shape);
    // The shape's "imageSize" of 30 by 30 wins over the 3 by 3 in the NSImage's own "NSSize".
    EXPECT_EQ(shape->image().size, QSizeF(30, 30));
    ASSERT_EQ(shape->image().representations.size(), 1);
    EXPECT_EQ(shape->image().representations[0].bitmap.pixelColor(1, 1), QColor(Qt::blue));
}

TEST(ShapeArchive, EmbeddedPageAndTextBox)
{
    plat::PDFDocument source;
    source.insertPage(std::make_shared<plat::PDFPage>(), 0);
    auto page = source.pageAtIndex(0);
    auto ps = VRL_PDFPageShape::create(nullptr, QRectF(0, 0, 306, 396), *page);
    ps->setDisplayBox(1);
    ASSERT_TRUE(ps->representedPage());
    auto dps = roundTrip(ps);
    ASSERT_TRUE(dps);
    ASSERT_TRUE(dps->representedPage());
    EXPECT_EQ(dps->displayBox(), 1);
    // The page keeps its full media box of 612 by 792 although the shape shows it at half that
    // size, 306 by 396. Scaling belongs to the shape and is not written into the page.
    EXPECT_EQ(dps->representedPage()->boundsForBox(plat::PDFDisplayBox::Media), QRectF(0, 0, 612, 792));
    auto cps = std::static_pointer_cast<VRL_PDFPageShape>(ps->copyShape());
    // A copy gets a document of its own, so the two shapes do not share the page's owner.
    EXPECT_NE(cps->enclosingPDFDocument(), ps->enclosingPDFDocument());
    ps->setRotationToValue(-90);
    // The angle is kept as given, not normalised to 270.
    EXPECT_EQ(ps->rotation(), -90);

    auto box = VRL_TextBox::create(nullptr, QRectF(10, 10, 200, 50), QStringLiteral("Hello\nWorld"));
    box->setFixedSize(false);
    box->setHasCallout(true);
    box->setFillBlendMode(3);
    auto db = roundTrip(box);
    ASSERT_TRUE(db);
    EXPECT_EQ(db->plainText(), QStringLiteral("Hello\nWorld"));
    EXPECT_FALSE(db->fixedSize());
    auto cb = std::static_pointer_cast<VRL_TextBox>(box->copyShape());
    EXPECT_EQ(cb->plainText(), box->plainText());
    // Copying keeps the callout flag, whereas an archive drops it, so copyShape cannot be replaced
    // by a round trip through the archiver.
    EXPECT_TRUE(cb->hasCallout());
    EXPECT_EQ(cb->fillBlendMode(), 3);
    EXPECT_FALSE(cb->fixedSize());
}

// The styles typed into a text box are kept by its record (a package's
// objects, the clipboard): faces, colour, underline, baseline, kerning,
// ligatures, and the paragraph's alignment, indents, tab stops and writing
// direction.
TEST(ShapeArchive, StyledTextKeepsItsStyles)
{
    QTextDocument text;
    QTextCursor c(&text);
    QTextBlockFormat paragraph;
    paragraph.setAlignment(Qt::AlignHCenter);
    paragraph.setLeftMargin(18);
    // A negative indent makes a hanging paragraph: the margin is 18 and the first line starts at
    // 18 - 9 = 9.
    paragraph.setTextIndent(-9);
    paragraph.setRightMargin(12);
    paragraph.setLayoutDirection(Qt::RightToLeft);
    paragraph.setTabPositions({ QTextOption::Tab(96, QTextOption::LeftTab) });
    // Set while the document is still one empty block. None of the runs contains a line break, so
    // all the text stays in this paragraph.
    c.setBlockFormat(paragraph);
    // Pairs a piece of text with the function that styles it and the one that recognises the style
    // after decoding. The text must not be empty, because the check looks at its first character.
    struct Run
    {
        const char* text;
        std::function<void(QTextCharFormat&)> style;
        std::function<bool(const QTextCharFormat&)> kept;
    };
    const std::vector<Run> runs = {
        { "bold ", [](QTextCharFormat& f) { f.setFontWeight(QFont::Bold); },
            [](const QTextCharFormat& f) { return f.fontWeight() >= QFont::DemiBold; } },
        { "red ", [](QTextCharFormat& f) { f.setForeground(QColor(255, 0, 0)); },
            [](const QTextCharFormat& f) { return f.foreground().color() == QColor(255, 0, 0); } },
        { "under ", [](QTextCharFormat& f) { f.setFontUnderline(true); },
            [](const QTextCharFormat& f) { return f.fontUnderline(); } },
        { "super ", [](QTextCharFormat& f) { f.setVerticalAlignment(QTextCharFormat::AlignSuperScript); },
            [](const QTextCharFormat& f) {
                return f.verticalAlignment() == QTextCharFormat::AlignSuperScript;
            } },
        { "raised ", [](QTextCharFormat& f) { f.setBaselineOffset(25); },
            [](const QTextCharFormat& f) { return std::abs(f.baselineOffset() - 25) < 0.01; } },
        { "loose ",
            [](QTextCharFormat& f) {
                // The type has to go with the number, since Qt reads 120 as a percentage or as an
                // absolute distance depending on it.
                f.setFontLetterSpacingType(QFont::PercentageSpacing);
                f.setFontLetterSpacing(120);
            },
            [](const QTextCharFormat& f) { return std::abs(f.fontLetterSpacing() - 120) < 0.01; } },
        { "unkerned ", [](QTextCharFormat& f) { f.setFontKerning(false); },
            [](const QTextCharFormat& f) {
                // fontKerning() also returns false when the property is missing, so hasProperty()
                // is needed to tell kerning switched off from kerning lost.
                return f.hasProperty(QTextFormat::FontKerning) && !f.fontKerning();
            } },
        { "fi", [](QTextCharFormat& f) { f.setFontStyleStrategy(QFont::PreferNoShaping); },
            [](const QTextCharFormat& f) { return (f.fontStyleStrategy() & QFont::PreferNoShaping) != 0; } },
    };
    for (const Run& run : runs) {
        QTextCharFormat f;
        // Must come before the run's own style: FontPropertiesAll writes all the font properties
        // and would overwrite weight, underline, spacing or kerning set earlier.
        f.setFont(QFont(QStringLiteral("DejaVu Sans"), 12), QTextCharFormat::FontPropertiesAll);
        run.style(f);
        c.insertText(QLatin1String(run.text), f);
    }
    auto box = VRL_TextBox::create(nullptr, QRectF(10, 10, 300, 80), text);
    auto back = roundTrip(box);
    ASSERT_TRUE(back);
    int at = 0;
    for (const Run& run : runs) {
        QTextCursor r(back->text());
        // A cursor reports the format of the character before it, so the position is one past the
        // run's start. "bold " takes positions 0 to 4, so "red " starts at 5 and is read with the
        // cursor at 6. Counting with strlen works because the texts are plain ASCII, one byte to a
        // position.
        r.setPosition(at + 1);
        EXPECT_TRUE(run.kept(r.charFormat())) << run.text;
        at += int(std::strlen(run.text));
    }
    const QTextBlockFormat p = back->text()->begin().blockFormat();
    EXPECT_EQ(p.alignment(), Qt::AlignHCenter);
    EXPECT_NEAR(p.leftMargin(), 18, 0.01);
    // Checks where the first line starts, 18 - 9 = 9, by adding the indent to the margin it is
    // relative to.
    EXPECT_NEAR(p.leftMargin() + p.textIndent(), 9, 0.01);
    EXPECT_NEAR(p.rightMargin(), 12, 0.01);
    EXPECT_EQ(p.layoutDirection(), Qt::RightToLeft);
    ASSERT_EQ(p.tabPositions().size(), 1);
    EXPECT_NEAR(p.tabPositions().first().position, 96, 0.01);
}

namespace {

// A polygon record in the platform's layout with the given side count.
struct PolygonRecord
{
    // Signed, so that the cases can write -1 as well as counts too large for 32 bits.
    qint64 sides = 0;
};

} // namespace
// Has to stand at global scope, outside any namespace, which is why the record type is not local
// to the test.
Q_DECLARE_METATYPE(PolygonRecord)

// A record whose side count is beyond the bound is refused with an error
// saying so, at once (drawing 4,000,000,000 sides would never end).
TEST(ShapeArchive, PolygonSideCountIsBoundedWhenDecoded)
{
    plat::KeyedArchiver::registerEncoder(QMetaType::fromType<PolygonRecord>(),
        { QStringLiteral("VRL_Polygon"), QStringLiteral("VRL_Shape"), QStringLiteral("NSObject") },
        [](const QVariant& v, plat::KeyedArchiver& c) {
            c.encodeRect(QRectF(0, 0, 100, 100), QStringLiteral("bounds"));
            c.encodeFloat(30, QStringLiteral("rotation"));
            // The count travels inside the QVariant, so one registered encoder serves all the
            // cases.
            c.encodeInt64(v.value<PolygonRecord>().sides, QStringLiteral("numberOfSides"));
        });
    VRL_registerShapeClasses();
    struct Case
    {
        qint64 sides;
        bool accepted;
    };
    // 1000 is the largest count accepted and 1001 the first refused. -1 must be refused as well:
    // read as an unsigned 64-bit number it would be about 1.8e19. 2 passes, so the bound is on the
    // upper side alone.
    const Case cases[] = { { 4000000000LL, false }, { 20000000, false }, { 1001, false }, { -1, false },
        { 1000, true }, { 6, true }, { 2, true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sides);
        const QByteArray data = plat::KeyedArchiver::archivedDataWithRootObject(
            QVariantList { QVariant::fromValue(PolygonRecord { c.sides }) })
                                    .bytes;
        QString error;
        QElapsedTimer timer;
        // Started after the archive has been built, so the two seconds cover decoding and nothing
        // else.
        timer.start();
        const auto list = VRL_unarchivedShapes(data, &error);
        EXPECT_LT(timer.elapsed(), 2000);
        if (c.accepted) {
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
            ASSERT_EQ(list.size(), 1);
            auto poly = std::dynamic_pointer_cast<VRL_Polygon>(list.first());
            ASSERT_TRUE(poly);
            EXPECT_EQ(poly->numberOfSides(), quint64(c.sides));
        } else {
            // A refusal shows in two ways at once, an error that names the limit and an empty
            // list, so a caller checking either one notices it.
            EXPECT_TRUE(error.contains(QStringLiteral("at most 1000"))) << error.toStdString();
            EXPECT_TRUE(list.isEmpty());
        }
    }
}
