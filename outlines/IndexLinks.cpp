#include "outlines/IndexLinks.h"

#include "document/DocumentProgress.h"
#include "document/PDFVarnelDocument.h"
#include "foundation/RegularExpressions.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/base/Dispatch.h"
#include "platform/l10n/Strings.h"
#include "platform/pdf/PDFAnnotationLink.h"
#include "platform/pdf/PDFSelection.h"
#include "platform/undo/UndoManager.h"

#include <QPointer>

namespace {

QString localized(const char* text)
{
    return plat::tr(QStringLiteral("Outlines"), text);
}

const QString kSeparators = QStringLiteral(" ,\u2013-\u00AD\u2014\t");

bool inTrimSet(QChar c)
{
    return c.isSpace() || kSeparators.contains(c);
}

QString trimmed(const QString& text)
{
    qsizetype from = 0, to = text.size();
    while (from < to && inTrimSet(text.at(from)))
        ++from;
    while (to > from && inTrimSet(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

// A pattern that finds the text with any run of white space for its own.
QString tolerantPattern(const QString& text)
{
    QString pattern = stringByEscapingRegexOperators(text);
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    pattern.replace(spaces, QStringLiteral("\\s+"));
    return pattern;
}

struct IndexLine
{
    qint64 page = -1;
    QString text;
    qint64 start = 0; // in the page's text
    qint64 length = 0;
};

struct PlannedLink
{
    qint64 page = -1;
    QRectF bounds;
    qint64 target = -1;
    QPointF point;
};

} // namespace

namespace VRL_IndexLinks {

QString problemWithSkipExpression(const QString& skip)
{
    if (skip.isEmpty())
        return {};
    const TQRegularExpression expression(skip);
    if (!expression.isValid())
        return localized("The skip expression is not a valid regular expression: %1")
            .arg(expression.errorString());
    return {};
}

std::vector<VRL_IndexRecord> recordsForLine(
    const QString& lineText, const QHash<QString, qint64>& labels, bool linkWholeMatch, const QString& skip)
{
    QString text = lineText;
    if (!skip.isEmpty()) {
        const TQRange cut = rangeOfRegularExpressionWithPattern(text, skip);
        if (cut.found())
            text = text.left(qsizetype(cut.location));
    }
    const QString clean = trimmed(text);
    QStringList tokens;
    QString token;
    for (const QChar c : clean) {
        if (inTrimSet(c)) {
            tokens << token;
            token.clear();
        } else {
            token += c;
        }
    }
    tokens << token;
    std::vector<VRL_IndexRecord> records;
    for (qsizetype i = tokens.size(); i-- > 0;) {
        const QString& t = tokens.at(i);
        if (t.isEmpty())
            continue;
        const auto page = labels.constFind(t);
        if (page != labels.constEnd()) {
            records.push_back({ t, page.value(), QString() });
            continue;
        }
        if (!records.empty()) {
            VRL_IndexRecord& last = records.back();
            const qsizetype at = clean.lastIndexOf(t);
            last.entryText = clean.left(at + t.size());
            if (linkWholeMatch) {
                const TQRange r = rangeOfRegularExpressionWithPattern(clean,
                    stringByEscapingRegexOperators(last.entryText) + QStringLiteral(".*?")
                        + stringByEscapingRegexOperators(last.linkText));
                // Without a match the number alone is linked.
                if (r.found())
                    last.linkText = clean.left(qsizetype(r.end()));
            }
        }
        break;
    }
    return records;
}

void run(PDFVarnelDocument& document, const VRL_OutlineGenerationRequest& request, bool linkWholeMatch,
    const QString& skip, std::function<void(int)> done)
{
    request.storeIn(document);
    auto settings = document.autoLinkSettings();
    settings.linkWholeMatch = linkWholeMatch;
    settings.indexSkipExpression = skip;
    document.setAutoLinkSettings(settings);
    if (!problemWithSkipExpression(skip).isEmpty()) {
        if (done)
            done(-1);
        return;
    }
    struct State
    {
        QPointer<PDFVarnelDocument> document;
        VRL_PageList pages;
        QHash<QString, qint64> labels;
        std::vector<double> heights;
        std::vector<PlannedLink> links;
        bool cancelled = false;
    };
    auto state = std::make_shared<State>();
    state->document = &document;
    if (const auto pdf = document.sourcePDFDocument())
        for (qint64 i = 0; i < pdf->pageCount(); ++i) {
            auto page = pdf->varnelPageAtIndex(i);
            state->pages.push_back(page);
            state->heights.push_back(page ? page->boundsForBox(plat::PDFDisplayBox::Media).height() : 0);
            const QString label = page ? page->label() : QString();
            if (!label.isEmpty())
                state->labels.insert(label, i);
        }
    DocumentProgress* progress = document.progress();
    progress->beginLongWindedOperation();
    progress->setupAndShowProgressRibbonWithInitialText(localized("Linking Index Entries"));
    const QPointer<DocumentProgress> guard(progress);
    const bool apart = request.keepLinePiecesApart;
    plat::Dispatch::longJob([state, request, linkWholeMatch, skip, apart, progress, guard, done] {
        const auto cancelled
            = [progress] { return progress->userCancelRequested() || progress->isClosing(); };
        // The index lines: pieces of one visual line, and lines after a
        // trailing comma, are joined.
        std::vector<IndexLine> lines;
        const qint64 end = std::min<qint64>(request.endIndex, qint64(state->pages.size()) - 1);
        for (qint64 i = std::max<qint64>(0, request.startIndex); i <= end && !state->cancelled; ++i) {
            if (cancelled()) {
                state->cancelled = true;
                break;
            }
            const VRL_PDFPage* page = state->pages[size_t(i)].get();
            for (QRectF source : request.sourceRects) {
                if (i % 2 == 1)
                    source.translate(request.evenPageOffset, 0);
                const auto parts = page->selectionForRect(source).selectionsByLine();
                for (size_t k = 0; k < parts.size();) {
                    IndexLine line;
                    line.page = i;
                    QRectF bounds = parts[k].boundsForPage(page);
                    QString text = parts[k].string();
                    qint64 first = -1, last = -1;
                    const auto extend = [&](const plat::PDFSelection& s) {
                        for (const auto& r : s.ranges()) {
                            first = first < 0 ? r.location : std::min(first, r.location);
                            last = std::max(last, r.location + r.length);
                        }
                    };
                    extend(parts[k]);
                    size_t next = k + 1;
                    while (next < parts.size()) {
                        const QRectF b = parts[next].boundsForPage(page);
                        const double middle = b.center().y();
                        const bool comma = text.trimmed().endsWith(QLatin1Char(','));
                        if (!comma && (apart || !(middle > bounds.top() && middle < bounds.bottom())))
                            break;
                        text += QLatin1Char(' ') + parts[next].string();
                        bounds = bounds.united(b);
                        extend(parts[next]);
                        ++next;
                    }
                    k = next;
                    if (text.trimmed().isEmpty() || first < 0)
                        continue;
                    line.text = text;
                    line.start = first;
                    line.length = last - first;
                    lines.push_back(line);
                }
            }
        }
        const QString none;
        int n = 0;
        for (const IndexLine& line : lines) {
            if (state->cancelled || cancelled()) {
                state->cancelled = true;
                break;
            }
            if (++n % 50 == 0)
                progress->setProgressText(QStringLiteral("%1 %2 %3 %4")
                                              .arg(localized("Linking entry"))
                                              .arg(n)
                                              .arg(localized("of"))
                                              .arg(lines.size()));
            const VRL_PDFPage* page = state->pages[size_t(line.page)].get();
            const QString pageText = page->string();
            const auto records = recordsForLine(line.text, state->labels, linkWholeMatch, skip);
            const QString entry = records.empty() ? QString() : records.back().entryText;
            for (const VRL_IndexRecord& record : records) {
                const TQRange found = rangeOfRegularExpressionWithPattern(pageText,
                    tolerantPattern(record.linkText), 0,
                    TQMakeRange(line.start, std::min<qint64>(line.length + 1, pageText.size() - line.start)));
                if (!found.found())
                    continue;
                QPointF point(VRL_UnspecifiedCoordinate, state->heights[size_t(record.targetPage)]);
                if (request.guessTargetPoints && !entry.isEmpty()) {
                    const VRL_PDFPage* target = state->pages[size_t(record.targetPage)].get();
                    VRL_TextRange r = target->rangeOfString(entry, {}, false, false);
                    if (!r.found()) {
                        qsizetype cut = 0;
                        while (cut < entry.size() && !inTrimSet(entry.at(cut)))
                            ++cut;
                        if (cut < entry.size())
                            r = target->rangeOfString(entry.left(cut), {}, false, false);
                    }
                    if (r.found())
                        point = target->basePointForRange(r, 4);
                }
                for (const auto& part :
                    page->selectionForRange(found.location, found.length).selectionsByLine()) {
                    const QRectF b = part.boundsForPage(page);
                    const double inset = std::min(request.linkHeightInset, (b.height() - 1) / 2);
                    state->links.push_back(
                        { line.page, b.adjusted(0, inset, 0, -inset), record.targetPage, point });
                }
            }
        }
        plat::Dispatch::mainAsync([state, guard, done] {
            int made = 0;
            PDFVarnelDocument* document = state->document;
            if (document && !state->cancelled) {
                plat::UndoManager* um = document->undoManager();
                for (const PlannedLink& l : state->links) {
                    const auto& page = state->pages[size_t(l.page)];
                    const auto& target = state->pages[size_t(l.target)];
                    if (document->pageListIndexOfPage(page.get()) < 0
                        || document->pageListIndexOfPage(target.get()) < 0)
                        continue;
                    if (made == 0)
                        um->beginUndoGrouping();
                    auto link = std::make_shared<plat::PDFAnnotationLink>(l.bounds);
                    link->setDestination(plat::PDFDestination(target, l.point));
                    document->undoableNoFeedbackAddAnnotation(link, page, true);
                    ++made;
                }
                if (made > 0) {
                    um->setActionName(localized("Link Index Entries To Target Pages"));
                    um->endUndoGrouping();
                }
            }
            if (guard) {
                guard->setProgressText(
                    state->cancelled ? localized("Cancelled") : localized("Linked %1 entries").arg(made));
                guard->endLongWindedOperation(true);
            }
            if (done)
                done(state->cancelled ? -1 : made);
        });
    });
}

} // namespace VRL_IndexLinks
