// VRL_UserDefaults: the factory value of every setting of the program,
// registered once per run in the user defaults' registration domain, so that
// a value the user stores always wins and nothing is written to the user's
// file. A new document copies most of these into its own settings.
#pragma once

#include "platform/store/PlistValue.h"

#include <QVariantMap>

class VRL_UserDefaults
{
public:
    VRL_UserDefaults() = delete;

    // Registers the whole table, once per run; later calls do nothing. The
    // inch-dependent values follow the global "AppleMeasurementUnits" setting
    // when one is stored, else the system locale's measurement system.
    static void setupUserDefaults();

    // The table itself. Value types: bool; qint64 ("integer"); int ("int",
    // 32 bits); float; QString (also the point and size strings); QColor
    // (stored as colour data when registered); QVariantList (arrays).
    static QVariantMap factoryDefaults(bool measuresInInches);

    // Whether the program measures in inches: "AppleMeasurementUnits" equal
    // to "Inches" when that key holds a value; otherwise the system locale.
    static bool measuresInInches();

    // The table as the registration domain holds it (colours as colour data).
    static plat::PlistDict registrationDictionary(bool measuresInInches);

    // For tests: allows setupUserDefaults() to register again.
    static void resetRegistrationForTesting();
};
