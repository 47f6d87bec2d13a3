/*
 * Keeps the drawing settings of one open document and hands them out as whole copies, so that
 * drawings on other threads never read a value while it changes. Settings are grouped; a change
 * goes through changeGroup, which compares, stores under the mutex and sends the group's signal
 * after letting it go. The undoable setters add an undo entry and a canvas redraw on top of the
 * plain ones. The canvas is reached only through hooks, which are copied under the mutex and
 * called outside it. Setup fills the defaults before reading them, and destruction ends jobs and
 * finds before anything they use goes away.
 */
#include "document/PDFVarnelDocument.h"

#include "document/DocumentProgress.h"
#include "document/PrintAccessory.h"
#include "foundation/Utilities.h"
#include "model/ClassSubstitution.h"
#include "model/PagePersistence.h"
#include "model/VRL_PDFDocument.h"
#include "platform/base/Dispatch.h"
#include "platform/base/SerialQueue.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/pdf/Engine.h"
#include "platform/store/UserDefaults.h"
#include "platform/ui/PrintController.h"
#include "platform/ui/PrintInfo.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/UserInterfaceItem.h"
#include "platform/undo/UndoManager.h"
#include "services/FactoryDefaults.h"

#include "model/Watermark.h"

#include <QPointer>
#include <QThread>
#include <QUuid>
#include <algorithm>
#include <mutex>

// The state behind m_mutex. Code outside takes or replaces whole groups and never holds a
// reference into it, so a reader gets values that belong together. The line width inside marks is
// not the one drawn with: readers overwrite it with the user default.
struct PDFVarnelDocument::Settings
{
    VRL_GridSettings grid;
    VRL_PrinterMarkSettings marks;
    VRL_PageLabelSettings pageLabel;
    VRL_RenderingSwitches rendering;
    VRL_PageFrameSettings imposedPageFrame;
    QList<std::shared_ptr<VRL_Watermark>> watermarks;
    // Copies of the watermarks for drawings, taken when the list is set.
    VRL_WatermarkList drawnWatermarks;
    // What the canvas showed when last asked on the main thread, for
    // drawings asked for on other threads.
    plat::PDFDisplayBox canvasDisplayBox = plat::PDFDisplayBox::Media;
    // Written by drawingSettings on the document's own thread and read back there for the other
    // threads; false until the canvas has been asked once.
    bool canvasShowsImposedDocument = false;
};

namespace {

// The twelve registration-mark positions in bit order.
const char* const kRegistrationMarkKeys[] = {
    "TopLeftRegistrationMark",
    "TopCenterRegistrationMark",
    "TopRightRegistrationMark",
    "RightTopRegistrationMark",
    "RightCenterRegistrationMark",
    "RightBottomRegistrationMark",
    "BottomRightRegistrationMark",
    "BottomCenterRegistrationMark",
    "BottomLeftRegistrationMark",
    "LeftBottomRegistrationMark",
    "LeftCenterRegistrationMark",
    "LeftTopRegistrationMark",
};

// The mark and bar geometry settings by name, with their defaults keys.
struct Geometry
{
    // The name is what setMarkGeometry accepts, the key is what loadSettings reads, and the member
    // pointer lets both reach the same field without a branch for each setting.
    const char* name;
    const char* key;
    double VRL_PrinterMarkSettings::*field;
};

} // namespace

// Returns a table that lives as long as the program and puts its length in count, which must not
// be null. A new geometry setting needs just one row here to be both loaded and settable by name.
static const Geometry* geometryTable(size_t* count)
{
    using S = VRL_PrinterMarkSettings;
    // Name and key are matched by row, not by spelling: registrationMarkTrimMarkGap is read from
    // "registrationMarkCropMarkGap", and the last two keys start with a small letter. Changing a
    // key's spelling would lose the value stored under it.
    static const Geometry table[] = {
        { "tintBarSquareSize", "TintBarSquareSize", &S::tintBarSquareSize },
        { "tintBarMarkGap", "TintBarMarkGap", &S::tintBarMarkGap },
        { "tintBarPageGap", "TintBarPageGap", &S::tintBarPageGap },
        { "bleedMarkHorizontalLength", "BleedMarkHorizontalLength", &S::bleedMarkHorizontalLength },
        { "bleedMarkVerticalLength", "BleedMarkVerticalLength", &S::bleedMarkVerticalLength },
        { "bleedMarkHorizontalGap", "BleedMarkHorizontalGap", &S::bleedMarkHorizontalGap },
        { "bleedMarkVerticalGap", "BleedMarkVerticalGap", &S::bleedMarkVerticalGap },
        { "bleedMarkHorizontalInset", "BleedMarkHorizontalInset", &S::bleedMarkHorizontalInset },
        { "bleedMarkVerticalInset", "BleedMarkVerticalInset", &S::bleedMarkVerticalInset },
        { "trimMarkHorizontalLength", "TrimMarkHorizontalLength", &S::trimMarkHorizontalLength },
        { "trimMarkVerticalLength", "TrimMarkVerticalLength", &S::trimMarkVerticalLength },
        { "trimMarkHorizontalGap", "TrimMarkHorizontalGap", &S::trimMarkHorizontalGap },
        { "trimMarkVerticalGap", "TrimMarkVerticalGap", &S::trimMarkVerticalGap },
        { "trimMarkHorizontalInset", "TrimMarkHorizontalInset", &S::trimMarkHorizontalInset },
        { "trimMarkVerticalInset", "TrimMarkVerticalInset", &S::trimMarkVerticalInset },
        { "registrationMarkInnerCircleDiameter", "RegistrationMarkInnerCircleDiameter",
            &S::registrationMarkInnerCircleDiameter },
        { "registrationMarkOuterCircleDiameter", "RegistrationMarkOuterCircleDiameter",
            &S::registrationMarkOuterCircleDiameter },
        { "registrationMarkCrosshairLength", "RegistrationMarkCrosshairLength",
            &S::registrationMarkCrosshairLength },
        { "registrationMarkPageGap", "registrationMarkPageGap", &S::registrationMarkPageGap },
        { "registrationMarkTrimMarkGap", "registrationMarkCropMarkGap", &S::registrationMarkTrimMarkGap },
    };
    *count = sizeof(table) / sizeof(table[0]);
    return table;
}

