// The canvas's edit commands on its object selection: Select All, Copy, Cut,
// Paste, Delete, Duplicate, Deselect All, placing text as a text box, adding
// the selected text to the keywords, and the undoable announcement that a
// page's annotations changed.
#include "canvas/CanvasCommands.h"
#include "canvas/ObjectClipboard.h"
#include "canvas/ObjectCommandsState.h"
#include "canvas/VRL_PDFView.h"
#include "model/PageObject.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/base/Beep.h"
#include "platform/l10n/Strings.h"
#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFAnnotationWidgets.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/PDFSelection.h"
#include "platform/store/UserDefaults.h"
#include "platform/text/Rtf.h"
#include "platform/ui/Pasteboard.h"
#include "platform/undo/UndoManager.h"
#include "services/AppServices.h"
#include "shapes/ImageShape.h"
#include "shapes/Line.h"
#include "shapes/PDFPageShape.h"
#include "shapes/TextBox.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QSet>
#include <QTextDocument>
#include <QTimer>
#include <QUuid>

namespace {

QString text(const char* english)
{
    return plat::tr(plat::kDefaultStringsTable, english);
}

// Qt maps this modifier to the Control key on macOS and to the Windows key elsewhere. Paste and
// addText read it at the moment they run, to pick the page under the mouse.
bool metaHeld()
{
    return QGuiApplication::keyboardModifiers() & Qt::MetaModifier;
}

// Page-space bounds of one selected entry, used to size the copied PDF. The tests go from special
// to general: a VRL_Line is also a VRL_Shape, so the line test has to come first or a line would
// be measured by rotatedBounds().
QRectF objectBounds(const VRL_PDFView::Selectable& s)
{
    if (s.annotation)
        return s.annotation->bounds();
    if (auto* line = dynamic_cast<const VRL_Line*>(s.object.get()))
        return QRectF(line->bottomLeft(), line->topRight());
    if (auto* shape = dynamic_cast<const VRL_Shape*>(s.object.get()))
        return shape->rotatedBounds();
    return s.object ? s.object->bounds() : QRectF();
}

// Every form field name of the PDF.
QSet<QString> fieldNamesOf(const plat::PDFDocument& pdf)
{
    QSet<QString> names;
    // A page that cannot be fetched is skipped. The set lets a pasted form field be named with the
    // names already in use at hand.
    for (qint64 i = 0; i < pdf.pageCount(); ++i)
        if (const auto page = pdf.pageAtIndex(i))
            for (const auto& a : page->annotations())
                if (auto* widget = dynamic_cast<plat::PDFAnnotationWidget*>(a.get()))
                    names.insert(widget->fieldName());
    return names;
}

// A one-page PDF showing the objects where they lie on their page.
QByteArray pdfOfObjects(const QList<VRL_PDFView::Selectable>& objects, QImage* picture)
{
    QRectF area;
    // The margin of 1 on each side gives flat objects an area: a level line from (10, 50) to (110,
    // 50) has height 0 and contributes a rectangle of 102 by 2. Uniting with the null start
    // rectangle simply yields the first object's rectangle.
    for (const auto& s : objects)
        area = area.united(objectBounds(s).adjusted(-1, -1, 1, 1));
    // With an empty list the area stays null, and the caller gets an empty array and an untouched
    // picture.
    if (area.isEmpty())
        return {};
    auto pdf = std::make_shared<VRL_PDFDocument>();
    auto page = VRL_PDFPage::cast(pdf->createPage());
    if (!page)
        return {};
    // The media box is the area itself, in the coordinates of the source page, so the copies need
    // no shifting. An object of 100 by 50 at (200, 300) gives the box (199, 299) with size 102 by
    // 52.
    page->setBoundsForBox(area, plat::PDFDisplayBox::Media);
    pdf->insertPage(page, 0);
    // Copies are placed on the temporary page, so the originals stay where they are. An object
    // that yields no copy is left out without failing the rest.
    for (const auto& s : objects) {
        if (s.annotation) {
            if (auto copy = s.annotation->copy())
                page->addAnnotation(copy);
        } else if (auto copy = s.object->copy()) {
            page->addShape(copy);
        }
    }
    // Rendered after the objects are on the page, and skipped when the caller passes null because
    // it has a picture of its own.
    if (picture)
        *picture = page->imageRepresentationForBox(plat::PDFDisplayBox::Media, 2.0);
    // A failed write ends in the same empty array as an empty selection, so the caller needs a
    // single isEmpty() test.
    auto data = pdf->dataRepresentation();
    return data ? data.value() : QByteArray();
}

} // namespace

