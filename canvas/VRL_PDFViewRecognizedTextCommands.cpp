// The canvas's commands on recognised text while it is corrected (text mode
// on a page that carries it): the context menu of the selected elements
// (join, italic, bold, point size) and its checks, Select All of the
// elements of the current level, and the arrow keys' nudge.
#include "canvas/HitTesting.h"
#include "canvas/TextModeState.h"
#include "canvas/VRL_PDFView.h"

#include "model/OcrModel.h"
#include "model/OcrRendering.h"
#include "model/VRL_PDFPage.h"
#include "platform/l10n/Strings.h"
#include "platform/pdf/PDFPage.h"
#include "platform/ui/MenuItemState.h"

#include <QMenu>
#include <QPointer>

namespace {

QString text(const char* english)
{
    return plat::tr(plat::kDefaultStringsTable, english);
}

} // namespace

// Null stands for "no commands on recognised text here": the page is given back only in text mode
// and only when it carries recognised text, so callers need a single test.
std::shared_ptr<VRL_PDFPage> VRL_PDFView::recognizedTextPage(const std::shared_ptr<plat::PDFPage>& page) const
{
    const auto vrl = m_viewMode == VRLViewModeText ? VRL_PDFPage::cast(page) : nullptr;
    return vrl && vrl->ocrPageInfo() ? vrl : nullptr;
}

// The selection lives in two places, the isSelected flag on each element and the list in the text
// mode state. Both are cleared and refilled together here; changing one alone would leave elements
// drawn as selected that the list does not know, or the reverse.
bool VRL_PDFView::selectAllRecognizedElements()
{
    // The page under the mouse wins; the current page serves only when the mouse is over none.
    const auto pointed = currentMousePage();
    const auto page = recognizedTextPage(pointed ? pointed : currentPage());
    if (!page)
        return false;
    VRL_TextModeState& state = *m_textMode;
    // The elements selected before (perhaps on another page) are let go.
    if (!state.selectedOCRElements.isEmpty()) {
        // The owner page is read from the list's last element, so this must come before the list
        // is cleared.
        const auto previous = state.selectedOCRElements.constLast()->ownerPage();
        for (const auto& element : state.selectedOCRElements)
            element->setSelected(false);
        // This sweep also reaches elements that carry the flag without being in the list.
        if (previous)
            VRL_RecognizedText::deselectAllRecognizedElements(previous.get());
        state.selectedOCRElements.clear();
    }
    const auto ocr = page->ocrPageInfo();
    // Elements of other levels on this page are let go too, so that only those of the current
    // scope end up selected.
    VRL_RecognizedText::deselectAllRecognizedElements(ocr.get());
    for (const auto& element : VRL_RecognizedText::OCRElementsForScope(ocr.get(), ocrScope())) {
        element->setSelected(true);
        state.selectedOCRElements.append(element);
    }
    // The scope's commands act on the page the selection lies on.
    m_mouseDownPage = page;
    setNeedsDisplay(true);
    return true;
}

// The size travels with the action as its tag. The check mark compares it with the sizes in the
// selection: with only 12 in use, 12 is checked; with 10 and 12 in use, both are partially checked
// and 11 stays plain.
QAction* VRL_PDFView::menuItemForPointSize(unsigned size, QObject* parent)
{
    auto* item = new QAction(QString::number(size), parent);
    item->setObjectName(QStringLiteral("setOCRFontSize"));
    plat::MenuItemState::setCommand(item, QStringLiteral("setOCRFontSize"));
    plat::MenuItemState::setTag(item, int(size));
    item->setProperty("tag", int(size));
    item->setCheckable(true);
    const QList<unsigned> sizes = pointSizesOfSelectedOCRWords();
    if (sizes.contains(size))
        plat::MenuItemState::setCheckState(item, sizes.size() <= 1 ? Qt::Checked : Qt::PartiallyChecked);
    return item;
}