// The defaults are set up once per process, however many documents open and on whichever thread;
// call_once makes later callers wait until the first has finished. The class substitution is asked
// for on each call.
void PDFVarnelDocument::initialize()
{
    static std::once_flag once;
    std::call_once(once, [] { VRL_UserDefaults::setupUserDefaults(); });
    VRL_installClassSubstitution();
}

PDFVarnelDocument::PDFVarnelDocument(QObject* parent)
    : PDFVarnelDocument(plat::UserDefaults::standard(), parent)
{
}

// The defaults given here feed loadSettings only; the finishing line width still comes from the
// standard ones.
PDFVarnelDocument::PDFVarnelDocument(plat::UserDefaults& defaults, QObject* parent)
    : plat::Document(parent)
    , m_s(std::make_unique<Settings>())
    , m_progress(new DocumentProgress(this))
{
    m_pageTurns = std::make_unique<plat::SerialQueue>();
    // Must come before loadSettings, which reads the values that setupUserDefaults prepares.
    initialize();
    m_sessionID = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    loadSettings(defaults);
    // Closing the window or quitting while a job that can stop is under way
    // asks whether to stop it (see plat::Document::canClose); the answer
    // Stop is the ribbon's Cancel.
    plat::ResponderChain::registerHandler(
        this, QStringLiteral("stopBusyWork"),
        [this](QObject*) {
            // Asked again when the action runs, since the job may have ended between the check
            // below and the user's answer.
            if (isBusy() && m_progress->isCancellable())
                m_progress->setUserCancelRequested(true);
        },
        [this](plat::UserInterfaceItem&) { return isBusy() && m_progress->isCancellable(); });
}

// The order matters: whatever can still call into this document is stopped first, then the links
// others hold to it are cut, and last the undo entries go, whose closures keep a bare pointer to
// it.
PDFVarnelDocument::~PDFVarnelDocument()
{
    // The windows go last, in the kit's destructor: from here on they hand
    // nothing back to this document.
    beginDestruction();
    // Background work (normalising, resets) changes this document through
    // the main thread: it ends first.
    if (m_backgroundJobs.load() > 0) {
        // The request goes out before the wait, so that a job which heeds it can end early instead
        // of running to its end while the destructor waits.
        m_progress->setUserCancelRequested(true);
        waitForBackgroundWork(10 * 60 * 1000);
    }
    // Finds report to this document from their own threads.
    if (m_pdf) {
        // Both kinds of find are cancelled before either is waited for, so they wind down side by
        // side rather than one after the other.
        m_pdf->cancelFindString();
        m_pdf->cancelFindAnnotationString();
        m_pdf->waitForFind();
        m_pdf->waitForFindInAnnotations();
    }
    // Cleared only when it still points here: another object may have become the delegate since,
    // and its link must stay.
    if (m_pdf && m_pdf->delegate() == this)
        m_pdf->setDelegate(nullptr);
    // The print dialog goes first, then the options tab it may hold.
    delete m_currentPrint.data();
    delete m_printAccessory.data();
    if (undoManager())
        undoManager()->removeAllActionsWithTarget(this);
}

