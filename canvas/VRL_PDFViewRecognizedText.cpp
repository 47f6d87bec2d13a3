// Recognised text on the canvas: selecting elements by click and marquee,
// moving and resizing them by drag, correcting an element's text in a
// popover, the context-menu edits of words (join, italic, bold, size), and
// nudging and deleting the selected elements with undoable removal and
// re-insertion of single lines, words and symbols.
#include "canvas/RecognizedElementInspector.h"
#include "canvas/RecognizedTextGeometry.h"
#include "canvas/TextModeState.h"
#include "canvas/VRL_PDFView.h"

#include "model/OcrModel.h"
#include "model/OcrRendering.h"
#include "model/VRL_PDFPage.h"
#include "platform/base/Beep.h"
#include "platform/l10n/Strings.h"
#include "platform/pdf/PDFPage.h"
#include "platform/ui/Popover.h"
#include "platform/undo/UndoManager.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace {

// Looks the string up in the default strings table. The undo action names set in this code are
// passed as keys through here.
QString text(const char* s)
{
    return plat::tr(plat::kDefaultStringsTable, s);
}

// A null manager counts as neither undoing nor redoing, so callers can pass whatever the document
// gave them.
bool undoingOrRedoing(const plat::UndoManager* um)
{
    return um && (um->isUndoing() || um->isRedoing());
}

// Compares shared pointers, so this finds the very object and not one with equal text: of two
// words reading "the", only the one passed in matches. The result is -1 when the item is not in
// the list, which the removal methods take as a reason to stop before they register any undo.
template <class T>
qsizetype indexIn(const std::vector<std::shared_ptr<T>>& list, const std::shared_ptr<T>& item)
{
    const auto it = std::find(list.begin(), list.end(), item);
    return it == list.end() ? -1 : qsizetype(it - list.begin());
}

// The OCR page an element belongs to, found through its parents (exact classes).
std::shared_ptr<VRL_OCRPage> ocrPageOf(const VRL_OCRPageElement& element)
{
    return element.ownerPage();
}

// The text with the font of every run made italic or bold (or not).
plat::AttributedString withTrait(const plat::AttributedString& source, bool italicTrait, bool on)
{
    plat::AttributedString result = source;
    // Text without runs would pass through the loop below unchanged, so it first gets one run over
    // its whole length: a four-character string gets a run from 0 of length 4. An empty string
    // stays without runs.
    if (result.runs.isEmpty() && !result.string.isEmpty())
        result.runs.append({ 0, result.string.size(), {} });
    for (auto& run : result.runs) {
        // Starts from the font read from the run and sets one trait on it, so the other trait of
        // that font is kept: a bold font made italic ends up bold and italic.
        QFont font = VRL_OCRText::font(run.attributes);
        if (italicTrait)
            font.setItalic(on);
        else
            font.setBold(on);
        run.attributes.insert(VRL_OCRFontAttribute, font);
    }
    return result;
}

// The word's italic and bold flags, undoably (undo and redo put both back).
void setWordFlags(const std::shared_ptr<VRL_OCRWord>& word, bool italic, bool bold, plat::UndoManager* um)
{
    // The old flags must be read before the setters below run. The undo step calls this same
    // function, which registers the flags it finds then, and that is how redo comes about. The
    // step holds the word by shared pointer, so its undo target stays alive even if the word
    // leaves its line.
    if (um) {
        const bool oldItalic = word->isItalic(), oldBold = word->isBold();
        um->registerUndo(
            word.get(), [word, oldItalic, oldBold, um] { setWordFlags(word, oldItalic, oldBold, um); });
    }
    word->setItalic(italic);
    word->setBold(bold);
}

} // namespace

// ---- selection state -------------------------------------------------------------------------

QList<std::shared_ptr<VRL_OCRPageElement>> VRL_PDFView::clickedOCRElements() const
{
    // The press handler appends to this list in click order. The word commands, dragging, nudging
    // and deleting go by the selected flag on the elements instead.
    return m_textMode->selectedOCRElements;
}

// True from the drag step that starts a move or resize until finishOCRObjectsDrag. Drawing a
// marquee leaves it false.
bool VRL_PDFView::isDraggingOCRObjects() const
{
    return m_textMode->draggingOCRObjects;
}

// An empty sink is allowed: syncAssistantOCRTextViewToTextChanges tests it before each call.
void VRL_PDFView::setAssistantOCRTextSink(OCRTextSink sink)
{
    m_textMode->assistantOCRTextSink = std::move(sink);
}

// Sends the whole text of the current page, not of the page last pressed. Without recognised text
// or a sink it does nothing, so edit methods can call it unconditionally.
void VRL_PDFView::syncAssistantOCRTextViewToTextChanges()
{
    const auto page = VRL_PDFPage::cast(currentPage());
    const auto ocr = page ? page->ocrPageInfo() : nullptr;
    if (ocr && m_textMode->assistantOCRTextSink)
        m_textMode->assistantOCRTextSink(ocr->text());
}

