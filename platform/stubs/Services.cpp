/*
 * Answers the updater, crash reporter and analytics calls from memory, through one object per
 * service, made when its shared() is first called. A BoolSetting's functions take precedence over
 * state kept here.
 */
#include "platform/stubs/Services.h"

#include <QCoreApplication>

namespace plat {

SoftwareUpdater& SoftwareUpdater::shared()
{
    static SoftwareUpdater updater;
    return updater;
}

bool SoftwareUpdater::automaticallyChecksForUpdates() const
{
    // Without a read function the fallback answers: false until a call without a write function
    // changes it.
    return m_setting.read ? m_setting.read() : m_fallback;
}

void SoftwareUpdater::setAutomaticallyChecksForUpdates(bool on)
{
    if (m_setting.write)
        m_setting.write(on);
    else
        m_fallback = on;
}

QString SoftwareUpdater::updatesMessage()
{
    return QCoreApplication::translate(
        "Localizable", "Updates of PDF Varnel come through your system's package manager.");
}

CrashReporter& CrashReporter::shared()
{
    static CrashReporter reporter;
    return reporter;
}

AnalyticsClient& AnalyticsClient::shared()
{
    static AnalyticsClient client;
    return client;
}

void AnalyticsClient::configure(const QString& accountName, const QString& developerSecret)
{
    // Each call decides anew, so a later one with either string empty clears the flag.
    m_configured = !accountName.isEmpty() && !developerSecret.isEmpty();
}

void AnalyticsClient::fireEvent(const QString& name, bool oneTimeOnly, const BoolSetting& firedSetting)
{
    // An event already marked is dropped before the count and the log.
    if (oneTimeOnly && firedSetting.read && firedSetting.read())
        return;
    ++m_events;
    if (oneTimeOnly && firedSetting.write)
        firedSetting.write(true);
    if (m_log)
        m_log(QStringLiteral("event recorded locally: %1").arg(name));
}

} // namespace plat
