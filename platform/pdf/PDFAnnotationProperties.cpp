// Properties every annotation kind shares: colour and opacity, border,
// author and date, flags, pop-up, action, and the appearance policy.
#include "platform/pdf/ActionIO.h"
#include "platform/pdf/BoundedAppearance.h"
#include "platform/pdf/Engine.h"
#include "platform/pdf/MuPDF.h"
#include "platform/pdf/PDFActionHolders.h"
#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/WrittenPages.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QScopeGuard>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <mutex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace plat {

using namespace mu;

namespace {

// The index in this array is the style number PDFBorder holds. border() turns the /S name into its
// index and setBorder() turns the index back into the name, so the order must match PDFBorder's
// style values, and the 5 in border() and the clamp to 0..4 in setBorder() must follow the array's
// length.
const char* const kBorderStyles[] = { "S", "D", "B", "I", "U" };
// Author of widgets, whose /T is the field name.
const char* const kWidgetAuthorKey = "VarnelAuthor";
// The annotation name (this MuPDF has no interned name for it).
const char* const kNameKey = "NM";

// Puts a text string under a key that has no interned name.
void putText(fz_context* c, pdf_obj* d, const char* key, const QByteArray& utf8)
{
    // The dictionary takes over the reference of the new string, so there is nothing to drop here.
    // Both calls can raise a MuPDF error, so callers wrap this in run().
    pdf_dict_puts_drop(c, d, key, pdf_new_text_string(c, utf8.constData()));
}

bool isWidget(pdf_obj* d)
{
    return nameOf(dget(d, PDF_NAME(Subtype))) == QLatin1String("Widget");
}

// Without a page (a detached annotation) the resolver stays empty, with neither a document nor an
// extra page to resolve against.
PageResolver resolverFor(const std::shared_ptr<PDFPage>& page)
{
    PageResolver r;
    if (page) {
        r.document = page->document();
        r.extra.push_back(page);
    }
    return r;
}

} // namespace

// ---- flags -------------------------------------------------------------------------

namespace {
// Reads and writes /F within one withDictionary() call and touches just the given bit, so the
// other flags survive. With /F 4 (print), setting the hidden bit 2 gives 6, and clearing it gives
// 4 again.
void setFlag(PDFAnnotation& a, int bit, bool on)
{
    a.withDictionary([&](pdf_obj* d) {
        const int f = intOf(dget(d, PDF_NAME(F)));
        dputInt(d, PDF_NAME(F), on ? (f | bit) : (f & ~bit));
    });
}
} // namespace

void PDFAnnotation::setShouldDisplay(bool display)
{
    // The flag says "hidden", the argument says "displayed", hence the negation.
    setFlag(*this, PDF_ANNOT_IS_HIDDEN, !display);
    changed();
}

void PDFAnnotation::setShouldPrint(bool print)
{
    // Flags decide whether the drawing is shown or printed, not what it looks like, so changed()
    // is enough and no appearance is made anew.
    setFlag(*this, PDF_ANNOT_IS_PRINT, print);
    changed();
}

// ---- colour ----------------------------------------------------------------------------

QColor PDFAnnotation::color() const
{
    return withDictionary([&](pdf_obj* d) -> QColor {
        QColor col = readColor(dget(d, PDF_NAME(C)));
        // Without a usable /C the result is an invalid colour, and the opacity is not looked at.
        if (!col.isValid())
            return col;
        // The opacity is kept apart from /C, which has no alpha of its own. The clamp reads a /CA
        // of 1.7 as 1.0 and one of -0.2 as 0.0; anything but a number leaves the colour as
        // readColor() gave it.
        pdf_obj* ca = dget(d, PDF_NAME(CA));
        if (isNumber(ca))
            col.setAlphaF(float(std::clamp(realOf(ca), 0.0, 1.0)));
        return col;
    });
}

void PDFAnnotation::setColor(const QColor& color)
{
    // The alpha goes to /CA: 128 of 255 is written as about 0.502. An opaque colour removes /CA,
    // so that an earlier translucency does not linger, while an invalid colour leaves it alone. An
    // annotation with no dictionary makes withDictionary() return false, and then nothing is
    // redrawn or reported.
    if (!withDictionary([&](pdf_obj* d) {
            putColor(d, PDF_NAME(C), color);
            if (color.isValid() && color.alpha() < 255)
                dputReal(d, PDF_NAME(CA), color.alphaF());
            else if (color.isValid())
                ddel(d, PDF_NAME(CA));
        }))
        return;
    updateAppearance();
}

// ---- border ----------------------------------------------------------------------------

