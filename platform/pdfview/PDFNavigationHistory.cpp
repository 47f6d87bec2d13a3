/*
 * Both lists are stacks, and a step back or forward moves one place across, so only recording can
 * make their combined length grow.
 */
#include "platform/pdfview/PDFNavigationHistory.h"

namespace plat {

void PDFNavigationHistory::record(const PDFDestination& current)
{
    if (m_limit == 0)
        return;
    m_back.push_back(current);
    // With a limit of 3, a fourth place drops the oldest. Trimming here is enough, since stepping
    // never exceeds this total.
    if (m_back.size() > m_limit)
        m_back.erase(m_back.begin());
    m_forward.clear();
}

std::optional<PDFDestination> PDFNavigationHistory::goBack(const PDFDestination& current)
{
    if (m_back.empty())
        return std::nullopt;
    PDFDestination d = m_back.back();
    m_back.pop_back();
    m_forward.push_back(current);
    return d;
}

std::optional<PDFDestination> PDFNavigationHistory::goForward(const PDFDestination& current)
{
    if (m_forward.empty())
        return std::nullopt;
    PDFDestination d = m_forward.back();
    m_forward.pop_back();
    m_back.push_back(current);
    return d;
}

void PDFNavigationHistory::clear()
{
    m_back.clear();
    m_forward.clear();
}

} // namespace plat
