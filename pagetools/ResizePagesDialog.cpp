/*
 * Asks for confirmation before the pages of a document are resized, with a choice to scale their
 * content too. The document calls the presenter set by install(), which creates a dialog and shows
 * it as a sheet on the document's window. The buttons end the sheet with a code, and panelDidEnd()
 * does the resizing if that code is OK. The paper code and scaling choice are kept in the dialog
 * meanwhile.
 */
#include "pagetools/ResizePagesDialog.h"

#include "canvas/DocumentCanvas.h"
#include "canvas/VRL_PDFView.h"
#include "document/DocumentStrings.h"
#include "document/PDFVarnelDocument.h"
#include "platform/l10n/Strings.h"
#include "platform/store/UserDefaults.h"
#include "platform/ui/Sheet.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using VRL_DocumentStrings::text;

// Stored in the positive sense, the reverse of the check box: ticking "Do not show again" writes
// false. The write happens on the tick, so it holds even if the sheet is then cancelled.
const QString kShowSheetKey = QStringLiteral("VRL_ShowStandardPageResizingAlertSheet");

} // namespace

// Takes the paper code as given and keeps it for the resize call. The scaling flag is just the
// starting state, which the user can still change in the sheet.
VRL_ResizePagesDialogWindowController::VRL_ResizePagesDialogWindowController(
    PDFVarnelDocument* document, int paperCode, bool wantsScaling, QWidget* parent)
    : QDialog(parent)
    , m_document(document)
    , m_sheetSize(paperCode)
    , m_wantsScaling(wantsScaling)
    , m_iconView(new QLabel)
    , m_infoMessageLabel(new QLabel)
    , m_resizePageContent(new QCheckBox)
    , m_doNotShowAgain(new QCheckBox)
    , m_cancelButton(new QPushButton)
    , m_resizeButton(new QPushButton)
{
    setObjectName(QStringLiteral("VRL_ResizePagesDialogWindowController"));
    m_iconView->setPixmap(QApplication::windowIcon().pixmap(64, 64));
    m_iconView->setAlignment(Qt::AlignTop);
    m_infoMessageLabel->setWordWrap(true);
    m_infoMessageLabel->setMinimumWidth(360);
    // Done before the toggled signal is connected, so presetting the box does not call
    // toggleScaling().
    m_resizePageContent->setChecked(m_wantsScaling);
    m_resizeButton->setDefault(true);

    // This local hides the text() function for the rest of the constructor, which is why the
    // captions are set in localize().
    auto* text = new QVBoxLayout;
    text->addWidget(m_infoMessageLabel);
    text->addWidget(m_resizePageContent);
    text->addWidget(m_doNotShowAgain);
    auto* top = new QHBoxLayout;
    top->addWidget(m_iconView);
    top->addLayout(text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_resizeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);

    connect(m_resizePageContent, &QCheckBox::toggled, this,
        &VRL_ResizePagesDialogWindowController::toggleScaling);
    // The box stores the setting as the user ticks it: ticked means the
    // sheet is not shown again.
    connect(m_doNotShowAgain, &QCheckBox::toggled, this,
        [](bool on) { plat::UserDefaults::standard().setBool(kShowSheetKey, !on); });
    // Both buttons only end the sheet; the work waits for the callback given to Sheet::begin().
    connect(
        m_cancelButton, &QPushButton::clicked, this, [this] { plat::Sheet::end(this, plat::Sheet::Cancel); });
    connect(m_resizeButton, &QPushButton::clicked, this, [this] { plat::Sheet::end(this, plat::Sheet::OK); });
    // Comes last because it writes to the labels, boxes and buttons created above.
    localize();
}

void VRL_ResizePagesDialogWindowController::localize()
{
    m_resizePageContent->setText(text("Scale page content"));
    m_doNotShowAgain->setText(text("Do not show again"));
    m_infoMessageLabel->setText(
        text("To pre-select content scaling, hold down the option (alt) key while selecting "
             "the target page size from the menus.\n\nThis action cannot be undone. If you "
             "proceed, the undo history will be cleared."));
    m_cancelButton->setText(text("Cancel"));
    m_resizeButton->setText(text("Resize"));
}

// Opens the dialog as a sheet and returns without a result; the outcome arrives in panelDidEnd().
void VRL_ResizePagesDialogWindowController::show()
{
    QWidget* window = m_document ? m_document->windowForSheet() : nullptr;
    plat::Sheet::begin(this, window, [this](int code) { panelDidEnd(code); });
}

void VRL_ResizePagesDialogWindowController::panelDidEnd(int returnCode)
{
    // Cancelling leaves the document untouched. The document is checked again since it may have
    // gone while the sheet was open.
    if (returnCode != plat::Sheet::OK || !m_document)
        return;
    // The canvas is switched to the media box before the pages are resized; a document without a
    // canvas skips this step and is still resized.
    if (VRL_PDFView* canvas = VRL_documentCanvas(m_document))
        canvas->setDisplayBox(plat::PDFDisplayBox::Media);
    // A null error means the resize went through; otherwise the reason is presented by the
    // document.
    const plat::Error refused = m_document->resizePagesToSheetSize(m_sheetSize, m_wantsScaling);
    if (!refused.isNull())
        m_document->presentError(refused);
}

void VRL_ResizePagesDialogWindowController::install()
{
    // A new dialog is made for each request, so no choice carries over from an earlier one.
    PDFVarnelDocument::setResizeDialogPresenter([](PDFVarnelDocument& document, int paperCode, bool scale) {
        (new VRL_ResizePagesDialogWindowController(&document, paperCode, scale))->show();
    });
}

void VRL_ResizePagesDialogWindowController::uninstall()
{
    // An empty presenter takes the place of the one set by install(); dialogs already open are not
    // touched.
    PDFVarnelDocument::setResizeDialogPresenter({});
}
