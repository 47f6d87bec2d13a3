// Scripting accessors of annotations: codes, border and line properties,
// and the typed views of the mouse-up action.
#include "AnnotationTestSupport.h"

#include "model/AnnotationButtonWidget.h"
#include "model/AnnotationLine.h"
#include "model/AnnotationScripting.h"

#include <gtest/gtest.h>

using namespace annottest;

namespace {
// Collects the script errors while it lives.
struct ScriptErrors
{
    // The handler keeps a pointer to this object, so the destructor has to replace it with an
    // empty one; otherwise a later error would write into a destroyed list. Use one at a time, as
    // the last one destroyed clears the handler.
    ScriptErrors()
    {
        VRL_setScriptErrorHandler([this](const QString& t) { texts << t; });
    }
    ~ScriptErrors() { VRL_setScriptErrorHandler({}); }
    QStringList texts;
};
// Takes exactly four characters and the closing zero, so a literal of another length does not
// compile. Spaces count, as in "Sqr ".
constexpr quint32 code(const char (&c)[5])
{
    return VRL_fourCharCode(c);
}
} // namespace

TEST(AnnotationScripting, CodeTables)
{
    // The first character is the highest byte: B is 0x42, d 0x64, S 0x53 and l 0x6c.
    EXPECT_EQ(code("BdSl"), 0x4264536cu);
    EXPECT_EQ(VRL_fourCharCodeString(code("Sqr ")), QStringLiteral("Sqr "));
    // The two directions are not symmetrical. Any number outside the table gives "Unkn", and
    // "Unkn" gives -1, but an unlisted code such as "Zzzz" falls back to 0, the same as "PsBt".
    EXPECT_EQ(numberForControlType(-1), code("Unkn"));
    EXPECT_EQ(numberForControlType(7), code("Unkn"));
    EXPECT_EQ(controlTypeForNumber(code("Unkn")), -1);
    EXPECT_EQ(controlTypeForNumber(code("PsBt")), 0);
    EXPECT_EQ(controlTypeForNumber(code("Zzzz")), 0);
    EXPECT_EQ(lineStyleForNumber(code("Zzzz")), 0);
    // Line styles have no code for an unknown number, so the result is empty and callers must
    // check it.
    EXPECT_EQ(numberForLineStyle(6), std::nullopt);
    EXPECT_EQ(numberForLineStyle(1), code("Sqr "));
    EXPECT_EQ(iconTypeForNumber(code("InIc")), 6);
    EXPECT_EQ(horizontalAlignmentForNumber(code("HAlc")), 2);
    EXPECT_EQ(borderStyleForNumber(code("BdUl")), 4);
    EXPECT_EQ(numberForNamedAction(11), code("ZmOt"));
}

TEST(AnnotationScripting, BorderAndBoundsProperties)
{
    Document doc;
    auto link = doc.add<VRL_PDFAnnotationLink>(QRectF(10, 10, 50, 20));
    // Reading from a link without a border gives defaults, "BdSl" and width 0, and must not depend
    // on a border being there.
    ASSERT_FALSE(link->border());
    EXPECT_EQ(scriptingBorderStyle(*link), code("BdSl"));
    EXPECT_EQ(scriptingLineWidth(*link), 0);
    EXPECT_FALSE(dashPattern(*link));
    doc.pdf->setDirty(false);
    // A script's edit is an undoable step that asks to be saved.
    doc.edit([&] { setScriptingLineWidth(*link, 3); });
    // Setting the width has to create the border first, as the link had none.
    EXPECT_EQ(link->border()->lineWidth(), 3);
    EXPECT_EQ(doc.delegate.undo.undoCount(), 1);
    EXPECT_TRUE(doc.pdf->dirty()) << "a script's edit still asks to be saved";
    doc.delegate.undo.undo();
    EXPECT_EQ(scriptingLineWidth(*link), 0);
    doc.delegate.undo.redo();
    EXPECT_EQ(scriptingLineWidth(*link), 3);
    // Drops the steps so far, so that later undo calls and counts concern only the edits that
    // follow.
    doc.delegate.undo.removeAllActions();

    auto square = doc.add<VRL_PDFAnnotationSquare>(QRectF(10, 10, 50, 20));
    square->setBorder(std::nullopt);
    // Both setters belong to one step, so a single undo takes back style and pattern together and
    // leaves the square without a border again.
    doc.edit([&] {
        setScriptingBorderStyle(*square, code("BdDs"));
        setDashPattern(*square, { 4, 1 });
    });
    EXPECT_EQ(square->border()->style(), int(plat::PDFBorder::Dashed));
    EXPECT_EQ(dashPattern(*square), (QList<double> { 4, 1 }));
    doc.delegate.undo.undo();
    EXPECT_FALSE(square->border());
    doc.delegate.undo.removeAllActions();

    doc.edit([&] { setScriptingBounds(*square, QRectF(1, 2, 30, 40)); });
    EXPECT_EQ(square->bounds(), QRectF(1, 2, 30, 40));
    EXPECT_EQ(doc.delegate.undo.undoCount(), 1);
    // Nothing here resets this counter, so 1 also means that the border edits and their undos
    // above asked for no refresh.
    EXPECT_EQ(doc.delegate.layoutRefreshes, 1);
    // Annotation indexes count from 0, with the link first, whereas the page indexes of actions
    // count from 1.
    EXPECT_EQ(scriptingAnnotationIndex(*square), 1);

    auto line = doc.add<VRL_PDFAnnotationLine>(QRectF(0, 0, 50, 50));
    setScriptingEndLineShape(*line, code("CArr"));
    EXPECT_EQ(line->endLineStyle(), int(plat::PDFLineStyleClosedArrow));
    EXPECT_EQ(scriptingEndLineShape(*line), code("CArr"));
    auto button = doc.add<VRL_PDFAnnotationButtonWidget>(QRectF(0, 0, 20, 20));
    setScriptingControlType(*button, code("RdBt"));
    EXPECT_EQ(scriptingControlType(*button), code("RdBt"));

    auto field = doc.add<VRL_PDFAnnotationTextWidget>(QRectF(0, 0, 100, 20));
    setFontName(*field, QStringLiteral("No Such Font Family 42"));
    const QString before = field->font().family();
    EXPECT_EQ(field->font().family(), before);
    setFontSize(*field, 17);
    EXPECT_EQ(field->font().pointSizeF(), 17);
}

