// Counts beeps instead of sounding them while it lives (restores the previous
// beep handler when destroyed).
//
//   plat::FakeBeep beep;
//   controller.refusedCommand();
//   EXPECT_EQ(beep.count(), 1);
#pragma once

#include "platform/base/Beep.h"

#include <atomic>

namespace plat {

class FakeBeep
{
public:
    FakeBeep();
    ~FakeBeep();
    FakeBeep(const FakeBeep&) = delete;
    FakeBeep& operator=(const FakeBeep&) = delete;

    int count() const { return m_count.load(); }
    void reset() { m_count = 0; }

private:
    std::atomic<int> m_count { 0 };
    Beep::Handler m_previous;
};

} // namespace plat