std::optional<PDFBorder> PDFAnnotation::border() const
{
    // A /BS dictionary decides alone; the older /Border array is looked at only when there is
    // none. dashSynthesizedBorder() keeps the same precedence, so what is reported and what is
    // drawn agree on the source.
    return withDictionary(
        [&](pdf_obj* d) -> std::optional<PDFBorder> {
            pdf_obj* bs = dget(d, PDF_NAME(BS));
            PDFBorder b;
            if (isDict(bs)) {
                pdf_obj* w = dget(bs, PDF_NAME(W));
                b.setLineWidth(isNumber(w) ? realOf(w) : 1.0);
                const QString s = nameOf(dget(bs, PDF_NAME(S)));
                // A name outside the table sets nothing, so PDFBorder's initial style stays.
                for (int i = 0; i < 5; ++i)
                    if (s == QLatin1String(kBorderStyles[i]))
                        b.setStyle(i);
                pdf_obj* dash = dget(bs, PDF_NAME(D));
                QList<double> pattern;
                // At most 64 dashes are taken, so that a damaged file with a huge array cannot
                // make the list grow without bound.
                for (int i = 0, n = std::min(arrayLength(dash), 64); i < n; ++i)
                    pattern << realOf(arrayGet(dash, i));
                b.setDashPattern(pattern);
            } else {
                pdf_obj* arr = dget(d, PDF_NAME(Border));
                if (!isArray(arr))
                    return std::nullopt;
                // /Border is [horizontal radius, vertical radius, width, dashes]. [0 0 2 [3 1]]
                // gives width 2 and, because a dash array is present, the dashed style with
                // pattern 3, 1. The radii are not read.
                b.setLineWidth(realOf(arrayGet(arr, 2)));
                pdf_obj* dash = arrayGet(arr, 3);
                if (isArray(dash)) {
                    QList<double> pattern;
                    for (int i = 0, n = std::min(arrayLength(dash), 64); i < n; ++i)
                        pattern << realOf(arrayGet(dash, i));
                    b.setDashPattern(pattern);
                    b.setStyle(PDFBorder::Dashed);
                }
            }
            // Written as a negation so that a NaN width counts as no border too. Width 0 is what
            // setBorder() stores for "no border", so the absent border reads back as absent.
            if (!(b.lineWidth() > 0))
                return std::nullopt;
            return b;
        },
        std::nullopt);
}

void PDFAnnotation::setBorder(const std::optional<PDFBorder>& border)
{
    // The border is stored in /BS alone. The old /Border goes first, so that no second and
    // different description of the border stays in the dictionary.
    if (!withDictionary([&](pdf_obj* d) {
            ddel(d, PDF_NAME(Border));
            // No border is written as width 0, so that no reader draws a default one.
            const double w = border && border->lineWidth() > 0 ? border->lineWidth() : 0.0;
            const int style = border ? border->style() : 0;
            const QList<double> dash = border ? border->dashPattern() : QList<double>();
            run([&](fz_context* cc) {
                // The new dictionary replaces an existing /BS whole, so an old dash pattern
                // disappears with it and need not be deleted. The 3 is just the initial room.
                pdf_obj* bs = pdf_dict_put_dict(cc, d, PDF_NAME(BS), 3);
                pdf_dict_put(cc, bs, PDF_NAME(Type), PDF_NAME(Border));
                pdf_dict_put_real(cc, bs, PDF_NAME(W), w);
                pdf_dict_put_name(cc, bs, PDF_NAME(S), kBorderStyles[std::clamp(style, 0, 4)]);
            });
            // The pattern is written whatever the style is, so it survives a round trip through
            // border(). When MuPDF draws the shape, dashSynthesizedBorder() uses it only if /S is
            // /D.
            if (!dash.isEmpty()) {
                pdf_obj* bs = dget(d, PDF_NAME(BS));
                pdf_obj* arr = run([&](fz_context* cc) {
                    return pdf_dict_put_array(cc, bs, PDF_NAME(D), int(dash.size()));
                });
                for (double v : dash)
                    run([&](fz_context* cc) { pdf_array_push_real(cc, arr, v); });
            }
        }))
        return;
    updateAppearance();
}

// ---- author and date ------------------------------------------------------------------------

QString PDFAnnotation::userName() const
{
    // For a widget /T names the form field. Reading or writing the author there would show or
    // rename the field, so both accessors branch on the subtype.
    return withDictionary([&](pdf_obj* d) -> QString {
        if (isWidget(d))
            return textOf(run([&](fz_context* cc) { return pdf_dict_gets(cc, d, kWidgetAuthorKey); }));
        return textOf(dget(d, PDF_NAME(T)));
    });
}

void PDFAnnotation::setUserName(const QString& name)
{
    if (!withDictionary([&](pdf_obj* d) {
            const QByteArray u = name.toUtf8();
            if (isWidget(d)) {
                run([&](fz_context* cc) { putText(cc, d, kWidgetAuthorKey, u); });
            } else {
                run([&](fz_context* cc) { pdf_dict_put_text_string(cc, d, PDF_NAME(T), u.constData()); });
            }
        }))
        return;
    // The author is no part of the drawing, so the change is reported without making the
    // appearance anew.
    changed();
}

QString PDFAnnotation::name() const
{
    return withDictionary([&](pdf_obj* d) -> QString {
        return textOf(run([&](fz_context* cc) { return pdf_dict_gets(cc, d, kNameKey); }));
    });
}

void PDFAnnotation::setName(const QString& name)
{
    if (!withDictionary([&](pdf_obj* d) {
            // An empty name removes the key instead of storing an empty string.
            if (name.isEmpty()) {
                run([&](fz_context* cc) { pdf_dict_dels(cc, d, kNameKey); });
                return;
            }
            const QByteArray u = name.toUtf8();
            run([&](fz_context* cc) { putText(cc, d, kNameKey, u); });
        }))
        return;
    changed();
}

QDateTime PDFAnnotation::modificationDate() const
{
    return withDictionary([&](pdf_obj* d) -> QDateTime {
        const int64_t secs = run([&](fz_context* cc) { return pdf_dict_get_date(cc, d, PDF_NAME(M)); });
        // The value is in seconds since 1970 in UTC; 0 or less is reported as no date, that is, as
        // an invalid QDateTime.
        if (secs <= 0)
            return {};
        return QDateTime::fromSecsSinceEpoch(secs, QTimeZone::utc());
    });
}

void PDFAnnotation::setModificationDate(const QDateTime& date)
{
    if (!withDictionary([&](pdf_obj* d) {
            // An invalid date removes /M. A valid one is stored in whole seconds, so its
            // milliseconds are lost.
            if (!date.isValid()) {
                ddel(d, PDF_NAME(M));
            } else {
                const int64_t secs = date.toSecsSinceEpoch();
                run([&](fz_context* cc) { pdf_dict_put_date(cc, d, PDF_NAME(M), secs); });
            }
        }))
        return;
    changed();
}