// Counts the selected elements of the current scope on the page under the mouse. A page without
// recognised text counts as zero, which disables every command; joining needs at least two
// elements, the others one.
bool VRL_PDFView::recognizedTextCommandEnabled(const QString& command) const
{
    const auto page = VRL_PDFPage::cast(currentMousePage());
    const auto ocr = page ? page->ocrPageInfo() : nullptr;
    const size_t selected
        = ocr ? VRL_RecognizedText::selectedOCRElementsForScope(ocr.get(), ocrScope()).size() : 0;
    if (command == QLatin1String("joinSelectedWords"))
        return selected > 1;
    return selected > 0;
}

void VRL_PDFView::fillRecognizedTextMenu(QMenu* menu, const QPointF& viewPoint)
{
    menu->clear();
    const int scope = ocrScope();
    // Other scopes get one disabled hint and no commands, and the press, the mouse page and the
    // selection stay as they were.
    if (scope != VRL_OCRScopeWords && scope != VRL_OCRScopeLines) {
        auto* hint = menu->addAction(text("For contextual editing options select word or line scope"));
        hint->setEnabled(false);
        return;
    }
    // The click is the press the commands work from; the element under it
    // joins the selection.
    m_mouseDownPoint = viewPoint;
    const auto page = VRL_PDFPage::cast(pageForPoint(viewPoint, false));
    m_mouseDownPage = page;
    m_currentMousePage = page;
    if (page && page->ocrPageInfo()) {
        const QPointF point = pageSpace(*page).toPage(viewPoint);
        const auto element = VRL_HitTesting::recognizedElementAtPoint(page.get(), point, scope);
        // An element already selected is left alone, so the list gains no duplicate and a click
        // inside a larger selection keeps all of it.
        if (element && !element->isSelected()) {
            element->setSelected(true);
            m_textMode->selectedOCRElements.append(element);
            setNeedsDisplay(true);
        }
    }
    QPointer<VRL_PDFView> self(this);
    // This helper captures by reference and is used only while the menu is being filled. The slot
    // it connects outlives that, so it copies the guarded canvas pointer and the method pointer.
    const auto item = [&](QMenu* into, const char* title, const QString& name, void (VRL_PDFView::*run)()) {
        QAction* action = into->addAction(text(title));
        action->setObjectName(name);
        plat::MenuItemState::setCommand(action, name);
        // Enabling is decided once, while the menu is filled. The mouse page and the element under
        // the click must therefore be set before the first item is made.
        action->setEnabled(recognizedTextCommandEnabled(name));
        connect(action, &QAction::triggered, this, [self, run] {
            if (self)
                (self.data()->*run)();
        });
    };
    if (scope == VRL_OCRScopeWords)
        item(menu, "Join selected words", QStringLiteral("joinSelectedWords"),
            &VRL_PDFView::joinSelectedWords);
    item(menu, "Non-Italic", QStringLiteral("makeNonItalic"), &VRL_PDFView::makeNonItalic);
    item(menu, "Italic", QStringLiteral("makeItalic"), &VRL_PDFView::makeItalic);
    item(menu, "Non-Bold", QStringLiteral("makeNonBold"), &VRL_PDFView::makeNonBold);
    item(menu, "Bold", QStringLiteral("makeBold"), &VRL_PDFView::makeBold);
    QMenu* sizes = menu->addMenu(text("Size"));
    sizes->setObjectName(QStringLiteral("Size"));
    // The answer is the same for each size, so it is asked once ahead of the loop, which makes 19
    // items, from 6 to 24.
    const bool enabled = recognizedTextCommandEnabled(QStringLiteral("setOCRFontSize"));
    for (unsigned size = 6; size <= 24; ++size) {
        QAction* action = menuItemForPointSize(size, sizes);
        action->setEnabled(enabled);
        sizes->addAction(action);
        connect(action, &QAction::triggered, this, [self, action] {
            if (self)
                self->setOCRFontSize(action);
        });
    }
}