// ---- commands and their checks ---------------------------------------------------------------

QPointF VRL_PDFView::contextualClickPoint() const
{
    // menuForEvent stores this point, in view coordinates, when it builds the ordinary context
    // menu. On a page with recognized text it returns before storing one.
    return m_objectCommands->contextualClickPoint;
}

// ---- selection -------------------------------------------------------------------------------

void VRL_PDFView::selectAll(QObject*)
{
    // What gets selected depends on the view mode: text in text mode, shapes and annotations of
    // the current page in annotation mode, nothing in other modes.
    if (m_viewMode == VRLViewModeText) {
        // Recognized elements get the first chance; the base view's text selection runs when that
        // call reports false.
        if (!selectAllRecognizedElements())
            plat::PDFView::selectAll();
        return;
    }
    if (m_viewMode != VRLViewModeAnnotation)
        return;
    // Runs ahead of the page check, so the old selection is dealt with even when there is no
    // current page.
    drainSelectedObjects();
    const auto page = VRL_PDFPage::cast(currentPage());
    if (!page)
        return;
    // An entry carries either an annotation or a page object, and the other pointer is null. Copy
    // and delete rely on this: they test the annotation and otherwise use the object.
    for (const auto& object : page->pageObjects())
        m_selectedObjects.append({ nullptr, object });
    for (const auto& annotation : page->annotations())
        m_selectedObjects.append({ annotation, nullptr });
    // Annotations are appended after page objects, so the active entry is the page's last
    // annotation if it has one, else its last object.
    if (!m_selectedObjects.isEmpty())
        m_activePageObject = m_selectedObjects.constLast();
    setNeedsDisplay(true);
}

// Clears text and object selection alike, whatever the view mode. Resetting the active object
// matters to copy, which falls back to copying text when there is none.
void VRL_PDFView::deselectAll(QObject*)
{
    clearSelection();
    m_selectedObjects.clear();
    m_feedbackRect = QRectF();
    m_activePageObject = {};
    setNeedsDisplay(true);
}

// ---- copy, cut, paste, delete, duplicate --------------------------------------------------------

void VRL_PDFView::copy(QObject*)
{
    const auto pdf = document();
    if (pdf && !pdf->allowsCopying()) {
        // The password gate asks for the password and copies after an
        // unlock that allows it.
        QPointer<VRL_PDFView> self(this);
        // The callback may come when the view is gone, hence the QPointer. It enters copy again
        // from the top, so the permission is read afresh. A missing commands object or a refusal
        // to ask ends in a beep.
        VRL_CanvasCommands* commands = VRL_CanvasCommands::forDocument(m_varnelDocument);
        if (!commands || !commands->askToUnlockForCopy(*this, [self] {
                if (self)
                    self->copy(self);
            }))
            plat::Beep::play();
        return;
    }
    // Without an active object the base view copies its text, in annotation mode too.
    if (m_viewMode == VRLViewModeText || m_activePageObject.isNull()) {
        plat::PDFView::copy();
        return;
    }
    if (m_viewMode != VRLViewModeAnnotation)
        return;
    VRL_AppServices* services = VRL_AppServices::shared();
    QVariantList cache;
    std::shared_ptr<VRL_ImageShape> lastImage;
    QTextDocument words;
    QStringList plain;
    // Objects travel by two routes. The copies collected here go to the application's cache, which
    // paste reads back as editable objects; the pasteboard gets a marker plus PDF, picture and
    // text forms. Caching copies rather than the originals matters to cut, which removes the
    // originals right afterwards.
    for (const Selectable& s : m_selectedObjects) {
        if (s.annotation) {
            if (auto copy = s.annotation->copy())
                cache.append(QVariant::fromValue(copy));
            if (!s.annotation->contents().isEmpty())
                plain << s.annotation->contents();
            continue;
        }
        // With several images selected, the last one in selection order supplies the pasteboard
        // picture.
        if (auto image = std::dynamic_pointer_cast<VRL_ImageShape>(s.object))
            lastImage = image;
        if (auto* box = dynamic_cast<VRL_TextBox*>(s.object.get()); box && !box->plainText().isEmpty())
            plain << box->plainText();
        if (auto copy = s.object->copy())
            cache.append(VRL_PageObject::toVariant(copy));
    }

    plat::Pasteboard& pasteboard = plat::Pasteboard::general();
    // Clearing has to come before the marker and the data, since it would wipe out anything set
    // earlier.
    pasteboard.clearContents();
    pasteboard.setMarker(VRL_ObjectClipboard::ObjectsType);
    QImage picture;
    // The PDF shows the whole selection in either case. The rendered picture is requested when no
    // image shape is selected; otherwise the image's own bitmap is used below.
    const QByteArray pdfData = pdfOfObjects(m_selectedObjects, lastImage ? nullptr : &picture);
    if (!pdfData.isEmpty())
        pasteboard.setData(plat::PasteboardType::PDF, pdfData);
    if (lastImage) {
        const VRL_Image image = lastImage->image();
        // The loop does not stop at the first match, so the last usable bitmap wins. If the image
        // has none, the picture stays null and no image is put on the pasteboard.
        for (const VRL_ImageRep& rep : image.representations)
            if (rep.kind == VRL_ImageRep::Kind::Bitmap && !rep.bitmap.isNull())
                picture = rep.bitmap;
    }
    if (!picture.isNull())
        pasteboard.setImage(picture);
    // Texts are joined in selection order, one per line: a box "A" followed by an annotation with
    // contents "B" gives "A", a line break, "B". The RTF is written from the same plain string, so
    // it carries no formatting of the boxes.
    if (!plain.isEmpty()) {
        const QString joined = plain.join(QLatin1Char('\n'));
        pasteboard.setString(joined);
        words.setPlainText(joined);
        pasteboard.setData(plat::PasteboardType::RTF, plat::text::RtfWriter::write(words));
    }
    // Stored even when empty, so that the marker just set never leads paste to objects of an
    // earlier copy.
    if (services)
        services->setPasteBoardCache(cache);
}