// ---- pop-up ---------------------------------------------------------------------------------

namespace {
// Finds the page's annotation object for a dictionary by comparing object numbers. A dictionary
// written directly into another has no number of its own and cannot be matched, so the result is
// null, as it is without a page or a target.
std::shared_ptr<PDFAnnotation> annotationForDict(const std::shared_ptr<PDFPage>& page, pdf_obj* target)
{
    if (!page || !target)
        return nullptr;
    const int num = objNum(target);
    if (num <= 0)
        return nullptr;
    for (const auto& a : page->annotations())
        if (objNum(a->dictionary()) == num)
            return a;
    return nullptr;
}
} // namespace

std::shared_ptr<PDFAnnotation> PDFAnnotation::popup() const
{
    {
        // A pop-up given by setPopup() wins, as it may not be on a page yet and so not be in the
        // dictionary. Otherwise /Popup is looked up among the page's annotations on each call. The
        // state lock ends before page() and the dictionary are used.
        std::lock_guard l(m_stateMutex);
        if (m_popup)
            return m_popup;
    }
    auto pg = page();
    if (!pg)
        return nullptr;
    pdf_obj* target = withDictionary([](pdf_obj* d) { return dget(d, PDF_NAME(Popup)); }, nullptr);
    return annotationForDict(pg, target);
}

std::shared_ptr<PDFAnnotation> PDFAnnotation::popupParent() const
{
    {
        std::lock_guard l(m_stateMutex);
        if (auto p = m_popupParent.lock())
            return p;
    }
    auto pg = page();
    if (!pg)
        return nullptr;
    pdf_obj* target = withDictionary(
        [](pdf_obj* d) -> pdf_obj* {
            // Other kinds use /Parent too: in a widget it points to the form field, which must not
            // be taken for the annotation a pop-up belongs to.
            if (nameOf(dget(d, PDF_NAME(Subtype))) != QLatin1String("Popup"))
                return nullptr;
            return dget(d, PDF_NAME(Parent));
        },
        nullptr);
    return annotationForDict(pg, target);
}

// Links both ways: the parent holds its pop-up strongly, the pop-up its parent weakly, so the pair
// does not keep itself alive. The state mutexes of the annotations are taken one after the other
// and not together, so two threads linking the same pair in opposite directions cannot deadlock.
void PDFAnnotation::setPopup(const std::shared_ptr<PDFAnnotation>& popup)
{
    std::shared_ptr<PDFAnnotation> old;
    {
        std::lock_guard l(m_stateMutex);
        old = m_popup;
        m_popup = popup;
    }
    // The replaced pop-up would otherwise still name this annotation as its parent. Setting the
    // same pop-up again skips this step.
    if (old && old != popup) {
        std::lock_guard l(old->m_stateMutex);
        old->m_popupParent.reset();
    }
    if (popup) {
        std::lock_guard l(popup->m_stateMutex);
        popup->m_popupParent = weak_from_this();
    }
    // linkPopup() writes nothing for a null pop-up, so the old entry has to be removed here.
    if (!popup)
        withDictionary([](pdf_obj* d) { ddel(d, PDF_NAME(Popup)); });
    linkPopup();
    changed();
}

// Writes /Popup and /Parent as references to each other once both annotations are on the same page
// of the same document, and does nothing before that. It looks in both directions because
// annotationWasAdded() calls it for each annotation placed: whichever of the two arrives second
// completes the link.
void PDFAnnotation::linkPopup()
{
    auto link = [](PDFAnnotation& parent, PDFAnnotation& pop) {
        auto pg = parent.page();
        if (!pg || pop.page() != pg)
            return;
        // A reference is valid just inside its own document, so two dictionaries of different
        // documents must not be put into each other.
        const Core c = parent.core();
        if (!c || pop.core() != c)
            return;
        Lock lock(c->mutex);
        pdf_obj* pd = parent.dictionary();
        pdf_obj* qd = pop.dictionary();
        run([&](fz_context* cc) {
            pdf_dict_put(cc, pd, PDF_NAME(Popup), qd);
            pdf_dict_put(cc, qd, PDF_NAME(Parent), pd);
        });
    };
    std::shared_ptr<PDFAnnotation> pop, parent;
    {
        // Both are copied out as strong pointers, so they stay alive while they are linked without
        // the state lock.
        std::lock_guard l(m_stateMutex);
        pop = m_popup;
        parent = m_popupParent.lock();
    }
    if (pop)
        link(*this, *pop);
    if (parent)
        link(*parent, *this);
}

// ---- action -------------------------------------------------------------------------------------