// Judges by the last element in the list. If that belongs to the page just pressed, the selection
// stays, so a shift-click can add to it. If its page can no longer be found, there are no
// page-wide flags to reset and only the list is emptied.
void VRL_PDFView::deselectOCRObjectsFromPreviousPage()
{
    VRL_TextModeState& state = *m_textMode;
    if (state.selectedOCRElements.isEmpty())
        return;
    const auto ocr = ocrPageOf(*state.selectedOCRElements.last());
    if (ocr && ocr->page() == mouseDownPage())
        return;
    if (ocr)
        VRL_RecognizedText::deselectAllRecognizedElements(ocr.get());
    state.selectedOCRElements.clear();
}

// In line scope the selected lines are opened up into their words, so two selected lines of three
// and four words give seven. In word scope the selected words come back as they are. Any other
// scope gives an empty result, which turns the word commands into no-ops.
std::vector<std::shared_ptr<VRL_OCRWord>> VRL_PDFView::selectedOCRWords() const
{
    std::vector<std::shared_ptr<VRL_OCRWord>> words;
    const auto page = VRL_PDFPage::cast(mouseDownPage());
    const auto ocr = page ? page->ocrPageInfo() : nullptr;
    if (!ocr)
        return words;
    const int scope = ocrScope();
    if (scope != VRL_OCRScopeLines && scope != VRL_OCRScopeWords)
        return words;
    for (const auto& element : VRL_RecognizedText::selectedOCRElementsForScope(ocr.get(), scope)) {
        if (scope == VRL_OCRScopeLines) {
            if (const auto line = std::dynamic_pointer_cast<VRL_OCRLine>(element))
                words.insert(words.end(), line->words().begin(), line->words().end());
        } else if (const auto word = std::dynamic_pointer_cast<VRL_OCRWord>(element)) {
            words.push_back(word);
        }
    }
    return words;
}

QList<unsigned> VRL_PDFView::pointSizesOfSelectedOCRWords() const
{
    // The set both removes duplicates and sorts: words of sizes 12, 10 and 12 give 10, 12.
    std::set<unsigned> sizes;
    for (const auto& word : selectedOCRWords())
        sizes.insert(word->fontSize());
    return QList<unsigned>(sizes.begin(), sizes.end());
}

// ---- press and drag ------------------------------------------------------------------------------

void VRL_PDFView::recognizedTextMouseDown(QMouseEvent* event)
{
    VRL_TextModeState& state = *m_textMode;
    const auto page = VRL_PDFPage::cast(mouseDownPage());
    const auto ocr = page ? page->ocrPageInfo() : nullptr;
    if (!ocr)
        return;
    // Has to come before the hit test and the selection changes below, so that elements of two
    // pages are not selected together.
    deselectOCRObjectsFromPreviousPage();
    const QPointF pagePoint = pageSpace(*page).toPage(m_mouseDownPoint);
    const auto element = VRL_HitTesting::recognizedElementAtPoint(page.get(), pagePoint, ocrScope());
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    // Pressing an element that is already selected keeps the whole selection, because the press
    // may be the start of a drag that moves all of it. A press on empty space clears the selection
    // even with shift held.
    if (!element || (!shift && !element->isSelected()))
        VRL_RecognizedText::deselectAllRecognizedElements(ocr.get());
    if (element) {
        // A double click opens the correction popover for words and symbols only; a line is merely
        // selected.
        if (state.clickCount == 2) {
            element->setSelected(true);
            state.selectedOCRElements.append(element);
            if (std::dynamic_pointer_cast<VRL_OCRWord>(element)
                || std::dynamic_pointer_cast<VRL_OCRSymbol>(element))
                editRecognizedElementAtPoint(pagePoint);
        } else if (!element->isSelected()) {
            element->setSelected(true);
            state.selectedOCRElements.append(element);
        } else if (shift) {
            // Shift on a selected element takes it out of the selection. Without shift a selected
            // element is left alone, ready to be dragged.
            element->setSelected(false);
        }
    }
    setNeedsDisplay(true);
}

