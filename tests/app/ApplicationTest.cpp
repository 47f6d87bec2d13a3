// The application class's filter of exceptions that reach the event loop.
#include "app/Application.h"

#include "platform/base/Log.h"

#include <gtest/gtest.h>

// Matching is exact, so a reason that differs by a single character is reported.
TEST(VRLApplication, FiltersOnlyTheKnownReasons)
{
    struct Case
    {
        const char* reason;
        bool filtered;
    };
    // The refused reasons are near misses: plus infinity for minus, one space for two, an added
    // full stop. An empty reason matches nothing.
    const Case cases[] = {
        { "this method is supposed to only be invoked on top level items", true },
        { "Constant is not finite!  That's illegal.  constant:-inf", true },
        { "Constant is not finite!  That's illegal.  constant:nan", true },
        { "Constant is not finite!  That's illegal.  constant:inf", false },
        { "Constant is not finite! That's illegal.  constant:nan", false },
        { "this method is supposed to only be invoked on top level items.", false },
        { "", false },
    };
    for (const Case& c : cases) {
        const QString reason = QString::fromLatin1(c.reason);
        EXPECT_EQ(VRL_Application::isFilteredReason(reason), c.filtered) << c.reason;
        // Made anew for each case, so the count of critical lines starts at zero.
        plat::LogCapture capture;
        EXPECT_EQ(
            VRL_Application::reportException(reason, QStringLiteral("description: ") + reason), c.filtered);
        // The filtered ones are one plain log line; the others are reported.
        EXPECT_EQ(capture.count(plat::LogLevel::Critical), c.filtered ? 0 : 1) << c.reason;
        // Filtered or not, the description must reach the log; filtering lowers the level and does
        // not hide the exception.
        EXPECT_TRUE(capture.contains(QStringLiteral("description: ") + reason));
    }
}