namespace {

// The action each annotation hands out: read from its dictionary (or given
// to it), with the dictionary and the /A (or /Dest) entry it stands for, so
// an entry replaced behind the annotation's back is read again. It is held
// weakly: while anyone keeps the action, the annotation hands out that very
// object; once nobody does, nobody can tell a fresh one read from the
// dictionary from it. (Held strongly, a go-to action would keep its page,
// and the page its annotations, alive for ever.)
struct HeldAction
{
    // Weak, so the table does not keep annotations alive; actionDidChange() locks it and passes
    // over those that are gone.
    std::weak_ptr<PDFAnnotation> annotation;
    pdf_obj* dictionary = nullptr; // borrowed, compared only
    pdf_obj* entry = nullptr; // borrowed, compared only
    std::weak_ptr<PDFAction> action;
};

// Guards the table of held actions. It is not recursive, and setMouseUpAction() takes it again
// through holdAction() or forgetHeldAction(), so it must be released before calling that.
std::mutex heldMutex;
std::unordered_map<const PDFAnnotation*, HeldAction>& heldActions()
{
    static std::unordered_map<const PDFAnnotation*, HeldAction> held;
    return held;
}

void holdAction(const PDFAnnotation* annotation, pdf_obj* dictionary, pdf_obj* entry,
    const std::shared_ptr<PDFAction>& action)
{
    std::lock_guard l(heldMutex);
    // Replaces any earlier entry of the annotation. shared_from_this() throws for an object that
    // no shared_ptr owns, such as one still being constructed, so callers test weak_from_this()
    // first.
    heldActions()[annotation] = { std::const_pointer_cast<PDFAnnotation>(annotation->shared_from_this()),
        dictionary, entry, action };
}

} // namespace

namespace mu {
// The key is a bare address, which a later annotation may get again, so an entry must not outlast
// its annotation.
void forgetHeldAction(const PDFAnnotation* annotation)
{
    std::lock_guard l(heldMutex);
    heldActions().erase(annotation);
}
} // namespace mu

// Writes a changed action into the dictionaries of the annotations that hand it out, by setting
// each one's action to itself. An action still pending is not in the table and needs no rewriting:
// annotationWasAdded() writes it with the values it has by then.
void actionDidChange(const PDFAction& action)
{
    // The holders are gathered under the lock and served after it. Calling setMouseUpAction()
    // inside the loop would lock heldMutex twice and change the table while it is being walked.
    std::vector<std::shared_ptr<PDFAnnotation>> holders;
    {
        std::lock_guard l(heldMutex);
        for (const auto& [annotation, held] : heldActions())
            if (held.action.lock().get() == &action)
                if (auto a = held.annotation.lock())
                    holders.push_back(std::move(a));
    }
    for (const auto& a : holders)
        a->setMouseUpAction(a->mouseUpAction());
}

namespace {
// The casts alone would also accept subclasses of Kind. Comparing the typeid as well demands the
// same dynamic type on both sides, so the values of one kind are not copied onto part of another.
template <class Kind> bool assignSameKind(PDFAction& action, const PDFAction& values)
{
    auto* to = dynamic_cast<Kind*>(&action);
    const auto* from = dynamic_cast<const Kind*>(&values);
    if (!to || !from || typeid(action) != typeid(values))
        return false;
    *to = *from;
    return true;
}
} // namespace

// Overwrites the object in place, so everyone who holds the action sees the new values. The kinds
// are tried in turn until one fits; the result is false, with nothing changed, when the two differ
// in type or are of none of these kinds. A new action class has to be added here.
bool setActionValues(PDFAction& action, const PDFAction& values)
{
    return assignSameKind<PDFActionGoTo>(action, values)
        || assignSameKind<PDFActionRemoteGoTo>(action, values) || assignSameKind<PDFActionURL>(action, values)
        || assignSameKind<PDFActionNamed>(action, values)
        || assignSameKind<PDFActionResetForm>(action, values)
        || assignSameKind<PDFActionKept>(action, values);
}

// Tries three sources in turn: the action waiting for a page, the object handed out before if it
// still stands for the same entry, and last the dictionary, whose result is then held for the next
// call.
std::shared_ptr<PDFAction> PDFAnnotation::mouseUpAction() const
{
    {
        std::lock_guard l(m_stateMutex);
        if (m_pendingAction)
            return m_pendingAction;
    }
    const PageResolver pages = resolverFor(page());
    std::shared_ptr<PDFAction> action;
    withDictionary([&](pdf_obj* d) {
        pdf_obj* a = dget(d, PDF_NAME(A));
        // /A takes precedence; /Dest is the short form of a go-to action and is read only without
        // /A.
        pdf_obj* dest = a ? nullptr : dget(d, PDF_NAME(Dest));
        pdf_obj* entry = a ? a : dest;
        {
            // The object held stands for the entry as long as nobody replaced it.
            std::lock_guard l(heldMutex);
            const auto held = heldActions().find(this);
            // Three outcomes for a matching record: a living action is returned as it is; a record
            // of "no entry" returns null without reading; a record whose action has died falls
            // through, and the entry is read again. A different dictionary or entry falls through
            // as well.
            if (held != heldActions().end() && held->second.dictionary == d && held->second.entry == entry)
                if ((action = held->second.action.lock()) || !entry)
                    return;
        }
        pdf_document* doc = core()->doc;
        if (a)
            action = readAction(doc, a, pages);
        else if (dest)
            action = std::make_shared<PDFActionGoTo>(readDestination(doc, dest, pages));
        // Outside shared ownership the action is still returned, just not held, because
        // holdAction() would throw.
        if (!weak_from_this().expired())
            holdAction(this, d, entry, action);
    });
    return action;
}

