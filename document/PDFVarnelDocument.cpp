#include "document/PDFVarnelDocument.h"

#include "app/services/FactoryDefaults.h"
#include "model/ClassSubstitution.h"
#include "model/PagePersistence.h"
#include "model/VRL_PDFDocument.h"
#include "platform/base/Dispatch.h"
#include "platform/pdf/Engine.h"
#include "platform/store/UserDefaults.h"
#include "platform/undo/UndoManager.h"

#include <QMutexLocker>
#include <QPointer>
#include <QUuid>
#include <mutex>

struct PDFVarnelDocument::Settings
{
    // grid
    bool showGrid = false;
    bool gridOnTop = false;
    bool snapToGrid = false;
    QPointF gridOffset;
    QSizeF gridSize;
    qulonglong gridStepsHorizontal = 0;
    qulonglong gridStepsVertical = 0;
    QColor gridStepColor;
    QColor gridSizeColor;
    // marks and bars
    QColor bleedMarkColor;
    QColor trimMarkColor;
    QColor registrationMarkColor;
    bool drawsColorsBar = false;
    QList<QColor> colorBarColors;
    bool drawsGraysBar = false;
    QList<QColor> grayBarColors;
    double tintBarSquareSize = 0;
    double tintBarMarkGap = 0;
    double tintBarPageGap = 0;
    bool drawsBleedMarks = false;
    bool drawsCenterBleedMarks = false;
    double bleedMarkHorizontalLength = 0;
    double bleedMarkVerticalLength = 0;
    double bleedMarkHorizontalGap = 0;
    double bleedMarkVerticalGap = 0;
    double bleedMarkHorizontalInset = 0;
    double bleedMarkVerticalInset = 0;
    bool drawsTrimMarks = false;
    bool drawsCenterTrimMarks = false;
    double trimMarkHorizontalLength = 0;
    double trimMarkVerticalLength = 0;
    double trimMarkHorizontalGap = 0;
    double trimMarkVerticalGap = 0;
    double trimMarkHorizontalInset = 0;
    double trimMarkVerticalInset = 0;
    bool drawsRegistrationMarks = false;
    double registrationMarkInnerCircleDiameter = 0;
    double registrationMarkOuterCircleDiameter = 0;
    double registrationMarkCrosshairLength = 0;
    double registrationMarkPageGap = 0;
    double registrationMarkTrimMarkGap = 0;
    bool fillsRegistrationMarksInnerCircle = false;
    quint64 drawnRegistrationMarks = 0;
    // page labels
    qint64 pageLabelMode = 0;
    QString pageLabelFontName;
    double pageLabelFontSize = 0;
    quint64 pageLabelEvenPagesJustification = 0;
    quint64 pageLabelOddPagesJustification = 0;
    double pageLabelHorizontalMargin = 0;
    double pageLabelVerticalMargin = 0;
    double pageLabelOpacity = 0;
    // watermarks
    QList<std::shared_ptr<VRL_Watermark>> watermarks;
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
    const char* name;
    const char* key;
    double PDFVarnelDocument::Settings::*field;
};

} // namespace