void VRL_PDFView::recognizedTextMouseDragged(QMouseEvent*)
{
    VRL_TextModeState& state = *m_textMode;
    const auto page = VRL_PDFPage::cast(mouseDownPage());
    const auto ocr = page ? page->ocrPageInfo() : nullptr;
    if (!ocr)
        return;
    const VRL_PageSpace space = pageSpace(*page);
    const int scope = ocrScope();
    // Both points are converted to page space, so the movement is measured in page units and does
    // not depend on the zoom of the view.
    const QPointF pressPoint = space.toPage(m_mouseDownPoint);
    const QPointF dragPoint = space.toPage(mouseDraggedPoint());
    plat::UndoManager* um = m_varnelDocument ? m_varnelDocument->undoManager() : nullptr;

    // Until a move or resize has begun, the choice between it and a marquee depends on what lies
    // under the press point, not under the pointer now. Once the flag is set, the choice holds for
    // the rest of the drag.
    if (!state.draggingOCRObjects) {
        const auto element = VRL_HitTesting::recognizedElementAtPoint(page.get(), pressPoint, scope);
        if (!element || !element->isSelected()) {
            // Marquee: the elements touching the rectangle are the selection.
            setFeedbackRect(QRectF(pressPoint, dragPoint).normalized());
            // The flags are cleared and set afresh on each step, so elements drop out again when
            // the rectangle shrinks.
            VRL_RecognizedText::deselectAllRecognizedElements(ocr.get());
            // The feedback rectangle is in page space, while element boxes are relative to the
            // origin of the recognised text. With an origin of (10, 20), a rectangle at (110, 70)
            // is searched for at (100, 50).
            const QPointF origin = VRL_HitTesting::recognizedTextOrigin(*page, *ocr);
            for (const auto& hit : VRL_RecognizedText::recognizedElementsWithinRect(
                     ocr.get(), feedbackRect().translated(-origin), scope))
                hit->setSelected(true);
            setNeedsDisplay(true);
            return;
        }
        // A move or resize starts: one undo group until the mouse goes up.
        if (um)
            um->beginUndoGrouping();
        // Setting this makes the block run once per drag, so exactly one undo group is opened.
        // finishOCRObjectsDrag must follow to close it.
        state.draggingOCRObjects = true;
        state.draggedOCRElement = element;
        const QPointF treePoint = pressPoint - VRL_HitTesting::recognizedTextOrigin(*page, *ocr);
        // Records which edge, or the inside, of the pressed element was grabbed. That one answer
        // is used for all the selected elements, so they move or resize alike.
        state.draggedRectElement = VRL_HitTesting::hitTestOCRElement(element.get(), treePoint);
        // The boxes are stored in the order selectedOCRElementsForScope gives. Later steps match
        // them to elements by position, so the selection must not change while a drag is under
        // way.
        state.selectedObjectsOldBounds.clear();
        for (const auto& selected : VRL_RecognizedText::selectedOCRElementsForScope(ocr.get(), scope))
            state.selectedObjectsOldBounds.append(selected->bounds());
    }
    // Every step starts again from the bounds the drag began with.
    const QPointF delta = dragPoint - pressPoint;
    // The delta is the whole distance since the press. An element at x = 100 with the pointer 3
    // and then 5 units away goes to 103 and then 105; adding to its current box would give 108.
    const auto selected = VRL_RecognizedText::selectedOCRElementsForScope(ocr.get(), scope);
    for (size_t i = 0; i < selected.size() && qsizetype(i) < state.selectedObjectsOldBounds.size(); ++i) {
        const QRectF bounds = VRL_draggedOCRBounds(
            state.selectedObjectsOldBounds[qsizetype(i)], state.draggedRectElement, delta);
        // An unchanged box is skipped, which also keeps steps that change nothing out of the undo
        // group.
        if (bounds == selected[i]->bounds())
            continue;
        selected[i]->undoableSetBounds(bounds, um);
        // A plain move leaves the size alone, so the text needs a new layout only when an edge is
        // dragged.
        if (state.draggedRectElement != VRLOCRElementEdgeInside)
            selected[i]->layoutText();
    }
    setNeedsDisplay(true);
}

void VRL_PDFView::finishOCRObjectsDrag()
{
    VRL_TextModeState& state = *m_textMode;
    // A click or marquee ends here. This keeps endUndoGrouping paired with the beginUndoGrouping
    // made when the drag started.
    if (!state.draggingOCRObjects)
        return;
    if (plat::UndoManager* um = m_varnelDocument ? m_varnelDocument->undoManager() : nullptr)
        um->endUndoGrouping();
    state.draggingOCRObjects = false;
    state.draggedOCRElement.reset();
    state.draggedRectElement = VRLOCRElementEdgeNone;
    state.selectedObjectsOldBounds.clear();
    syncAssistantOCRTextViewToTextChanges();
}

// ---- correction popover ------------------------------------------------------------------------

namespace VRL_RecognizedElementInspector {

namespace {
// A function-local static is built on first use, so a factory can be installed even while other
// globals are still being initialised.
Factory& installed()
{
    static Factory f;
    return f;
}
} // namespace

// The factory is shared by every canvas. While it is empty, editRecognizedElementAtPoint uses its
// own plain text field.
void setFactory(Factory f)
{
    installed() = std::move(f);
}

const Factory& factory()
{
    return installed();
}

} // namespace VRL_RecognizedElementInspector

