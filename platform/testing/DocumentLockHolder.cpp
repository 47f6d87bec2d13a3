#include "platform/testing/DocumentLockHolder.h"

#include "platform/pdf/PDFDocument.h"

#include <chrono>

namespace plat::testing {

DocumentLockHolder::DocumentLockHolder(std::shared_ptr<PDFDocument> document, int limitMs)
    : m_document(std::move(document))
    , m_limitMs(limitMs)
{
    // setPageSetup() runs the set-up on every page already made, under the
    // document lock, on the calling thread.
    m_thread = std::thread([this] {
        m_document->setPageSetup([this](PDFPage&) {
            std::unique_lock l(m_m);
            if (m_held)
                return;
            m_held = true;
            m_cv.notify_all();
            if (!m_cv.wait_for(l, std::chrono::milliseconds(m_limitMs), [this] { return m_release; }))
                m_byLimit = true;
        });
        // A document without a page made is not held: the wait below ends.
        std::lock_guard l(m_m);
        m_held = true;
        m_cv.notify_all();
    });
    std::unique_lock l(m_m);
    m_cv.wait(l, [this] { return m_held; });
}

DocumentLockHolder::~DocumentLockHolder()
{
    release();
    m_thread.join();
    m_document->setPageSetup({});
}

void DocumentLockHolder::release()
{
    std::lock_guard l(m_m);
    m_release = true;
    m_cv.notify_all();
}

bool DocumentLockHolder::releasedByLimit() const
{
    std::lock_guard l(m_m);
    return m_byLimit;
}

} // namespace plat::testing
