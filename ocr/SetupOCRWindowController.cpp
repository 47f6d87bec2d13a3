/*
 * Lets the user set up an OCR run for one document in a sheet: the action, the pages, the filters,
 * the areas and the languages, with a live preview of the prepared page. Stored defaults are read
 * into members, shown in the controls and gathered again into a request, which goes to the
 * delegate when the sheet ends with OK. The preview works in two stages on a small thread pool:
 * the current page is drawn to a base image, then that image is filtered with the slider values.
 * Results come back to the sheet as queued calls, and a generation number drops those of a page no
 * longer shown. Language ticks may start a download, whose end arrives as a notification.
 */
#include "ocr/SetupOCRWindowController.h"

#include "document/PDFVarnelDocument.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "ocr/LeptonicaWrapper.h"
#include "ocr/OcrController.h"
#include "ocr/OcrLanguageData.h"
#include "platform/base/Beep.h"
#include "platform/base/Dispatch.h"
#include "platform/l10n/Strings.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/store/UserDefaults.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Popover.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/Spinner.h"
#include "shapes/Shape.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The English wording itself is the lookup key, so rewording a literal passed here also changes
// the key its translations are found under.
QString text(const char* s)
{
    return plat::tr(plat::kDefaultStringsTable, s);
}

plat::UserDefaults& defaults()
{
    return plat::UserDefaults::standard();
}

// The position in both arrays is the box's tag, from 0 for the media box to 4 for the art box. The
// same number is kept in m_displayBoxes and in the stored defaults, so reordering the entries
// would change the meaning of settings already saved.
const char* const kBoxTitles[5] = { "Media box", "Crop box", "Bleed box", "Trim box", "Art box" };
const char* const kBoxNames[5]
    = { "mediaBoxCheckBox", "cropBoxCheckBox", "bleedBoxCheckBox", "trimBoxCheckBox", "artBoxCheckBox" };

// Pixels per point of the preview's base image (432 dots per inch).
constexpr double kPreviewFactor = 6.0;

// The sheets now alive, as plain pointers that own nothing: the constructor adds a sheet and the
// destructor takes it out. A function-local static is created on first use, so the list does not
// depend on static initialization order.
QList<VRL_SetupOCRWindowController*>& openSheets()
{
    static QList<VRL_SetupOCRWindowController*> sheets;
    return sheets;
}

} // namespace

// ---- the page view ---------------------------------------------------------------------------

void VRL_OCRSetupPDFView::drawPagePost(const std::shared_ptr<plat::PDFPage>& page, QPainter& painter)
{
    // The base class draws first, so the wash lies on top; its alpha of 70 out of 255 lets the
    // page show through.
    plat::PDFView::drawPagePost(page, painter);
    // The page the preview shows is washed with yellow.
    if (page && page == currentPage())
        painter.fillRect(page->boundsForBox(displayBox()), QColor(255, 230, 0, 70));
}

// ---- opening ---------------------------------------------------------------------------------

VRL_SetupOCRWindowController* VRL_SetupOCRWindowController::showFor(
    VRL_OCRController* delegate, int defaultAffectedPagesType)
{
    PDFVarnelDocument* document = delegate ? delegate->document() : nullptr;
    // A null delegate and a delegate without a document end here alike, and the caller gets null
    // instead of a sheet.
    if (!document)
        return nullptr;
    // One live sheet per document: a second request gets the sheet already open, and the page
    // range passed with that request is not applied to it.
    if (auto* open = of(document))
        return open;
    auto* sheet = new VRL_SetupOCRWindowController(document, delegate);
    // Set after construction, as it moves a pop-up the constructor builds. The caller does not own
    // the returned sheet, which is begun in show() with DeleteOnEnd.
    sheet->setDefaultAffectedPagesType(defaultAffectedPagesType);
    sheet->show();
    return sheet;
}

VRL_SetupOCRWindowController* VRL_SetupOCRWindowController::of(const PDFVarnelDocument* document)
{
    // A sheet that has ended can still be in the list until it is deleted; skipping it lets a new
    // one open for the same document in the meantime.
    for (VRL_SetupOCRWindowController* sheet : openSheets())
        if (sheet->m_document == document && !sheet->m_ended)
            return sheet;
    return nullptr;
}

// The order of the steps in the body matters. The catalogue must be loaded before buildControls(),
// which makes one table row per entry. The controls must exist before localize() and
// feedbackValues() touch them, and readValues() fills the members that feedbackValues() and
// reloadLanguagesTable() show.
VRL_SetupOCRWindowController::VRL_SetupOCRWindowController(
    PDFVarnelDocument* document, VRL_OCRController* delegate, QWidget* parent)
    : QDialog(parent)
    , m_document(document)
    , m_delegate(delegate)
{
    setObjectName(QStringLiteral("VRL_SetupOCRWindowController"));
    openSheets().append(this);
    // Two threads let a page be drawn while an earlier base image is still being filtered; further
    // jobs wait in the pool's queue.
    m_workers.setMaxThreadCount(2);
    // The language data folder first, as the table reads it.
    seedLanguageData();
    m_catalogue = VRL_OCRLanguageData::ocrLanguages();
    // Each notification of this name is handled as the end of a download. The handler changes
    // widgets, so it has to run on the main thread.
    plat::NotificationCenter::defaultCenter().observeOnMain(this,
        QString::fromLatin1(VRL_OCRLanguageData::kDownloadProgressNotification), nullptr,
        [this](const plat::Notification& n) {
            languageDownloadEnded(n.userInfo.value(QStringLiteral("code")).toString(),
                n.userInfo.value(QStringLiteral("success")).toBool());
        });
    buildControls();
    localize();
    readValues();
    feedbackValues();
    reloadLanguagesTable();
    // Without a source document the view stays empty. A negative current page index is raised to
    // 0, so the view then starts on the first page.
    if (m_delegate)
        if (auto pdf = m_delegate->ocrWindowRequestsSourceDocument()) {
            m_pdfView->setDocument(pdf);
            if (m_document)
                if (auto page = pdf->pageAtIndex(std::max<qint64>(0, m_document->currentPageIndex())))
                    m_pdfView->goToPage(page);
        }
    // The first base image is asked for by hand and the signal connected only afterwards, so the
    // goToPage above does not start a drawing job of its own.
    setupBaseImage();
    connect(m_pdfView, &plat::PDFView::pageChanged, this, [this] { setupBaseImage(); });
}

