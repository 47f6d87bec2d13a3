// Internal to platform/pdf: reading the text of page content with MuPDF's
// text device (shared by a page's TextPage and by the find), and the find
// over many pages on several threads at once.
//
// A MuPDF document serves one thread at a time (its lock), so a find that
// reads every page through the document's own lock uses one core and keeps
// drawing waiting. A document that has not changed since it was read is the
// same as its file: then each finding thread opens that file (or the bytes
// the document was read from) again for itself and reads its share of the
// pages without the document's lock. Pages are named by their object
// numbers, which the file and the document share; a page the readers cannot
// read is left to the document itself, so the matches are those the
// document's own page text gives.
#pragma once

#include "platform/pdf/MuPDF.h"

#include <QString>
#include <QTransform>

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

namespace plat {
class TextPage;
}

namespace plat::mu {

// Runs the page's content (not its annotations) into a new text page; a
// content stream that fails part way keeps what was read before. With
// images, the page also keeps where images lie: MuPDF then loads (and
// decodes, for JPEG 2000) every image the content draws, which the text
// alone never needs. Call inside run(), with the page's document locked.
fz_stext_page* readContentText(fz_context* c, pdf_page* page, fz_cookie* cookie, bool images = false);

// The code point a character of the text device stands for in a page
// string: tabs read as spaces, values that are no character as U+FFFD.
inline char32_t textUnit(int c)
{
    if (c == '\t')
        return U' ';
    if (c < 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0xFFFD;
    return char32_t(c);
}

// A line's characters in reading order: MuPDF gives them as drawn, so a
// right-to-left run drawn from its left end (as most writers draw it) is
// turned back to the order it is read in.
std::vector<const fz_stext_char*> logicalOrder(const fz_stext_line* line);

// The page string of a text page: its text lines in order, one '\n' between
// two lines, empty lines left out (the string a TextPage keeps).
QString contentString(const fz_stext_page* text);

// The text page of a page's content text: its string (contentString()) and
// each character's box in user space (muToUser maps MuPDF's page space there),
// line and style.
std::shared_ptr<TextPage> textPageOf(fz_context* c, const fz_stext_page* text, const QTransform& muToUser);

// Where text occurs in s, each match after the end of the one before.
std::vector<qsizetype> matchesIn(const QString& s, const QString& text, Qt::CaseSensitivity cs);

// What the readers found on one page: the match offsets in the page string,
// or nothing read (the page is to be read through the document).
struct PageMatches
{
    bool read = false;
    std::vector<qsizetype> offsets;
};

// Where the finding threads read the document from.
struct FindSource
{
    std::shared_ptr<DocCore> core; // kept while the readers read
    int file = -1; // an open descriptor of the file the document was read from
    fz_buffer* bytes = nullptr; // or the bytes it was read from (the core's)
    QByteArray password; // the one that unlocked it
};

// The source for readers of the document, or nothing when the document
// (under its lock) has changed since it was read or was repaired on reading.
std::optional<FindSource> findSourceOf(const Core& core, const QByteArray& password);

// The number of a page (or other) object: its reference's, or that of the
// object it was read as; 0 for an object made in memory.
int objectNumber(fz_context* c, pdf_obj* obj);

// Pages the readers of all finds and scans have read so far.
quint64 pagesReadByFindReaders();

// Threads worth starting for a find over pageCount pages (0: find on the
// calling thread through the document).
int findThreadCount(size_t pageCount);

// What a reader read of one page: its content text (null when reading took
// too long: the page then has no text) and the map from MuPDF's page space
// to user space.
struct ReadText
{
    const fz_stext_page* text = nullptr;
    QTransform muToUser;
    using Reader = std::function<void(size_t, const ReadText&)>;
};

// Reads the pages named by their object numbers on threads readers opened
// from source: read gets each page a reader read, on that reader's thread
// (in any order, while the text lives); handed gets each page on the
// calling thread in page order once it is done with, until cancel is set,
// with false for a page the readers left to the document.
void readInPages(const FindSource& source, const std::vector<int>& pageObjects, int threads,
    const std::atomic<bool>& cancel, const ReadText::Reader& read,
    const std::function<void(size_t, bool)>& handed);

// Finds text in the pages named by their object numbers, on threads
// readers opened from source; hands each page's matches to deliver on the
// calling thread, in page order, until cancel is set.
void findInPages(const FindSource& source, const std::vector<int>& pageObjects, const QString& text,
    Qt::CaseSensitivity cs, int threads, const std::atomic<bool>& cancel,
    const std::function<void(size_t, PageMatches&&)>& deliver);

} // namespace plat::mu
