// The system log: messages go through Qt's logging (qDebug/qInfo/qWarning/
// qCritical) under a named logging category ("varnel" unless told), so
// QT_LOGGING_RULES can filter them. LogCapture records messages for tests.
#pragma once

#include <QList>
#include <QString>

class QLoggingCategory;

namespace plat {

enum class LogLevel { Debug, Info, Warning, Critical };

class Log
{
public:
    static void debug(const QString& message, const char* category = "varnel");
    static void info(const QString& message, const char* category = "varnel");
    static void warning(const QString& message, const char* category = "varnel");
    static void critical(const QString& message, const char* category = "varnel");
    static void write(LogLevel level, const QString& message, const char* category = "varnel");

    // The category object for a name; made once and kept for the process.
    static const QLoggingCategory& category(const char* name);
};

// Records every Qt log message (ours and Qt's own) while it lives, on any
// thread. Captures nest: the innermost one records and the previous handler is
// restored on destruction. Messages are still passed on unless silenced.
class LogCapture
{
public:
    struct Entry
    {
        LogLevel level;
        QString category;
        QString message;
    };

    explicit LogCapture(bool passThrough = false);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QList<Entry> entries() const;
    // True when some message contains the text.
    bool contains(const QString& text) const;
    int count(LogLevel level) const;
    void clear();

    struct Impl;

private:
    Impl* d;
};

} // namespace plat