// Returns true when a popover was shown and false when no element lies at the point. An installed
// factory gets the first try; if there is none, or it returns null for this element, the built-in
// field is used.
bool VRL_PDFView::editRecognizedElementAtPoint(const QPointF& pagePoint)
{
    const auto page = VRL_PDFPage::cast(mouseDownPage());
    const auto ocr = page ? page->ocrPageInfo() : nullptr;
    const auto element
        = ocr ? VRL_HitTesting::recognizedElementAtPoint(page.get(), pagePoint, ocrScope()) : nullptr;
    if (!element)
        return false;
    if (const auto& makeInspector = VRL_RecognizedElementInspector::factory()) {
        if (QWidget* inspector = makeInspector(*this, element)) {
            plat::Popover* popover = setupPopoverWithController(inspector);
            const QPointF origin = VRL_HitTesting::recognizedTextOrigin(*page, *ocr);
            // Element boxes are relative to the text origin, so it is added back before converting
            // to view coordinates, the reverse of what the marquee does.
            const QRectF viewRect = pageSpace(*page).rectToView(element->bounds().translated(origin));
            popover->show(viewRect.toAlignedRect(), viewport(), plat::Popover::Edge::MinY);
            inspector->setFocus();
            return true;
        }
    }
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("VRL_OCRElementInspector"));
    auto* layout = new QVBoxLayout(content);
    auto* field = new QLineEdit(element->text().string, content);
    field->setObjectName(QStringLiteral("correctedText"));
    field->setMinimumWidth(160);
    layout->addWidget(field);
    plat::Popover* popover = setupPopoverWithController(content);
    const QString original = field->text();
    // The popover does not keep the element alive. If the element is gone by the time the popover
    // closes, the correction is dropped.
    const std::weak_ptr<VRL_OCRPageElement> weak = element;
    // The correction applies when the popover closes (Return closes it).
    connect(field, &QLineEdit::returnPressed, popover, &plat::Popover::close);
    // The text is read on closing, so any way of closing the popover commits it, not just Return.
    // Unchanged text is ignored, which avoids an undo step that does nothing. With the canvas as
    // context object, the connection ends when the canvas is destroyed.
    connect(popover, &plat::Popover::aboutToClose, this, [this, field, original, weak] {
        const auto edited = weak.lock();
        if (edited && field->text() != original)
            elementInspectorChangeTextOfElement(edited, field->text());
    });
    const QPointF origin = VRL_HitTesting::recognizedTextOrigin(*page, *ocr);
    const QRectF viewRect = pageSpace(*page).rectToView(element->bounds().translated(origin));
    popover->show(viewRect.toAlignedRect(), viewport(), plat::Popover::Edge::MinY);
    field->setFocus();
    return true;
}

// Clearing the text means deleting the element: emptying the field for a word removes the word,
// and the removal can be undone like any other.
void VRL_PDFView::elementInspectorChangeTextOfElement(
    const std::shared_ptr<VRL_OCRPageElement>& element, const QString& newText)
{
    if (!element)
        return;
    if (!newText.isEmpty()) {
        // The new text keeps the attributes the element's text starts with.
        changeTextOfElement(
            element, VRL_OCRText::make(newText, VRL_OCRText::attributesAt(element->text(), 0)));
        // changeTextOfElement has already redrawn and synced the text. The removals below do that
        // only during undo or redo, so for them it is done at the end of this method.
        return;
    }
    if (const auto symbol = std::dynamic_pointer_cast<VRL_OCRSymbol>(element))
        removeSymbol(symbol);
    else if (const auto word = std::dynamic_pointer_cast<VRL_OCRWord>(element))
        removeWord(word);
    else if (const auto line = std::dynamic_pointer_cast<VRL_OCRLine>(element))
        removeLine(line);
    setNeedsDisplay(true);
    syncAssistantOCRTextViewToTextChanges();
}

// What a text correction can change in the line it touches: the line's
// words in order, each word's symbols in order, and the texts, boxes and
// selection of all of them. A correction that splits a word adds words, one
// that lengthens or shortens a word adds or removes symbols: its undo puts
// this back as it was, rather than correcting the text back, which would
// leave the words a split made.
namespace {

// Holds the actual word and symbol objects by shared pointer, not copies of them. Those a
// correction drops therefore stay alive, and restoring brings back the same objects, which other
// undo steps may also refer to.
class CorrectedTextState
{
public:
    // Climbs from a symbol to its word and from a word to its line, because splitting one word
    // changes the word list of the line. Correcting one symbol in a line of three words thus
    // records all three. A word without a line is recorded alone, and an element with neither word
    // nor line keeps just its own box, text and flag.
    explicit CorrectedTextState(const std::shared_ptr<VRL_OCRPageElement>& element)
    {
        if (const auto symbol = std::dynamic_pointer_cast<VRL_OCRSymbol>(element))
            m_word = symbol->parentWord();
        else if (const auto word = std::dynamic_pointer_cast<VRL_OCRWord>(element))
            m_word = word;
        else
            m_line = std::dynamic_pointer_cast<VRL_OCRLine>(element);
        if (m_word && m_word->parentLine())
            m_line = m_word->parentLine();
        if (m_line) {
            m_lineState = state(*m_line);
            for (const auto& word : m_line->words())
                note(word);
        } else if (m_word) {
            note(m_word);
        } else if (element) {
            m_element = element;
            m_elementState = state(*element);
        }
    }