VRL_SetupOCRWindowController::~VRL_SetupOCRWindowController()
{
    openSheets().removeAll(this);
    plat::NotificationCenter::defaultCenter().removeObserver(this);
    // No preview job outlives the sheet.
    m_workers.clear();
    // clear() drops the jobs that have not started; this waits for the running ones, which hold a
    // bare pointer to the sheet. Results they have already queued are discarded by Qt once the
    // receiving object is destroyed.
    m_workers.waitForDone();
}

void VRL_SetupOCRWindowController::seedLanguageData()
{
    const VRL_OCRLanguageData::SeedResult seeded
        = VRL_OCRLanguageData::copyDefaultLanguageDataToAppSupportDirectoryIfNeeded();
    // A failure does not stop the sheet from opening: it is reported, and the table then shows
    // which languages are installed.
    if (seeded.ok)
        return;
    auto* alert = new plat::Alert;
    alert->setMessageText(text("The language data could not be installed."));
    alert->setInformativeText(seeded.error);
    // The constructor calls this before the sheet is shown, so the alert is attached to the
    // document's window and not to the sheet.
    alert->beginSheet(m_document ? m_document->windowForSheet() : nullptr, [](int) {});
}

void VRL_SetupOCRWindowController::setDefaultAffectedPagesType(int type)
{
    // The number is an index into the page range pop-up: 0 all pages, 1 selected pages, 2 the
    // current page. Other values move to the nearer end, so 5 becomes 2 and -1 becomes 0.
    m_defaultAffectedPagesType = std::clamp(type, 0, 2);
    // Moving the pop-up to another index also fires currentIndexChanged, which brings the
    // resolution choice up to date for the new range.
    if (m_pageRange)
        m_pageRange->setCurrentIndex(m_defaultAffectedPagesType);
}

void VRL_SetupOCRWindowController::show()
{
    QWidget* window = m_document ? m_document->windowForSheet() : nullptr;
    // The end handler may be called when the sheet is already gone, so it holds a guarded pointer
    // and checks it first.
    QPointer<VRL_SetupOCRWindowController> self(this);
    plat::Sheet::begin(
        this, window,
        [self](int code) {
            if (!self)
                return;
            // Marked before the delegate is called, so that of() no longer returns this sheet
            // while the request is being handled.
            self->m_ended = true;
            // The refusal is asked for again, so a sheet ended with OK by some way other than
            // endSession() still starts no run without an area. The request is built here, while
            // the controls it reads still exist.
            if (code == plat::Sheet::OK && self->m_delegate && self->okRefusal().isEmpty())
                self->m_delegate->userDidRequestOCR(self->request());
        },
        plat::Sheet::Ownership::DeleteOnEnd);
}

void VRL_SetupOCRWindowController::endSession(int code)
{
    // A refused OK leaves the sheet open with everything as it was; Cancel passes regardless of
    // the choices.
    if (code == plat::Sheet::OK && !okRefusal().isEmpty())
        return;
    // A field being edited commits first.
    if (QWidget* focus = focusWidget())
        focus->clearFocus();
    // The popovers are closed before the sheet ends, so none of them stays open without it. All
    // four were made in buildControls(), hence no null checks.
    for (plat::Popover* p : { m_preparationPopover, m_languagesPopover, m_optionsPopover, m_helpPopover })
        p->close();
    plat::Sheet::end(this, code);
}

// ---- controls --------------------------------------------------------------------------------