// Builds the grid, mark and label groups in local values and stores them together at the end, so
// the mutex is not held while the defaults are read. No signal is sent. The rendering switches and
// the imposed page frame are left as they are.
void PDFVarnelDocument::loadSettings(plat::UserDefaults& d)
{
    // A key without a colour gives an invalid QColor, not black.
    const auto colour = [&](const char* key) { return d.colorFor(QString::fromLatin1(key), QColor()); };
    const auto real = [&](const char* key) { return double(d.floatFor(QString::fromLatin1(key))); };
    const auto flag = [&](const char* key) { return d.boolFor(QString::fromLatin1(key)); };
    // Grid.
    VRL_GridSettings g;
    g.showGrid = flag("ShowGrid");
    g.gridOnTop = flag("GridOnTop");
    g.snapToGrid = flag("SnapToGrid");
    g.offset = d.pointFor(QStringLiteral("GridOffset"));
    g.size = d.sizeFor(QStringLiteral("GridSize"));
    // A negative stored number becomes 0; converted directly, -1 would turn into the largest
    // unsigned 64-bit value and ask for that many steps.
    g.stepsHorizontal = qulonglong(std::max<qint64>(0, d.integerFor(QStringLiteral("GridStepsHorizontal"))));
    g.stepsVertical = qulonglong(std::max<qint64>(0, d.integerFor(QStringLiteral("GridStepsVertical"))));
    g.stepColor = colour("GridStepColor");
    g.sizeColor = colour("GridSizeColor");
    // Mark colours and bars.
    VRL_PrinterMarkSettings m;
    m.bleedMarkColor = colour("BleedMarkColor");
    m.trimMarkColor = colour("CropMarkColor");
    m.registrationMarkColor = colour("RegistrationMarkColor");
    m.drawsColorsBar = flag("DrawsColorBar");
    // The keys count from 1 but the list from 0: "ColorBarColor1" lands at index 0 and
    // "ColorBarColor12" at 11. An absent colour still takes its place, so the positions hold.
    for (int i = 1; i <= 12; ++i)
        m.colorBarColors << colour(QStringLiteral("ColorBarColor%1").arg(i).toLatin1().constData());
    m.drawsGraysBar = flag("DrawsGrayBar");
    for (int i = 1; i <= 11; ++i)
        m.grayBarColors << colour(QStringLiteral("GrayBarColor%1").arg(i).toLatin1().constData());
    size_t n = 0;
    const Geometry* table = geometryTable(&n);
    // Reads the mark and bar sizes through the table, each into the field its row points to.
    for (size_t i = 0; i < n; ++i)
        m.*(table[i].field) = real(table[i].key);
    m.drawsBleedMarks = flag("DrawsBleedMarks");
    m.drawsCenterBleedMarks = flag("DrawsCenterBleedMarks");
    m.drawsTrimMarks = flag("DrawsTrimMarks");
    m.drawsCenterTrimMarks = flag("DrawsCenterTrimMarks");
    m.drawsRegistrationMarks = flag("DrawsRegistrationMarks");
    // Read as a number cut to a whole one: 0.5 is NO.
    m.fillsRegistrationMarksInnerCircle
        = qint64(d.floatFor(QStringLiteral("RegistrationMarkFillInnerCircle"))) != 0;
    // One bit for each position in the order of kRegistrationMarkKeys: with only the top left (bit
    // 0) and top right (bit 2) marks on, the value is 1 + 4 = 5. Reordering the keys would change
    // what the bits mean.
    m.drawnRegistrationMarks = 0;
    for (int bit = 0; bit < 12; ++bit)
        if (flag(kRegistrationMarkKeys[bit]))
            m.drawnRegistrationMarks |= 1u << bit;
    // Page labels: mode, margins and opacity start at zero.
    VRL_PageLabelSettings l;
    l.mode = 0;
    l.opacity = 0;
    l.fontName = d.stringFor(QStringLiteral("PageLabelFontName"));
    l.fontSize = real("PageLabelFontSize");
    // Clamped to 0 before the cast, for the same reason as the grid steps.
    l.evenPagesJustification
        = unsigned(std::max<qint64>(0, d.integerFor(QStringLiteral("PageLabelEvenPagesJustification"))));
    l.oddPagesJustification
        = unsigned(std::max<qint64>(0, d.integerFor(QStringLiteral("PageLabelOddPagesJustification"))));
    std::lock_guard lock(m_mutex);
    m_s->grid = g;
    m_s->marks = m;
    m_s->pageLabel = l;
    // Both lists are emptied together, because the drawn copies have to match the live watermarks
    // entry for entry.
    m_s->watermarks.clear();
    m_s->drawnWatermarks.clear();
}

// ---- the PDF document --------------------------------------------------------------

std::shared_ptr<VRL_PDFDocument> PDFVarnelDocument::sourcePDFDocument() const
{
    // The caller gets a share in the document, so it stays alive for the caller even if another
    // one is set meanwhile.
    std::lock_guard lock(m_mutex);
    return m_pdf;
}