// Defined outside the anonymous namespace: it names the private Settings.
static const Geometry* geometryTable(size_t* count)
{
    using S = PDFVarnelDocument::Settings;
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

PDFVarnelDocument::PDFVarnelDocument(plat::UserDefaults& defaults, QObject* parent)
    : plat::Document(parent)
    , m_s(std::make_unique<Settings>())
{
    initialize();
    m_sessionID = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    loadSettings(defaults);
}

PDFVarnelDocument::~PDFVarnelDocument()
{
    // A find in note texts reports to this document from its own thread.
    if (m_pdf) {
        m_pdf->cancelFindAnnotationString();
        m_pdf->waitForFindInAnnotations();
    }
    if (m_pdf && m_pdf->delegate() == this)
        m_pdf->setDelegate(nullptr);
    if (undoManager())
        undoManager()->removeAllActionsWithTarget(this);
}

void PDFVarnelDocument::loadSettings(plat::UserDefaults& d)
{
    const auto colour = [&](const char* key) { return d.colorFor(QString::fromLatin1(key), QColor()); };
    const auto real = [&](const char* key) { return double(d.floatFor(QString::fromLatin1(key))); };
    const auto flag = [&](const char* key) { return d.boolFor(QString::fromLatin1(key)); };
    QMutexLocker lock(&m_mutex);
    Settings& s = *m_s;
    // Grid.
    s.showGrid = flag("ShowGrid");
    s.gridOnTop = flag("GridOnTop");
    s.snapToGrid = flag("SnapToGrid");
    s.gridOffset = d.pointFor(QStringLiteral("GridOffset"));
    s.gridSize = d.sizeFor(QStringLiteral("GridSize"));
    s.gridStepsHorizontal
        = qulonglong(std::max<qint64>(0, d.integerFor(QStringLiteral("GridStepsHorizontal"))));
    s.gridStepsVertical = qulonglong(std::max<qint64>(0, d.integerFor(QStringLiteral("GridStepsVertical"))));
    s.gridStepColor = colour("GridStepColor");
    s.gridSizeColor = colour("GridSizeColor");
    // Mark colours and bars.
    s.bleedMarkColor = colour("BleedMarkColor");
    s.trimMarkColor = colour("CropMarkColor");
    s.registrationMarkColor = colour("RegistrationMarkColor");
    s.drawsColorsBar = flag("DrawsColorBar");
    s.colorBarColors.clear();
    for (int i = 1; i <= 12; ++i)
        s.colorBarColors << colour(QStringLiteral("ColorBarColor%1").arg(i).toLatin1().constData());
    s.drawsGraysBar = flag("DrawsGrayBar");
    s.grayBarColors.clear();
    for (int i = 1; i <= 11; ++i)
        s.grayBarColors << colour(QStringLiteral("GrayBarColor%1").arg(i).toLatin1().constData());
    size_t n = 0;
    const Geometry* table = geometryTable(&n);
    for (size_t i = 0; i < n; ++i)
        s.*(table[i].field) = real(table[i].key);
    s.drawsBleedMarks = flag("DrawsBleedMarks");
    s.drawsCenterBleedMarks = flag("DrawsCenterBleedMarks");
    s.drawsTrimMarks = flag("DrawsTrimMarks");
    s.drawsCenterTrimMarks = flag("DrawsCenterTrimMarks");
    s.drawsRegistrationMarks = flag("DrawsRegistrationMarks");
    // Read as a number cut to a whole one: 0.5 is NO.
    s.fillsRegistrationMarksInnerCircle
        = qint64(d.floatFor(QStringLiteral("RegistrationMarkFillInnerCircle"))) != 0;
    s.drawnRegistrationMarks = 0;
    for (int bit = 0; bit < 12; ++bit)
        if (flag(kRegistrationMarkKeys[bit]))
            s.drawnRegistrationMarks |= quint64(1) << bit;
    // Page labels.
    s.pageLabelFontName = d.stringFor(QStringLiteral("PageLabelFontName"));
    s.pageLabelFontSize = real("PageLabelFontSize");
    s.pageLabelEvenPagesJustification
        = quint64(std::max<qint64>(0, d.integerFor(QStringLiteral("PageLabelEvenPagesJustification"))));
    s.pageLabelOddPagesJustification
        = quint64(std::max<qint64>(0, d.integerFor(QStringLiteral("PageLabelOddPagesJustification"))));
    s.watermarks.clear();
}

// ---- the PDF document --------------------------------------------------------------

std::shared_ptr<VRL_PDFDocument> PDFVarnelDocument::sourcePDFDocument() const
{
    QMutexLocker lock(&m_mutex);
    return m_pdf;
}

void PDFVarnelDocument::setSourcePDFDocument(std::shared_ptr<VRL_PDFDocument> document)
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_pdf && m_pdf != document && m_pdf->delegate() == this)
            m_pdf->setDelegate(nullptr);
        m_pdf = std::move(document);
        if (m_pdf)
            m_pdf->setDelegate(this);
    }
    rebuildPageIndexes();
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
    return plat::Engine::hasAnnotationClass(name) ? name : platformClass;
}