void VRL_SetupOCRWindowController::buildControls()
{
    // Names a widget and, when it has a title, enters it in m_texts for localize() to fill in.
    // Pop-ups, sliders and value labels pass a null title because their contents are set
    // elsewhere. The plain QWidget it returns is cast back by the caller, which has just made the
    // object and knows its type.
    const auto remember = [this](QWidget* w, const char* name, const char* title) {
        w->setObjectName(QString::fromLatin1(name));
        if (title)
            m_texts.append({ w, title });
        return w;
    };
    const auto label = [&](QWidget* parent, const char* name, const char* title) {
        return static_cast<QLabel*>(remember(new QLabel(parent), name, title));
    };
    // The tag picks the text in helpText(), so the numbers passed below must agree with the cases
    // there.
    const auto helpButton = [this](QWidget* parent, int tag) {
        auto* b = new QPushButton(QStringLiteral("?"), parent);
        b->setObjectName(QStringLiteral("helpButton%1").arg(tag));
        b->setFixedWidth(28);
        // Push buttons in a QDialog are auto-default unless told otherwise, and one holding the
        // focus would take the Return key from OK.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, tag, b] { showHelp(tag, b); });
        return b;
    };
    const auto storeButton = [&](QWidget* parent, const char* name, auto action) {
        auto* b = static_cast<QPushButton*>(remember(new QPushButton(parent), name, "Store as defaults"));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, action] { (this->*action)(); });
        return b;
    };

    auto* root = new QVBoxLayout(this);
    auto* top = new QFormLayout;
    root->addLayout(top);
    m_actionType = static_cast<QComboBox*>(remember(new QComboBox(this), "actionTypePopupMenu", nullptr));
    // Empty entries keep the places until localize() writes their texts. The index is what counts:
    // it becomes the request's targetOperation and the stored VRL_OCRTarget.
    m_actionType->addItems({ QString(), QString(), QString() });
    top->addRow(label(this, "whatDoYouWantToDoLabel", "What do you want to do?"), m_actionType);
    m_pageRange = static_cast<QComboBox*>(remember(new QComboBox(this), "pageRangePopupButton", nullptr));
    m_pageRange->addItems({ QString(), QString(), QString() });
    top->addRow(label(this, "pageRangeLabel", "Pages:"), m_pageRange);

    auto* middle = new QHBoxLayout;
    root->addLayout(middle, 1);
    m_pdfView = new VRL_OCRSetupPDFView(this);
    m_pdfView->setObjectName(QStringLiteral("pdfView"));
    m_pdfView->setMinimumSize(240, 320);
    m_pdfView->setAutoScales(true);
    middle->addWidget(m_pdfView, 1);
    m_previewScroll = new QScrollArea(this);
    m_previewScroll->setObjectName(QStringLiteral("previewScrollView"));
    m_previewScroll->setMinimumSize(280, 320);
    m_previewScroll->setAlignment(Qt::AlignCenter);
    m_previewScroll->setStyleSheet(QStringLiteral("QScrollArea { background: #404040; }"));
    m_imageView = new QLabel;
    m_imageView->setObjectName(QStringLiteral("imageView"));
    m_imageView->setAlignment(Qt::AlignCenter);
    m_imageView->setStyleSheet(QStringLiteral("background: #404040; color: white;"));
    // The label was made without a parent; the scroll area takes ownership of it here.
    m_previewScroll->setWidget(m_imageView);
    m_previewScroll->setWidgetResizable(true);
    middle->addWidget(m_previewScroll, 1);
    // A child of the scroll area outside any layout, so it floats over the picture, 8 pixels from
    // the top left corner.
    m_spinner = new plat::Spinner(m_previewScroll);
    m_spinner->setObjectName(QStringLiteral("spinner"));
    m_spinner->move(8, 8);

    auto* popoverButtons = new QHBoxLayout;
    root->addLayout(popoverButtons);
    m_preparationButton
        = static_cast<QPushButton*>(remember(new QPushButton(this), "preparationButton", "Preparation"));
    m_languagesButton
        = static_cast<QPushButton*>(remember(new QPushButton(this), "languagesButton", "Languages"));
    m_optionsButton
        = static_cast<QPushButton*>(remember(new QPushButton(this), "optionsButton", "OCR Options"));
    for (QPushButton* b : { m_preparationButton, m_languagesButton, m_optionsButton }) {
        b->setAutoDefault(false);
        popoverButtons->addWidget(b);
    }
    popoverButtons->addStretch(1);
    popoverButtons->addWidget(helpButton(this, 3));

    // Preparation: deskew and the three filters.
    auto* preparation = new QWidget;
    preparation->setObjectName(QStringLiteral("preparationView"));
    auto* prepLayout = new QGridLayout(preparation);
    m_autoDeskewCheck
        = static_cast<QCheckBox*>(remember(new QCheckBox(preparation), "autoDeskewCheckBox", "Auto Deskew"));
    prepLayout->addWidget(m_autoDeskewCheck, 0, 0, 1, 3);
    // Builds one row of label, slider and value label. The slider is returned and the value label
    // handed back through the last argument, so that the change handlers further down can write to
    // it.
    const auto slider = [&](int row, const char* labelName, const char* title, const char* sliderName,
                            const char* valueName, int min, int max, QLabel** value) {
        prepLayout->addWidget(label(preparation, labelName, title), row, 0);
        auto* s
            = static_cast<QSlider*>(remember(new QSlider(Qt::Horizontal, preparation), sliderName, nullptr));
        s->setRange(min, max);
        s->setMinimumWidth(180);
        prepLayout->addWidget(s, row, 1);
        *value = label(preparation, valueName, nullptr);
        (*value)->setMinimumWidth(32);
        prepLayout->addWidget(*value, row, 2);
        return s;
    };
    m_thresholdSlider
        = slider(1, "backgroundCutoffLabel", "Background Threshold:", "backgroundThresholdSlider",
            "backgroundThresholdValueLabel", 0, 255, &m_thresholdValue);
    // Brightness 0.10 to 3.00 and contrast 0 to 1, in hundredths.
    m_gammaSlider = slider(2, "gammaLabel", "Brightness:", "gammaAdjustSlider", "gammaAdjustValueLabel", 10,
        300, &m_gammaValueLabel);
    m_contrastSlider = slider(3, "contrastLabel", "Contrast:", "contrastSlider", "contrastValueLabel", 0, 100,
        &m_contrastValueLabel);
    auto* prepButtons = new QHBoxLayout;
    prepButtons->addWidget(helpButton(preparation, 2));
    prepButtons->addStretch(1);
    prepButtons->addWidget(storeButton(preparation, "preparationStoreAsDefaultsButton",
        &VRL_SetupOCRWindowController::synchronizePreparationDefaultsToSettings));
    prepLayout->addLayout(prepButtons, 4, 0, 1, 3);

    // Options: the areas, corrections and the resolution.
    auto* options = new QWidget;
    options->setObjectName(QStringLiteral("optionsView"));
    auto* optLayout = new QVBoxLayout(options);
    auto* areas = static_cast<QGroupBox*>(
        remember(new QGroupBox(options), "areasToRecognizeBox", "Areas to recognize"));
    auto* areasLayout = new QVBoxLayout(areas);
    for (int tag = 0; tag < 5; ++tag) {
        auto* check
            = static_cast<QCheckBox*>(remember(new QCheckBox(areas), kBoxNames[tag], kBoxTitles[tag]));
        m_boxChecks[size_t(tag)] = check;
        areasLayout->addWidget(check);
        // clicked is emitted for the user's clicks and not for setChecked(), so
        // toggleRecognizeDisplayBox() can untick other boxes without being called again for them.
        connect(
            check, &QCheckBox::clicked, this, [this, tag](bool on) { toggleRecognizeDisplayBox(tag, on); });
    }
    optLayout->addWidget(areas);
    m_allowCorrections = static_cast<QCheckBox*>(remember(new QCheckBox(options),
        "allowCorrectionsAfterRecognitionCheckBox", "Allow corrections before finalizing"));
    optLayout->addWidget(m_allowCorrections);
    auto* resolution = new QHBoxLayout;
    resolution->addWidget(
        label(options, "resolutionForSearchablePagesLabel", "Resolution of pages that are not scans:"));
    m_targetResolution
        = static_cast<QComboBox*>(remember(new QComboBox(options), "targetResolutionPopupButton", nullptr));
    m_targetResolution->addItems({ QString(), QString(), QString() });
    resolution->addWidget(m_targetResolution);
    optLayout->addLayout(resolution);
    // The pop-up is offered only where it changes something.
    optLayout->addWidget(
        label(options, "resolutionNoteLabel", "Scanned pages are read and kept at their own resolution."));
    auto* optButtons = new QHBoxLayout;
    optButtons->addWidget(helpButton(options, 0));
    optButtons->addStretch(1);
    optButtons->addWidget(storeButton(options, "setupStoreAsDefaultsButton",
        &VRL_SetupOCRWindowController::synchronizeOptionsDefaultsToSettings));
    optLayout->addLayout(optButtons);

    // Languages: the table.
    auto* languages = new QWidget;
    languages->setObjectName(QStringLiteral("languagesView"));
    auto* langLayout = new QVBoxLayout(languages);
    // Row n shows entry n of m_catalogue. The click handlers capture the row number and the
    // lookups below rely on it, so neither the table nor the catalogue may be sorted or shortened
    // on its own.
    m_languagesTable = new QTableWidget(int(m_catalogue.size()), 2, languages);
    m_languagesTable->setObjectName(QStringLiteral("languagesTableView"));
    m_languagesTable->horizontalHeader()->setStretchLastSection(true);
    m_languagesTable->horizontalHeader()->hide();
    m_languagesTable->verticalHeader()->hide();
    m_languagesTable->setSelectionMode(QAbstractItemView::NoSelection);
    m_languagesTable->setMinimumSize(320, 280);
    for (int row = 0; row < m_catalogue.size(); ++row) {
        auto* check = new QCheckBox;
        check->setObjectName(QStringLiteral("LangNameCheckBox"));
        // Being tied to clicked, this is not set off when reloadLanguagesTable() sets the ticks,
        // so a refresh cannot start a download.
        connect(check, &QCheckBox::clicked, this, [this, row](bool on) { toggleLanguage(row, on); });
        m_languagesTable->setCellWidget(row, 0, check);
        auto* status = new QWidget;
        status->setObjectName(QStringLiteral("StatusView"));
        auto* statusLayout = new QHBoxLayout(status);
        statusLayout->setContentsMargins(4, 0, 4, 0);
        auto* statusText = new QLabel(status);
        statusText->setObjectName(QStringLiteral("statusText"));
        statusLayout->addWidget(statusText, 1);
        auto* spinner = new plat::Spinner(status);
        spinner->setObjectName(QStringLiteral("spinner"));
        statusLayout->addWidget(spinner);
        m_languagesTable->setCellWidget(row, 1, status);
    }
    // The status column holds its longest text beside the spinner.
    int statusWidth = 0;
    // The translated texts are measured, since the longest one differs from language to language.
    for (const char* status : { "installed", "not installed", "downloading", "download failed" })
        statusWidth = std::max(statusWidth, m_languagesTable->fontMetrics().horizontalAdvance(text(status)));
    statusWidth += plat::Spinner().sizeHint().width() + 24;
    m_languagesTable->setColumnWidth(0, 200);
    // Wide enough for both columns, the vertical scroll bar and the frame on both sides. With a
    // status width of 150, a scroll bar of 16 and a frame of 1 this gives 200 + 150 + 16 + 2 =
    // 368, which replaces the minimum of 320 set above.
    m_languagesTable->setMinimumWidth(std::max(m_languagesTable->minimumWidth(),
        200 + statusWidth + m_languagesTable->verticalScrollBar()->sizeHint().width()
            + 2 * m_languagesTable->frameWidth()));
    langLayout->addWidget(m_languagesTable);
    auto* langButtons = new QHBoxLayout;
    langButtons->addWidget(helpButton(languages, 1));
    langButtons->addStretch(1);
    langButtons->addWidget(storeButton(languages, "languagesStoreAsDefaultsButton",
        &VRL_SetupOCRWindowController::synchronizeLanguagesDefaultsToSettings));
    langLayout->addLayout(langButtons);

    const auto popover = [this](QWidget* content, const char* name) {
        auto* p = new plat::Popover(content, this);
        p->setObjectName(QString::fromLatin1(name));
        // The same behaviour is given to all four popovers, help included.
        p->setBehavior(plat::Popover::Behavior::Semitransient);
        return p;
    };
    m_preparationPopover = popover(preparation, "preparationPopover");
    m_languagesPopover = popover(languages, "languagesPopover");
    m_optionsPopover = popover(options, "optionsPopover");
    m_helpTextView = new QTextEdit;
    m_helpTextView->setObjectName(QStringLiteral("helpTextView"));
    m_helpTextView->setReadOnly(true);
    m_helpTextView->setMinimumSize(300, 160);
    m_helpPopover = popover(m_helpTextView, "helpPopover");
    connect(m_preparationButton, &QPushButton::clicked, this,
        [this] { showPopover(m_preparationPopover, m_preparationButton); });
    connect(m_languagesButton, &QPushButton::clicked, this,
        [this] { showPopover(m_languagesPopover, m_languagesButton); });
    connect(m_optionsButton, &QPushButton::clicked, this,
        [this] { showPopover(m_optionsPopover, m_optionsButton); });

    // The filters: each change starts a preview run.
    connect(m_thresholdSlider, &QSlider::valueChanged, this, [this](int v) {
        m_backgroundThreshold = v;
        m_thresholdValue->setText(QString::number(v));
        updatePreview();
    });
    connect(m_gammaSlider, &QSlider::valueChanged, this, [this](int v) {
        m_gammaValue = float(v) / 100.0f;
        m_gammaValueLabel->setText(gammaLabelText(m_gammaValue));
        updatePreview();
    });
    connect(m_contrastSlider, &QSlider::valueChanged, this, [this](int v) {
        // The slider moves in hundredths but the value is kept in tenths: at 37 the slider stays
        // where it is and the contrast becomes 0.4, the value the label, the preview and the
        // request all use.
        m_contrastValue = contrastFromSlider(double(v) / 100.0);
        m_contrastValueLabel->setText(contrastLabelText(m_contrastValue));
        updatePreview();
    });
    connect(m_autoDeskewCheck, &QCheckBox::clicked, this, [this](bool on) {
        m_autoDeskew = on;
        // The preview shows the page as the run will see it.
        setupBaseImage();
    });
    // activated comes from the user's choice and not from setCurrentIndex(), so feedbackValues()
    // does not write back to the member. The factor is the index plus one: Low is 1, Medium 2 and
    // High 3.
    connect(m_targetResolution, &QComboBox::activated, this,
        [this](int index) { m_targetDPIFactor = unsigned(index + 1); });
    // Here the signal that also follows setCurrentIndex() is wanted, so a range set by showFor()
    // updates the resolution choice just as the user's own pick does.
    connect(m_pageRange, &QComboBox::currentIndexChanged, this,
        &VRL_SetupOCRWindowController::updateResolutionChoice);

    auto* bottom = new QHBoxLayout;
    root->addLayout(bottom);
    m_okRefusal = new QLabel(this);
    m_okRefusal->setObjectName(QStringLiteral("okRefusalLabel"));
    m_okRefusal->setStyleSheet(QStringLiteral("color: #a00000;"));
    bottom->addWidget(m_okRefusal, 1);
    m_cancelButton = static_cast<QPushButton*>(remember(new QPushButton(this), "cancelButton", "Cancel"));
    m_cancelButton->setAutoDefault(false);
    bottom->addWidget(m_cancelButton);
    m_okButton = static_cast<QPushButton*>(remember(new QPushButton(this), "okButton", "OK"));
    // With auto-default switched off on the other buttons, Return goes to OK.
    m_okButton->setDefault(true);
    bottom->addWidget(m_okButton);
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { endSession(plat::Sheet::Cancel); });
    connect(m_okButton, &QPushButton::clicked, this, [this] { endSession(plat::Sheet::OK); });
    resize(760, 560);
}

