// The OCR correction mode of a document window: the recognised text beside
// the page in a split view, the OCR ribbon tab and its selection scope, and
// the undo steps of the corrections made meanwhile, which the end of the
// mode keeps or drops with the results.
#include "ocr/OcrController.h"
#include "ocr/OcrControllerSupport.h"

#include "canvas/VRL_PDFView.h"
#include "commands/DocumentTargets.h"
#include "document/DocumentWindow.h"
#include "model/OcrModel.h"
#include "model/OcrRendering.h"
#include "model/VRL_PDFPage.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/pdfview/PDFView.h"
#include "platform/store/UserDefaults.h"
#include "platform/ui/SplitView.h"
#include "platform/undo/ChangeCounter.h"
#include "platform/undo/UndoManager.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>

using namespace VRL_OCRControllerSupport;

namespace {

// Scope 1 symbols, 2 words, 4 lines: the pop-up's item 0, 1, 2.
int scopeItem(qint64 scope)
{
    return scope >= 4 ? 2 : scope == 1 ? 0 : 1;
}

} // namespace

void VRL_OCRController::setupSplitViewForOCRMode()
{
    DocumentWindowController* window
        = m_document ? VRL_DocumentTargets::windowControllerOf(*m_document) : nullptr;
    plat::SplitView* split = window ? window->canvasSplitView() : nullptr;
    if (!split)
        return;
    if (!m_pane) {
        // The text of the shown page, with the commands that end the mode.
        m_pane = new QWidget;
        m_pane->setObjectName(QStringLiteral("ocrCorrectionPane"));
        auto* layout = new QVBoxLayout(m_pane);
        layout->setContentsMargins(0, 0, 0, 0);
        m_textView = new QTextEdit(m_pane);
        m_textView->setObjectName(QStringLiteral("ocrTextView"));
        // The text is corrected on the canvas, never here.
        m_textView->setReadOnly(true);
        layout->addWidget(m_textView);
        auto* buttons = new QHBoxLayout;
        auto* cancel = new QPushButton(text("Cancel OCR"), m_pane);
        cancel->setObjectName(QStringLiteral("cancelOCR"));
        auto* finalize = new QPushButton(text("Finalize OCR"), m_pane);
        finalize->setObjectName(QStringLiteral("finalizeOCR"));
        buttons->addStretch();
        buttons->addWidget(cancel);
        buttons->addWidget(finalize);
        layout->addLayout(buttons);
        connect(cancel, &QPushButton::clicked, this, [this] { cancelOCR(); });
        connect(finalize, &QPushButton::clicked, this, [this] { finalizeOCR(); });
        split->addWidget(m_pane);
        // The pane follows the page the canvas shows and every correction
        // made on the canvas (or undone there).
        const auto follow = [this] { scheduleTextViewRefresh(); };
        connect(window->pdfView(), &plat::PDFView::pageChanged, this, follow);
        connect(window->pdfView(), &plat::PDFView::documentChanged, this, follow);
        plat::NotificationCenter::defaultCenter().observeOnMain(this,
            QStringLiteral("VRL_ObjectNeedsRedisplaying"), nullptr,
            [follow](const plat::Notification&) { follow(); });
        if (VRL_PDFView* view = canvas())
            view->setAssistantOCRTextSink([follow](const plat::AttributedString&) { follow(); });
    }
    m_pane->show();
    split->setOrientation(Qt::Horizontal);
    refreshOCRTextView();
    const int extent = split->width();
    QList<int> sizes = split->sizes();
    if (sizes.size() >= 2) {
        const int canvas = int(extent / 1.5);
        for (int& size : sizes)
            size = 0;
        sizes.front() = canvas;
        sizes.back() = std::max(extent - canvas, 1);
        split->setSizes(sizes);
    }
}

void VRL_OCRController::hideSplitViewForOCRMode()
{
    if (m_pane)
        m_pane->hide();
}

void VRL_OCRController::refreshOCRTextView()
{
    if (!m_textView || !m_document)
        return;
    const auto page = m_document->objectInPagesAtIndex(m_document->currentPageIndex());
    const auto result = page ? page->ocrPageInfo() : nullptr;
    const QString text = result ? result->text().string : QString();
    if (text == m_textView->toPlainText())
        return;
    // A correction keeps the reader's place in the text.
    const int place = m_textView->verticalScrollBar()->value();
    m_textView->setPlainText(text);
    m_textView->verticalScrollBar()->setValue(place);
}

void VRL_OCRController::scheduleTextViewRefresh()
{
    if (!m_ocrModeActive || !m_pane || m_pane->isHidden() || m_refreshScheduled)
        return;
    // One refresh for the many changes a correction makes.
    m_refreshScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_refreshScheduled = false;
        if (m_ocrModeActive && m_pane && !m_pane->isHidden())
            refreshOCRTextView();
    });
}

