// The page view's back and forward lists: places left by navigation, newest
// last. Going somewhere new records where the view was and forgets the
// forward list; going back or forward trades the current place for the
// nearest recorded one. The back list keeps the latest `limit` places.
#pragma once

#include "platform/pdf/PDFDestination.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace plat {

class PDFNavigationHistory
{
public:
    explicit PDFNavigationHistory(size_t limit = 200)
        : m_limit(limit)
    {
    }

    bool canGoBack() const { return !m_back.empty(); }
    bool canGoForward() const { return !m_forward.empty(); }
    size_t backCount() const { return m_back.size(); }
    size_t forwardCount() const { return m_forward.size(); }

    // The view leaves `current` for a new place.
    void record(const PDFDestination& current);
    // The place to go back to (none when the list is empty); `current` goes
    // to the forward list.
    std::optional<PDFDestination> goBack(const PDFDestination& current);
    std::optional<PDFDestination> goForward(const PDFDestination& current);
    void clear();

private:
    size_t m_limit;
    std::vector<PDFDestination> m_back;
    std::vector<PDFDestination> m_forward;
};

} // namespace plat
