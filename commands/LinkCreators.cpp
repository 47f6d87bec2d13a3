// Creators of links to a page of this document, to a page of another PDF and
// to web, file and mail addresses; the addresses taken from selected text.
#include "commands/CreationNames.h"
#include "commands/Creators.h"
#include "commands/LinkAddresses.h"

#include "canvas/CanvasInspectors.h"
#include "canvas/VRL_PDFView.h"
#include "document/PDFVarnelDocument.h"
#include "foundation/RegularExpressions.h"
#include "model/AnnotationClasses.h"
#include "model/VRL_PDFPage.h"
#include "platform/pdf/PDFAction.h"
#include "platform/pdf/PDFDestination.h"
#include "platform/pdf/PDFSelection.h"

#include <QRegularExpression>

namespace VRL_LinkAddresses {

// The same placeholders as the canvas's link tools.
QUrl placeholderWebAddress()
{
    return VRL_PDFView::placeholderWebLink();
}

QUrl placeholderMailAddress()
{
    return VRL_PDFView::placeholderMailLink();
}

QUrl placeholderFileAddress()
{
    return VRL_PDFView::placeholderFileLink();
}

QUrl placeholderPDFFile()
{
    return QUrl::fromLocalFile(QStringLiteral("mydocument.pdf"));
}

QString extractURLFromString(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    // Mail is tried first because a mail address also contains a host name, which the web search
    // could pick out on its own.
    const QString mail = mailToURLString(trimmed);
    if (!mail.isEmpty())
        return mail;
    return URLString(trimmed);
}

namespace {

QString noAddressMessage(const QString& text)
{
    // simplified() turns line breaks and runs of spaces into single spaces, so a selection over
    // several lines still reads as one quoted phrase.
    return VRL_Creators::creationText("The selected text “%1” is not an address a link can open.")
        .arg(text.simplified());
}

} // namespace

Result webAddressFromText(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return { {}, VRL_Creators::creationText("The selection holds no text to make a link from.") };
    QString candidate = extractURLFromString(trimmed);
    // The whole text is a second choice, used only when no address was found inside it; an empty
    // string from isPotentialURLString means no.
    if (candidate.isEmpty() && !isPotentialURLString(trimmed).isEmpty())
        candidate = trimmed;
    if (candidate.isEmpty())
        return { placeholderWebAddress(), {} };
    // Only "://" counts as having a scheme; anything else gets the prefix before parsing, since
    // QUrl would otherwise read a bare host name as a relative path with no host.
    if (!candidate.contains(QLatin1String("://")))
        candidate.prepend(QLatin1String("http://"));
    // Strict parsing refuses malformed text instead of repairing it. The host is tested separately
    // because a URL can be valid without one, as a file address with three slashes is; such an
    // address gets the message too.
    const QUrl url(candidate, QUrl::StrictMode);
    // Text taken whole may hold what no address can (spaces, line breaks).
    if (!url.isValid() || url.host().isEmpty()
        || candidate.contains(QRegularExpression(QStringLiteral("\\s"))))
        return { {}, noAddressMessage(trimmed) };
    return { url, {} };
}

Result mailAddressFromText(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return { {}, VRL_Creators::creationText("The selection holds no text to make a link from.") };
    QString candidate = mailToURLString(trimmed);
    if (candidate.isEmpty())
        return { placeholderMailAddress(), {} };
    // The test avoids doubling the prefix when the search already returned a complete mailto
    // address.
    if (!candidate.contains(QLatin1String("mailto:")))
        candidate.prepend(QLatin1String("mailto:"));
    const QUrl url(candidate, QUrl::StrictMode);
    if (!url.isValid())
        return { {}, noAddressMessage(trimmed) };
    return { url, {} };
}

// Mail or Web follows from the address found in the text; failing that, text that as a whole looks
// like an address is Web, and the rest is Internal. Web is only a choice of command:
// webAddressFromText can still refuse the same text, for example when it contains spaces.
DefaultKind defaultKindForText(const QString& text)
{
    const QString found = extractURLFromString(text);
    if (!found.isEmpty())
        return isEmailURL(found) ? DefaultKind::Mail : DefaultKind::Web;
    return isPotentialURLString(text.trimmed()).isEmpty() ? DefaultKind::Internal : DefaultKind::Web;
}

} // namespace VRL_LinkAddresses

