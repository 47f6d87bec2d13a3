// Holds a document's lock on a thread of its own, as a long render would,
// until released: a page set-up that waits runs under the lock. The holder
// lets go by itself after a limit, so that a test whose code waits for the
// lock fails instead of hanging.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace plat {
class PDFDocument;
}

namespace plat::testing {

class DocumentLockHolder
{
public:
    // Returns once the lock is held (the document needs a page made; its
    // page set-up is replaced while held and removed afterwards).
    explicit DocumentLockHolder(std::shared_ptr<PDFDocument> document, int limitMs = 20000);
    ~DocumentLockHolder();
    DocumentLockHolder(const DocumentLockHolder&) = delete;
    DocumentLockHolder& operator=(const DocumentLockHolder&) = delete;

    void release();
    // Whether the limit passed before release() (code under test waited).
    bool releasedByLimit() const;

private:
    std::shared_ptr<PDFDocument> m_document;
    std::thread m_thread;
    mutable std::mutex m_m;
    std::condition_variable m_cv;
    bool m_held = false;
    bool m_release = false;
    bool m_byLimit = false;
    int m_limitMs;
};

} // namespace plat::testing