void VRL_SetupOCRWindowController::localize()
{
    setWindowTitle(text("OCR"));
    // The cast finds which setter a widget needs: check boxes and push buttons are both
    // QAbstractButton, while a group box has a title instead of a text. A widget of some other
    // type would be passed over silently, so a new kind needs a branch of its own.
    for (const auto& [widget, title] : m_texts) {
        const QString t = text(title);
        if (auto* l = qobject_cast<QLabel*>(widget))
            l->setText(t);
        else if (auto* b = qobject_cast<QAbstractButton*>(widget))
            b->setText(t);
        else if (auto* g = qobject_cast<QGroupBox*>(widget))
            g->setTitle(t);
    }
    const char* const actions[3] = { "Make pages searchable", "Replace original with recognized text",
        "Export recognized text to RTF document" };
    const char* const pages[3] = { "All pages", "Selected pages", "Current page" };
    const char* const resolutions[3] = { "Low", "Medium", "High" };
    // Each of the three pop-ups was given exactly three empty entries in buildControls(), and the
    // array order here must keep to the meaning of their indexes.
    for (int i = 0; i < 3; ++i) {
        m_actionType->setItemText(i, text(actions[i]));
        m_pageRange->setItemText(i, text(pages[i]));
        m_targetResolution->setItemText(i, text(resolutions[i]));
    }
    // The name from the catalogue serves as the key in a strings table of its own, separate from
    // the one text() uses.
    for (int row = 0; row < m_catalogue.size(); ++row)
        if (QCheckBox* check = languageCheckBox(row))
            check->setText(plat::tr(QStringLiteral("OCRLanguageNames"),
                m_catalogue[row].toMap().value(QStringLiteral("name")).toString()));
}

