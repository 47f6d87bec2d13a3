// The scanner window ("Import from Scanner…"): the scanners SANE finds, their
// main options (source, mode, resolution, area), a preview, and Scan, whose
// image goes to the chosen document (or a new untitled one), optionally
// deskewed page by page. One window at a time.
//
// Each scan is written as a file into a private folder made for the window
// (mode 0700, removed with it) and then delivered as a scanned file: read as
// a PDF or else as an image page, deskewed when asked, appended to the
// target with one undo step, its pages named after the file, and the file
// deleted. The first scan that goes to a document fixes the target while it
// stays open; the target pop-up lists the documents open when the window
// appeared, each dropping out when it closes.
#pragma once

#include <QPointer>
#include <QTemporaryDir>
#include <QWidget>

#include <atomic>
#include <memory>

class PDFVarnelDocument;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class VRL_PDFDocument;
namespace plat {
class Document;
class Spinner;
} // namespace plat
namespace VRL_Sane {
class Session;
} // namespace VRL_Sane

class VRL_ScannerWindowController : public QWidget
{
    Q_OBJECT
public:
    // Answers "importFromScanner" on the application delegate: shows the one
    // scanner window, made on first use.
    static void install(QObject* applicationDelegate);
    static VRL_ScannerWindowController* importFromScanner();
    static VRL_ScannerWindowController* shared();

    explicit VRL_ScannerWindowController(QWidget* parent = nullptr);
    ~VRL_ScannerWindowController() override;

    // The private folder scans are written to.
    QString scanFolder() const;

    // ---- the target pop-up: "New Untitled Document", the open documents,
    // "No Document"
    QComboBox* targetDocumentPopupButton() const { return m_target; }
    QCheckBox* autoDeskewCheckBox() const { return m_autoDeskew; }
    PDFVarnelDocument* targetDocument() const { return m_targetDocument; }

    // ---- devices
    QComboBox* deviceMenu() const { return m_devices; }
    QLabel* statusLabel() const { return m_status; }
    // Looks for scanners again (in the background); ends with devicesListed.
    void refreshDevices();
    bool isBusy() const { return m_busy; }
    // Scans with the chosen options in the background; the file arrives as
    // a scanned file.
    void scan();
    void preview();
    QImage previewImage() const { return m_previewImage; }

    // ---- delivery of one scanned file (also the way tests hand in scans)
    void didScanToFile(const QString& path);
    // The scan as a document: a PDF, else an image page; none when neither.
    static std::shared_ptr<VRL_PDFDocument> pdfDocumentFromFile(const QString& path);
    // Straightens every page by its measured skew (media box), in order.
    static void autoDeskewDocument(VRL_PDFDocument& document);

signals:
    void devicesListed();
    // A scanned file was handled (ok false: it could not be read).
    void scanDelivered(bool ok);
    void previewShown();
    void scanFailed(const QString& reason);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void localize();
    void setupTargetDocumentPopupMenu();
    void documentClosed(plat::Document* document);
    void openDevice(int index);
    void applyOptions();
    void setBusy(bool busy);
    void report(const QString& message);
    void makeNewUntitledDocumentWithPDF(const std::shared_ptr<VRL_PDFDocument>& scan, const QString& name);
    void addPDFToTargetDocument(const std::shared_ptr<VRL_PDFDocument>& scan, const QString& name);
    void appendPages(
        PDFVarnelDocument* target, const std::shared_ptr<VRL_PDFDocument>& scan, const QString& name);
    void runOnScanner(bool preview);

    QTemporaryDir m_folder;
    QPointer<PDFVarnelDocument> m_targetDocument;
    std::shared_ptr<VRL_Sane::Session> m_session;
    QImage m_previewImage;
    bool m_busy = false;
    int m_scanNumber = 0;
    std::shared_ptr<std::atomic<bool>> m_cancel;

    QComboBox* m_devices = nullptr;
    QComboBox* m_source = nullptr;
    QComboBox* m_mode = nullptr;
    QComboBox* m_resolution = nullptr;
    QDoubleSpinBox* m_left = nullptr;
    QDoubleSpinBox* m_top = nullptr;
    QDoubleSpinBox* m_width = nullptr;
    QDoubleSpinBox* m_height = nullptr;
    QLabel* m_previewView = nullptr;
    QLabel* m_status = nullptr;
    plat::Spinner* m_spinner = nullptr;
    QPushButton* m_previewButton = nullptr;
    QPushButton* m_scanButton = nullptr;
    QLabel* m_statusBarLeftSideLabel = nullptr;
    QComboBox* m_target = nullptr;
    QCheckBox* m_autoDeskew = nullptr;
    QList<QPair<QWidget*, const char*>> m_texts;
};
