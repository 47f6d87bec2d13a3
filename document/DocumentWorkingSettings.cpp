/*
 * Gives the print, export and measurement settings their values at window start: fixed ones for
 * printing, bitmap resolution and first page number, stored user defaults for text export and
 * measurement scale.
 */
#include "document/DocumentWorkingSettings.h"

#include "platform/store/UserDefaults.h"

void VRL_DocumentWorkingSettings::loadWindowStartValues(const plat::UserDefaults& d)
{
    printedPageScaling = 1;
    autoRotatePrintOut = true;
    exportBitmapDPIValue = 72;
    exportFirstPageNumberValue = 1;
    textExportFormat = d.integerFor(QStringLiteral("TextExportFormat"));
    textExportSelectionQualifier = d.integerFor(QStringLiteral("TextExportSelectionQualifier"));
    measurementScaleLHS = d.doubleFor(QStringLiteral("VRL_MeasurementsScaleLHS"));
    measurementScaleRHS = d.doubleFor(QStringLiteral("VRL_MeasurementsScaleRHS"));
}