// Fills members and touches no control. The action and the corrections setting have no member:
// feedbackValues() reads them from the defaults straight into their controls.
void VRL_SetupOCRWindowController::readValues()
{
    plat::UserDefaults& d = defaults();
    m_autoDeskew = d.boolFor(QStringLiteral("VRL_OCRAutoDeskewBeforeOCR"));
    m_gammaValue = d.floatFor(QStringLiteral("VRL_OCRPrepGamma"));
    m_contrastValue = d.floatFor(QStringLiteral("VRL_OCRPrepContrast"));
    m_backgroundThreshold = qint32(d.integerFor(QStringLiteral("VRL_OCRPrepBackgroundThreshold")));
    // The value is later turned into a pop-up index by taking one away, so it must lie between 1
    // and 3: a stored 0 becomes 1 (Low) and a stored 7 becomes 3 (High).
    m_targetDPIFactor
        = unsigned(std::clamp<qint64>(d.integerFor(QStringLiteral("VRL_OCRTargetDPIFactor")), 1, 3));
    m_activeLanguages = d.stringArrayFor(QStringLiteral("VRL_OCRActiveLanguages"));
    m_displayBoxes.clear();
    for (const auto& v : d.arrayFor(QStringLiteral("VRL_OCRDisplayBoxesToRecognize")))
        m_displayBoxes << int(plat::UserDefaults::integerFromValue(v));
}

void VRL_SetupOCRWindowController::feedbackValues()
{
    // Without the blockers setValue() would start preview runs and write rounded values back into
    // the members: a stored contrast of 0.25 would turn into 0.3. Since the handlers stay silent,
    // the value labels are set by hand below.
    const QSignalBlocker b1(m_thresholdSlider), b2(m_gammaSlider), b3(m_contrastSlider);
    for (QCheckBox* check : m_boxChecks)
        check->setChecked(false);
    // The stored numbers serve as indexes into m_boxChecks, so the bounds are checked before each
    // use.
    for (const int box : m_displayBoxes)
        if (box >= 0 && box < 5)
            m_boxChecks[size_t(box)]->setChecked(true);
    m_allowCorrections->setChecked(defaults().boolFor(QStringLiteral("VRL_OCRAllowCorrections")));
    m_autoDeskewCheck->setChecked(m_autoDeskew);
    m_thresholdSlider->setValue(m_backgroundThreshold);
    m_thresholdValue->setText(QString::number(m_backgroundThreshold));
    // Rounded and not cut off, because the float nearest to 0.29 is slightly smaller: times 100 it
    // gives 28.999…, which a plain cast would turn into 28.
    m_gammaSlider->setValue(int(std::lround(double(m_gammaValue) * 100.0)));
    m_gammaValueLabel->setText(gammaLabelText(m_gammaValue));
    m_contrastSlider->setValue(int(std::lround(double(m_contrastValue) * 100.0)));
    m_contrastValueLabel->setText(contrastLabelText(m_contrastValue));
    m_actionType->setCurrentIndex(
        int(std::clamp<qint64>(defaults().integerFor(QStringLiteral("VRL_OCRTarget")), 0, 2)));
    m_pageRange->setCurrentIndex(m_defaultAffectedPagesType);
    m_targetResolution->setCurrentIndex(int(m_targetDPIFactor) - 1);
    // Called outright because setCurrentIndex() emits nothing when the index is already the
    // current one, as with "All pages" on a new pop-up.
    updateResolutionChoice();
    updateOkButton();
}

void VRL_SetupOCRWindowController::updateResolutionChoice()
{
    // Scans are read at their own resolution: for pages that are all scans
    // the choice would change nothing.
    const bool matters
        = m_delegate && m_pageRange && m_delegate->resolutionMattersFor(m_pageRange->currentIndex());
    // Without a delegate the choice is switched off too. Disabling it does not change
    // m_targetDPIFactor, which request() passes on in either case.
    m_targetResolution->setEnabled(matters);
    m_targetResolution->setToolTip(
        matters ? QString() : text("The pages to recognize are all scans, read at their own resolution."));
}

QString VRL_SetupOCRWindowController::gammaLabelText(float gamma)
{
    // Shows the distance from the neutral 1.0 in tenths: 1.0 reads 0, the slider's lowest value
    // 0.10 reads -9 and its highest, 3.00, reads 20.
    return QString::number(std::lround((double(gamma) - 1.0) * 10.0));
}

QString VRL_SetupOCRWindowController::contrastLabelText(float contrast)
{
    // Shows tenths as whole numbers, so the slider's range of 0 to 1 reads 0 to 10 and a contrast
    // of 0.4 reads 4.
    return QString::number(std::lround(double(contrast) * 10.0));
}

float VRL_SetupOCRWindowController::contrastFromSlider(double sliderValue)
{
    // Snaps to the nearest tenth, halves going up: 0.37 gives 3.7, then 4, then 0.4, while 0.04
    // gives 0.
    return float(double(std::lround(sliderValue * 10.0)) / 10.0);
}