// Clears the old entry, then either writes the action and holds it, or keeps it as pending. A null
// action simply leaves the annotation with none. Without a dictionary nothing is stored at all,
// not even as pending.
void PDFAnnotation::setMouseUpAction(const std::shared_ptr<PDFAction>& action)
{
    std::shared_ptr<PDFAction> pending;
    const bool bound = withDictionary([&](pdf_obj* d) {
        // Both forms must go: a /Dest left behind would come to life again as soon as /A is
        // missing.
        ddel(d, PDF_NAME(A));
        ddel(d, PDF_NAME(Dest));
        pdf_obj* written = nullptr;
        if (action) {
            // A detached annotation keeps the action until it is on a page:
            // a go-to action can only name pages of the annotation's document.
            pdf_obj* obj = page() ? newActionObject(core()->doc, *action) : nullptr;
            if (obj) {
                dputDrop(d, PDF_NAME(A), obj);
                // dputDrop() gives the new object away, so it is fetched back the way
                // mouseUpAction() fetches it; the held record compares exactly this pointer.
                written = dget(d, PDF_NAME(A));
            } else
                pending = action;
        }
        // A pending action lives in m_pendingAction, so a record in the table would be out of
        // date. Otherwise the record is made even for no action, with a null entry, which lets
        // mouseUpAction() answer without reading.
        if (pending || weak_from_this().expired())
            forgetHeldAction(this);
        else
            holdAction(this, d, written, action);
    });
    if (!bound)
        return;
    {
        std::lock_guard l(m_stateMutex);
        m_pendingAction = pending;
    }
    changed();
}

// ---- appearance -----------------------------------------------------------------------------

bool PDFAnnotation::hasAppearanceStream() const
{
    // Answers whether the annotation has an appearance of its own, not whether /AP exists. One
    // drawn by the program counts, one made by updateAppearance() as a stand-by does not although
    // it is in /AP too, and apart from these /AP decides. holdsAppearanceEntry() asks for the bare
    // entry.
    if (m_programAppearance)
        return true;
    if (m_regenerated)
        return false;
    return withDictionary([&](pdf_obj* d) -> bool { return dget(d, PDF_NAME(AP)) != nullptr; }, false);
}

bool PDFAnnotation::holdsAppearanceEntry() const
{
    return withDictionary([&](pdf_obj* d) -> bool { return dget(d, PDF_NAME(AP)) != nullptr; }, false);
}

void PDFAnnotation::removeAppearanceWithoutRedrawing()
{
    if (!withDictionary([&](pdf_obj* d) { ddel(d, PDF_NAME(AP)); }))
        return;
    // All three marks are cleared together: with no /AP left, a mark that stayed would make
    // hasAppearanceStream() or annotationWasAdded() act on a drawing that is gone.
    m_programAppearance = false;
    m_regenerated = false;
    m_needsAppearance = false;
    changed();
}

void PDFAnnotation::removeAllAppearanceStreams()
{
    if (!withDictionary([&](pdf_obj* d) { ddel(d, PDF_NAME(AP)); }))
        return;
    // Cleared before redrawing because updateAppearance() returns early for an annotation without
    // a page and leaves this mark alone; hasAppearanceStream() would then still report the removed
    // drawing.
    m_programAppearance = false;
    updateAppearance();
}

namespace {

// A copy of an appearance (/AP, or one of its entries: a stream, or a
// dictionary of streams by state) whose streams are new objects of the
// document. The layer may rewrite an annotation's appearance stream in place
// when it draws the annotation anew; a copy stays as it was taken. Depth 0
// is /AP itself; nothing deeper than its states' streams is copied.
pdf_obj* copyAppearance(fz_context* c, pdf_document* doc, pdf_obj* entry, int depth = 0)
{
    // Streams are tested first because MuPDF counts a stream as a dictionary as well. The bytes
    // are taken raw, still compressed, and added with the compressed flag 1, so that the /Filter
    // in the copied dictionary still describes them.
    if (pdf_is_stream(c, entry)) {
        fz_buffer* raw = pdf_load_raw_stream(c, entry);
        pdf_obj* dict = nullptr;
        pdf_obj* copy = nullptr;
        // fz_try works with longjmp: without fz_var the cleanup could see an old value of a
        // variable assigned inside the block.
        fz_var(dict);
        fz_try(c)
        {
            // Resolved first, since copying a reference would yield just the reference. Objects
            // the stream's dictionary refers to, such as fonts, stay shared with the original.
            dict = pdf_deep_copy_obj(c, pdf_resolve_indirect(c, entry));
            copy = pdf_add_stream(c, doc, raw, dict, 1);
        }
        fz_always(c)
        {
            pdf_drop_obj(c, dict);
            fz_drop_buffer(c, raw);
        }
        fz_catch(c)
        {
            fz_rethrow(c);
        }
        return copy;
    }
    // Anything else is shared with one more reference, so in every case the caller owns what it
    // gets and must drop it. For /AP /N /On the depths are 0, 1 and 2: a stream at 2 was copied
    // above, while a plain dictionary that deep is shared.
    if (!pdf_is_dict(c, entry) || depth > 1)
        return pdf_keep_obj(c, entry);
    const int n = pdf_dict_len(c, entry);
    pdf_obj* out = pdf_new_dict(c, doc, n);
    fz_try(c)
    {
        for (int i = 0; i < n; ++i)
            pdf_dict_put_drop(c, out, pdf_dict_get_key(c, entry, i),
                copyAppearance(c, doc, pdf_dict_get_val(c, entry, i), depth + 1));
    }
    // The half-filled dictionary owns the copies made so far, so dropping it releases them too.
    fz_catch(c)
    {
        pdf_drop_obj(c, out);
        fz_rethrow(c);
    }
    return out;
}

} // namespace

// An appearance set aside by appearanceSnapshot() for restoreAppearance(). It owns one reference
// to the copied /AP and remembers whether the program had drawn it. The core is held beside it
// because dropping the object needs that document's lock.
class PDFAnnotation::AppearanceSnapshot
{
public:
    ~AppearanceSnapshot()
    {
        if (core && appearance) {
            // The lock ends with this block, before the core member, and with it possibly the
            // mutex, is released.
            Lock lock(core->mutex);
            pdf_drop_obj(ctx(), appearance);
        }
    }
    Core core;
    pdf_obj* appearance = nullptr; // the /AP dictionary, kept
    bool program = false;
};

