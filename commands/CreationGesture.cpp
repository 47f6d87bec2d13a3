// The gesture the creators work from and the finishing of new annotations.
#include "commands/CreationNames.h"
#include "commands/Creators.h"

#include "canvas/CanvasInspectors.h"
#include "canvas/VRL_PDFView.h"
#include "document/PDFVarnelDocument.h"
#include "model/AnnotationExtensions.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/base/SystemInfo.h"
#include "platform/l10n/Strings.h"
#include "platform/pdf/PDFAnnotationKinds.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/store/UserDefaults.h"
#include "platform/undo/UndoManager.h"
#include "services/AppServices.h"

#include <QDateTime>
#include <QSet>

namespace VRL_Creators {

// The comparison is exact and covers the origin too: an empty rectangle at (5, 5) does not count
// as a click, only one whose four values are all 0.
bool Gesture::isClick() const
{
    return feedback.x() == 0 && feedback.y() == 0 && feedback.width() == 0 && feedback.height() == 0;
}

std::optional<Gesture> gestureOf(const VRL_PDFView& canvas)
{
    const auto page = VRL_PDFPage::cast(canvas.mouseDownPage());
    if (!page)
        return std::nullopt;
    // The space of the pressed page converts both points, so a drag that ends over another page
    // still gives its release in the coordinates of the page it began on.
    const VRL_PageSpace space = canvas.pageSpace(*page);
    Gesture g;
    g.page = page;
    g.press = space.toPage(canvas.mouseDownPoint());
    g.release = space.toPage(canvas.currentMousePoint());
    g.feedback = canvas.feedbackRect();
    return g;
}

// Half the size as offset centres the box on the press: press (100, 200) with dx 10, dy 5, w 20, h
// 10 gives the origin (90, 195) and so the centre (100, 200).
QRectF boxAround(const QPointF& press, double dx, double dy, double w, double h)
{
    return QRectF(press.x() - dx, press.y() - dy, w, h);
}

namespace {

// Walks every page again on each call, so the result reflects the fields present at that moment.
// Without a source PDF the set is empty and every name counts as free.
QSet<QString> fieldNamesOf(const PDFVarnelDocument& document)
{
    QSet<QString> names;
    const auto pdf = document.sourcePDFDocument();
    if (!pdf)
        return names;
    for (qint64 i = 0; i < pdf->pageCount(); ++i) {
        const auto page = pdf->pageAtIndex(i);
        if (!page)
            continue;
        for (const auto& a : page->annotations())
            if (auto* widget = dynamic_cast<const plat::PDFAnnotationWidget*>(a.get()))
                names.insert(widget->fieldName());
    }
    return names;
}

} // namespace

QString uniqueFieldName(const PDFVarnelDocument& document, const plat::PDFPage& target)
{
    const auto* page = dynamic_cast<const VRL_PDFPage*>(&target);
    // A target that is not a VRL_PDFPage is numbered 1.
    const quint64 userIndex = page ? page->userIndexInDocument() : 1;
    // Two fields of one name are one field to a reader (one value for both):
    // a name already taken, after removals on the page, takes the next count.
    const QSet<QString> taken = fieldNamesOf(document);
    // With user index 2 and three annotations on the page the first try is "2-3", and if that is
    // taken, "2-4". The set of taken names is finite, so the loop ends.
    quint64 count = target.annotations().size();
    QString name;
    do
        name = QStringLiteral("%1-%2").arg(userIndex).arg(count++);
    while (taken.contains(name));
    return name;
}

// Call this before the annotation is added, and add it before finishing the next one: names are
// checked only against fields already on the pages, so two fields finished in a row without adding
// the first would get the same name.
void finishAnnotationSetup(
    PDFVarnelDocument& document, plat::PDFAnnotation& annotation, const plat::PDFPage& target)
{
    const plat::UserDefaults& defaults = plat::UserDefaults::standard();
    if (defaults.boolFor(QString(VRL_UserNameStampAnnotationChangesKey)))
        annotation.setUserName(plat::SystemInfo::fullUserName());
    if (defaults.boolFor(QString(VRL_TimeStampAnnotationChangesKey)))
        annotation.setModificationDate(QDateTime::currentDateTime());
    if (dynamic_cast<plat::PDFAnnotationLink*>(&annotation))
        annotation.setShouldPrint(false);
    if (auto* widget = dynamic_cast<plat::PDFAnnotationWidget*>(&annotation))
        widget->setFieldName(uniqueFieldName(document, target));
    useCommonRecentValuesForAnnotation(annotation);
}

// Shapes and lines take the stroke as colour and the fill as interior. Free text and notes have
// the fill as their colour; without a remembered fill, free text turns yellow and a note keeps its
// colour. Other kinds are left alone.
void useCommonRecentValuesForAnnotation(plat::PDFAnnotation& annotation)
{
    // Without the shared services there are no remembered styles, which leaves a black stroke and
    // no fill.
    VRL_AppServices* services = VRL_AppServices::shared();
    const std::optional<QColor> fill = services ? services->lastUsedStyles().fillColor : std::nullopt;
    const std::optional<QColor> lastStroke = services ? services->lastUsedStyles().strokeColor : std::nullopt;
    const QColor stroke = lastStroke.value_or(QColor(Qt::black));
    if (auto* shape = dynamic_cast<plat::PDFAnnotationShape*>(&annotation)) {
        shape->setColor(stroke);
        if (fill)
            shape->setInteriorColor(*fill);
    } else if (auto* line = dynamic_cast<plat::PDFAnnotationLine*>(&annotation)) {
        line->setColor(stroke);
        if (fill)
            line->setInteriorColor(*fill);
    } else if (dynamic_cast<plat::PDFAnnotationFreeText*>(&annotation)) {
        annotation.setColor(fill.value_or(QColor(Qt::yellow)));
    } else if (dynamic_cast<plat::PDFAnnotationText*>(&annotation)) {
        if (fill)
            annotation.setColor(*fill);
    }
}

} // namespace VRL_Creators

namespace VRL_Creators {

QString creationText(const char* english)
{
    return plat::tr(plat::kDefaultStringsTable, english);
}

void nameUndoStep(plat::UndoManager* undoManager, const QString& name)
{
    // A null manager is accepted and nothing is named.
    if (undoManager && !undoManager->isUndoing() && !undoManager->isRedoing())
        undoManager->setActionName(name);
}

} // namespace VRL_Creators