void VRL_SetupOCRWindowController::toggleRecognizeDisplayBox(int tag, bool on)
{
    QList<int> boxes;
    // The media box and the other four exclude each other. A click on one of the four unticks the
    // media box and collects what is now ticked in rising order: crop clicked while bleed is on
    // gives 1, 2. Ticking the media box clears the four and leaves just 0.
    if (tag != 0) {
        m_boxChecks[0]->setChecked(false);
        for (int box = 1; box < 5; ++box)
            if (m_boxChecks[size_t(box)]->isChecked())
                boxes << box;
    } else if (on) {
        for (int box = 1; box < 5; ++box)
            m_boxChecks[size_t(box)]->setChecked(false);
        boxes << 0;
    }
    // Unticking the media box, or the last of the other four, leaves the list empty;
    // updateOkButton() then disables OK and shows the reason.
    m_displayBoxes = boxes;
    updateOkButton();
}

// An empty answer means OK may go ahead. The button state, endSession() and the end handler in
// show() all ask here, so a new condition for starting a run belongs in this method.
QString VRL_SetupOCRWindowController::okRefusal() const
{
    if (m_displayBoxes.isEmpty())
        return text("Choose at least one area to recognize.");
    return {};
}

void VRL_SetupOCRWindowController::updateOkButton()
{
    const QString refusal = okRefusal();
    m_okButton->setEnabled(refusal.isEmpty());
    m_okButton->setToolTip(refusal);
    m_okRefusal->setText(refusal);
}

QVariantMap VRL_SetupOCRWindowController::filters() const
{
    // Both updatePreview() and request() take their filters from here, so the preview and the run
    // are given the same keys and values.
    return { { QStringLiteral("gamma"), m_gammaValue }, { QStringLiteral("contrast"), m_contrastValue },
        { QStringLiteral("bgThreshold"), m_backgroundThreshold } };
}

QStringList VRL_SetupOCRWindowController::activeLanguagesFilteredToInstalled() const
{
    // Filters just the list given to the run. m_activeLanguages keeps the codes whose data is not
    // installed, so a ticked language is not forgotten when its file is absent.
    return VRL_OCRLanguageData::filteredToInstalled(m_activeLanguages);
}

VRL_OCRRequest VRL_SetupOCRWindowController::request() const
{
    // Part of the request comes from members and part straight from the controls, so this must be
    // called while the sheet's widgets exist.
    VRL_OCRRequest r;
    r.languages = activeLanguagesFilteredToInstalled();
    r.affectedPagesType = m_pageRange->currentIndex();
    r.filters = filters();
    r.targetDPIFactor = m_targetDPIFactor;
    r.autoDeskew = m_autoDeskew;
    r.displayBoxes = m_displayBoxes;
    r.allowCorrections = m_allowCorrections->isChecked();
    r.targetOperation = m_actionType->currentIndex();
    return r;
}

// ---- defaults --------------------------------------------------------------------------------

void VRL_SetupOCRWindowController::synchronizePreparationDefaultsToSettings()
{
    // Saves the values under the same keys readValues() loads, so the next sheet starts from them.
    // The other two store methods save their own groups, and each button leaves the rest of the
    // defaults untouched.
    plat::UserDefaults& d = defaults();
    d.setInteger(QStringLiteral("VRL_OCRPrepBackgroundThreshold"), m_backgroundThreshold);
    d.setFloat(QStringLiteral("VRL_OCRPrepGamma"), m_gammaValue);
    d.setFloat(QStringLiteral("VRL_OCRPrepContrast"), m_contrastValue);
    d.setBool(QStringLiteral("VRL_OCRAutoDeskewBeforeOCR"), m_autoDeskew);
    d.synchronize();
}

void VRL_SetupOCRWindowController::synchronizeOptionsDefaultsToSettings()
{
    plat::UserDefaults& d = defaults();
    d.setInteger(QStringLiteral("VRL_OCRTarget"), m_actionType->currentIndex());
    // The tags are stored as an array of integers, the form readValues() expects; with no area
    // ticked the array is empty.
    plat::PlistArray boxes;
    for (const int box : m_displayBoxes)
        boxes.push_back(plat::PlistValue(qint64(box)));
    d.setObject(QStringLiteral("VRL_OCRDisplayBoxesToRecognize"), plat::PlistValue(boxes));
    d.setBool(QStringLiteral("VRL_OCRAllowCorrections"), m_allowCorrections->isChecked());
    d.setInteger(QStringLiteral("VRL_OCRTargetDPIFactor"), m_targetResolution->currentIndex() + 1);
    // readValues() does not load this key: a sheet gets its page range from the argument of
    // showFor().
    d.setInteger(QStringLiteral("VRL_OCRAffectedPages"), m_pageRange->currentIndex());
    d.synchronize();
}

void VRL_SetupOCRWindowController::synchronizeLanguagesDefaultsToSettings()
{
    plat::UserDefaults& d = defaults();
    plat::PlistArray codes;
    // The list is stored unfiltered, so codes whose data is not installed are kept as well.
    for (const QString& code : m_activeLanguages)
        codes.push_back(plat::PlistValue(code));
    d.setObject(QStringLiteral("VRL_OCRActiveLanguages"), plat::PlistValue(codes));
    d.synchronize();
}

// ---- popovers and help -----------------------------------------------------------------------

void VRL_SetupOCRWindowController::showPopover(plat::Popover* popover, QPushButton* button)
{
    popover->show(button->rect(), button, plat::Popover::Edge::MaxY);
}

QString VRL_SetupOCRWindowController::helpText(int tag)
{
    // The tags are those given to helpButton(): 0 for the options, 1 for the languages, 2 for the
    // preparation and 3 for the sheet as a whole. An unknown tag gives an empty text.
    switch (tag) {
    case 0:
        return text("Areas to recognize: the page boxes whose contents are recognized. The media box is the "
                    "whole sheet; choosing it turns the other boxes off.\n\nAllow corrections before "
                    "finalizing: the recognized words are shown over the pages and can be corrected before "
                    "the pages are made searchable, replaced or exported.\n\nResolution of pages that are "
                    "not scans: the resolution such pages are drawn at to be recognized (Low 300, Medium "
                    "450, High 600 dots per inch). Scanned pages are read at their own resolution and keep "
                    "their images.");
    case 1:
        return text("Tick the languages the pages are written in. A language whose data is not installed "
                    "can be downloaded: it takes part in the run once its data is installed. Store as "
                    "defaults keeps the ticked languages for the next run.");
    case 2:
        return text("Preparation turns the page into black and white before it is recognized. Brightness "
                    "lightens or darkens the page, Contrast separates text from background, and the "
                    "Background Threshold is the grey level below which a pixel counts as text. The "
                    "preview shows the page as the recognition sees it. Auto Deskew straightens the page "
                    "first.");
    case 3:
        return text("Choose what to do with the recognized text and which pages to recognize. The "
                    "Preparation, Languages and OCR Options buttons open the settings of the run; OK "
                    "starts it.");
    default:
        return {};
    }
}