std::shared_ptr<PDFAnnotation::AppearanceSnapshot> PDFAnnotation::appearanceSnapshot() const
{
    // An appearance that updateAppearance() made is not worth keeping, as it can be made again, so
    // there is no snapshot of it.
    if (!hasAppearanceStream())
        return nullptr;
    auto snapshot = std::make_shared<AppearanceSnapshot>();
    snapshot->core = core();
    withDictionary([&](pdf_obj* d) {
        if (pdf_obj* ap = dget(d, PDF_NAME(AP))) {
            // A copy that fails leaves the pointer null, and the caller gets no snapshot instead
            // of an exception.
            try {
                snapshot->appearance
                    = run([&](fz_context* c) { return copyAppearance(c, snapshot->core->doc, ap); });
            } catch (const PDFError&) {
            }
        }
    });
    snapshot->program = m_programAppearance;
    return snapshot->appearance ? snapshot : nullptr;
}

void PDFAnnotation::restoreAppearance(const std::shared_ptr<AppearanceSnapshot>& snapshot)
{
    // The copied objects belong to one document, so a snapshot is put back only into the document
    // it was taken from.
    if (!snapshot || !snapshot->appearance || snapshot->core != core())
        return;
    bool put = false;
    withDictionary([&](pdf_obj* d) {
        try {
            run([&](fz_context* c) {
                // The snapshot is copied once more and not put in itself: a later redrawing in
                // place then leaves it unchanged, and it can be restored again.
                pdf_dict_put_drop(
                    c, d, PDF_NAME(AP), copyAppearance(c, snapshot->core->doc, snapshot->appearance));
            });
            put = true;
        } catch (const PDFError&) {
        }
    });
    // The marks below describe the restored drawing, so they must not change when /AP could not be
    // put.
    if (!put)
        return;
    m_programAppearance = snapshot->program;
    m_regenerated = false;
    m_needsAppearance = false;
    changed();
}

// Hands draw() a painter and the annotation's size in points. The marks make hasAppearanceStream()
// report the drawing as the annotation's own, until an updateAppearance() on a page replaces it.
void PDFAnnotation::setAppearance(const std::function<void(QPainter&, const QSizeF&)>& draw)
{
    writeAppearance(draw);
    m_programAppearance = true;
    m_regenerated = false;
    m_needsAppearance = false;
    changed();
}

namespace {

// Decoded content streams of a page.
fz_buffer* pageContents(fz_context* c, pdf_obj* page)
{
    // The caller owns the buffer and must drop it; if reading fails it is dropped here before the
    // error goes on.
    fz_buffer* buf = fz_new_buffer(c, 1024);
    fz_try(c)
    {
        appendPageContents(c, page, buf);
    }
    fz_catch(c)
    {
        fz_drop_buffer(c, buf);
        fz_rethrow(c);
    }
    return buf;
}

// MuPDF strokes the border of the shapes it draws (squares, circles, lines,
// ink, polygons and poly-lines) solid whatever its style: a dashed one gets
// its dashes (/BS /D, else the dashes of /Border; [3] when none is usable)
// set in front of the drawing MuPDF made of d. Plain MuPDF calls: for use
// inside run(), with the document's lock held.
void dashSynthesizedBorder(fz_context* c, pdf_document* doc, pdf_obj* d)
{
    static const char* const kKinds[] = { "Square", "Circle", "Line", "Ink", "Polygon", "PolyLine" };
    const char* subtype = pdf_to_name(c, pdf_dict_get(c, d, PDF_NAME(Subtype)));
    if (std::none_of(
            std::begin(kKinds), std::end(kKinds), [&](const char* k) { return !strcmp(k, subtype); }))
        return;
    pdf_obj* bs = pdf_dict_get(c, d, PDF_NAME(BS));
    pdf_obj* dashes = nullptr;
    // As in border(), a /BS dictionary settles the question: any style but /D leaves the line
    // solid, even if /Border has dashes.
    if (pdf_is_dict(c, bs)) {
        if (!pdf_name_eq(c, pdf_dict_get(c, bs, PDF_NAME(S)), PDF_NAME(D)))
            return;
        dashes = pdf_dict_get(c, bs, PDF_NAME(D));
    } else {
        dashes = pdf_array_get(c, pdf_dict_get(c, d, PDF_NAME(Border)), 3);
        if (!pdf_is_array(c, dashes))
            return;
    }
    // Only a plain /N stream is handled; a dictionary of states, or no appearance at all, is left
    // as it is.
    pdf_obj* ap = pdf_dict_getp(c, d, "AP/N");
    if (!pdf_is_stream(c, ap))
        return;
    fz_buffer* drawn = nullptr;
    fz_buffer* dashed = nullptr;
    fz_var(drawn);
    fz_var(dashed);
    fz_try(c)
    {
        drawn = pdf_load_stream(c, ap);
        dashed = fz_new_buffer(c, 64 + fz_buffer_storage(c, drawn, nullptr));
        // Builds the dash operator in front of the drawing, where it applies to the strokes that
        // follow. /D [3 1] gives "[3 1 ] 0 d"; /D [0] has no visible dash, so the closing text
        // adds the 3 and gives "[3 ] 0 d".
        fz_append_byte(c, dashed, '[');
        bool any = false;
        for (int i = 0, n = std::min(pdf_array_len(c, dashes), 64); i < n; ++i) {
            // Dashes too short to see are left out (%g writes no exponent).
            const float v = pdf_array_get_real(c, dashes, i);
            if (std::isfinite(v) && v >= 0.001f && v < 1e6f) {
                fz_append_printf(c, dashed, "%g ", v);
                any = true;
            }
        }
        fz_append_string(c, dashed, any ? "] 0 d\n" : "3 ] 0 d\n");
        fz_append_buffer(c, dashed, drawn);
        // pdf_load_stream() decoded the drawing, so it is stored with the compressed flag 0; with
        // 1 the plain text would be taken for encoded data.
        pdf_update_stream(c, doc, ap, dashed, 0);
    }
    fz_always(c)
    {
        fz_drop_buffer(c, dashed);
        fz_drop_buffer(c, drawn);
    }
    fz_catch(c)
    {
        fz_rethrow(c);
    }
}

} // namespace

