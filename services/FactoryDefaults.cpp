/*
 * Builds the table of factory settings and registers it once per run with the settings store. The
 * table is first made as plain variants, then registrationDictionary converts it to property-list
 * values, encoding colours on the way. The measurement system is read once, before registration,
 * and picks the unit and grid values.
 */
#include "services/FactoryDefaults.h"

#include "platform/store/ColorCodec.h"
#include "platform/store/UserDefaults.h"

#include <QColor>

namespace {

// Alpha is fixed at 1, so translucent colours have to be built without this helper.
QColor rgb(double r, double g, double b)
{
    return QColor::fromRgbF(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), 1.0f);
}

} // namespace

// Keys are matched as exact text, including case, and inserting a key twice keeps the later value.
QVariantMap VRL_UserDefaults::factoryDefaults(bool inches)
{
    QVariantMap d;
    // These helpers fix the stored type of each value, which a plain literal would leave to C++
    // conversion rules. Choose the helper by the type the entry should have: integer stores 64
    // bits, int32 stores 32, and real stores a float, not a double.
    auto boolean = [&](const char* key, bool v) { d.insert(QString::fromLatin1(key), v); };
    auto integer = [&](const char* key, qint64 v) {
        d.insert(QString::fromLatin1(key), QVariant::fromValue<qint64>(v));
    };
    auto int32 = [&](const char* key, qint32 v) {
        d.insert(QString::fromLatin1(key), QVariant::fromValue<qint32>(v));
    };
    auto real = [&](const char* key, float v) {
        d.insert(QString::fromLatin1(key), QVariant::fromValue<float>(v));
    };
    auto string
        = [&](const char* key, const char* v) { d.insert(QString::fromLatin1(key), QString::fromLatin1(v)); };
    auto colour = [&](const char* key, const QColor& v) { d.insert(QString::fromLatin1(key), v); };

    const QColor black = rgb(0, 0, 0);

    // Start-up, windows and units
    boolean("ShowWelcomeScreenUponStartup", true);
    // VRL_AppServices::setupFormatters passes this code to TQUnitTypeFromCode, so the numbers have
    // to stay in step with that function.
    integer("PreferredUnits", inches ? 3 : 2);
    boolean("ShowLeftSideListsWhenOpeningDocument", true);
    boolean("ShowStatusbarOnNewDocumentWindows", true);
    boolean("AutoHideToolbarInFullscreenMode", false);
    int32("ListBackgroundColorTheme", 1);

    // Drawing objects and text boxes
    boolean("UnrotateObjectsWhenAdded", true);
    string("DefaultTextBoxFontName", "Helvetica");
    integer("DefaultTextBoxFontSize", 12);
    integer("DefaultTextBoxStrokeStyle", 0);
    colour("DefaultTextBoxBorderColor", black);
    real("DefaultTextBoxBorderWidth", 0.5f);

    // Annotations
    boolean("UserNameStampAnnotationChanges", true);
    boolean("TimeStampAnnotationChanges", true);
    boolean("VRL_AskUserAboutAppearanceStreamRemoval", true);

    // Printer's marks and colour bars
    colour("CropMarkColor", black);
    colour("BleedMarkColor", black);
    colour("RegistrationMarkColor", black);
    boolean("DrawsColorBar", false);
    // The array length, the loop bound below and the numbered keys belong together; adding a
    // colour means changing the first two.
    const QColor colorBar[12]
        = { rgb(1, 1, 0), rgb(1, 0, 0), rgb(0, 1, 0), rgb(0, 0, 1), rgb(0, 1, 1), rgb(1, 0, 1), rgb(0, 0, 0),
              rgb(0.5, 0, 0.5), rgb(1, 0.5, 0), rgb(0.6, 0.4, 0.2), rgb(0.5, 0.5, 0.5), rgb(0.6, 1, 0.8) };
    // Keys count from 1 while the array counts from 0, so the first colour is stored under
    // "ColorBarColor1".
    for (int i = 0; i < 12; ++i)
        d.insert(QStringLiteral("ColorBarColor%1").arg(i + 1), colorBar[i]);
    boolean("DrawsGrayBar", false);
    // Runs from black to white in eleven even steps: "GrayBarColor1" is 0, "GrayBarColor6" is 0.5
    // and "GrayBarColor11" is 1. Dividing by 10.0 matters, since integer division would give 0 for
    // all but the last.
    for (int i = 0; i < 11; ++i)
        d.insert(QStringLiteral("GrayBarColor%1").arg(i + 1), rgb(i / 10.0, i / 10.0, i / 10.0));
    real("TintBarSquareSize", 10.0f);
    real("TintBarMarkGap", 5.0f);
    real("TintBarPageGap", 7.5f);
    boolean("DrawsTrimMarks", false);
    boolean("TrimMarksManual", false);
    real("TrimMarkHorizontalLength", 15.0f);
    real("TrimMarkVerticalLength", 15.0f);
    real("TrimMarkHorizontalGap", 5.0f);
    real("TrimMarkVerticalGap", 5.0f);
    real("TrimMarkHorizontalInset", 0.0f);
    real("TrimMarkVerticalInset", 0.0f);
    boolean("DrawsCenterTrimMarks", false);
    boolean("ForcesInnerTrimMarks", false);
    boolean("DrawsBleedMarks", false);
    boolean("BleedMarksManual", false);
    real("BleedMarkHorizontalLength", 15.0f);
    real("BleedMarkVerticalLength", 15.0f);
    real("BleedMarkHorizontalGap", 0.0f);
    real("BleedMarkVerticalGap", 0.0f);
    real("BleedMarkHorizontalInset", 0.0f);
    real("BleedMarkVerticalInset", 0.0f);
    boolean("DrawsCenterBleedMarks", false);
    boolean("ForcesInnerBleedMarks", false);
    boolean("DrawsRegistrationMarks", false);
    real("RegistrationMarkInnerCircleDiameter", 5.0f);
    real("RegistrationMarkOuterCircleDiameter", 10.0f);
    real("RegistrationMarkCrosshairLength", 15.0f);
    real("registrationMarkPageGap", 5.0f);
    real("registrationMarkCropMarkGap", 5.0f);
    boolean("TopLeftRegistrationMark", true);
    boolean("TopCenterRegistrationMark", false);
    boolean("TopRightRegistrationMark", true);
    boolean("RightTopRegistrationMark", true);
    boolean("RightCenterRegistrationMark", false);
    boolean("RightBottomRegistrationMark", true);
    boolean("BottomRightRegistrationMark", true);
    boolean("BottomCenterRegistrationMark", false);
    boolean("BottomLeftRegistrationMark", true);
    boolean("LeftBottomRegistrationMark", true);
    boolean("LeftCenterRegistrationMark", false);
    boolean("LeftTopRegistrationMark", true);
    boolean("RegistrationMarkFillInnerCircle", true);
    real("FinishingMarksLineWidth", 2.0f);
    boolean("WarnAboutPaperSizeMismatch", true);

    // Grid
    boolean("ShowGrid", false);
    boolean("GridOnTop", true);
    boolean("SnapToGrid", false);
    string("GridOffset", "{0, 0}");
    // The size is in points: 72 make an inch, and 72 / 2.54 = 28.346 make a centimetre. It is
    // stored as text in braces, and the step counts below depend on the same flag.
    string("GridSize", inches ? "{72, 72}" : "{28.346, 28.346}");
    integer("GridStepsHorizontal", inches ? 4 : 2);
    integer("GridStepsVertical", inches ? 4 : 2);
    // Built directly because it needs an alpha of 0.5.
    QColor lightGrey = QColor::fromRgbF(2.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f, 0.5f);
    colour("GridStepColor", lightGrey);
    colour("GridSizeColor", QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.76f));

    // Page labels
    string("PageLabelFontName", "Helvetica");
    real("PageLabelFontSize", 12.0f);
    integer("PageLabelEvenPagesJustification", 2);
    integer("PageLabelOddPagesJustification", 2);

    // Pages, export and measurements
    boolean("VRL_ShowStandardPageResizingAlertSheet", true);
    boolean("VRL_AppendFirstPageOfNextOutline", true);
    boolean("VRL_IgnoreFileNameSafetyWhenSaving", false);
    real("VRL_MeasurementsScaleLHS", 1.0f);
    real("VRL_MeasurementsScaleRHS", 1.0f);

    // OCR and scanning
    integer("VRL_OCRSelectionScope", 2);
    // The list is stored as a single value, and its item is made a qint64 explicitly so that it
    // has the same type as the entries made by integer.
    d.insert(
        QStringLiteral("VRL_OCRDisplayBoxesToRecognize"), QVariantList { QVariant::fromValue<qint64>(0) });
    boolean("VRL_OCRAllowCorrections", true);
    integer("VRL_OCRTarget", 0);
    d.insert(QStringLiteral("VRL_OCRActiveLanguages"), QVariantList { QStringLiteral("eng") });
    boolean("VRL_OCRAutoDeskewBeforeOCR", false);
    integer("VRL_OCRPrepBackgroundThreshold", 128);
    integer("VRL_OCRPrepContrast", 0);
    real("VRL_OCRPrepGamma", 1.0f);
    boolean("VRL_ScanAutoDeskew;", true);
    int32("VRL_OCRTargetDPIFactor", 1);
    integer("VRL_OCRAffectedPages", 0);

    return d;
}