// Copy has to run first, because it reads the selection that deleteSelection empties.
void VRL_PDFView::cut(QObject* sender)
{
    copy(sender);
    deleteSelection(sender);
}

// Removes the selected shapes and annotations as one undo step. On a page with recognized text,
// judged by the mouse-down page or else the current one, the command goes to the recognized
// objects and the rest of the method is not reached.
void VRL_PDFView::deleteSelection(QObject*)
{
    if (m_varnelDocument && recognizedTextPage(mouseDownPage() ? mouseDownPage() : currentPage())) {
        deleteSelectedOCRObjects();
        return;
    }
    if (!m_varnelDocument || m_selectedObjects.isEmpty())
        return;
    const bool multiple = m_selectedObjects.size() > 1;
    // Tracking is off while the loop removes objects and afterwards gets back the value it had,
    // which may have been false already. Each affected page is announced once below instead.
    const bool tracking = m_varnelDocument->trackAnnotationChanges();
    m_varnelDocument->setTrackAnnotationChanges(false);
    plat::UndoManager* um = m_varnelDocument->undoManager();
    if (um)
        um->beginUndoGrouping();
    QSet<plat::PDFPage*> pages;
    // The loop walks a snapshot, last entry first, because each pass takes its entry out of
    // m_selectedObjects.
    const QList<Selectable> snapshot = m_selectedObjects;
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
        if (it->annotation) {
            // Looked up before the removal, while the annotation still belongs to its page. The
            // set keeps one entry per page, so three annotations deleted from one page lead to a
            // single announcement.
            if (auto page = it->annotation->page())
                pages.insert(page.get());
            m_varnelDocument->undoableRemoveAnnotation(it->annotation, multiple);
        } else {
            m_varnelDocument->undoableRemoveShape(it->object, multiple);
        }
        m_selectedObjects.removeIf([&](const Selectable& s) { return s.identity() == it->identity(); });
    }
    if (um)
        um->endUndoGrouping();
    m_varnelDocument->setTrackAnnotationChanges(tracking);
    m_activePageObject = {};
    // Comes after the undo group is closed and tracking is restored. Shapes add no page to the
    // set, so deleting shapes alone announces nothing.
    for (plat::PDFPage* page : pages)
        annotationsChangedOnPage(page->shared_from_this());
    setNeedsDisplay(true);
}

// Works through the pasteboard and the object cache, so a duplicate replaces what they held. The
// new objects are placed by the rules of paste, including the choice of the page under the mouse.
void VRL_PDFView::duplicate(QObject* sender)
{
    copy(sender);
    paste(sender);
}