// Turns QPainter output into an appearance stream by a detour: draw() paints a one-page PDF in
// memory, MuPDF opens it, and the page's contents and resources become a form object of this
// document under /AP /N.
void PDFAnnotation::writeAppearance(const std::function<void(QPainter&, const QSizeF&)>& draw)
{
    const Core c = core();
    if (!c)
        return;
    // QPainter's text needs the font database of a GUI application: a
    // program without one (a command-line tool) keeps the appearance there is.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        logWarning(
            QStringLiteral("An annotation's appearance is drawn only in a program with a GUI application."));
        return;
    }
    const QRectF b = bounds();
    // At least 1 by 1 point, so that an annotation with an empty rectangle still gives a valid
    // page and a box that can be mapped.
    const QSizeF size(std::max(b.width(), 1.0), std::max(b.height(), 1.0));
    QByteArray bytes;
    {
        // The bytes are complete once the painter has ended and the writer and buffer are gone,
        // hence the block around them.
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        QPdfWriter writer(&out);
        // At 72 dots per inch one painter unit is one point, so the size passed to draw() and the
        // units it paints in are those of bounds().
        writer.setResolution(72);
        writer.setPageSize(QPageSize(size, QPageSize::Point));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter p(&writer);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p, size);
        p.end();
    }
    Buffer data = copiedBuffer(bytes);
    Core drawn = openCore(data.get());
    // Both documents are read or written below. Taking the two locks in one step avoids a deadlock
    // with code that takes them in another order.
    std::scoped_lock locks(c->mutex, drawn->mutex);
    pdf_obj* d = dictionary();
    const fz_rect bbox = fz_make_rect(0, 0, float(size.width()), float(size.height()));
    // The drawn page is as large as the bounds; its appearance box maps onto /Rect.
    run([&](fz_context* cc) {
        pdf_obj* page = pdf_lookup_page_obj(cc, drawn->doc, 0);
        fz_buffer* contents = pageContents(cc, page);
        pdf_obj* res = nullptr;
        pdf_obj* xobj = nullptr;
        fz_var(res);
        fz_var(xobj);
        fz_try(cc)
        {
            pdf_obj* srcRes = pdf_dict_get_inheritable(cc, page, PDF_NAME(Resources));
            // The resources belong to the drawn document and must be grafted, that is, copied into
            // this one. A page without any gets an empty dictionary.
            res = srcRes ? pdf_graft_object(cc, c->doc, srcRes) : pdf_new_dict(cc, c->doc, 1);
            xobj = pdf_new_xobject(cc, c->doc, bbox, fz_identity, res, contents);
            // This replaces the whole /AP, so old rollover, pressed or per-state drawings go with
            // it.
            pdf_obj* ap = pdf_dict_put_dict(cc, d, PDF_NAME(AP), 1);
            pdf_dict_put(cc, ap, PDF_NAME(N), xobj);
        }
        fz_always(cc)
        {
            // These are this function's own references; /AP keeps the new form object alive, and
            // the form its resources.
            fz_drop_buffer(cc, contents);
            pdf_drop_obj(cc, res);
            pdf_drop_obj(cc, xobj);
        }
        fz_catch(cc)
        {
            fz_rethrow(cc);
        }
    });
}

