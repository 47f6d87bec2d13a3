// Background work that reads a whole document while it opens (a scan of every
// page object) waits for the page the window opens on: it starts once a page's
// content has been drawn, or after maxWait.
#pragma once

#include <chrono>

namespace plat {

class PDFDocument;

// Blocks the calling thread (never the main thread) until then.
void waitForFirstPageRead(const PDFDocument& document, std::chrono::milliseconds maxWait);

} // namespace plat