void VRL_OCRController::installOCRRibbonTab()
{
    DocumentWindowController* window = windowOf(m_document);
    QStackedWidget* ribbon = window ? window->previewCanvasRibbonTabView() : nullptr;
    if (!ribbon || m_scopePopup)
        return;
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("ocrCorrectionRibbon"));
    auto* row = new QHBoxLayout(tab);
    row->setContentsMargins(8, 3, 8, 3);
    auto* label = new QLabel(text("Select:"), tab);
    m_scopePopup = new QComboBox(tab);
    m_scopePopup->setObjectName(QStringLiteral("ocrScopePopupMenu"));
    m_scopePopup->addItems({ text("Symbols"), text("Words"), text("Lines") });
    label->setBuddy(m_scopePopup);
    connect(m_scopePopup, &QComboBox::activated, this, [this](int item) { changeOCRSelectionScope(item); });
    row->addWidget(label);
    row->addWidget(m_scopePopup);
    row->addStretch(1);
    // The window's OCR tab (tab 1) is this one from now on.
    if (ribbon->count() > 1) {
        QWidget* old = ribbon->widget(1);
        ribbon->removeWidget(old);
        old->deleteLater();
    }
    ribbon->insertWidget(1, tab);
}

void VRL_OCRController::showOCRRibbonTab()
{
    installOCRRibbonTab();
    DocumentWindowController* window = windowOf(m_document);
    if (!window)
        return;
    const qint64 scope = plat::UserDefaults::standard().integerFor(QStringLiteral("VRL_OCRSelectionScope"));
    if (m_scopePopup)
        m_scopePopup->setCurrentIndex(scopeItem(scope > 0 ? scope : 2));
    window->showPreviewCanvasRibbonTab(1);
    window->showPreviewCanvasRibbonAnimated(true);
}

void VRL_OCRController::putAwayOCRRibbonTab()
{
    DocumentWindowController* window = windowOf(m_document);
    if (!window || !window->isPreviewCanvasRibbonShown())
        return;
    window->showPreviewCanvasRibbonTab(0);
    window->hidePreviewCanvasRibbonAnimated(true);
}

void VRL_OCRController::changeOCRSelectionScope(int item)
{
    if (item < 0 || item > 2)
        return;
    const qint64 scope = qint64(1) << item;
    VRL_PDFView* view = canvas();
    // What was selected in the old scope on the page last clicked goes.
    if (view)
        if (const auto page = VRL_PDFPage::cast(view->mouseDownPage()))
            if (const auto ocr = page->ocrPageInfo())
                VRL_RecognizedText::deselectAllRecognizedElements(ocr.get());
    if (view)
        view->setOcrSelectionScope(scope);
    plat::UserDefaults& defaults = plat::UserDefaults::standard();
    defaults.setInteger(QStringLiteral("VRL_OCRSelectionScope"), scope);
    defaults.synchronize();
    if (m_scopePopup && m_scopePopup->currentIndex() != item)
        m_scopePopup->setCurrentIndex(item);
    redraw(m_document);
}

// ---- the corrections' undo steps -------------------------------------------------------------

void VRL_OCRController::followCorrections()
{
    disconnect(m_correctionWatch);
    m_correctionElements.clear();
    m_correctionTargets.clear();
    noteCorrectionTargets();
    // A correction may bring new elements (a word split in two, a word
    // typed in): they join the set as each step is recorded.
    if (plat::UndoManager* um = m_document ? m_document->undoManager() : nullptr)
        m_correctionWatch = connect(um, &plat::UndoManager::didRecordChange, this, [this] {
            if (m_ocrModeActive)
                noteCorrectionTargets();
        });
}

void VRL_OCRController::noteCorrectionTargets()
{
    if (!m_document)
        return;
    const auto note = [this](const std::shared_ptr<VRL_OCRPageElement>& element) {
        if (element && !m_correctionTargets.contains(element.get())) {
            m_correctionTargets.insert(element.get());
            m_correctionElements << element;
        }
    };
    for (qint64 i = 0; i < m_document->countOfPages(); ++i) {
        const auto page = m_document->objectInPagesAtIndex(i);
        const auto result = page ? page->ocrPageInfo() : nullptr;
        if (!result)
            continue;
        for (const auto& line : result->lines()) {
            note(line);
            for (const auto& word : line->words()) {
                note(word);
                for (const auto& symbol : word->symbols())
                    note(symbol);
            }
        }
    }
}

void VRL_OCRController::dropCorrectionSteps()
{
    disconnect(m_correctionWatch);
    plat::UndoManager* um = m_document ? m_document->undoManager() : nullptr;
    if (um) {
        const int before = um->undoCount();
        for (const void* target : std::as_const(m_correctionTargets))
            um->removeAllActionsWithTarget(target);
        // Each correction step still to undo counted as a change; those
        // undone already (now gone from the redo side) count nothing.
        for (int k = um->undoCount(); k < before; ++k)
            m_document->updateChangeCount(plat::ChangeCounter::Change::Undone);
    }
    m_correctionTargets.clear();
    m_correctionElements.clear();
}
