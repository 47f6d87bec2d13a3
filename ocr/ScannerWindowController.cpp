/*
 * Runs a window that lists scanners, shows the options of the open device, scans to PNG files and
 * hands each result to a document. Listing and scanning run as background jobs that post their
 * results back with mainAsync; widgets are touched only there. The job shares ownership of the
 * session and of a cancel flag, and holds the window through a QPointer, so the window may go
 * while a scan runs. A finished scan passes from runOnScanner() to didScanToFile(), which makes a
 * new document, appends to an open one or leaves the file in the scan folder.
 */
#include "ocr/ScannerWindowController.h"

#include "document/PDFVarnelDocument.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "ocr/SaneScanner.h"
#include "platform/base/Dispatch.h"
#include "platform/base/Log.h"
#include "platform/base/Paths.h"
#include "platform/l10n/Strings.h"
#include "platform/store/UserDefaults.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/Spinner.h"
#include "platform/undo/UndoManager.h"
#include "shapes/Shape.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

QString text(const char* s)
{
    return plat::tr(plat::kDefaultStringsTable, s);
}

// The QPointer turns null by itself when the window is deleted, so after a close
// importFromScanner() builds a fresh window and shared() returns null until then.
QPointer<VRL_ScannerWindowController>& sharedWindow()
{
    static QPointer<VRL_ScannerWindowController> window;
    return window;
}

QString scanFolderTemplate()
{
    // Inside the process's private folder; QTemporaryDir makes it 0700.
    const QString base = plat::Paths::privateTemp();
    // QTemporaryDir replaces the six X characters with random ones. The system's temporary folder
    // serves when there is no private one.
    return (base.isEmpty() ? QDir::tempPath() : base) + QStringLiteral("/Scans-XXXXXX");
}

} // namespace

// ---- the one window --------------------------------------------------------------------------

void VRL_ScannerWindowController::install(QObject* applicationDelegate)
{
    plat::ResponderChain::registerHandler(
        applicationDelegate, QStringLiteral("importFromScanner"), [](QObject*) { importFromScanner(); });
}

VRL_ScannerWindowController* VRL_ScannerWindowController::importFromScanner()
{
    if (!sharedWindow()) {
        sharedWindow() = new VRL_ScannerWindowController;
        // Closing deletes the window rather than hiding it, which also removes the scan folder and
        // releases the window's hold on the session.
        sharedWindow()->setAttribute(Qt::WA_DeleteOnClose);
    }
    sharedWindow()->show();
    sharedWindow()->raise();
    sharedWindow()->activateWindow();
    return sharedWindow();
}

VRL_ScannerWindowController* VRL_ScannerWindowController::shared()
{
    return sharedWindow();
}