// Makes the drawing anew in one of three ways: painted by the subclass, written as streams by the
// subclass, or synthesized by MuPDF on the loaded page. Without a page it merely records the need,
// and annotationWasAdded() catches up. The marks set at the end tell hasAppearanceStream() whose
// drawing it is.
void PDFAnnotation::updateAppearance()
{
    const auto pg = page();
    const Core c = core();
    if (!pg || !c) {
        m_needsAppearance = true;
        changed();
        return;
    }
    bool ownStreams = false;
    bool failed = false;
    if (drawsOwnAppearance()) {
        writeAppearance([this](QPainter& p, const QSizeF& s) { drawOwnAppearance(p, s); });
    } else {
        Lock lock(c->mutex);
        pdf_obj* d = dictionary();
        const QString subtype = nameOf(dget(d, PDF_NAME(Subtype)));
        if (writeOwnAppearanceStreams(d)) {
            // Made here, in the field's own style: drawn as the file's own.
            ownStreams = true;
        } else if (subtype != QLatin1String("Link") && subtype != QLatin1String("Popup")) {
            // A page MuPDF cannot load (a damaged file's page tree, broken by
            // the repair an edit brought about) gets no appearance made: the
            // annotation stays without one until its page loads again.
            try {
                // The index is a hint for loading; -1 stands for a page whose position is not
                // known.
                const qint64 hint = pg->index();
                LoadedPage loaded(c, pg->pageObject(), hint == PDFNotFound ? -1 : hint);
                pdf_page* mp = loaded.get();
                const int num = objNum(d);
                const auto restore = appearanceWillRegenerate();
                // appearanceWillRegenerate() may change something for the synthesis and return the
                // function that undoes it. The guard runs that function on an exception too, while
                // the document is still locked and the page still loaded.
                const auto restoreAfter = qScopeGuard([&] {
                    if (restore)
                        restore();
                });
                run([&](fz_context* cc) {
                    pdf_annot* found = nullptr;
                    // MuPDF has its own objects for a page's annotations, with widgets in a
                    // separate list, so both lists are searched for the one with this dictionary's
                    // object number.
                    for (pdf_annot* a = pdf_first_annot(cc, mp); a && !found; a = pdf_next_annot(cc, a))
                        if (pdf_to_num(cc, pdf_annot_obj(cc, a)) == num)
                            found = a;
                    for (pdf_annot* a = pdf_first_widget(cc, mp); a && !found; a = pdf_next_widget(cc, a))
                        if (pdf_to_num(cc, pdf_annot_obj(cc, a)) == num)
                            found = a;
                    if (found) {
                        // MuPDF derives the bounds of lines, ink and markup from
                        // their geometry; without any (an ink annotation with no
                        // strokes yet) it would leave an empty, infinite /Rect.
                        const fz_rect before = pdf_dict_get_rect(cc, d, PDF_NAME(Rect));
                        // The order matters: the request marks the annotation, pdf_update_annot()
                        // makes the stream and may rewrite /Rect, and only then can the dashes be
                        // set in front of it and the new /Rect be judged.
                        pdf_annot_request_resynthesis(cc, found);
                        boundAppearanceSynthesis(cc, c->doc, nullptr, mp);
                        pdf_update_annot(cc, found);
                        dashSynthesizedBorder(cc, c->doc, d);
                        const fz_rect after = pdf_dict_get_rect(cc, d, PDF_NAME(Rect));
                        // A NaN fails these comparisons as well, so it counts as unusable like a
                        // reversed or enormous rectangle. In that case the one from before the
                        // synthesis is put back.
                        const bool usable = after.x0 <= after.x1 && after.y0 <= after.y1
                            && std::isfinite(after.x0) && std::isfinite(after.x1) && std::abs(after.x0) < 1e7f
                            && std::abs(after.y0) < 1e7f && std::abs(after.x1) < 1e7f
                            && std::abs(after.y1) < 1e7f;
                        if (!usable)
                            pdf_dict_put_rect(cc, d, PDF_NAME(Rect), before);
                    }
                });
                // Called with the lock held and /Rect settled, so that a subclass can adjust the
                // result; PDFAnnotationLine widens its rectangle here.
                appearanceWasRegenerated();
            } catch (const PDFError& e) {
                // Running out of memory is not a trouble of this annotation and goes on to the
                // caller. Other errors are logged, and the annotation stays marked as needing an
                // appearance.
                if (e.code() == PDFError::Memory)
                    throw;
                logWarning(
                    QStringLiteral("The appearance of an annotation could not be made: %1").arg(e.message()));
                failed = true;
            }
        }
    }
    // Streams the subclass wrote count as the annotation's own unless ownStreamsShowText() says
    // otherwise; drawings from the other two ways count as regenerated. A failure sets only
    // m_needsAppearance, so annotationWasAdded() tries again if the annotation is placed anew.
    m_regenerated = (!ownStreams || ownStreamsShowText()) && !failed;
    m_programAppearance = false;
    m_needsAppearance = failed;
    changed();
}

// Does what had to wait for a page: writes the pending action, links the pop-up with its parent,
// and draws the appearance if one is due.
void PDFAnnotation::annotationWasAdded()
{
    std::shared_ptr<PDFAction> pending;
    {
        // The pointer is copied out because setMouseUpAction() takes this mutex itself.
        std::lock_guard l(m_stateMutex);
        pending = m_pendingAction;
    }
    if (pending)
        setMouseUpAction(pending);
    linkPopup();
    const bool hasAP = withDictionary([](pdf_obj* d) { return dget(d, PDF_NAME(AP)) != nullptr; }, false);
    // Draws when a redraw was put off, or when there is no /AP, unless the program drew the
    // appearance or the annotation is to be left without one.
    if (m_needsAppearance || (!hasAP && !m_programAppearance && !m_keepAppearanceWhenAdded))
        updateAppearance();
}

// Makes a detached annotation: its dictionary is copied into a new document of its own, so it
// depends on neither the page nor the lifetime of the original and can be placed elsewhere.
std::shared_ptr<PDFAnnotation> PDFAnnotation::copy() const
{
    const Core c = core();
    if (!c)
        return nullptr;
    const auto pg = page();
    const QString platformClass = platformClassName();
    // A document may name its own class for this kind of annotation. If that one cannot be made,
    // the platform's class is tried, and last the plain base class.
    const QString cls
        = (pg && pg->document()) ? pg->document()->annotationClassFor(platformClass) : platformClass;
    std::shared_ptr<PDFAnnotation> a = Engine::newAnnotation(cls);
    if (!a)
        a = Engine::newAnnotation(platformClass);
    if (!a)
        a = std::make_shared<PDFAnnotation>();
    Core holding = newCore();
    // The source is read and the holding document written, so both locks are held until the copy
    // is finished.
    std::scoped_lock locks(c->mutex, holding->mutex);
    Obj dict(copyAnnotationInto(holding->doc, dictionary()));
    a->bind(holding, dict.get(), nullptr);
    // A go-to action keeps its destination page until the copy is placed.
    if (auto act = mouseUpAction(); act && act->type() == QLatin1String("GoTo"))
        a->m_pendingAction = act->copy();
    a->m_programAppearance = m_programAppearance;
    a->m_regenerated = m_regenerated;
    // Lets a subclass bring over what is not in the dictionary, such as the bounds a line was told
    // to keep.
    a->copyStateFrom(*this);
    return a;
}

} // namespace plat