// ---- settings ---------------------------------------------------------------------------

#define VRL_SETTING(Type, getter, setter, field, signal)                                                     \
    Type PDFVarnelDocument::getter() const                                                                   \
    {                                                                                                        \
        QMutexLocker lock(&m_mutex);                                                                         \
        return m_s->field;                                                                                   \
    }                                                                                                        \
    void PDFVarnelDocument::setter(Type value)                                                               \
    {                                                                                                        \
        {                                                                                                    \
            QMutexLocker lock(&m_mutex);                                                                     \
            if (m_s->field == value)                                                                         \
                return;                                                                                      \
            m_s->field = value;                                                                              \
        }                                                                                                    \
        emit signal();                                                                                       \
    }

VRL_SETTING(bool, showGrid, setShowGrid, showGrid, gridChanged)
VRL_SETTING(bool, gridOnTop, setGridOnTop, gridOnTop, gridChanged)
VRL_SETTING(bool, snapToGrid, setSnapToGrid, snapToGrid, gridChanged)
VRL_SETTING(qulonglong, gridStepsHorizontal, setGridStepsHorizontal, gridStepsHorizontal, gridChanged)
VRL_SETTING(qulonglong, gridStepsVertical, setGridStepsVertical, gridStepsVertical, gridChanged)
VRL_SETTING(bool, drawsBleedMarks, setDrawsBleedMarks, drawsBleedMarks, marksChanged)
VRL_SETTING(bool, drawsTrimMarks, setDrawsTrimMarks, drawsTrimMarks, marksChanged)
VRL_SETTING(bool, drawsRegistrationMarks, setDrawsRegistrationMarks, drawsRegistrationMarks, marksChanged)
VRL_SETTING(bool, drawsColorsBar, setDrawsColorsBar, drawsColorsBar, marksChanged)
VRL_SETTING(bool, drawsGraysBar, setDrawsGraysBar, drawsGraysBar, marksChanged)
VRL_SETTING(bool, drawsCenterBleedMarks, setDrawsCenterBleedMarks, drawsCenterBleedMarks, marksChanged)
VRL_SETTING(bool, drawsCenterTrimMarks, setDrawsCenterTrimMarks, drawsCenterTrimMarks, marksChanged)
VRL_SETTING(bool, fillsRegistrationMarksInnerCircle, setFillsRegistrationMarksInnerCircle,
    fillsRegistrationMarksInnerCircle, marksChanged)
VRL_SETTING(quint64, drawnRegistrationMarks, setDrawnRegistrationMarks, drawnRegistrationMarks, marksChanged)
VRL_SETTING(double, pageLabelHorizontalMargin, setPageLabelHorizontalMargin, pageLabelHorizontalMargin,
    pageLabelSettingsChanged)
VRL_SETTING(double, pageLabelVerticalMargin, setPageLabelVerticalMargin, pageLabelVerticalMargin,
    pageLabelSettingsChanged)
VRL_SETTING(double, pageLabelFontSize, setPageLabelFontSize, pageLabelFontSize, pageLabelSettingsChanged)
VRL_SETTING(double, pageLabelOpacity, setPageLabelOpacity, pageLabelOpacity, pageLabelSettingsChanged)
VRL_SETTING(quint64, pageLabelOddPagesJustification, setPageLabelOddPagesJustification,
    pageLabelOddPagesJustification, pageLabelSettingsChanged)
VRL_SETTING(quint64, pageLabelEvenPagesJustification, setPageLabelEvenPagesJustification,
    pageLabelEvenPagesJustification, pageLabelSettingsChanged)
#undef VRL_SETTING