namespace VRL_Creators {

namespace {

QRectF linkDefaultBox(const QPointF& press)
{
    return boxAround(press, 43, 10, 86, 20);
}

// Position counts as well as size, unlike QRectF::isNull: a rectangle never filled in passes, but
// a zero-sized one at (5, 5) does not and is kept as it is.
bool isZero(const QRectF& r)
{
    return r.x() == 0 && r.y() == 0 && r.width() == 0 && r.height() == 0;
}

// The shared last step of the link creators. The page must not be null, since it is dereferenced
// here. The link gets its setup and action before it is added, so the undoable step inserts a
// finished annotation. The inspector is optional: without a shared instance the link is still
// made.
bool addLink(PDFVarnelDocument& document, VRL_PDFView& canvas, const std::shared_ptr<VRL_PDFPage>& page,
    QRectF rect, const QPointF& press, const std::shared_ptr<plat::PDFAction>& action)
{
    if (isZero(rect))
        rect = linkDefaultBox(press);
    auto link = std::make_shared<VRL_PDFAnnotationLink>(rect);
    finishAnnotationSetup(document, *link, *page);
    link->setMouseUpAction(action);
    document.undoableAddAnnotation(link, page, false);
    if (VRL_CanvasInspectors* inspectors = VRL_CanvasInspectors::shared())
        inspectors->showInspectorForObject(canvas, { link, nullptr }, nullptr);
    return true;
}

} // namespace

bool addInternalPDFLink(PDFVarnelDocument& document, VRL_PDFView& canvas, const plat::PDFSelection* saved)
{
    std::shared_ptr<VRL_PDFPage> page;
    QRectF rect;
    QPointF press;
    // A saved selection that isn't empty decides alone: if its first page can't be cast, the
    // result is false and the gesture is not tried.
    if (saved && !saved->isEmpty()) {
        const auto pages = saved->pages();
        page = pages.empty() ? nullptr : VRL_PDFPage::cast(pages.front());
        if (page)
            rect = saved->boundsForPage(page.get());
    } else if (const auto gesture = gestureOf(canvas)) {
        page = gesture->page;
        rect = gesture->feedback;
        press = gesture->press;
    }
    if (!page)
        return false;
    // The new link points at the page it sits on, with no particular point, until a real target is
    // set.
    auto action = std::make_shared<plat::PDFActionGoTo>(
        plat::PDFDestination(page, plat::PDFDestination::unspecifiedPoint()));
    return addLink(document, canvas, page, rect, press, action);
}

bool addInternalPDFLink(PDFVarnelDocument& document, VRL_PDFView& canvas)
{
    return addInternalPDFLink(document, canvas, nullptr);
}

bool addExternalPDFLink(PDFVarnelDocument& document, VRL_PDFView& canvas)
{
    const auto gesture = gestureOf(canvas);
    if (!gesture)
        return false;
    canvas.setViewMode(1);
    auto action = std::make_shared<plat::PDFActionRemoteGoTo>(
        0, plat::PDFDestination::unspecifiedPoint(), VRL_LinkAddresses::placeholderPDFFile());
    return addLink(document, canvas, gesture->page, gesture->feedback, gesture->press, action);
}

// The gesture supplies page and box, but a text selection replaces the box with its bounds on that
// page, and supplies the page as well if the gesture had none. With neither, nothing is added and
// the view mode stays unchanged.
bool addURLLink(PDFVarnelDocument& document, VRL_PDFView& canvas, const QUrl& url)
{
    if (!url.isValid() || url.isEmpty())
        return false;
    const auto gesture = gestureOf(canvas);
    std::shared_ptr<VRL_PDFPage> page = gesture ? gesture->page : nullptr;
    QRectF rect = gesture ? gesture->feedback : QRectF();
    const plat::PDFSelection& selection = canvas.currentSelection();
    if (!selection.isEmpty()) {
        // Over the selected text: its first page when the press hit none.
        if (!page && !selection.pages().empty())
            page = VRL_PDFPage::cast(selection.pages().front());
        if (page)
            rect = selection.boundsForPage(page.get());
    }
    if (!page)
        return false;
    canvas.setViewMode(1);
    // The press matters only if the box is all zeros; without a gesture the centre of the box
    // stands in for it.
    return addLink(document, canvas, page, rect, gesture ? gesture->press : rect.center(),
        std::make_shared<plat::PDFActionURL>(url));
}

} // namespace VRL_Creators
