/*
 * Blocks a background thread on the core's condition until checkMayStart is set or maxWait runs
 * out; without a core it returns at once.
 */
#include "platform/pdf/FirstPageRead.h"

#include "platform/pdf/MuPDF.h"
#include "platform/pdf/PDFDocument.h"

#include <mutex>

namespace plat {

void waitForFirstPageRead(const PDFDocument& document, std::chrono::milliseconds maxWait)
{
    const std::shared_ptr<mu::DocCore> core = document.core();
    if (!core)
        return;
    std::unique_lock l(core->checkMutex);
    core->checkWake.wait_for(l, maxWait, [&] { return core->checkMayStart; });
}

} // namespace plat