// Hands the choice of format to VRL_ObjectClipboard and gives it two questions it may ask of the
// pasteboard. Paste takes an empty result to mean that there is nothing it can use.
QString VRL_PDFView::bestPasteBoardType() const
{
    const plat::Pasteboard& pasteboard = plat::Pasteboard::general();
    VRL_ObjectClipboard::Offer offer;
    offer.hasType = [&](const QString& type) { return pasteboard.hasType(type); };
    offer.hasOwnMarker = [&](const QString& type) { return pasteboard.hasOwnMarker(type); };
    return VRL_ObjectClipboard::bestType(offer);
}

// Puts new copies of the cached objects on the target page and returns them in cache order, so
// that paste can select them. The cached objects are copied again, not used up, so the same
// content can be pasted repeatedly. Paste holds the undo group open around this call.
QList<VRL_PDFView::Selectable> VRL_PDFView::pasteObjectsFromCache(
    const std::shared_ptr<plat::PDFPage>& target)
{
    QList<Selectable> pasted;
    VRL_AppServices* services = VRL_AppServices::shared();
    const auto page = VRL_PDFPage::cast(target);
    if (!services || !page || !m_varnelDocument)
        return pasted;
    const QVariantList cache = services->pasteBoardCache();
    const bool multiple = cache.size() > 1;
    const QRectF box = page->boundsForBox(page->effectiveDisplayBox());
    // Gathered once for the whole document, then extended in the loop, which spares a walk over
    // all pages for each pasted field.
    QSet<QString> fieldNames;
    if (const auto pdf = page->document())
        fieldNames = fieldNamesOf(*pdf);
    for (const QVariant& item : cache) {
        if (auto object = VRL_PageObject::fromVariant(item)) {
            // A cached page object that does not copy to a VRL_Shape is passed over.
            auto copy = std::dynamic_pointer_cast<VRL_Shape>(object->copy());
            if (!copy)
                continue;
            const bool isLine = dynamic_cast<VRL_Line*>(copy.get()) != nullptr;
            copy->setPage(page);
            copy->setBounds(VRL_ObjectClipboard::pastedBounds(copy->bounds(), box, isLine));
            m_varnelDocument->undoableAddShape(copy, page, multiple);
            pasted.append({ nullptr, copy });
        } else if (item.canConvert<std::shared_ptr<plat::PDFAnnotation>>()) {
            const auto original = item.value<std::shared_ptr<plat::PDFAnnotation>>();
            auto copy = original ? original->copy() : nullptr;
            if (!copy)
                continue;
            copy->setBounds(VRL_ObjectClipboard::pastedBounds(copy->bounds(), box, false));
            // A name tells an annotation from the others of its page: the copy
            // takes a new one.
            if (!copy->name().isEmpty())
                copy->setName(QUuid::createUuid().toString(QUuid::WithoutBraces));
            // The new field name joins the set at once, so the next field of the same paste is
            // named with this one counted as taken.
            if (auto* widget = dynamic_cast<plat::PDFAnnotationWidget*>(copy.get())) {
                const QString name = VRL_ObjectClipboard::pastedFieldName(
                    page->userIndexInDocument(), qint64(page->annotations().size()), fieldNames);
                widget->setFieldName(name);
                fieldNames.insert(name);
            }
            m_varnelDocument->undoableAddAnnotation(copy, page, multiple);
            pasted.append({ copy, nullptr });
        }
    }
    return pasted;
}