// Swaps the source document and moves both links to it, the delegate and the page notification.
// Null is accepted and leaves the document without a source or an observer.
void PDFVarnelDocument::setSourcePDFDocument(std::shared_ptr<VRL_PDFDocument> document)
{
    {
        std::lock_guard lock(m_mutex);
        // The old document is released only if it is really being replaced and still reports here;
        // setting the same one again skips this.
        if (m_pdf && m_pdf != document && m_pdf->delegate() == this)
            m_pdf->setDelegate(nullptr);
        m_pdf = std::move(document);
        if (m_pdf)
            m_pdf->setDelegate(this);
    }
    // A large file's page found not to load after the file opened.
    auto& center = plat::NotificationCenter::defaultCenter();
    // The earlier registration goes first, whichever document it was for, so that setting a
    // document twice does not leave two observers. This runs after the block above has released
    // the mutex, because sourcePDFDocument takes it too.
    center.removeObserver(this, plat::PDFNotification::DidReloadPages);
    if (const auto pdf = sourcePDFDocument())
        center.addObserver(this, plat::PDFNotification::DidReloadPages, pdf.get(),
            [this](const plat::Notification& notification) {
                // Compares addresses, so a notification from a document that has since been
                // replaced is ignored.
                if (sourcePDFDocument().get() == notification.sender)
                    pagesReadAgain();
            });
}

void PDFVarnelDocument::restorePageDataWithUnarchiver(
    plat::KeyedUnarchiver& unarchiver, VRL_PDFDocument& document)
{
    VRL_ExtraPDFPagePersistence::restorePageData(unarchiver, document);
}

QString PDFVarnelDocument::classForAnnotationClass(const QString& platformClass)
{
    // One button class for every system: "VRL_PDFAnnotationButtonWidget".
    const QString name = QStringLiteral("VRL_") + platformClass;
    // The prefixed name is used only when the engine knows such a class:
    // "PDFAnnotationButtonWidget" becomes "VRL_PDFAnnotationButtonWidget" if that is registered
    // and otherwise comes back unchanged.
    return plat::Engine::hasAnnotationClass(name) ? name : platformClass;
}

// ---- settings ---------------------------------------------------------------------------

template <class Group, class Change>
void PDFVarnelDocument::changeGroup(
    Group Settings::*group, Change change, void (PDFVarnelDocument::*signal)())
{
    {
        std::lock_guard lock(m_mutex);
        // The change is made on a copy and compared with the stored group. Setting a value it
        // already has therefore ends here, without a signal or a redraw. The change runs under the
        // mutex, so it must not call this document's getters.
        Group value = m_s.get()->*group;
        change(value);
        if (value == m_s.get()->*group)
            return;
        m_s.get()->*group = std::move(value);
    }
    // Sent after the mutex is released, so that slots can read the settings back through the
    // getters, which lock it.
    emit(this->*signal)();
}

VRL_GridSettings PDFVarnelDocument::gridSettings() const
{
    std::lock_guard lock(m_mutex);
    return m_s->grid;
}

void PDFVarnelDocument::setGridSettings(const VRL_GridSettings& settings)
{
    changeGroup(
        &Settings::grid, [&](VRL_GridSettings& g) { g = settings; }, &PDFVarnelDocument::gridChanged);
}

// The stored marks with the line width filled in from the user default, read after the mutex is
// released.
VRL_PrinterMarkSettings PDFVarnelDocument::printerMarkSettings() const
{
    VRL_PrinterMarkSettings m;
    {
        std::lock_guard lock(m_mutex);
        m = m_s->marks;
    }
    m.finishingMarksLineWidth = finishingMarksLineWidth();
    return m;
}

// Keeping the stored width also means that writing back an unmodified result of
// printerMarkSettings, whose width was filled in, does not count as a change.
void PDFVarnelDocument::setPrinterMarkSettings(const VRL_PrinterMarkSettings& settings)
{
    changeGroup(
        &Settings::marks,
        [&](VRL_PrinterMarkSettings& m) {
            // The line width is the user default's, never the document's.
            const double width = m.finishingMarksLineWidth;
            m = settings;
            m.finishingMarksLineWidth = width;
        },
        &PDFVarnelDocument::marksChanged);
}

VRL_PageLabelSettings PDFVarnelDocument::pageLabelSettings() const
{
    std::lock_guard lock(m_mutex);
    return m_s->pageLabel;
}

void PDFVarnelDocument::setPageLabelSettings(const VRL_PageLabelSettings& settings)
{
    changeGroup(
        &Settings::pageLabel, [&](VRL_PageLabelSettings& l) { l = settings; },
        &PDFVarnelDocument::pageLabelSettingsChanged);
}

VRL_RenderingSwitches PDFVarnelDocument::renderingSwitches() const
{
    std::lock_guard lock(m_mutex);
    return m_s->rendering;
}

void PDFVarnelDocument::setRenderingSwitches(const VRL_RenderingSwitches& switches)
{
    changeGroup(
        &Settings::rendering, [&](VRL_RenderingSwitches& r) { r = switches; },
        &PDFVarnelDocument::renderingChanged);
}

