/*
 * Installs a counter as beep handler; nested instances must end in reverse order.
 */
#include "platform/testing/FakeBeep.h"

namespace plat {

FakeBeep::FakeBeep()
{
    m_previous = Beep::setHandler([this] { ++m_count; });
}

FakeBeep::~FakeBeep()
{
    Beep::setHandler(std::move(m_previous));
}

} // namespace plat