// Pastes the best format on offer: own objects as objects, pictures and pages as shapes centred on
// the page, and the rest as a text box.
void VRL_PDFView::paste(QObject*)
{
    const std::shared_ptr<plat::PDFPage> target = metaHeld() ? currentMousePage() : currentPage();
    const QString type = bestPasteBoardType();
    if (!target || type.isEmpty() || !m_varnelDocument)
        return;
    // Placed after the checks, so a paste with nothing to use leaves the selection alone.
    drainSelectedObjects();
    plat::UndoManager* um = m_varnelDocument->undoManager();
    // One undo step, named by the add commands.
    if (um)
        um->beginUndoGrouping();
    // Closes the group on each way out below, including the early returns for a null image and for
    // unreadable RTF. The group must not stay open, or later edits would fall into the same undo
    // step.
    const auto ended = qScopeGuard([um] {
        if (um)
            um->endUndoGrouping();
    });
    const auto page = VRL_PDFPage::cast(target);
    const QRectF pageBox = target->boundsForBox(displayBox());
    // A new object of this size centred on the page, added undoably.
    const auto addCentred = [&](const std::shared_ptr<VRL_Shape>& shape) {
        if (!shape || !page)
            return;
        // Keeps the size and drops the position: a 200 by 100 shape on a page box of 600 by 800 at
        // the origin lands at (200, 350).
        QRectF bounds(QPointF(), shape->bounds().size());
        bounds.moveCenter(pageBox.center());
        shape->setBounds(bounds);
        m_varnelDocument->undoableAddShape(shape, page, false);
    };
    // A page lies as its file shows it (turned by its rotation).
    const auto addPageObject = [&](const plat::PDFPage& shown) {
        if (!page)
            return;
        m_varnelDocument->undoableAddShape(
            VRL_PDFPageShape::createAsShown(page, pageBox.center(), shown), page, false);
    };
    plat::Pasteboard& pasteboard = plat::Pasteboard::general();
    namespace T = plat::PasteboardType;

    if (type == VRL_ObjectClipboard::ObjectsType) {
        const QList<Selectable> pasted = pasteObjectsFromCache(target);
        if (m_viewMode != VRLViewModeAnnotation)
            setViewMode(VRLViewModeAnnotation);
        // The pasted objects replace the selection and the last becomes active, so a following
        // copy or delete acts on them. An empty cache leaves nothing selected.
        m_selectedObjects = pasted;
        m_activePageObject = pasted.isEmpty() ? Selectable() : pasted.constLast();
        setNeedsDisplay(true);
    } else if (type == T::TIFF || type == T::Image) {
        const QImage image = pasteboard.image();
        if (image.isNull())
            return;
        const VRL_Image picture = VRL_Image::fromImage(image);
        addCentred(VRL_ImageShape::create(page, QRectF(QPointF(), picture.size), picture));
    } else if (type == VRL_ObjectClipboard::PagesType) {
        VRL_AppServices* services = VRL_AppServices::shared();
        // The first page found in the cache is placed as an object on the target page; further
        // copied pages are ignored.
        for (const QVariant& item : services ? services->pasteBoardCache() : QVariantList())
            if (item.canConvert<std::shared_ptr<VRL_PDFPage>>())
                if (const auto copied = item.value<std::shared_ptr<VRL_PDFPage>>()) {
                    addPageObject(*copied);
                    break;
                }
    } else if (type == T::PDF) {
        const auto pdf = VRL_PDFDocument::fromData(pasteboard.data(T::PDF));
        // Data that gives no document, or a document without pages, adds nothing. Otherwise the
        // first page is used.
        if (const auto first = pdf && pdf->pageCount() > 0 ? pdf->pageAtIndex(0) : nullptr)
            addPageObject(*first);
    } else {
        // Any type not handled above is read as RTF unless it is the plain string type.
        QTextDocument words;
        if (type == T::String) {
            words.setPlainText(pasteboard.string());
        } else if (!plat::text::RtfReader::read(pasteboard.data(type), &words)) {
            return;
        }
        addText(words);
    }
}

// ---- text boxes and keywords -------------------------------------------------------------------