void VRL_SetupOCRWindowController::showHelp(int tag, QWidget* sender)
{
    // All help buttons share one popover and one text view, so the text is replaced before the
    // popover is moved to the button that was clicked.
    m_helpTextView->setPlainText(helpText(tag));
    m_helpPopover->show(sender->rect(), sender, plat::Popover::Edge::MinY);
}

// ---- preview ---------------------------------------------------------------------------------

void VRL_SetupOCRWindowController::setupBaseImage()
{
    const auto shown = VRL_PDFPage::cast(m_pdfView->currentPage());
    const auto pdf = m_delegate ? m_delegate->ocrWindowRequestsSourceDocument() : nullptr;
    std::shared_ptr<VRL_PDFPage> page;
    if (shown && pdf) {
        // The page is looked up again by its index in the document the delegate supplies now,
        // which need not be the one the view is showing. An index past its end leaves the page
        // null and ends in the beep below.
        const quint64 index = shown->rawIndexInDocument();
        if (index < quint64(pdf->pageCount()))
            page = pdf->varnelPageAtIndex(qint64(index));
    }
    // A one-page copy: the document's own page never changes.
    const std::shared_ptr<VRL_PDFPage> copy = page ? page->copy() : nullptr;
    if (!copy) {
        plat::Beep::play();
        return;
    }
    // Makes the results of jobs already under way out of date: each job carries the number it was
    // started with and is ignored on return if the page or the deskew setting has changed since.
    const quint64 generation = ++m_baseGeneration;
    // Read on the main thread and passed by value, so the worker does not look at a member the
    // user may be changing.
    const bool deskew = m_autoDeskew;
    // Counts drawing and filter jobs together, so the spinner keeps turning until the last of them
    // has reported back.
    ++m_spinnerRequestCount;
    m_spinner->startAnimation();
    plat::Dispatch::start(m_workers, [this, copy, deskew, generation] {
        // A page that cannot be drawn (its image does not fit in memory)
        // shows why in place of the preview.
        QImage image;
        QString error;
        plat::Dispatch::guard(
            "Preparing the preview",
            [&] {
                if (deskew) {
                    // The angle is measured while the page is still as it was. Its contents are
                    // then detached so they can be turned as one shape; if they are not a
                    // VRL_Shape the page is left unrotated.
                    const double angle = copy->autoDeskewAngleForBox(plat::PDFDisplayBox::Media);
                    copy->detachFromBaseForBox(plat::PDFDisplayBox::Media);
                    if (auto* contents = dynamic_cast<VRL_Shape*>(copy->detachedContents().get()))
                        contents->setRotation(angle);
                }
                // At 6 pixels per point a page of 612 by 792 points becomes 3672 by 4752 pixels,
                // which is why this runs on a worker and may fail for lack of memory.
                image
                    = copy->imageRepresentationForBox(plat::PDFDisplayBox::Media, kPreviewFactor, Qt::white);
            },
            &error);
        // Widgets may be touched on the main thread alone, so the result is queued to the sheet's
        // own thread. The image is passed by value and shares its pixels.
        QMetaObject::invokeMethod(
            this,
            [this, image, generation, error] {
                // Counted down before the generation is checked, since an outdated job must
                // release the spinner too.
                if (--m_spinnerRequestCount == 0)
                    m_spinner->stopAnimation();
                if (generation != m_baseGeneration)
                    return;
                if (image.isNull() && !error.isEmpty()) {
                    m_imageView->setPixmap({});
                    m_imageView->setText(error);
                    return;
                }
                m_baseImage = image;
                ++m_baseImagesMade;
                emit baseImageChanged();
                updatePreview();
            },
            Qt::QueuedConnection);
    });
}

void VRL_SetupOCRWindowController::updatePreview()
{
    // Sliders can be moved before the first page has been drawn. Nothing is lost by returning, as
    // the arrival of the base image calls this again with the values then set.
    if (m_baseImage.isNull())
        return;
    // One run at a time; changes made meanwhile make one more run after it.
    if (m_filterRunning) {
        // A flag is enough in place of a queue: five slider moves during one run lead to a single
        // further run, which reads the filter values valid at its start.
        m_previewPending = true;
        return;
    }
    m_filterRunning = true;
    ++m_spinnerRequestCount;
    m_spinner->startAnimation();
    // Image, filters and generation are fixed here on the main thread, so the run works on one
    // consistent set even if the members change meanwhile. Copying a QImage shares its pixels and
    // costs little.
    const QImage base = m_baseImage;
    const QVariantMap wanted = filters();
    const quint64 generation = m_baseGeneration;
    plat::Dispatch::start(m_workers, [this, base, wanted, generation] {
        // Each run filters its own copy of the base image.
        QString error;
        QImage prepared;
        plat::Dispatch::guard(
            "Preparing the preview",
            [&] {
                // If the conversion gives no Pix, the prepared image stays null and the label
                // shows the error in place of a picture.
                Pix* pix = VRL_LeptonicaWrapper::pixFromImage(base, &error);
                if (pix) {
                    // Frees the Pix when the block is left, also when preparing the image throws.
                    struct Drop
                    {
                        Pix* pix;
                        ~Drop() { VRL_LeptonicaWrapper::destroy(pix); }
                    } drop { pix };
                    prepared = VRL_LeptonicaWrapper::preparedImageForPix(pix, wanted);
                }
            },
            &error);
        QMetaObject::invokeMethod(
            this,
            [this, prepared, generation, error] {
                ++m_previewRuns;
                // Must be cleared before the pending check below, or updatePreview() would see a
                // run still going and just set the flag again.
                m_filterRunning = false;
                if (--m_spinnerRequestCount == 0)
                    m_spinner->stopAnimation();
                // A result for an earlier page is not shown. The newer page needs no help from
                // here: its base image calls updatePreview() when it arrives.
                if (generation == m_baseGeneration) {
                    if (prepared.isNull()) {
                        // A QLabel holds either a picture or a text, and setting one removes the
                        // other, so the text has to come last here.
                        m_imageView->setPixmap({});
                        m_imageView->setText(error.isEmpty() ? text("No preview") : error);
                    } else {
                        showPreview(prepared);
                    }
                }
                // The flag is lowered before the new run starts, so changes made during that run
                // can raise it again.
                if (m_previewPending) {
                    m_previewPending = false;
                    updatePreview();
                }
            },
            Qt::QueuedConnection);
    });
}