    // At each level the list of children is put back first and the saved box, text and selection
    // after it, so anything the list setters change in them is overwritten.
    void restore() const
    {
        if (m_line) {
            std::vector<std::shared_ptr<VRL_OCRWord>> words;
            for (const auto& word : m_words)
                words.push_back(word.word);
            // Replacing the entire list drops words a split added and brings back words that were
            // taken out, in their old order.
            m_line->setWords(words);
            put(*m_line, m_lineState);
        }
        for (const auto& word : m_words) {
            std::vector<std::shared_ptr<VRL_OCRSymbol>> symbols;
            for (const auto& [symbol, text] : word.symbols)
                symbols.push_back(symbol);
            word.word->setSymbols(symbols);
            put(*word.word, word.state);
            for (const auto& [symbol, text] : word.symbols)
                symbol->setSymbolText(text);
            // Runs after the loop that sets the symbol texts, so the saved boxes and flags have
            // the last word. note() fills symbols and symbolStates together, so the same index
            // means the same symbol in both.
            for (size_t i = 0; i < word.symbols.size(); ++i)
                put(*word.symbols[i].first, word.symbolStates[i]);
        }
        if (m_element)
            put(*m_element, m_elementState);
    }

private:
    struct ElementState
    {
        QRectF bounds;
        plat::AttributedString recognizedText;
        bool selected = false;
    };
    struct WordState
    {
        std::shared_ptr<VRL_OCRWord> word;
        ElementState state;
        // Each symbol's own text is kept beside it, separate from the recognised text held in its
        // ElementState.
        std::vector<std::pair<std::shared_ptr<VRL_OCRSymbol>, plat::AttributedString>> symbols;
        std::vector<ElementState> symbolStates;
    };

    static ElementState state(const VRL_OCRPageElement& e)
    {
        return { e.bounds(), e.recognizedText(), e.isSelected() };
    }
    // The box alone: lines and words would move their children along.
    static void put(VRL_OCRPageElement& e, const ElementState& s)
    {
        e.VRL_OCRPageElement::setBounds(s.bounds);
        e.setRecognizedText(s.recognizedText);
        e.setSelected(s.selected);
    }
    void note(const std::shared_ptr<VRL_OCRWord>& word)
    {
        WordState w { word, state(*word), {}, {} };
        for (const auto& symbol : word->symbols()) {
            w.symbols.emplace_back(symbol, symbol->symbolText());
            w.symbolStates.push_back(state(*symbol));
        }
        m_words.push_back(std::move(w));
    }

    std::shared_ptr<VRL_OCRLine> m_line;
    std::shared_ptr<VRL_OCRWord> m_word;
    ElementState m_lineState;
    std::vector<WordState> m_words;
    std::shared_ptr<VRL_OCRPageElement> m_element;
    ElementState m_elementState;
};

// Registers the step that puts back the line as back holds it; its own
// undo (the redo) puts back forth the same way.
void registerCorrectionStep(const QPointer<VRL_PDFView>& view,
    const std::shared_ptr<VRL_OCRPageElement>& element, std::shared_ptr<const CorrectedTextState> back,
    std::shared_ptr<const CorrectedTextState> forth)
{
    // With no canvas, document or undo manager there is nowhere to register the step, and the
    // correction simply stands.
    PDFVarnelDocument* document = view ? view->varnelDocument() : nullptr;
    plat::UndoManager* um = document ? document->undoManager() : nullptr;
    if (!um)
        return;
    // The two snapshots swap places on each pass: undo restores the earlier one and registers the
    // later one, and redo does the opposite. Both are const and shared, so they can be used any
    // number of times. Capturing the element keeps the undo target alive.
    um->registerUndo(element.get(), [view, element, back, forth] {
        // The model is restored even if the canvas is gone; only the follow-up step, the action
        // name and the refresh need the canvas.
        back->restore();
        if (!view)
            return;
        registerCorrectionStep(view, element, forth, back);
        if (PDFVarnelDocument* document = view->varnelDocument())
            if (plat::UndoManager* um = document->undoManager())
                um->setActionName(text("Text edit"));
        view->setNeedsDisplay(true);
        view->syncAssistantOCRTextViewToTextChanges();
    });
}

} // namespace

void VRL_PDFView::changeTextOfElement(
    const std::shared_ptr<VRL_OCRPageElement>& element, const plat::AttributedString& newText)
{
    if (!element)
        return;
    plat::UndoManager* um = m_varnelDocument ? m_varnelDocument->undoManager() : nullptr;
    // Must be taken before textChanged, which may split the word or change its symbols. The
    // matching snapshot for redo is taken after it.
    auto before = std::make_shared<CorrectedTextState>(element);
    element->textChanged(newText);
    if (um) {
        registerCorrectionStep(
            this, element, std::move(before), std::make_shared<CorrectedTextState>(element));
        um->setActionName(text("Text edit"));
    }
    setNeedsDisplay(true);
    syncAssistantOCRTextViewToTextChanges();
}