// The order of the calls matters: localize() walks the widgets that buildControls() recorded, and
// refreshDevices() comes last because it writes to the device menu, the status label and the
// spinner.
VRL_ScannerWindowController::VRL_ScannerWindowController(QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_folder(scanFolderTemplate())
{
    setObjectName(QStringLiteral("VRL_ScannerWindowController"));
    buildControls();
    localize();
    setupTargetDocumentPopupMenu();
    // Passing this as the context ends the connection with the window. Without a controller there
    // are no documents in the target menu either, so nothing needs watching.
    if (auto* controller = plat::DocumentController::sharedIfAny())
        connect(controller, &plat::DocumentController::documentRemoved, this,
            [this](plat::Document* document) { documentClosed(document); });
    refreshDevices();
}

VRL_ScannerWindowController::~VRL_ScannerWindowController()
{
    // Set here as well as in closeEvent(), because a window can be destroyed without a close
    // event, for instance together with a parent. The flag lives on in the job's own shared
    // pointer.
    if (m_cancel)
        *m_cancel = true;
    // The scan folder goes with the window (QTemporaryDir removes it).
}

QString VRL_ScannerWindowController::scanFolder() const
{
    // Empty when the temporary folder could not be made.
    return m_folder.isValid() ? m_folder.path() : QString();
}

void VRL_ScannerWindowController::closeEvent(QCloseEvent* event)
{
    if (m_cancel)
        *m_cancel = true;
    QWidget::closeEvent(event);
}

// ---- controls --------------------------------------------------------------------------------

void VRL_ScannerWindowController::buildControls()
{
    // Names the widget and, when it has a title, records the pair for localize(). The title is the
    // untranslated key, so the text can be looked up again at any time. The lambda returns the
    // widget with its own type, which lets a call stand directly in an assignment or in addRow().
    const auto remember = [this](auto* w, const char* name, const char* title) {
        w->setObjectName(QString::fromLatin1(name));
        if (title)
            m_texts.append({ w, title });
        return w;
    };
    auto* root = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    root->addLayout(body, 1);

    auto* form = new QFormLayout;
    body->addLayout(form);
    m_devices = remember(new QComboBox(this), "deviceMenu", nullptr);
    m_devices->setMinimumWidth(220);
    form->addRow(remember(new QLabel(this), "deviceLabel", "Scanner:"), m_devices);
    m_source = remember(new QComboBox(this), "sourceMenu", nullptr);
    form->addRow(remember(new QLabel(this), "sourceLabel", "Source:"), m_source);
    m_mode = remember(new QComboBox(this), "modeMenu", nullptr);
    form->addRow(remember(new QLabel(this), "modeLabel", "Mode:"), m_mode);
    m_resolution = remember(new QComboBox(this), "resolutionMenu", nullptr);
    form->addRow(remember(new QLabel(this), "resolutionLabel", "Resolution:"), m_resolution);
    const auto length = [&](const char* name) {
        auto* box = remember(new QDoubleSpinBox(this), name, nullptr);
        box->setDecimals(1);
        box->setSuffix(QStringLiteral(" mm"));
        // A provisional range; openDevice() lowers the maximum to what the device can scan.
        box->setRange(0, 10000);
        return box;
    };
    m_left = length("areaLeft");
    m_top = length("areaTop");
    m_width = length("areaWidth");
    m_height = length("areaHeight");
    form->addRow(remember(new QLabel(this), "leftLabel", "Left:"), m_left);
    form->addRow(remember(new QLabel(this), "topLabel", "Top:"), m_top);
    form->addRow(remember(new QLabel(this), "widthLabel", "Width:"), m_width);
    form->addRow(remember(new QLabel(this), "heightLabel", "Height:"), m_height);
    auto* buttons = new QHBoxLayout;
    m_previewButton = remember(new QPushButton(this), "previewButton", "Preview");
    m_scanButton = remember(new QPushButton(this), "scanButton", "Scan");
    m_scanButton->setDefault(true);
    buttons->addWidget(m_previewButton);
    buttons->addWidget(m_scanButton);
    form->addRow(buttons);
    m_status = remember(new QLabel(this), "statusLabel", nullptr);
    m_status->setWordWrap(true);
    form->addRow(m_status);

    m_previewView = remember(new QLabel(this), "previewView", nullptr);
    m_previewView->setMinimumSize(300, 380);
    m_previewView->setAlignment(Qt::AlignCenter);
    m_previewView->setStyleSheet(QStringLiteral("background: #505050;"));
    body->addWidget(m_previewView, 1);
    // A child of the preview label and in no layout, so it floats over the picture in the top left
    // corner.
    m_spinner = new plat::Spinner(m_previewView);
    m_spinner->move(8, 8);

    auto* bar = new QHBoxLayout;
    root->addLayout(bar);
    m_statusBarLeftSideLabel = remember(new QLabel(this), "statusBarLeftSideLabel", "Scan to Document:");
    m_statusBarLeftSideLabel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    bar->addWidget(m_statusBarLeftSideLabel);
    m_target = remember(new QComboBox(this), "targetDocumentPopupButton", nullptr);
    m_target->setMinimumWidth(220);
    bar->addWidget(m_target, 1);
    m_autoDeskew = remember(new QCheckBox(this), "autoDeskewCheckBox", "Auto Deskew");
    m_autoDeskew->setChecked(plat::UserDefaults::standard().boolFor(QStringLiteral("VRL_ScanAutoDeskew;")));
    bar->addWidget(m_autoDeskew);

    // activated fires only when the user picks an entry, not when code changes the menu. Filling
    // the menu in refreshDevices() therefore opens nothing, and that method calls openDevice(0)
    // itself.
    connect(m_devices, &QComboBox::activated, this, [this](int index) { openDevice(index); });
    connect(m_previewButton, &QPushButton::clicked, this, [this] { preview(); });
    connect(m_scanButton, &QPushButton::clicked, this, [this] { scan(); });
    resize(720, 520);
}

void VRL_ScannerWindowController::localize()
{
    setWindowTitle(text("Scan"));
    // Labels and buttons have no common setText(), hence the two casts. QAbstractButton covers the
    // push buttons and the check box.
    for (const auto& [widget, title] : m_texts) {
        if (auto* l = qobject_cast<QLabel*>(widget))
            l->setText(text(title));
        else if (auto* b = qobject_cast<QAbstractButton*>(widget))
            b->setText(text(title));
    }
}

void VRL_ScannerWindowController::setupTargetDocumentPopupMenu()
{
    // The layout of this menu is a rule that didScanToFile() and documentClosed() rely on: the
    // first entry is a new document, the last is no document, and the open documents lie between.
    // With two documents open there are four entries, 0 for new, 1 and 2 for the documents and 3
    // for none. Only entries in between carry a document pointer as data.
    m_target->clear();
    m_target->addItem(text("New Untitled Document"));
    if (auto* controller = plat::DocumentController::sharedIfAny())
        for (plat::Document* document : controller->documents())
            if (auto* d = qobject_cast<PDFVarnelDocument*>(document))
                m_target->addItem(d->displayName(), QVariant::fromValue(static_cast<QObject*>(d)));
    m_target->addItem(text("No Document"));
}

void VRL_ScannerWindowController::documentClosed(plat::Document* document)
{
    // A closed document can no longer receive scans.
    for (int i = m_target->count() - 2; i >= 1; --i)
        if (m_target->itemData(i).value<QObject*>() == document)
            m_target->removeItem(i);
    if (m_targetDocument == document)
        m_targetDocument = nullptr;
}

void VRL_ScannerWindowController::report(const QString& message)
{
    // An empty message clears the label and is not logged.
    m_status->setText(message);
    if (!message.isEmpty())
        plat::Log::warning(message);
}

void VRL_ScannerWindowController::setBusy(bool busy)
{
    m_busy = busy;
    // Without a session only the device menu comes back on when work ends, so another scanner can
    // still be chosen while the options and the scan buttons stay off. Since m_session is read
    // here, it must be set or reset before the call.
    for (QWidget* w : std::initializer_list<QWidget*> { m_devices, m_source, m_mode, m_resolution, m_left,
             m_top, m_width, m_height, m_previewButton, m_scanButton })
        w->setEnabled(!busy && (w == m_devices || m_session));
    if (busy)
        m_spinner->startAnimation();
    else
        m_spinner->stopAnimation();
}

// ---- devices ---------------------------------------------------------------------------------

void VRL_ScannerWindowController::refreshDevices()
{
    // Keeps the user from opening a device or starting a scan while the list is being built.
    setBusy(true);
    m_status->setText(text("Looking for scanners…"));
    QPointer<VRL_ScannerWindowController> self(this);
    // The search can block for long, so it runs off the main thread. The job only carries the
    // QPointer along; it is tested in the part that runs back on the main thread, where the window
    // is also destroyed.
    plat::Dispatch::longJob([self] {
        QString error;
        const std::vector<VRL_Sane::Device> found = VRL_Sane::devices(&error);
        plat::Dispatch::mainAsync([self, found, error] {
            if (!self)
                return;
            self->m_devices->clear();
            for (const VRL_Sane::Device& d : found)
                self->m_devices->addItem(d.title(), d.name);
            // Dropped before setBusy(false), so that the options stay disabled until openDevice()
            // has a new session.
            self->m_session.reset();
            self->setBusy(false);
            if (found.empty()) {
                self->report(error.isEmpty() ? text("No scanner was found.")
                                             : text("No scanner was found.") + QLatin1Char(' ') + error);
            } else {
                self->m_status->clear();
                self->openDevice(0);
            }
            // Sent after the first device has been tried, so a receiver finds the menus already
            // filled if it could be opened.
            emit self->devicesListed();
        });
    });
}

void VRL_ScannerWindowController::openDevice(int index)
{
    // Lets go of the old session before opening the next one, so the window does not keep a device
    // open while asking for it again. It also means that a failed open leaves no session, and
    // setBusy(false) then enables the device menu alone.
    m_session.reset();
    const QString name = m_devices->itemData(index).toString();
    if (name.isEmpty())
        return;
    QString error;
    std::unique_ptr<VRL_Sane::Session> session = VRL_Sane::Session::open(name, &error);
    if (!session) {
        report(error);
        setBusy(false);
        return;
    }
    m_session = std::move(session);
    // indexOf() gives -1 for a value that is not in the list, and the maximum with 0 turns that
    // into the first entry. An empty list leaves the box without a current entry, and
    // applyOptions() then skips that option.
    const auto fill = [](QComboBox* box, const QStringList& items, const QString& current) {
        box->clear();
        box->addItems(items);
        box->setCurrentIndex(std::max<int>(0, int(items.indexOf(current))));
    };
    fill(m_source, m_session->choices("source"), m_session->stringValue("source"));
    fill(m_mode, m_session->choices("mode"), m_session->stringValue("mode"));
    QStringList resolutions;
    for (const double dpi : m_session->numberChoices("resolution"))
        resolutions << QString::number(dpi);
    const double current = m_session->numberValue("resolution");
    // 150 dots per inch unless the device offers only others.
    fill(m_resolution, resolutions,
        resolutions.contains(QStringLiteral("150")) ? QStringLiteral("150")
            : std::isnan(current)                   ? QString()
                                                    : QString::number(current));
    const QRectF whole = m_session->maximumArea();
    // A QRectF is valid only with a width and a height above zero, so a device that reports no
    // usable selection starts with its whole area.
    const QRectF area = m_session->area().isValid() ? m_session->area() : whole;
    // All four boxes share one limit, the larger of the two far edges: an area of 215.9 by 297 mm
    // gives 297. The limit has to be set before the values, because a spin box clamps a value to
    // its present range, which may still be that of a smaller device.
    for (QDoubleSpinBox* box : { m_left, m_top, m_width, m_height })
        box->setMaximum(std::max(whole.right(), whole.bottom()));
    m_left->setValue(area.left());
    m_top->setValue(area.top());
    m_width->setValue(area.width());
    m_height->setValue(area.height());
    m_status->clear();
    setBusy(false);
}

void VRL_ScannerWindowController::applyOptions()
{
    // Copies the controls to the device just before each run. In SANE, setting one option can
    // change the values or limits of others, so the source comes first and the area last. Empty
    // menus and an area without width or height leave the device's own setting alone.
    if (!m_session)
        return;
    if (!m_source->currentText().isEmpty())
        m_session->setStringValue("source", m_source->currentText());
    if (!m_mode->currentText().isEmpty())
        m_session->setStringValue("mode", m_mode->currentText());
    if (!m_resolution->currentText().isEmpty())
        m_session->setNumberValue("resolution", m_resolution->currentText().toDouble());
    if (m_width->value() > 0 && m_height->value() > 0)
        m_session->setArea(QRectF(m_left->value(), m_top->value(), m_width->value(), m_height->value()));
}

void VRL_ScannerWindowController::scan()
{
    runOnScanner(false);
}

void VRL_ScannerWindowController::preview()
{
    runOnScanner(true);
}

void VRL_ScannerWindowController::runOnScanner(bool preview)
{
    // One run at a time: m_cancel holds a single flag, and replacing it during a run would leave
    // the window unable to stop that run.
    if (!m_session || m_busy)
        return;
    applyOptions();
    setBusy(true);
    m_status->setText(preview ? text("Previewing…") : text("Scanning…"));
    // A fresh flag for each run, so an earlier cancel cannot stop this one. The local copies below
    // keep both the flag and the device session alive until the job ends, even if the window has
    // gone.
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    const std::shared_ptr<VRL_Sane::Session> session = m_session;
    const std::shared_ptr<std::atomic<bool>> cancel = m_cancel;
    // A preview writes no file and does not use up a number. The number is raised before the scan,
    // so a failed scan leaves a gap but no name is used twice in this window's folder.
    const QString path = preview
        ? QString()
        : QDir(scanFolder())
              .filePath(text("Scanned Document") + QStringLiteral(" %1.png").arg(++m_scanNumber));
    // Read here because the job must not touch widgets. An empty menu gives 0, and the job then
    // leaves the image's resolution as it came.
    const double dpi = m_resolution->currentText().toDouble();
    QPointer<VRL_ScannerWindowController> self(this);
    plat::Dispatch::longJob([self, session, cancel, path, preview, dpi] {
        QString error;
        QImage image = session->scan(&error, preview, cancel.get());
        // The page takes the scanned size.
        if (dpi > 0) {
            // QImage wants dots per metre, and an inch is 0.0254 m: 300 dots per inch become
            // 11811.02, stored as 11811. The value is set before saving so that the PNG carries
            // it.
            image.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
            image.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
        }
        bool written = false;
        // Writing happens in the job too, since compressing a large scan would hold up the window.
        if (!image.isNull() && !preview)
            written = image.save(path, "PNG");
        plat::Dispatch::mainAsync([self, image, error, path, preview, written] {
            if (!self)
                return;
            // Ends the busy state before any signal goes out, so a receiver may start the next
            // scan at once.
            self->setBusy(false);
            if (image.isNull()) {
                self->report(error);
                emit self->scanFailed(error);
                return;
            }
            self->m_status->clear();
            if (preview) {
                // The full image is kept, while the label gets a copy scaled to fit with 4 pixels
                // to spare on each side. At the minimum size of 300 by 380 the picture has to fit
                // into 292 by 372.
                self->m_previewImage = image;
                self->m_previewView->setPixmap(
                    QPixmap::fromImage(image.scaled(self->m_previewView->size() - QSize(8, 8),
                        Qt::KeepAspectRatio, Qt::SmoothTransformation)));
                emit self->previewShown();
                return;
            }
            if (!written) {
                self->report(text("The scan could not be written to %1.").arg(path));
                emit self->scanFailed(path);
                return;
            }
            self->didScanToFile(path);
        });
    });
}

// ---- delivery --------------------------------------------------------------------------------

std::shared_ptr<VRL_PDFDocument> VRL_ScannerWindowController::pdfDocumentFromFile(const QString& path)
{
    // The kind of file is told by its content, not by its extension. peek() looks at the first
    // 1024 bytes, so a PDF header that does not stand at the very start is found as well. A PDF
    // that cannot be loaded, is locked or has no pages falls through to the image reader.
    QFile file(path);
    if (file.open(QIODevice::ReadOnly) && file.peek(1024).contains("%PDF-")) {
        file.close();
        if (auto pdf = VRL_PDFDocument::fromFile(path); pdf && !pdf->isLocked() && pdf->pageCount() > 0) {
            for (const auto& page : *pdf)
                page->finishSetup();
            return pdf;
        }
    }
    QImageReader reader(path);
    // Applies the orientation stored in the file, so a picture marked as turned is read upright.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull())
        return nullptr;
    const std::shared_ptr<VRL_PDFPage> page = VRL_PDFPage::fromImage(image);
    if (!page)
        return nullptr;
    page->finishSetup();
    // Drops only the last extension: "a.b.png" gives "a.b".
    page->setPrivSourceName(QFileInfo(path).completeBaseName());
    auto pdf = std::make_shared<VRL_PDFDocument>();
    if (!pdf->insertPage(page, 0).ok())
        return nullptr;
    return pdf;
}

void VRL_ScannerWindowController::autoDeskewDocument(VRL_PDFDocument& document)
{
    for (qint64 i = 0; i < document.pageCount(); ++i) {
        const std::shared_ptr<VRL_PDFPage> page = document.varnelPageAtIndex(i);
        if (!page)
            continue;
        // The angle is measured before the page is detached, so a page that needs no correction is
        // left untouched. For the others the rotation goes to the detached contents, and only if
        // these are a VRL_Shape.
        const double angle = page->autoDeskewAngleForBox(plat::PDFDisplayBox::Media);
        // A page without lines to measure stays as it was scanned.
        if (angle == 0.0)
            continue;
        page->detachFromBaseForBox(plat::PDFDisplayBox::Media);
        if (auto* contents = dynamic_cast<VRL_Shape*>(page->detachedContents().get()))
            contents->setRotation(angle);
    }
}

void VRL_ScannerWindowController::didScanToFile(const QString& path)
{
    const int item = m_target->currentIndex();
    // "No Document": the file stays in the scan folder.
    if (item == m_target->count() - 1)
        return;
    const std::shared_ptr<VRL_PDFDocument> scanned = pdfDocumentFromFile(path);
    if (!scanned) {
        report(text("The scan “%1” could not be read as a PDF or an image.").arg(QFileInfo(path).fileName()));
        emit scanDelivered(false);
        return;
    }
    const QString name = QFileInfo(path).completeBaseName();
    if (item == 0)
        makeNewUntitledDocumentWithPDF(scanned, name);
    else
        addPDFToTargetDocument(scanned, name);
    QFile::remove(path);
    emit scanDelivered(true);
}

void VRL_ScannerWindowController::makeNewUntitledDocumentWithPDF(
    const std::shared_ptr<VRL_PDFDocument>& scan, const QString& name)
{
    // A document that has already taken a scan from this window takes the next one as well, so
    // single sheets scanned one after another collect in it. documentClosed() clears the pointer,
    // after which a new document is made.
    if (m_targetDocument) {
        appendPages(m_targetDocument, scan, name);
        return;
    }
    auto* controller = plat::DocumentController::sharedIfAny();
    plat::Error error;
    auto* document = controller
        ? qobject_cast<PDFVarnelDocument*>(controller->openUntitledDocument(false, &error))
        : nullptr;
    if (!document) {
        report(text("No new document could be made for the scan."));
        return;
    }
    m_targetDocument = document;
    // The pages are straightened and named before the document receives them, so these changes are
    // part of its starting state rather than edits to it.
    if (m_autoDeskew->isChecked())
        autoDeskewDocument(*scan);
    for (const auto& page : *scan)
        page->setPrivSourceName(name);
    document->setSourcePDFDocument(scan);
    // The scanned pages exist nowhere else: closing the window asks first.
    document->updateChangeCount(plat::ChangeCounter::Change::Done);
    // The untitled document may come without a window, so one is made here if there is none.
    if (document->windowControllers().isEmpty())
        document->makeWindowControllers();
    document->showWindows();
}

void VRL_ScannerWindowController::addPDFToTargetDocument(
    const std::shared_ptr<VRL_PDFDocument>& scan, const QString& name)
{
    if (!m_targetDocument)
        m_targetDocument = qobject_cast<PDFVarnelDocument*>(m_target->currentData().value<QObject*>());
    if (!m_targetDocument) {
        report(text("The chosen document is no longer open."));
        return;
    }
    appendPages(m_targetDocument, scan, name);
}

void VRL_ScannerWindowController::appendPages(
    PDFVarnelDocument* target, const std::shared_ptr<VRL_PDFDocument>& scan, const QString& name)
{
    if (m_autoDeskew->isChecked())
        autoDeskewDocument(*scan);
    // The pages are collected first, so the insertion loop does not walk through the scan's own
    // list while its pages are being put into another document.
    std::vector<std::shared_ptr<VRL_PDFPage>> pages;
    for (const auto& page : *scan)
        pages.push_back(page);
    plat::UndoManager* um = target->undoManager();
    // Groups the insertions so that one undo takes back the whole scan, however many pages it has.
    // The document may have no undo manager, and each begin needs its matching end below.
    if (um)
        um->beginUndoGrouping();
    for (const auto& page : pages) {
        page->setPrivSourceName(name);
        // The count is read again for every page, which keeps the scan's order: two pages added to
        // a document of five go in at 5 and then 6.
        target->insertObjectInPagesAtIndex(page, target->countOfPages());
    }
    if (um) {
        um->setActionName(text("Scan"));
        um->endUndoGrouping();
    }
    if (target->windowControllers().isEmpty())
        target->makeWindowControllers();
    target->showWindows();
}
