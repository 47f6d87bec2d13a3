// Holding back the stamps that annotation changes take from the settings
// ("UserNameStampAnnotationChanges", "TimeStampAnnotationChanges"), for edits
// that are not to be signed with the user's name.
#pragma once

// While one lives, annotationDidChange stamps neither author nor date. Nests.
class VRL_SettingsStampsHeldBack
{
public:
    VRL_SettingsStampsHeldBack();
    ~VRL_SettingsStampsHeldBack();
    VRL_SettingsStampsHeldBack(const VRL_SettingsStampsHeldBack&) = delete;
    VRL_SettingsStampsHeldBack& operator=(const VRL_SettingsStampsHeldBack&) = delete;
    static bool active();
    // The same without a scope, for the two ends of an undo step.
    static void begin();
    static void end();
};
