/*
 * Keeps an annotation tied to its dictionary, reads and writes the basic entries there, and copies
 * the dictionary from one document to another. Two locks share the work: m_stateMutex guards the
 * document, dictionary and page members for a moment, and the document's own mutex covers the work
 * on the objects. Property methods go through withDictionary(), which ends in runLocked(); a
 * setter calls prepareForEdit() before it writes and changed() once the lock is released. bind()
 * is where an existing annotation gets another document, dictionary or page.
 */
#include "platform/pdf/PDFAnnotation.h"

#include "platform/pdf/MuPDF.h"
#include "platform/pdf/PDFActionHolders.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/PageCanvas.h"

namespace plat {

using namespace mu;

PDFAnnotation::PDFAnnotation() = default;

PDFAnnotation::PDFAnnotation(const QRectF& bounds, const QString& subtype)
{
    Core holding = newCore();
    Lock lock(holding->mutex);
    const QByteArray st = subtype.toLatin1();
    const fz_rect r = toFz(bounds);
    pdf_obj* d = run([&](fz_context* c) {
        pdf_obj* dict = pdf_new_dict(c, holding->doc, 4);
        pdf_obj* ind = nullptr;
        fz_try(c)
        {
            pdf_dict_put(c, dict, PDF_NAME(Type), PDF_NAME(Annot));
            pdf_dict_put_name(c, dict, PDF_NAME(Subtype), st.constData());
            pdf_dict_put_rect(c, dict, PDF_NAME(Rect), r);
            pdf_dict_put_int(c, dict, PDF_NAME(F), 4); // print
            // The reference to the new object is what m_dict will own. The direct dictionary can
            // be dropped below because the document's table holds it from here on.
            ind = pdf_add_object(c, holding->doc, dict);
        }
        fz_always(c)
        {
            pdf_drop_obj(c, dict);
        }
        fz_catch(c)
        {
            fz_rethrow(c);
        }
        return ind;
    });
    // Set without m_stateMutex: no other thread can reach an object still being constructed.
    m_core = holding;
    m_dict = d;
}

PDFAnnotation::~PDFAnnotation()
{
    mu::forgetHeldAction(this);
    // Members are destroyed after this body, so the document and its mutex still exist while the
    // dictionary is dropped.
    if (m_core && m_dict) {
        Lock lock(m_core->mutex);
        pdf_drop_obj(ctx(), m_dict);
    }
}

std::shared_ptr<DocCore> PDFAnnotation::core() const
{
    std::lock_guard l(m_stateMutex);
    return m_core;
}

pdf_obj* PDFAnnotation::dictionary() const
{
    std::lock_guard l(m_stateMutex);
    return m_dict;
}

bool PDFAnnotation::runLocked(const std::function<void(pdf_obj*)>& f) const
{
    // The copied pointer keeps the document and its mutex alive even if bind() replaces m_core
    // meanwhile. m_stateMutex is already free again here, so it is not held while waiting for the
    // document.
    const Core c = core();
    if (!c)
        return false;
    Lock lock(c->mutex);
    f(dictionary());
    return true;
}

std::shared_ptr<PDFPage> PDFAnnotation::page() const
{
    std::lock_guard l(m_stateMutex);
    return m_page.lock();
}

void PDFAnnotation::bind(std::shared_ptr<DocCore> core, pdf_obj* dict, std::shared_ptr<PDFPage> page)
{
    std::shared_ptr<DocCore> oldCore;
    pdf_obj* oldDict = nullptr;
    {
        // The new dictionary is kept before the old one is dropped, so binding the same dictionary
        // again never takes its count to zero. The old document is only noted here and locked
        // after this block, since waiting for it under m_stateMutex could deadlock with
        // runLocked(), which takes the two in the opposite order.
        std::lock_guard l(m_stateMutex);
        oldCore = m_core;
        oldDict = m_dict;
        m_core = std::move(core);
        m_dict = dict ? pdf_keep_obj(ctx(), dict) : nullptr;
        m_page = page;
    }
    // Binding the same dictionary again, say to another page, keeps the action object that others
    // may share.
    if (dict != oldDict)
        mu::forgetHeldAction(this);
    if (oldCore && oldDict) {
        Lock lock(oldCore->mutex);
        pdf_drop_obj(ctx(), oldDict);
    }
}

// Afterwards withDictionary() answers its fallback: type() is empty and shouldDisplay() false.
void PDFAnnotation::unbind()
{
    bind(nullptr, nullptr, nullptr);
}

// Only the page is forgotten; document and dictionary stay, so the annotation can still be read,
// changed and put back.
void PDFAnnotation::detachFromPage()
{
    std::lock_guard l(m_stateMutex);
    m_page.reset();
}

void PDFAnnotation::changed()
{
    ++m_version;
    // Off a page, or once the page is gone, only the version moves.
    if (auto p = page())
        p->annotationsChanged();
}

QString PDFAnnotation::platformClassFor(const std::shared_ptr<DocCore>&, pdf_obj* dict)
{
    QString subtype, fieldType;
    const char* st
        = run([&](fz_context* c) { return pdf_to_name(c, pdf_dict_get(c, dict, PDF_NAME(Subtype))); });
    subtype = QString::fromLatin1(st ? st : "");
    if (subtype == QLatin1String("Widget")) {
        // /FT may stand on a parent field instead of the widget itself: a widget without one under
        // a /Btn parent is still a button. Other field types, such as /Sig, get the base class.
        const char* ft = run(
            [&](fz_context* c) { return pdf_to_name(c, pdf_dict_get_inheritable(c, dict, PDF_NAME(FT))); });
        fieldType = QString::fromLatin1(ft ? ft : "");
        if (fieldType == QLatin1String("Btn"))
            return QStringLiteral("PDFAnnotationButtonWidget");
        if (fieldType == QLatin1String("Tx"))
            return QStringLiteral("PDFAnnotationTextWidget");
        if (fieldType == QLatin1String("Ch"))
            return QStringLiteral("PDFAnnotationChoiceWidget");
        return QStringLiteral("PDFAnnotation");
    }
    if (subtype == QLatin1String("Highlight") || subtype == QLatin1String("Underline")
        || subtype == QLatin1String("StrikeOut") || subtype == QLatin1String("Squiggly"))
        return QStringLiteral("PDFAnnotationMarkup");
    static const QStringList kinds { QStringLiteral("Line"), QStringLiteral("Square"),
        QStringLiteral("Circle"), QStringLiteral("FreeText"), QStringLiteral("Text"), QStringLiteral("Popup"),
        QStringLiteral("Link"), QStringLiteral("Ink"), QStringLiteral("Stamp") };
    // "Ink" gives "PDFAnnotationInk"; an unlisted subtype such as "Polygon" falls through to the
    // base class.
    if (kinds.contains(subtype))
        return QStringLiteral("PDFAnnotation") + subtype;
    return QStringLiteral("PDFAnnotation");
}

QString PDFAnnotation::type() const
{
    return withDictionary([&](pdf_obj* d) -> QString {
        const char* st
            = run([&](fz_context* cc) { return pdf_to_name(cc, pdf_dict_get(cc, d, PDF_NAME(Subtype))); });
        return QString::fromLatin1(st ? st : "");
    });
}

QString PDFAnnotation::platformClassName() const
{
    return withDictionary(
        [&](pdf_obj* d) -> QString { return platformClassFor(core(), d); }, QStringLiteral("PDFAnnotation"));
}

QRectF PDFAnnotation::bounds() const
{
    const Core c = core();
    if (!c)
        return QRectF();
    // Only read under the lock: the bounds are kept while the document is unchanged.
    DocMutex::ReadingHold reading;
    // Locals are destroyed in reverse order, so the reading mark is set before this lock is taken
    // and outlasts it.
    Lock lock(c->mutex);
    return annotationBounds(*c, dictionary());
}

void PDFAnnotation::setBounds(const QRectF& bounds)
{
    // False means there was no document to write to; nothing changed, so no change is reported.
    if (!withDictionary([&](pdf_obj* d) {
            core()->prepareForEdit();
            const fz_rect r = toFz(bounds);
            run([&](fz_context* cc) { pdf_dict_put_rect(cc, d, PDF_NAME(Rect), r); });
        }))
        return;
    changed();
}

QString PDFAnnotation::contents() const
{
    return withDictionary([&](pdf_obj* d) -> QString {
        return textOf(run([&](fz_context* cc) { return pdf_dict_get(cc, d, PDF_NAME(Contents)); }));
    });
}

void PDFAnnotation::setContents(const QString& contents)
{
    if (!withDictionary([&](pdf_obj* d) {
            core()->prepareForEdit();
            // The text-string call stops at the first NUL, so "a", NUL, "b" would be stored as
            // "a"; the form written with an explicit length keeps all of it.
            const QByteArray u = contents.toUtf8(), whole = textStringWithNul(contents);
            run([&](fz_context* cc) {
                // An annotation without text has no /Contents.
                if (contents.isEmpty())
                    pdf_dict_del(cc, d, PDF_NAME(Contents));
                else if (whole.isEmpty())
                    pdf_dict_put_text_string(cc, d, PDF_NAME(Contents), u.constData());
                else
                    pdf_dict_put_string(cc, d, PDF_NAME(Contents), whole.constData(), size_t(whole.size()));
            });
        }))
        return;
    changed();
}

bool PDFAnnotation::shouldDisplay() const
{
    return withDictionary(
        [&](pdf_obj* d) -> bool {
            // A missing /F reads as 0, which is displayed but not printed; the 4 of a new
            // annotation is both.
            const int f = run([&](fz_context* cc) { return pdf_dict_get_int(cc, d, PDF_NAME(F)); });
            return !(f & PDF_ANNOT_IS_HIDDEN);
        },
        false);
}

bool PDFAnnotation::shouldPrint() const
{
    return withDictionary(
        [&](pdf_obj* d) -> bool {
            // Only the print bit counts: an /F of 6 (hidden 2 + print 4) answers true here and
            // false in shouldDisplay().
            const int f = run([&](fz_context* cc) { return pdf_dict_get_int(cc, d, PDF_NAME(F)); });
            return f & PDF_ANNOT_IS_PRINT;
        },
        false);
}

void PDFAnnotation::draw(PageCanvas& canvas, PDFDisplayBox)
{
    canvas.drawAnnotation(*this);
}

pdf_obj* PDFAnnotation::adoptInto(const std::shared_ptr<DocCore>& target)
{
    const Core c = core();
    // Already at home: the same object with one more reference, not a copy.
    if (c == target && c)
        return pdf_keep_obj(ctx(), dictionary());
    if (!c)
        throw PDFError(PDFError::Generic, QStringLiteral("The annotation has no dictionary."));
    // Copy the dictionary into the target without the keys that point at other
    // objects of the source's page structure; the caller sets /P.
    std::unique_lock<DocMutex> srcLock(c->mutex, std::defer_lock);
    if (c != target)
        srcLock.lock();
    // Both documents are locked here, the target by the caller.
    pdf_obj* copy = copyAnnotationInto(target->doc, dictionary());
    srcLock = {};
    return copy;
}

namespace mu {

pdf_obj* copyAnnotationInto(pdf_document* target, pdf_obj* src)
{
    return run([&](fz_context* cc) {
        // Keys are deleted from a shallow copy, so the source annotation keeps them.
        pdf_obj* shallow = pdf_copy_dict(cc, src);
        pdf_obj* grafted = nullptr;
        pdf_obj* ind = nullptr;
        // Assigned inside fz_try and read in fz_always: without fz_var its value could be lost
        // when an error jumps out.
        fz_var(grafted);
        fz_try(cc)
        {
            // Grafting follows references and copies what they lead to, so a /P left in would
            // bring the source's page along.
            pdf_dict_del(cc, shallow, PDF_NAME(P));
            pdf_dict_del(cc, shallow, PDF_NAME(Popup));
            pdf_dict_del(cc, shallow, PDF_NAME(Parent));
            pdf_dict_del(cc, shallow, PDF_NAME(IRT));
            pdf_dict_del(cc, shallow, PDF_NAME(Dest));
            pdf_obj* a = pdf_dict_get(cc, shallow, PDF_NAME(A));
            // A jump within the source document leads to its pages too; other actions, such as
            // /URI, are copied.
            if (pdf_name_eq(cc, pdf_dict_get(cc, a, PDF_NAME(S)), PDF_NAME(GoTo)))
                pdf_dict_del(cc, shallow, PDF_NAME(A));
            grafted = pdf_graft_object(cc, target, shallow);
            ind = pdf_add_object(cc, target, grafted);
        }
        fz_always(cc)
        {
            pdf_drop_obj(cc, shallow);
            pdf_drop_obj(cc, grafted);
        }
        fz_catch(cc)
        {
            fz_rethrow(cc);
        }
        return ind;
    });
}

} // namespace mu

} // namespace plat