// Changes one switch on the current group, so the other switches keep their values without the
// caller having to read them first.
void PDFVarnelDocument::setRenderTargetIsExternal(bool on)
{
    changeGroup(
        &Settings::rendering, [on](VRL_RenderingSwitches& r) { r.renderTargetIsExternal = on; },
        &PDFVarnelDocument::renderingChanged);
}

void PDFVarnelDocument::setRenderAnnotationsOnly(bool on)
{
    changeGroup(
        &Settings::rendering, [on](VRL_RenderingSwitches& r) { r.renderAnnotationsOnly = on; },
        &PDFVarnelDocument::renderingChanged);
}

void PDFVarnelDocument::setDrawPagesMirrored(bool on)
{
    changeGroup(
        &Settings::rendering, [on](VRL_RenderingSwitches& r) { r.drawPagesMirrored = on; },
        &PDFVarnelDocument::renderingChanged);
}

// The frame is a group of its own but shares the signal of the rendering switches, so listeners
// cannot tell from the signal which of the two changed.
void PDFVarnelDocument::setImposedPageFrame(const VRL_PageFrameSettings& frame)
{
    changeGroup(
        &Settings::imposedPageFrame, [&](VRL_PageFrameSettings& f) { f = frame; },
        &PDFVarnelDocument::renderingChanged);
}

// Collects what a drawing needs in one value that no longer depends on the document's later
// changes. The watermarks are the drawn copies, not the live objects that the user may be editing.
VRL_DocumentDrawingSettings PDFVarnelDocument::drawingSettings() const
{
    // The canvas is asked on the main thread only; other threads get what it
    // answered last.
    std::optional<plat::PDFDisplayBox> box;
    std::optional<bool> imposed;
    // The hooks are called before the mutex is taken below, since canvasDisplayBox and
    // canvasShowsImposedDocument lock it themselves. On another thread both values stay unset.
    if (QThread::currentThread() == thread()) {
        box = canvasDisplayBox();
        imposed = canvasShowsImposedDocument();
    }
    VRL_DocumentDrawingSettings out;
    {
        std::lock_guard lock(m_mutex);
        // Fresh answers are stored first and the result is then read from the store, so both kinds
        // of thread take the same path. Before the first answer that is the media box and no
        // imposed document.
        if (box)
            m_s->canvasDisplayBox = *box;
        if (imposed)
            m_s->canvasShowsImposedDocument = *imposed;
        out.rendering = m_s->rendering;
        out.marks = m_s->marks;
        out.pageLabel = m_s->pageLabel;
        out.watermarks = m_s->drawnWatermarks;
        out.imposedPageFrame = m_s->imposedPageFrame;
        out.canvasDisplayBox = m_s->canvasDisplayBox;
        out.canvasShowsImposedDocument = m_s->canvasShowsImposedDocument;
    }
    out.imposedDisplayBox = imposedDisplayBox();
    out.marks.finishingMarksLineWidth = finishingMarksLineWidth();
    return out;
}

// One value of a group, set through the group's change.
#define VRL_GROUP_SETTER(setter, Type, group, field, signal)                                                 \
    void PDFVarnelDocument::setter(Type value)                                                               \
    {                                                                                                        \
        changeGroup(                                                                                         \
            &Settings::group, [&](auto& g) { g.field = value; }, &PDFVarnelDocument::signal);                \
    }

// Each line makes a setter for one field that leaves the rest of its group alone:
// setShowGrid(true) on a hidden grid sends gridChanged once, and a second call sends nothing.
VRL_GROUP_SETTER(setShowGrid, bool, grid, showGrid, gridChanged)
VRL_GROUP_SETTER(setGridOnTop, bool, grid, gridOnTop, gridChanged)
VRL_GROUP_SETTER(setSnapToGrid, bool, grid, snapToGrid, gridChanged)
VRL_GROUP_SETTER(setGridStepsHorizontal, qulonglong, grid, stepsHorizontal, gridChanged)
VRL_GROUP_SETTER(setGridStepsVertical, qulonglong, grid, stepsVertical, gridChanged)
VRL_GROUP_SETTER(setGridSize, const QSizeF&, grid, size, gridChanged)
VRL_GROUP_SETTER(setGridOffset, const QPointF&, grid, offset, gridChanged)
VRL_GROUP_SETTER(setGridStepColor, const QColor&, grid, stepColor, gridChanged)
VRL_GROUP_SETTER(setGridSizeColor, const QColor&, grid, sizeColor, gridChanged)
VRL_GROUP_SETTER(setDrawsBleedMarks, bool, marks, drawsBleedMarks, marksChanged)
VRL_GROUP_SETTER(setDrawsTrimMarks, bool, marks, drawsTrimMarks, marksChanged)
VRL_GROUP_SETTER(setDrawsRegistrationMarks, bool, marks, drawsRegistrationMarks, marksChanged)
VRL_GROUP_SETTER(setDrawsColorsBar, bool, marks, drawsColorsBar, marksChanged)
VRL_GROUP_SETTER(setDrawsGraysBar, bool, marks, drawsGraysBar, marksChanged)
VRL_GROUP_SETTER(setPageLabelMode, int, pageLabel, mode, pageLabelSettingsChanged)
VRL_GROUP_SETTER(setPageLabelHorizontalMargin, double, pageLabel, horizontalMargin, pageLabelSettingsChanged)
VRL_GROUP_SETTER(setPageLabelVerticalMargin, double, pageLabel, verticalMargin, pageLabelSettingsChanged)
VRL_GROUP_SETTER(setPageLabelFontSize, double, pageLabel, fontSize, pageLabelSettingsChanged)
VRL_GROUP_SETTER(setPageLabelOpacity, double, pageLabel, opacity, pageLabelSettingsChanged)
VRL_GROUP_SETTER(setPageLabelFontName, const QString&, pageLabel, fontName, pageLabelSettingsChanged)
#undef VRL_GROUP_SETTER