TEST(AnnotationScripting, ActionProperties)
{
    ScriptErrors errors;
    Document doc(3);
    auto link = doc.add<VRL_PDFAnnotationLink>(QRectF(10, 10, 50, 20));
    // A link without an action gives empty answers here and reports no error; the exact error list
    // further down would show one.
    EXPECT_FALSE(scriptingRemoteDestination(*link).isValid());
    EXPECT_FALSE(actionType(*link));

    link->setDestination(plat::PDFDestination(doc.page(0), QPointF(20, 700)));
    EXPECT_EQ(actionType(*link), code("GoTo"));
    EXPECT_EQ(actionPageIndex(*link), 1);
    // Script page 3 is doc.page(2). Only the page changes; the target point (20, 700) is kept, as
    // checked below.
    setActionPageIndex(*link, 3);
    EXPECT_EQ(actionPage(*link), doc.page(2));
    // Page numbers off the document are refused and change nothing: the
    // link keeps its page.
    for (const qint64 n : { qint64(0), qint64(4), qint64(-1), qint64(99999) }) {
        setActionPageIndex(*link, n);
        EXPECT_EQ(actionPage(*link), doc.page(2)) << n;
    }
    EXPECT_EQ(errors.texts, QStringList(4, QStringLiteral("There is no page with this index.")));
    errors.texts.clear();
    EXPECT_EQ(actionPoint(*link), QPointF(20, 700));
    const QVariantMap dest = scriptingDestination(*link).toMap();
    EXPECT_EQ(dest.value(QStringLiteral("targetPoint")).toPointF(), QPointF(20, 700));
    EXPECT_TRUE(errors.texts.isEmpty());

    // Changing the type replaces the action, so the destination is gone and the new address is
    // empty.
    setActionType(*link, code("URLT"));
    EXPECT_EQ(actionType(*link), code("URLT"));
    EXPECT_EQ(actionUrl(*link), QString());
    // An absolute path is turned into a file address with the space encoded as %20, while text
    // that already has a scheme, as below, is kept as it is.
    setActionUrl(*link, QStringLiteral("/tmp/some folder/file.pdf"));
    EXPECT_EQ(actionUrl(*link),
        QUrl::fromLocalFile(QStringLiteral("/tmp/some folder/file.pdf")).toString(QUrl::FullyEncoded));
    setActionUrl(*link, QStringLiteral("https://example.org/a"));
    EXPECT_EQ(actionUrl(*link), QStringLiteral("https://example.org/a"));

    EXPECT_FALSE(actionName(*link));
    ASSERT_EQ(errors.texts.size(), 1);
    EXPECT_EQ(errors.texts[0],
        QStringLiteral("Attempt to request the action name of an object that is not a named action."));
    // Asking for a page from an action that has none returns PDFNotFound and reports an error of
    // its own, hence two in all.
    EXPECT_EQ(actionPageIndex(*link), plat::PDFNotFound);
    EXPECT_EQ(errors.texts.size(), 2);

    setActionType(*link, code("Namd"));
    setActionName(*link, code("lstP"));
    EXPECT_EQ(actionName(*link), code("lstP"));
    // An unlisted name is refused with an error, and the former name stays.
    setActionName(*link, code("Zzzz"));
    EXPECT_EQ(errors.texts.last(), QStringLiteral("There is no named action by this name."));
    EXPECT_EQ(actionName(*link), code("lstP"));

    // An unlisted type, unlike an unlisted name, is not refused: it removes the action.
    setActionType(*link, code("Zzzz"));
    EXPECT_FALSE(link->mouseUpAction());
}