#define VRL_SETTING_REF(Type, getter, setter, field, signal)                                                 \
    Type PDFVarnelDocument::getter() const                                                                   \
    {                                                                                                        \
        QMutexLocker lock(&m_mutex);                                                                         \
        return m_s->field;                                                                                   \
    }                                                                                                        \
    void PDFVarnelDocument::setter(const Type& value)                                                        \
    {                                                                                                        \
        {                                                                                                    \
            QMutexLocker lock(&m_mutex);                                                                     \
            if (m_s->field == value)                                                                         \
                return;                                                                                      \
            m_s->field = value;                                                                              \
        }                                                                                                    \
        emit signal();                                                                                       \
    }

VRL_SETTING_REF(QSizeF, gridSize, setGridSize, gridSize, gridChanged)
VRL_SETTING_REF(QPointF, gridOffset, setGridOffset, gridOffset, gridChanged)
VRL_SETTING_REF(QColor, gridStepColor, setGridStepColor, gridStepColor, gridChanged)
VRL_SETTING_REF(QColor, gridSizeColor, setGridSizeColor, gridSizeColor, gridChanged)
VRL_SETTING_REF(QString, pageLabelFontName, setPageLabelFontName, pageLabelFontName, pageLabelSettingsChanged)
VRL_SETTING_REF(QColor, bleedMarkColor, setBleedMarkColor, bleedMarkColor, marksChanged)
VRL_SETTING_REF(QColor, trimMarkColor, setTrimMarkColor, trimMarkColor, marksChanged)
VRL_SETTING_REF(QColor, registrationMarkColor, setRegistrationMarkColor, registrationMarkColor, marksChanged)
VRL_SETTING_REF(QList<QColor>, colorBarColors, setColorBarColors, colorBarColors, marksChanged)
VRL_SETTING_REF(QList<QColor>, grayBarColors, setGrayBarColors, grayBarColors, marksChanged)
#undef VRL_SETTING_REF

qint64 PDFVarnelDocument::pageLabelMode() const
{
    QMutexLocker lock(&m_mutex);
    return m_s->pageLabelMode;
}

void PDFVarnelDocument::setPageLabelMode(int mode)
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_s->pageLabelMode == mode)
            return;
        m_s->pageLabelMode = mode;
    }
    emit pageLabelSettingsChanged();
}

void PDFVarnelDocument::setDrawPagesMirrored(bool on)
{
    if (m_drawPagesMirrored.exchange(on) != on)
        emit renderingChanged();
}

QList<std::shared_ptr<VRL_Watermark>> PDFVarnelDocument::watermarks() const
{
    QMutexLocker lock(&m_mutex);
    return m_s->watermarks;
}

void PDFVarnelDocument::setWatermarks(const QList<std::shared_ptr<VRL_Watermark>>& watermarks)
{
    {
        QMutexLocker lock(&m_mutex);
        m_s->watermarks = watermarks;
    }
    emit watermarksChanged();
}

#define VRL_GEOMETRY_GETTER(name)                                                                            \
    double PDFVarnelDocument::name() const                                                                   \
    {                                                                                                        \
        QMutexLocker lock(&m_mutex);                                                                         \
        return m_s->name;                                                                                    \
    }
VRL_GEOMETRY_GETTER(bleedMarkHorizontalGap)
VRL_GEOMETRY_GETTER(bleedMarkVerticalGap)
VRL_GEOMETRY_GETTER(bleedMarkHorizontalLength)
VRL_GEOMETRY_GETTER(bleedMarkVerticalLength)
VRL_GEOMETRY_GETTER(bleedMarkHorizontalInset)
VRL_GEOMETRY_GETTER(bleedMarkVerticalInset)
VRL_GEOMETRY_GETTER(trimMarkHorizontalGap)
VRL_GEOMETRY_GETTER(trimMarkVerticalGap)
VRL_GEOMETRY_GETTER(trimMarkHorizontalLength)
VRL_GEOMETRY_GETTER(trimMarkVerticalLength)
VRL_GEOMETRY_GETTER(trimMarkHorizontalInset)
VRL_GEOMETRY_GETTER(trimMarkVerticalInset)
VRL_GEOMETRY_GETTER(registrationMarkCrosshairLength)
VRL_GEOMETRY_GETTER(registrationMarkInnerCircleDiameter)
VRL_GEOMETRY_GETTER(registrationMarkOuterCircleDiameter)
VRL_GEOMETRY_GETTER(registrationMarkTrimMarkGap)
VRL_GEOMETRY_GETTER(registrationMarkPageGap)
VRL_GEOMETRY_GETTER(tintBarSquareSize)
VRL_GEOMETRY_GETTER(tintBarMarkGap)
VRL_GEOMETRY_GETTER(tintBarPageGap)
#undef VRL_GEOMETRY_GETTER