bool VRL_PDFView::addText(const QTextDocument& words)
{
    // Without the modifier the mouse-down page is preferred, and the current page steps in when
    // neither lookup yields one.
    std::shared_ptr<plat::PDFPage> target = metaHeld() ? currentMousePage() : mouseDownPage();
    if (!target)
        target = currentPage();
    const auto page = VRL_PDFPage::cast(target);
    if (!page || !m_varnelDocument || words.isEmpty())
        return false;
    // Measured while it spans the page, so that the page does not limit it.
    const QRectF pageBox = page->boundsForBox(displayBox());
    auto box = VRL_TextBox::create(page, pageBox, words);
    if (!box)
        return false;
    // The limit of 1000000 each way is far beyond a page, so the size follows from the words and
    // not from the page. The box must be free to resize before it is measured.
    box->setFixedSize(false);
    QRectF bounds(QPointF(), box->requiredSize(QSizeF(1000000, 1000000)));
    bounds.moveCenter(pageBox.center());
    box->setBounds(bounds);
    const plat::UserDefaults& defaults = plat::UserDefaults::standard();
    // Counters the page's rotation when the preference is on: on a page turned by 90 the box gets
    // -90 and reads upright.
    if (page->rotation() != 0 && defaults.boolFor(QStringLiteral("UnrotateObjectsWhenAdded")))
        box->setRotation(-page->rotation());
    box->setStrokeStyle(unsigned(defaults.integerFor(QStringLiteral("DefaultTextBoxStrokeStyle"))));
    box->setStrokeColor(defaults.colorFor(QStringLiteral("DefaultTextBoxBorderColor"), Qt::black));
    box->setLineWidth(defaults.floatFor(QStringLiteral("DefaultTextBoxBorderWidth")));
    if (m_viewMode != VRLViewModeAnnotation)
        setViewMode(VRLViewModeAnnotation);
    // A group of its own makes this one undo step when called alone; when paste calls it, it nests
    // inside the group paste has opened.
    plat::UndoManager* um = m_varnelDocument->undoManager();
    if (um)
        um->beginUndoGrouping();
    m_varnelDocument->undoableAddShape(box, page, false);
    if (um)
        um->endUndoGrouping();
    return true;
}

// Adds the first line of the text selection to the document's keywords, undoably, and shows a
// brief note. With a selection of three lines, the other two are not used.
void VRL_PDFView::addTextSelectionAsKeyword(QObject*)
{
    const auto lines = currentSelection().selectionsByLine();
    const auto pdf = document();
    if (lines.empty() || !pdf || !m_varnelDocument)
        return;
    const plat::PDFSelection& first = lines.front();
    const QString keyword = first.string();
    if (keyword.isEmpty()) {
        plat::Beep::play();
        return;
    }
    // The whole attribute map is read, changed in one entry and set again, so the title and other
    // attributes survive. A document without keywords starts from an empty list.
    QVariantMap attributes = pdf->documentAttributes();
    QStringList keywords = attributes.value(plat::PDFDocumentAttribute::Keywords).toStringList();
    keywords.append(keyword);
    attributes.insert(plat::PDFDocumentAttribute::Keywords, keywords);
    m_varnelDocument->undoableSetDocumentAttributes(attributes);
    // The name belongs to a fresh user action, so it is left alone while an undo or redo is
    // running.
    if (plat::UndoManager* um = m_varnelDocument->undoManager(); um && !um->isUndoing() && !um->isRedoing())
        um->setActionName(text("Add Keyword"));

    // A short note beside the line, closed after a moment whatever happens.
    const auto pages = first.pages();
    // The keyword is already stored at this point; without a page there is merely no place to show
    // the note.
    if (pages.empty())
        return;
    const QRectF anchor = convertRectFromPage(first.boundsForPage(pages.front().get()), *pages.front());
    auto* label = new QLabel(text("\"%1\" was added as a document keyword").arg(keyword.trimmed()));
    label->setStyleSheet(
        QStringLiteral("color: rgb(229, 229, 229); background: rgb(40, 40, 40); padding: 2px 4px;"));
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    auto* note = new plat::Popover(label, this);
    note->setAnimates(true);
    // The note deletes itself once closed. The timer below uses the note as its context object, so
    // if it is closed and deleted before the 2250 ms are up, the timer's call is dropped.
    connect(note, &plat::Popover::closed, note, &QObject::deleteLater);
    note->show(anchor.toAlignedRect(), viewport(), plat::Popover::Edge::MinY);
    QTimer::singleShot(2250, note, [note] { note->close(); });
}

// Announces the change and registers itself as the undo action. When undo runs it, it registers
// again, which gives redo the same announcement, and so on back and forth.
void VRL_PDFView::undoableAnnotationsChangedOnPage(const std::shared_ptr<plat::PDFPage>& page)
{
    if (!page)
        return;
    if (plat::UndoManager* um = m_varnelDocument ? m_varnelDocument->undoManager() : nullptr) {
        QPointer<VRL_PDFView> self(this);
        // The undo entry shares ownership of the page, which keeps it alive as long as the entry,
        // but watches the view through a QPointer.
        um->registerUndo(this, [self, page] {
            if (self)
                self->undoableAnnotationsChangedOnPage(page);
        });
    }
    annotationsChangedOnPage(page);
    if (m_viewMode != VRLViewModeAnnotation)
        setViewMode(VRLViewModeAnnotation);
    setNeedsDisplay(true);
}