// ---- word commands ----------------------------------------------------------------------------------

void VRL_PDFView::joinSelectedWords()
{
    // Returning here for fewer than two words also avoids opening an undo group with nothing in
    // it.
    const auto words = selectedOCRWords();
    if (words.size() < 2)
        return;
    plat::UndoManager* um = m_varnelDocument ? m_varnelDocument->undoManager() : nullptr;
    if (um)
        um->beginUndoGrouping();
    // The first selected word takes in the symbols of the others. The local list owns all the
    // words, so this reference and each word stay valid after removal from the line.
    const auto& first = words.front();
    QRectF united = first->bounds();
    for (size_t i = 1; i < words.size(); ++i) {
        const auto& word = words[i];
        const std::vector<std::shared_ptr<VRL_OCRSymbol>> symbols = word->symbols();
        first->addSymbols(symbols, um);
        // The union is gathered along the way and applied after the loop: boxes spanning x from 10
        // to 40 and from 45 to 80 give one from 10 to 80.
        united = united.united(word->bounds());
        if (const auto line = word->parentLine())
            line->removeWord(word, um);
    }
    // The symbols already sit where they were: only the word's box grows.
    if (um) {
        const QRectF old = first->bounds();
        um->registerUndo(first.get(), [first, old] { first->VRL_OCRPageElement::setBounds(old); });
    }
    first->VRL_OCRPageElement::setBounds(united);
    if (um) {
        um->setActionName(text("join selected words"));
        um->endUndoGrouping();
    }
    syncAssistantOCRTextViewToTextChanges();
    setNeedsDisplay(true);
}

namespace {

enum class WordStyle { Italic, NonItalic, Bold, NonBold };

} // namespace

// Splits the style into which trait to change and whether to set it: NonBold gives italicTrait
// false and on false, so withTrait calls setBold(false). The whole selection goes into one undo
// group, and none is opened when no word is selected.
static void applyWordStyle(VRL_PDFView& canvas, WordStyle style)
{
    PDFVarnelDocument* document = canvas.varnelDocument();
    plat::UndoManager* um = document ? document->undoManager() : nullptr;
    const bool italicTrait = style == WordStyle::Italic || style == WordStyle::NonItalic;
    const bool on = style == WordStyle::Italic || style == WordStyle::Bold;
    const auto words = canvas.selectedOCRWords();
    if (um && !words.empty())
        um->beginUndoGrouping();
    for (const auto& word : words) {
        // The flag and the texts change together, and undo together.
        setWordFlags(word, italicTrait ? on : word->isItalic(), italicTrait ? word->isBold() : on, um);
        // The fonts live in the attributes of the texts, so each symbol's text and the word's own
        // recognised text must be changed as well as the flags.
        for (const auto& symbol : word->symbols())
            symbol->setSymbolText(withTrait(symbol->symbolText(), italicTrait, on), um);
        word->setRecognizedText(withTrait(word->recognizedText(), italicTrait, on), um);
    }
    if (um && !words.empty())
        um->endUndoGrouping();
    canvas.syncAssistantOCRTextViewToTextChanges();
    canvas.setNeedsDisplay(true);
}

void VRL_PDFView::makeItalic()
{
    applyWordStyle(*this, WordStyle::Italic);
}

void VRL_PDFView::makeNonItalic()
{
    applyWordStyle(*this, WordStyle::NonItalic);
}

void VRL_PDFView::makeBold()
{
    applyWordStyle(*this, WordStyle::Bold);
}

void VRL_PDFView::makeNonBold()
{
    applyWordStyle(*this, WordStyle::NonBold);
}

void VRL_PDFView::setOCRFontSize(QObject* sender)
{
    if (!sender)
        return;
    const QVariant tag = sender->property("tag");
    // The size comes from the sender's "tag" property if it has one, otherwise from
    // "integerValue". A tag that is not a number ends the command; the second property is not
    // tried then.
    const QVariant value = tag.isValid() ? tag : sender->property("integerValue");
    bool ok = false;
    const int size = value.toInt(&ok);
    // Zero and negative sizes are refused before the cast to unsigned, where -1 would become a
    // huge size.
    if (!ok || size <= 0)
        return;
    setFontSizeOfWords(unsigned(size), selectedOCRWords());
}

void VRL_PDFView::setFontSizeOfWords(unsigned size, const std::vector<std::shared_ptr<VRL_OCRWord>>& words)
{
    plat::UndoManager* um = m_varnelDocument ? m_varnelDocument->undoManager() : nullptr;
    // Works on the words passed in, whatever is selected. The text is synced and the canvas
    // redrawn once after the loop, not per word.
    for (const auto& word : words)
        word->changeFontSizeTo(size, um);
    syncAssistantOCRTextViewToTextChanges();
    setNeedsDisplay(true);
}