void PDFVarnelDocument::setPageLabelOddPagesJustification(qulonglong j)
{
    // The field is a plain unsigned while the argument is 64 bits wide, hence the explicit cast,
    // which the macro's assignment does not have.
    changeGroup(
        &Settings::pageLabel, [j](VRL_PageLabelSettings& l) { l.oddPagesJustification = unsigned(j); },
        &PDFVarnelDocument::pageLabelSettingsChanged);
}

void PDFVarnelDocument::setPageLabelEvenPagesJustification(qulonglong j)
{
    changeGroup(
        &Settings::pageLabel, [j](VRL_PageLabelSettings& l) { l.evenPagesJustification = unsigned(j); },
        &PDFVarnelDocument::pageLabelSettingsChanged);
}

// This and the getters below each copy the whole grid group under the mutex. Code that needs
// several values that belong together should call gridSettings once, as the grid can change
// between two calls.
bool PDFVarnelDocument::showGrid() const
{
    return gridSettings().showGrid;
}

bool PDFVarnelDocument::gridOnTop() const
{
    return gridSettings().gridOnTop;
}

bool PDFVarnelDocument::snapToGrid() const
{
    return gridSettings().snapToGrid;
}

QSizeF PDFVarnelDocument::gridSize() const
{
    return gridSettings().size;
}

QPointF PDFVarnelDocument::gridOffset() const
{
    return gridSettings().offset;
}

qulonglong PDFVarnelDocument::gridStepsHorizontal() const
{
    return gridSettings().stepsHorizontal;
}

qulonglong PDFVarnelDocument::gridStepsVertical() const
{
    return gridSettings().stepsVertical;
}

QColor PDFVarnelDocument::gridStepColor() const
{
    return gridSettings().stepColor;
}

QColor PDFVarnelDocument::gridSizeColor() const
{
    return gridSettings().sizeColor;
}

// The list is a copy but its watermarks are the live, shared objects. Changing one of them does
// not reach the drawings until the list is set again and new copies are taken.
QList<std::shared_ptr<VRL_Watermark>> PDFVarnelDocument::watermarks() const
{
    std::lock_guard lock(m_mutex);
    return m_s->watermarks;
}

// Keeps null entries in the live list but makes no drawn copy for them, so the two lists can
// differ in length. Unlike the grouped settings there is no comparison: the signal goes out even
// for the same list, which is how an edited watermark gets drawn.
void PDFVarnelDocument::setWatermarks(const QList<std::shared_ptr<VRL_Watermark>>& watermarks)
{
    VRL_WatermarkList copies;
    for (const auto& w : watermarks)
        if (w)
            copies.push_back(w->copy());
    {
        // The copying is done by now, so the mutex is held only for the two assignments, and no
        // drawing sees one list new and the other old.
        std::lock_guard lock(m_mutex);
        m_s->watermarks = watermarks;
        m_s->drawnWatermarks = std::move(copies);
    }
    emit watermarksChanged();
}

namespace {

// Where the drawn copy of the list's watermark at index stands (the drawn
// list has no copies of null entries).
qsizetype drawnIndexOfWatermark(const QList<std::shared_ptr<VRL_Watermark>>& list, qsizetype index)
{
    // For the list A, null, B the index 2 gives 1, because only A has a copy before B. The index
    // must lie from 0 to the size of the list.
    return std::count_if(list.cbegin(), list.cbegin() + index, [](const auto& w) { return bool(w); });
}

} // namespace

void PDFVarnelDocument::insertWatermark(const std::shared_ptr<VRL_Watermark>& watermark, qsizetype index)
{
    if (!watermark)
        return;
    // The drawings get their own copy, so later edits of the inserted watermark do not reach a
    // drawing under way.
    std::shared_ptr<const VRL_Watermark> drawn = watermark->copy();
    {
        std::lock_guard lock(m_mutex);
        auto& list = m_s->watermarks;
        // An index out of range is moved to the nearest end: in a list of three, -1 becomes 0 and
        // 9 becomes 3, which appends.
        index = std::clamp<qsizetype>(index, 0, list.size());
        auto& copies = m_s->drawnWatermarks;
        copies.insert(copies.begin() + drawnIndexOfWatermark(list, index), std::move(drawn));
        list.insert(index, watermark);
    }
    emit watermarksChanged();
}

