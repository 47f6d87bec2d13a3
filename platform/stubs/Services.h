// Stand-ins for services the platform's program linked in: the software
// updater, the crash reporter, the usage-analytics client and the
// move-to-Applications prompt. They keep the settings the program reads and
// writes and answer its calls, but they send nothing anywhere, start nothing
// and hold no secret: updates come through the system's package manager, and
// there is no Applications folder to move to.
#pragma once

#include <QString>

#include <functional>

namespace plat {

// A boolean setting kept by the program (in its user defaults).
struct BoolSetting
{
    std::function<bool()> read;
    std::function<void(bool)> write;
};

class SoftwareUpdater
{
public:
    static SoftwareUpdater& shared();

    void setAutomaticChecksSetting(BoolSetting setting) { m_setting = std::move(setting); }
    bool automaticallyChecksForUpdates() const;
    void setAutomaticallyChecksForUpdates(bool on);

    // A background check: nothing is fetched; counted for tests.
    void checkForUpdatesInBackground() { ++m_backgroundChecks; }
    int backgroundChecks() const { return m_backgroundChecks; }

    // What the "Check for Updates…" command tells the user.
    static QString updatesMessage();

private:
    BoolSetting m_setting;
    bool m_fallback = false;
    int m_backgroundChecks = 0;
};

class CrashReporter
{
public:
    static CrashReporter& shared();
    void configure(const QString& applicationIdentifier) { m_identifier = applicationIdentifier; }
    void start() { m_started = true; }
    bool isStarted() const { return m_started; }
    QString applicationIdentifier() const { return m_identifier; }

private:
    QString m_identifier;
    bool m_started = false;
};

class AnalyticsClient
{
public:
    static AnalyticsClient& shared();
    // Messages of the client go to this handler (the program discards them).
    void setLogHandler(std::function<void(const QString&)> handler) { m_log = std::move(handler); }
    // The account and secret come from the program's settings; only whether
    // they were given is kept, never the values.
    void configure(const QString& accountName, const QString& developerSecret);
    bool isConfigured() const { return m_configured; }
    // A one-time event is recorded as fired through `firedSetting`, so it is
    // "sent" once per installation; nothing leaves the machine.
    void fireEvent(const QString& name, bool oneTimeOnly, const BoolSetting& firedSetting = {});
    int eventsFired() const { return m_events; }

private:
    std::function<void(const QString&)> m_log;
    bool m_configured = false;
    int m_events = 0;
};

class MovePrompt
{
public:
    // There is no Applications folder to move into on this desktop: returns
    // false (nothing shown) whatever the "do not ask again" setting says.
    static bool offerToMoveToApplicationsFolderIfNeeded() { return false; }
};

} // namespace plat