// ---- nudging and deleting ------------------------------------------------------------------------------

void VRL_PDFView::nudgeSelectedOCRObjects(double dx, double dy)
{
    const auto pages
        = m_varnelDocument ? m_varnelDocument->selectedPages() : QList<std::shared_ptr<VRL_PDFPage>>();
    // Nudging works on the pages selected in the document, not on the page last pressed. Having no
    // document counts as having no pages and beeps as well.
    if (pages.isEmpty()) {
        plat::Beep::play();
        return;
    }
    // Goes through the overridable setter, so a moved line or word takes its children along,
    // unlike the restoring code, which sets the box alone.
    const auto moved
        = [dx, dy](VRL_OCRPageElement& element) { element.setBounds(element.bounds().translated(dx, dy)); };
    for (const auto& page : pages) {
        const auto ocr = page->ocrPageInfo();
        if (!ocr)
            continue;
        // References to the live lists are enough here because moving changes no list;
        // deleteSelectedOCRObjects takes copies instead.
        const auto& lines = ocr->lines();
        for (auto l = lines.rbegin(); l != lines.rend(); ++l) {
            if ((*l)->isSelected())
                moved(**l);
            const auto& words = (*l)->words();
            for (auto w = words.rbegin(); w != words.rend(); ++w) {
                if ((*w)->isSelected())
                    moved(**w);
                const auto& symbols = (*w)->symbols();
                for (auto s = symbols.rbegin(); s != symbols.rend(); ++s)
                    if ((*s)->isSelected())
                        moved(**s);
            }
        }
    }
    setNeedsDisplay(true);
}

void VRL_PDFView::deleteSelectedOCRObjects()
{
    const auto pages
        = m_varnelDocument ? m_varnelDocument->selectedPages() : QList<std::shared_ptr<VRL_PDFPage>>();
    if (pages.isEmpty()) {
        plat::Beep::play();
        return;
    }
    // The document needs no null check at this point: without one the page list is empty and the
    // method has already returned.
    plat::UndoManager* um = m_varnelDocument->undoManager();
    if (um)
        um->beginUndoGrouping();
    for (const auto& page : pages) {
        const auto ocr = page->ocrPageInfo();
        if (!ocr)
            continue;
        // From the end, so the positions still to visit stay valid.
        const auto lines = ocr->lines();
        // Going backwards also suits undo, which replays in reverse. With lines A, B, C, D,
        // removing D at 3 and then B at 1 is undone by inserting B at 1 and then D at 3, so each
        // stored index fits the list at that moment.
        for (auto l = lines.rbegin(); l != lines.rend(); ++l) {
            // A removed line takes its words and symbols with it, so they are not visited one by
            // one. The same holds for a removed word below.
            if ((*l)->isSelected()) {
                removeLine(*l);
                continue;
            }
            const auto words = (*l)->words();
            for (auto w = words.rbegin(); w != words.rend(); ++w) {
                if ((*w)->isSelected()) {
                    removeWord(*w);
                    continue;
                }
                const auto symbols = (*w)->symbols();
                // Removing the last symbol can remove the word and even the line. The copied lists
                // still own them, so the iterators and pointers in use here remain valid.
                for (auto s = symbols.rbegin(); s != symbols.rend(); ++s)
                    if ((*s)->isSelected())
                        removeSymbol(*s);
            }
        }
    }
    if (um)
        um->endUndoGrouping();
    // The single removals leave the refresh to their caller unless an undo or redo is running, so
    // it is done once here for the whole deletion.
    syncAssistantOCRTextViewToTextChanges();
    setNeedsDisplay(true);
}

// ---- single removals and their undo ----------------------------------------------------------------------

namespace {

// After one removal or insertion: the name when the user made it, else the
// canvas brings itself up to date (undo and redo have no caller to do it).
void finishElementEdit(VRL_PDFView& canvas, plat::UndoManager* um, const char* name)
{
    // With no undo manager the edit can only come from a direct caller, which does its own
    // refresh, so nothing is left to do here.
    if (!um || !undoingOrRedoing(um)) {
        if (um && name)
            um->setActionName(text(name));
        return;
    }
    canvas.syncAssistantOCRTextViewToTextChanges();
    canvas.setNeedsDisplay(true);
}

} // namespace

