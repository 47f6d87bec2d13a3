// Names the file that the PDF layer's log messages given on this thread are
// about, while it lives: "report.pdf: trying to repair broken xref". Nested
// subjects restore the outer one; an empty name leaves it in place.
#pragma once

#include <QString>

namespace plat::mu {

class LogSubject
{
public:
    explicit LogSubject(const QString& name);
    ~LogSubject();
    LogSubject(const LogSubject&) = delete;
    LogSubject& operator=(const LogSubject&) = delete;

private:
    const QString* m_previous;
    QString m_name;
};

} // namespace plat::mu