void VRL_SetupOCRWindowController::showPreview(const QImage& image)
{
    // The member keeps the full-size result; just the label gets the reduced one. A base image of
    // 3672 by 4752 pixels is shown at 918 by 1188.
    m_previewImage = image;
    // Shown at a quarter (108 dots per inch), the whole page in sight.
    const QSize shown = image.size() / 4;
    m_imageView->setText({});
    m_imageView->setPixmap(
        QPixmap::fromImage(image.convertToFormat(QImage::Format_Grayscale8)
                               .scaled(shown, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    // The extra 32 pixels leave a margin of 16 on each side of the centred picture. The minimum
    // size also keeps the resizable scroll area from squeezing the label, so a large page scrolls.
    m_imageView->setMinimumSize(shown + QSize(32, 32));
    emit previewUpdated();
}

// ---- languages -------------------------------------------------------------------------------

int VRL_SetupOCRWindowController::rowForLanguageCode(const QString& code) const
{
    for (int row = 0; row < m_catalogue.size(); ++row)
        if (m_catalogue[row].toMap().value(QStringLiteral("code")).toString() == code)
            return row;
    // -1 stands for a code that is not in the catalogue; callers must check for it before asking
    // for a row's widgets.
    return -1;
}

QCheckBox* VRL_SetupOCRWindowController::languageCheckBox(int row) const
{
    // Null for a row outside the table, as cellWidget() then gives null and the cast passes it on.
    return qobject_cast<QCheckBox*>(m_languagesTable->cellWidget(row, 0));
}

QLabel* VRL_SetupOCRWindowController::languageStatusLabel(int row) const
{
    QWidget* cell = m_languagesTable->cellWidget(row, 1);
    // The label is found by the object name given in buildControls(), as is the spinner below, so
    // renaming either there breaks the lookup.
    return cell ? cell->findChild<QLabel*>(QStringLiteral("statusText")) : nullptr;
}

plat::Spinner* VRL_SetupOCRWindowController::languageSpinner(int row) const
{
    QWidget* cell = m_languagesTable->cellWidget(row, 1);
    return cell ? cell->findChild<plat::Spinner*>(QStringLiteral("spinner")) : nullptr;
}

void VRL_SetupOCRWindowController::reloadLanguagesTable()
{
    for (int row = 0; row < m_catalogue.size(); ++row) {
        const QString code = m_catalogue[row].toMap().value(QStringLiteral("code")).toString();
        const bool installed = VRL_OCRLanguageData::isLanguageInstalled(code);
        const bool downloading = m_languagesBeingDownloaded.contains(code);
        QCheckBox* check = languageCheckBox(row);
        // An installed language is ticked when it is active. One still being downloaded is ticked
        // as a promise, before it is active.
        check->setChecked(m_activeLanguages.contains(code) || (!installed && downloading));
        // A language being downloaded cannot be toggled.
        check->setEnabled(installed || !downloading);
        // A language can be active in the defaults while its data is absent; the line above would
        // tick it and this unticks it. m_activeLanguages is left alone.
        if (!installed && !downloading)
            check->setChecked(false);
        languageStatusLabel(row)->setText(installed ? text("installed")
                : downloading                       ? text("downloading")
                                                    : text("not installed"));
        plat::Spinner* spinner = languageSpinner(row);
        if (!installed && downloading)
            spinner->startAnimation();
        else
            spinner->stopAnimation();
    }
}

void VRL_SetupOCRWindowController::toggleLanguage(int row, bool on)
{
    if (row < 0 || row >= m_catalogue.size())
        return;
    const QString code = m_catalogue[row].toMap().value(QStringLiteral("code")).toString();
    // Taking the code out of the download list as well means that a download ending later will not
    // make the language active.
    if (!on) {
        m_activeLanguages.removeOne(code);
        m_languagesBeingDownloaded.removeOne(code);
        return;
    }
    // With the data in place the language takes part at once; the question below is asked just for
    // a missing file.
    if (VRL_OCRLanguageData::isLanguageInstalled(code)) {
        m_activeLanguages.append(code);
        return;
    }
    // The click has already ticked the box. The answer arrives later in confirmDownloadEnded(),
    // which takes the tick away again if no download starts.
    auto* alert = new plat::Alert(this);
    alert->setObjectName(QStringLiteral("confirmTessdataDownload"));
    alert->setMessageText(text("Download Language Data?"));
    alert->setInformativeText(
        text("To activate the selected language, the language data file needs to be downloaded."));
    // addButton() returns the code that stands for this button, and the handler compares the
    // answer with it; any other way of closing the alert counts as a no.
    const int download = alert->addButton(text("Download"));
    alert->addButton(text("Don't download"));
    QPointer<VRL_SetupOCRWindowController> self(this);
    alert->beginSheet(this, [self, code, row, download](int answer) {
        if (self)
            self->confirmDownloadEnded(code, row, answer == download);
    });
}

void VRL_SetupOCRWindowController::confirmDownloadEnded(const QString& code, int row, bool download)
{
    QCheckBox* check = languageCheckBox(row);
    // The order of the two tests matters: the download is started by the second one, which is
    // reached only after a yes. A start that fails is treated like a refusal, and the box is
    // unticked.
    if (!download || !VRL_OCRLanguageData::downloadLanguageWithCode(code)) {
        if (check)
            check->setChecked(false);
        return;
    }
    // Remembers that the user wants this language, which languageDownloadEnded() checks before
    // making it active. The widget changes below match what reloadLanguagesTable() would show for
    // a code in this list.
    m_languagesBeingDownloaded.append(code);
    if (check) {
        check->setChecked(true);
        check->setEnabled(false);
    }
    languageStatusLabel(row)->setText(text("downloading"));
    languageSpinner(row)->startAnimation();
}

void VRL_SetupOCRWindowController::languageDownloadEnded(const QString& code, bool success)
{
    const int row = rowForLanguageCode(code);
    // A download of a language outside this sheet's catalogue has no row to update.
    if (row < 0)
        return;
    // Has to be read before the next line removes the code. A download this sheet did not ask for
    // updates the table but does not make the language active.
    const bool ticked = m_languagesBeingDownloaded.contains(code);
    m_languagesBeingDownloaded.removeAll(code);
    // A reported success is not enough: the data must also be found installed, otherwise the row
    // says that the download failed.
    const bool installed = success && VRL_OCRLanguageData::isLanguageInstalled(code);
    // The language the user ticked takes part once its data is there.
    if (installed && ticked && !m_activeLanguages.contains(code))
        m_activeLanguages.append(code);
    // Comes before the failure text because it rewrites each status, giving "not installed" for
    // this row. The failure is not stored, so the next reload replaces it.
    reloadLanguagesTable();
    if (!installed)
        languageStatusLabel(row)->setText(text("download failed"));
}
