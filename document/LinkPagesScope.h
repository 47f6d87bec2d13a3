// Removing many pages in one go (main thread): the pages that hold links are
// found once, when the scope opens, and a removal looks for links aiming at
// its page only there, not on every page of the document.
#pragma once

#include <memory>
#include <vector>

namespace plat {
class PDFPage;
} // namespace plat
class PDFVarnelDocument;
class VRL_PDFPage;

class VRL_LinkPagesScope
{
public:
    explicit VRL_LinkPagesScope(const PDFVarnelDocument& document);
    ~VRL_LinkPagesScope();
    VRL_LinkPagesScope(const VRL_LinkPagesScope&) = delete;
    VRL_LinkPagesScope& operator=(const VRL_LinkPagesScope&) = delete;

    // The page left the document for copies that carry its links (the
    // copies are looked at from now on when the page had links).
    void pageReplaced(const plat::PDFPage* page, const std::vector<std::shared_ptr<VRL_PDFPage>>& copies);

    // The pages of document that may hold links, or null when no scope for
    // it is open on this thread.
    static const std::vector<std::shared_ptr<plat::PDFPage>>* pagesOf(const PDFVarnelDocument& document);

private:
    const PDFVarnelDocument* m_document;
    std::vector<std::shared_ptr<plat::PDFPage>> m_pages;
    VRL_LinkPagesScope* m_previous;
};