// An index out of range returns null and sends no signal. Removing a null entry also returns null,
// but the list has changed, so the signal is sent.
std::shared_ptr<VRL_Watermark> PDFVarnelDocument::removeWatermarkAtIndex(qsizetype index)
{
    std::shared_ptr<VRL_Watermark> removed;
    {
        std::lock_guard lock(m_mutex);
        auto& list = m_s->watermarks;
        if (index < 0 || index >= list.size())
            return nullptr;
        removed = list.takeAt(index);
        // A null entry has no drawn copy, and erasing here regardless would drop the copy of the
        // next watermark.
        if (removed) {
            auto& copies = m_s->drawnWatermarks;
            // Right even though the entry is already out of the live list: only the entries before
            // the index are counted, and those did not move.
            copies.erase(copies.begin() + drawnIndexOfWatermark(list, index));
        }
    }
    emit watermarksChanged();
    return removed;
}

// True means that the name is known, not that the value changed; an equal value returns true
// without a signal. Names match exactly, so the defaults key "TintBarMarkGap" is not accepted for
// "tintBarMarkGap".
bool PDFVarnelDocument::setMarkGeometry(const QString& name, double value)
{
    size_t n = 0;
    const Geometry* table = geometryTable(&n);
    for (size_t i = 0; i < n; ++i) {
        if (name == QLatin1String(table[i].name)) {
            changeGroup(
                &Settings::marks, [&](VRL_PrinterMarkSettings& m) { m.*(table[i].field) = value; },
                &PDFVarnelDocument::marksChanged);
            return true;
        }
    }
    return false;
}

// Read from the standard defaults at each call, so a new user default holds from the next drawing
// on, without a signal from this document.
double PDFVarnelDocument::finishingMarksLineWidth() const
{
    return double(plat::UserDefaults::standard().floatFor(QStringLiteral("FinishingMarksLineWidth")));
}

void PDFVarnelDocument::setGridSizeHorizontal(double v)
{
    // Replaces the width and keeps the height: a grid of 10 by 20 set to 15 becomes 15 by 20. It
    // goes through setGridSize, so an unchanged width sends no signal.
    setGridSize(QSizeF(v, gridSize().height()));
}

void PDFVarnelDocument::setGridSizeVertical(double v)
{
    setGridSize(QSizeF(gridSize().width(), v));
}

void PDFVarnelDocument::setGridOffsetHorizontal(double v)
{
    setGridOffset(QPointF(v, gridOffset().y()));
}

void PDFVarnelDocument::setGridOffsetVertical(double v)
{
    setGridOffset(QPointF(gridOffset().x(), v));
}

// ---- undoable settings -------------------------------------------------------------------

template <class T, class Setter> void PDFVarnelDocument::registerSetting(T old, Setter setter)
{
    // The undo entry calls the same undoable setter with the old value, and that call registers
    // the value it replaces, which makes the redo. Without an undo manager the change is still
    // made, only not recorded. The bare pointer in the closure is why the destructor removes this
    // document's entries.
    if (plat::UndoManager* um = undoManager())
        um->registerUndo(this, [this, old, setter] { (this->*setter)(old); });
}

#define VRL_UNDOABLE(Type, name, getter, setter)                                                             \
    void PDFVarnelDocument::name(Type value)                                                                 \
    {                                                                                                        \
        registerSetting(getter(), &PDFVarnelDocument::name);                                                 \
        setter(value);                                                                                       \
        setCanvasNeedsDisplay();                                                                             \
    }
// The getter runs before the setter, or the entry would hold the new value. With trim marks off,
// setting them on records false; undoing sets false and records true for the redo. Setting an
// equal value still adds an entry, although no change signal follows.
VRL_UNDOABLE(bool, undoableSetDrawsBleedMarks, drawsBleedMarks, setDrawsBleedMarks)
VRL_UNDOABLE(bool, undoableSetDrawsTrimMarks, drawsTrimMarks, setDrawsTrimMarks)
VRL_UNDOABLE(bool, undoableSetDrawsRegistrationMarks, drawsRegistrationMarks, setDrawsRegistrationMarks)
VRL_UNDOABLE(bool, undoableSetDrawsColorsBar, drawsColorsBar, setDrawsColorsBar)
VRL_UNDOABLE(bool, undoableSetDrawsGraysBar, drawsGraysBar, setDrawsGraysBar)
VRL_UNDOABLE(double, undoableSetPageLabelFontSize, pageLabelFontSize, setPageLabelFontSize)
VRL_UNDOABLE(quint64, undoableSetPageLabelEvenPagesJustification, pageLabelEvenPagesJustification,
    setPageLabelEvenPagesJustification)