// removeLine and insertLine register each other as their undo, which gives redo as well. The step
// owns the line, so it survives outside the page, and holds the canvas by QPointer, so it does
// nothing once the canvas is gone. The word and symbol pairs below work the same way.
void VRL_PDFView::removeLine(const std::shared_ptr<VRL_OCRLine>& line)
{
    const auto ocr = line ? line->parentPage() : nullptr;
    const qsizetype index = ocr ? indexIn(ocr->lines(), line) : -1;
    // A line without a page, or one already removed from it, stops here before an undo step is
    // registered.
    if (index < 0)
        return;
    plat::UndoManager* um = m_varnelDocument ? m_varnelDocument->undoManager() : nullptr;
    if (um) {
        const QPointer<VRL_PDFView> self(this);
        um->registerUndo(line.get(), [self, line, ocr, index] {
            if (self)
                self->insertLine(line, ocr, index);
        });
    }
    ocr->removeLine(line);
    finishElementEdit(*this, um, "Remove line");
}

void VRL_PDFView::insertLine(
    const std::shared_ptr<VRL_OCRLine>& line, const std::shared_ptr<VRL_OCRPage>& ocr, qsizetype index)
{
    if (!line || !ocr)
        return;
    plat::UndoManager* um = m_varnelDocument ? m_varnelDocument->undoManager() : nullptr;
    if (um) {
        const QPointer<VRL_PDFView> self(this);
        // No index is stored for this direction, since removeLine looks up the position again when
        // it runs.
        um->registerUndo(line.get(), [self, line] {
            if (self)
                self->removeLine(line);
        });
    }
    // The null undo manager keeps the page from recording the insertion, which the step registered
    // above already covers.
    ocr->insertLine(line, index, nullptr);
    finishElementEdit(*this, um, "Insert line");
}

void VRL_PDFView::removeWord(const std::shared_ptr<VRL_OCRWord>& word)
{
    const auto line = word ? word->parentLine() : nullptr;
    const qsizetype index = line ? indexIn(line->words(), word) : -1;
    if (index < 0)
        return;
    // Removing the only word removes the line instead, so no empty line is left. The word stays
    // inside that line, so undoing the line's removal brings both back.
    if (line->words().size() == 1) {
        removeLine(line);
        return;
    }
    plat::UndoManager* um = m_varnelDocument ? m_varnelDocument->undoManager() : nullptr;
    if (um) {
        const QPointer<VRL_PDFView> self(this);
        um->registerUndo(word.get(), [self, word, line, index] {
            if (self)
                self->insertWord(word, line, index);
        });
    }
    line->removeWord(word);
    finishElementEdit(*this, um, "Remove word");
}

void VRL_PDFView::insertWord(
    const std::shared_ptr<VRL_OCRWord>& word, const std::shared_ptr<VRL_OCRLine>& line, qsizetype index)
{
    if (!word || !line)
        return;
    plat::UndoManager* um = m_varnelDocument ? m_varnelDocument->undoManager() : nullptr;
    if (um) {
        const QPointer<VRL_PDFView> self(this);
        um->registerUndo(word.get(), [self, word] {
            if (self)
                self->removeWord(word);
        });
    }
    // As in insertLine, null is passed because the undo step has already been registered here.
    line->insertWord(word, index, nullptr);
    finishElementEdit(*this, um, "Insert word");
}

void VRL_PDFView::removeSymbol(const std::shared_ptr<VRL_OCRSymbol>& symbol)
{
    const auto word = symbol ? symbol->parentWord() : nullptr;
    const qsizetype index = word ? indexIn(word->symbols(), symbol) : -1;
    if (index < 0)
        return;
    // Removal climbs as far as needed: the only symbol of the only word in a line goes through
    // removeWord to removeLine and leaves a single undo step, the one for the line.
    if (word->symbols().size() == 1) {
        removeWord(word);
        return;
    }
    plat::UndoManager* um = m_varnelDocument ? m_varnelDocument->undoManager() : nullptr;
    if (um) {
        const QPointer<VRL_PDFView> self(this);
        um->registerUndo(symbol.get(), [self, symbol, word, index] {
            if (self)
                self->insertSymbol(symbol, word, index);
        });
    }
    word->removeSymbol(symbol);
    finishElementEdit(*this, um, "Remove symbol");
}

void VRL_PDFView::insertSymbol(
    const std::shared_ptr<VRL_OCRSymbol>& symbol, const std::shared_ptr<VRL_OCRWord>& word, qsizetype index)
{
    if (!symbol || !word)
        return;
    plat::UndoManager* um = m_varnelDocument ? m_varnelDocument->undoManager() : nullptr;
    if (um) {
        const QPointer<VRL_PDFView> self(this);
        um->registerUndo(symbol.get(), [self, symbol] {
            if (self)
                self->removeSymbol(symbol);
        });
    }
    // Edits a copy of the symbol list and hands the whole list back to the word. The index is
    // clamped, because inserting past the end is undefined: in a word of three symbols, 5 becomes
    // 3 and appends, and -1 becomes 0.
    auto symbols = word->symbols();
    symbols.insert(symbols.begin() + std::clamp<qsizetype>(index, 0, qsizetype(symbols.size())), symbol);
    word->setSymbols(std::move(symbols));
    finishElementEdit(*this, um, "Insert symbol");
}