plat::PlistDict VRL_UserDefaults::registrationDictionary(bool measuresInInches)
{
    plat::PlistDict dict;
    const QVariantMap table = factoryDefaults(measuresInInches);
    for (auto it = table.begin(); it != table.end(); ++it) {
        const QVariant& v = it.value();
        // Colours stay QColor in the table and are encoded only here. Every other entry goes
        // through fromVariant, so a new kind of value needs either support there or a branch of
        // its own.
        if (v.typeId() == QMetaType::QColor)
            dict.insert(it.key(), plat::PlistValue(plat::ColorCodec::toData(v.value<QColor>())));
        else
            dict.insert(it.key(), plat::PlistValue::fromVariant(v));
    }
    return dict;
}

#include <atomic>

namespace {
std::atomic_bool s_registered { false };
}

// Only the exact text "Inches" counts; any other value, or none, selects the metric defaults.
bool VRL_UserDefaults::measuresInInches()
{
    return plat::UserDefaults::standard().stringFor(QStringLiteral("AppleMeasurementUnits"))
        == QLatin1String("Inches");
}

void VRL_UserDefaults::setupUserDefaults()
{
    // The exchange sets the flag and returns its old value in one atomic step, so just one caller
    // gets past it even when several threads arrive together.
    if (s_registered.exchange(true))
        return;
    plat::UserDefaults& defaults = plat::UserDefaults::standard();
    // The measurement system is read here, before the factory values go in, and the choice holds
    // for the rest of the run: a later change of the setting doesn't alter the registered values.
    defaults.registerDefaults(registrationDictionary(measuresInInches()));
}

// Clears only the flag and leaves registered values where they are. The next setupUserDefaults
// call then reads the measurement system again and registers a new table.
void VRL_UserDefaults::resetRegistrationForTesting()
{
    s_registered = false;
}