bool PDFVarnelDocument::setMarkGeometry(const QString& name, double value)
{
    size_t n = 0;
    const Geometry* table = geometryTable(&n);
    for (size_t i = 0; i < n; ++i) {
        if (name == QLatin1String(table[i].name)) {
            {
                QMutexLocker lock(&m_mutex);
                m_s.get()->*(table[i].field) = value;
            }
            emit marksChanged();
            return true;
        }
    }
    return false;
}

double PDFVarnelDocument::finishingMarksLineWidth() const
{
    return double(plat::UserDefaults::standard().floatFor(QStringLiteral("FinishingMarksLineWidth")));
}

void PDFVarnelDocument::setGridSizeHorizontal(double v)
{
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
    registerSetting(int(pageLabelMode()), &PDFVarnelDocument::undoableSetPageLabelMode);
    setPageLabelMode(mode);
    setCanvasNeedsDisplay();
}

void PDFVarnelDocument::undoableSetPageLabelFontName(const QString& name)
{
    const QString old = pageLabelFontName();
    if (plat::UndoManager* um = undoManager())
        um->registerUndo(this, [this, old] { undoableSetPageLabelFontName(old); });
    setPageLabelFontName(name);
    setCanvasNeedsDisplay();
}

// ---- canvas hooks ------------------------------------------------------------------------

void PDFVarnelDocument::setCanvasHooks(CanvasHooks hooks)
{
    QMutexLocker lock(&m_mutex);
    m_canvas = std::move(hooks);
}

bool PDFVarnelDocument::hasPreviewCanvas() const
{
    QMutexLocker lock(&m_mutex);
    return bool(m_canvas.displayBox);
}

plat::PDFDisplayBox PDFVarnelDocument::canvasDisplayBox() const
{
    std::function<plat::PDFDisplayBox()> f;
    {
        QMutexLocker lock(&m_mutex);
        f = m_canvas.displayBox;
    }
    return f ? f() : plat::PDFDisplayBox::Media;
}

double PDFVarnelDocument::canvasScaleFactor() const
{
    std::function<double()> f;
    {
        QMutexLocker lock(&m_mutex);
        f = m_canvas.scaleFactor;
    }
    return f ? f() : 1.0;
}

void PDFVarnelDocument::layoutDocumentView()
{
    std::function<void()> f;
    {
        QMutexLocker lock(&m_mutex);
        f = m_canvas.layoutDocumentView;
    }
    if (f)
        f();
}

void PDFVarnelDocument::setCanvasNeedsDisplay()
{
    std::function<void()> f;
    {
        QMutexLocker lock(&m_mutex);
        f = m_canvas.setNeedsDisplay;
    }
    if (f)
        f();
}

void PDFVarnelDocument::refreshLayouts()
{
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
        QMutexLocker lock(&m_mutex);
        f = m_canvas.textBoxBeingEdited;
    }
    return f ? f() : nullptr;
}

void PDFVarnelDocument::endEditingTextBox(VRL_PageObject& box)
{
    std::function<void(VRL_PageObject&)> f;
    {
        QMutexLocker lock(&m_mutex);
        f = m_canvas.endEditingTextBox;
    }
    if (f)
        f(box);
}

bool PDFVarnelDocument::canvasShowsImposedDocument() const
{
    std::function<bool()> f;
    {
        QMutexLocker lock(&m_mutex);
        f = m_canvas.showsImposedDocument;
    }
    return f && f();
}