VRL_UNDOABLE(quint64, undoableSetPageLabelOddPagesJustification, pageLabelOddPagesJustification,
    setPageLabelOddPagesJustification)
VRL_UNDOABLE(
    double, undoableSetPageLabelHorizontalMargin, pageLabelHorizontalMargin, setPageLabelHorizontalMargin)
VRL_UNDOABLE(double, undoableSetPageLabelVerticalMargin, pageLabelVerticalMargin, setPageLabelVerticalMargin)
VRL_UNDOABLE(double, undoableSetPageLabelOpacity, pageLabelOpacity, setPageLabelOpacity)
#undef VRL_UNDOABLE

void PDFVarnelDocument::undoableSetPageLabelMode(int mode)
{
    // The cast makes the recorded type the int that the setter takes.
    registerSetting(int(pageLabelMode()), &PDFVarnelDocument::undoableSetPageLabelMode);
    setPageLabelMode(mode);
    setCanvasNeedsDisplay();
}

void PDFVarnelDocument::undoableSetPageLabelFontName(const QString& name)
{
    // Copied before the change and held by value in the closure, since the name passed in need not
    // outlive this call.
    const QString old = pageLabelFontName();
    if (plat::UndoManager* um = undoManager())
        um->registerUndo(this, [this, old] { undoableSetPageLabelFontName(old); });
    setPageLabelFontName(name);
    setCanvasNeedsDisplay();
}

// ---- canvas hooks ------------------------------------------------------------------------

void PDFVarnelDocument::setCanvasHooks(CanvasHooks hooks)
{
    // Replaces all the hooks at once; empty ones detach the canvas. A hook copied by another call
    // just before may still run after this returns, so what the hooks refer to has to allow for
    // that.
    std::lock_guard lock(m_mutex);
    m_canvas = std::move(hooks);
}

bool PDFVarnelDocument::hasPreviewCanvas() const
{
    std::lock_guard lock(m_mutex);
    // The display box hook alone stands for the canvas, so a canvas that sets only other hooks
    // counts as none.
    return bool(m_canvas.displayBox);
}

// The hook is copied under the mutex and called after its release, so it may itself read this
// document's settings or set new hooks. The other hook callers below work the same way. Without a
// canvas the answer is the media box.
plat::PDFDisplayBox PDFVarnelDocument::canvasDisplayBox() const
{
    std::function<plat::PDFDisplayBox()> f;
    {
        std::lock_guard lock(m_mutex);
        f = m_canvas.displayBox;
    }
    return f ? f() : plat::PDFDisplayBox::Media;
}

double PDFVarnelDocument::canvasScaleFactor() const
{
    std::function<double()> f;
    {
        std::lock_guard lock(m_mutex);
        f = m_canvas.scaleFactor;
    }
    // Without a canvas the scale is 1, which leaves sizes unchanged for callers that multiply or
    // divide by it.
    return f ? f() : 1.0;
}

void PDFVarnelDocument::layoutDocumentView()
{
    std::function<void()> f;
    {
        std::lock_guard lock(m_mutex);
        f = m_canvas.layoutDocumentView;
    }
    if (f)
        f();
}

void PDFVarnelDocument::setCanvasNeedsDisplay()
{
    std::function<void()> f;
    {
        std::lock_guard lock(m_mutex);
        f = m_canvas.setNeedsDisplay;
    }
    if (f)
        f();
}

void PDFVarnelDocument::refreshLayouts()
{
    // The layout runs later on the main thread, when this document may already be gone. The
    // guarded pointer is null by then and the call is dropped.
    QPointer<PDFVarnelDocument> self(this);
    plat::Dispatch::mainAsync([self] {
        if (self)
            self->layoutDocumentView();
    });
}

VRL_PageObject* PDFVarnelDocument::textBoxBeingEdited() const
{
    std::function<VRL_PageObject*()> f;
    {
        std::lock_guard lock(m_mutex);
        f = m_canvas.textBoxBeingEdited;
    }
    // Null stands both for no text box being edited and for no canvas.
    return f ? f() : nullptr;
}

void PDFVarnelDocument::endEditingTextBox(VRL_PageObject& box)
{
    std::function<void(VRL_PageObject&)> f;
    {
        std::lock_guard lock(m_mutex);
        f = m_canvas.endEditingTextBox;
    }
    // Without a canvas there is no editing to end, and the box is left untouched.
    if (f)
        f(box);
}

bool PDFVarnelDocument::canvasShowsImposedDocument() const
{
    std::function<bool()> f;
    {
        std::lock_guard lock(m_mutex);
        f = m_canvas.showsImposedDocument;
    }
    // An unset hook counts as false, so a document without a canvas is taken to show its source
    // pages.
    return f && f();
}
