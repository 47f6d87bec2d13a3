// A page's annotations: read when first asked for (a form that asks its
// readers for appearances gets them for its filled fields), bound again
// after a move, and added, put back, removed (a widget leaves the form
// with it) and moved in the page's list.
#include "platform/pdf/PDFPage.h"

#include "platform/pdf/Engine.h"
#include "platform/pdf/MuPDF.h"
#include "platform/pdf/ObjectIdentity.h"
#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFAnnotationWidgets.h"
#include "platform/pdf/PDFDocument.h"

#include <algorithm>

namespace plat {

using namespace mu;

namespace {

// Whether an annotation's normal appearance shows no text: it has none, or
// its content has no text-showing operator and draws no other form. Under
// the document lock.
bool appearanceShowsNoText(pdf_obj* d)
{
    try {
        return run([&](fz_context* cc) {
            pdf_obj* n = pdf_dict_getp(cc, d, "AP/N");
            if (pdf_is_dict(cc, n) && !pdf_is_stream(cc, n))
                return false; // appearance states: a button's, not a value's
            if (!pdf_is_stream(cc, n))
                return true;
            fz_buffer* content = pdf_load_stream(cc, n);
            unsigned char* data = nullptr;
            const size_t length = fz_buffer_storage(cc, content, &data);
            bool text = false;
            for (size_t i = 1; i < length && !text; ++i)
                text = (data[i - 1] == 'T' && (data[i] == 'j' || data[i] == 'J'))
                    || (data[i - 1] == 'D' && data[i] == 'o') || data[i] == '\'' || data[i] == '"';
            fz_drop_buffer(cc, content);
            return !text;
        });
    } catch (const PDFError&) {
        return false;
    }
}

void deleteEntries(fz_context* c, pdf_obj* array, pdf_obj* entry)
{
    for (int i = pdf_array_len(c, array) - 1; i >= 0; --i)
        if (sameObject(c, pdf_array_get(c, array, i), entry))
            pdf_array_delete(c, array, i);
}

// A widget leaves the form with its page: a field of its own leaves the
// form's fields; a widget of a field with more widgets leaves its parent's
// kids, and a field whose last widget went leaves the form in turn. Adding
// the widget again puts it back (PDFAnnotationWidget::annotationWasAdded).
void removeWidgetFromForm(fz_context* c, pdf_document* doc, pdf_obj* widget)
{
    if (!pdf_name_eq(c, pdf_dict_get(c, widget, PDF_NAME(Subtype)), PDF_NAME(Widget)))
        return;
    pdf_obj* root = pdf_dict_get(c, pdf_trailer(c, doc), PDF_NAME(Root));
    pdf_obj* fields = pdf_dict_get(c, pdf_dict_get(c, root, PDF_NAME(AcroForm)), PDF_NAME(Fields));
    pdf_obj* node = widget;
    for (int depth = 0; depth < 32; ++depth) {
        pdf_obj* parent = pdf_dict_get(c, node, PDF_NAME(Parent));
        if (!pdf_is_dict(c, parent)) {
            deleteEntries(c, fields, node);
            return;
        }
        pdf_obj* kids = pdf_dict_get(c, parent, PDF_NAME(Kids));
        deleteEntries(c, kids, node);
        if (pdf_array_len(c, kids) > 0)
            return;
        node = parent;
    }
}

} // namespace

bool PDFPage::annotationsLoaded() const
{
    std::lock_guard l(m_stateMutex);
    return m_annotationsLoaded;
}

void PDFPage::loadAnnotations() const
{
    // Loaded ones are had without the document lock (a render may hold it).
    if (annotationsLoaded())
        return;
    const Core c = core();
    Lock lock(c->mutex);
    {
        std::lock_guard l(m_stateMutex);
        if (m_annotationsLoaded)
            return;
    }
    pdf_obj* obj = pageObject();
    std::vector<pdf_obj*> dicts;
    run([&](fz_context* cc) {
        pdf_obj* annots = pdf_dict_get(cc, obj, PDF_NAME(Annots));
        const int n = std::min(pdf_array_len(cc, annots), 100000);
        for (int i = 0; i < n; ++i) {
            pdf_obj* a = pdf_array_get(cc, annots, i);
            if (pdf_is_dict(cc, a))
                dicts.push_back(a);
        }
    });
    std::vector<std::shared_ptr<PDFAnnotation>> list;
    PDFDocument* doc = document();
    auto self = std::const_pointer_cast<PDFPage>(shared_from_this());
    for (pdf_obj* d : dicts) {
        const QString platformClass = PDFAnnotation::platformClassFor(c, d);
        const QString cls = doc ? doc->annotationClassFor(platformClass) : platformClass;
        std::shared_ptr<PDFAnnotation> a = Engine::newAnnotation(cls);
        if (!a && cls != platformClass)
            a = Engine::newAnnotation(platformClass);
        if (!a)
            a = std::make_shared<PDFAnnotation>();
        a->bind(c, d, self);
        list.push_back(std::move(a));
    }
    {
        std::lock_guard l(m_stateMutex);
        m_annotations = list;
        m_annotationsLoaded = true;
    }
    // A form that asks its readers to make the appearances of its fields
    // (/NeedAppearances; its files often carry empty ones) shows the stored
    // values of its filled text and choice fields, made once for the page.
    const bool asked = formAsksAppearances(*c);
    if (!asked || !c->formAppearancesMade.insert(pdf_to_num(ctx(), obj)).second)
        return;
    // A field whose appearance shows no text (none, or an empty one, as forms
    // filled by tools that leave the drawing to readers have) gets one that
    // shows its value. Appearances with text are the file's own and stay:
    // reading a file changes none of them.
    for (const auto& a : list) {
        auto* text = dynamic_cast<PDFAnnotationTextWidget*>(a.get());
        auto* choice = dynamic_cast<PDFAnnotationChoiceWidget*>(a.get());
        const bool shows = text ? !text->stringValue().isEmpty()
                                : choice && (!choice->selectedValues().isEmpty() || choice->isListChoice());
        if (shows && a->withDictionary([](pdf_obj* d) { return appearanceShowsNoText(d); }, false))
            a->updateAppearance();
    }
}

std::vector<std::shared_ptr<PDFAnnotation>> PDFPage::annotations() const
{
    // A page whose annotations cannot be read shows those read so far.
    guardPDF("annotations", [&] { loadAnnotations(); });
    std::lock_guard l(m_stateMutex);
    return m_annotations;
}

void PDFPage::rebindAnnotations(const std::vector<pdf_obj*>& dicts)
{
    std::vector<std::shared_ptr<PDFAnnotation>> list;
    {
        std::lock_guard l(m_stateMutex);
        if (!m_annotationsLoaded)
            return;
        list = m_annotations;
    }
    const Core c = core();
    auto self = shared_from_this();
    if (list.size() != dicts.size()) {
        // The dictionaries did not all come along: reload from the file.
        // Unbound after the page's lock is left: unbinding takes the lock of
        // the document the annotation was in.
        {
            std::lock_guard l(m_stateMutex);
            m_annotationsLoaded = false;
            m_annotations.clear();
        }
        for (auto& a : list)
            a->unbind();
        return;
    }
    for (size_t i = 0; i < list.size(); ++i)
        list[i]->bind(c, dicts[i], self);
}

bool PDFPage::addAnnotation(const std::shared_ptr<PDFAnnotation>& annotation)
{
    return insertAnnotation(annotation, -1);
}

bool PDFPage::insertAnnotation(const std::shared_ptr<PDFAnnotation>& annotation, qint64 at)
{
    if (!annotation)
        return false;
    {
        // A page of a damaged file may have no dictionary to hold the
        // annotation (none at all, or none left once the repair an edit
        // brings about has rebuilt the file's objects): refused before
        // anything changes.
        const Core c = core();
        Lock lock(c->mutex);
        c->prepareForEdit();
        pdf_obj* obj = pageObject();
        if (!obj || !run([&](fz_context* cc) { return pdf_is_dict(cc, obj) && !pdf_is_stream(cc, obj); }))
            return false;
    }
    if (auto old = annotation->page())
        old->removeAnnotation(annotation);
    loadAnnotations();
    const Core c = core();
    {
        Lock lock(c->mutex);
        c->prepareForEdit();
        pdf_obj* obj = pageObject();
        pdf_obj* dict = annotation->adoptInto(c); // a dictionary of this document
        run([&](fz_context* cc) {
            pdf_obj* annots = pdf_dict_get(cc, obj, PDF_NAME(Annots));
            if (!pdf_is_array(cc, annots))
                annots = pdf_dict_put_array(cc, obj, PDF_NAME(Annots), 1);
            const int n = pdf_array_len(cc, annots);
            if (at < 0 || at > n)
                pdf_array_push(cc, annots, dict);
            else
                pdf_array_insert(cc, annots, dict, int(at));
            pdf_dict_put(cc, dict, PDF_NAME(P), obj);
        });
        annotation->bind(c, dict, shared_from_this());
        pdf_drop_obj(ctx(), dict);
        std::lock_guard l(m_stateMutex);
        if (at < 0 || at > qint64(m_annotations.size()))
            m_annotations.push_back(annotation);
        else
            m_annotations.insert(m_annotations.begin() + at, annotation);
    }
    annotationsChanged();
    annotation->annotationWasAdded();
    return true;
}

bool PDFPage::putBackAnnotation(const std::shared_ptr<PDFAnnotation>& annotation, qint64 index)
{
    if (!annotation)
        return false;
    annotation->m_keepAppearanceWhenAdded = true;
    const bool added = insertAnnotation(annotation, index);
    annotation->m_keepAppearanceWhenAdded = false;
    return added;
}

void PDFPage::removeAnnotation(const std::shared_ptr<PDFAnnotation>& annotation)
{
    if (!annotation || annotation->page().get() != this)
        return;
    const Core c = core();
    {
        Lock lock(c->mutex);
        c->prepareForEdit();
        pdf_obj* obj = pageObject();
        pdf_obj* dict = annotation->dictionary();
        run([&](fz_context* cc) {
            pdf_obj* annots = pdf_dict_get(cc, obj, PDF_NAME(Annots));
            for (int i = pdf_array_len(cc, annots) - 1; i >= 0; --i)
                if (sameObject(cc, pdf_array_get(cc, annots, i), dict))
                    pdf_array_delete(cc, annots, i);
            removeWidgetFromForm(cc, c->doc, dict);
        });
        annotation->detachFromPage();
        std::lock_guard l(m_stateMutex);
        std::erase(m_annotations, annotation);
    }
    annotationsChanged();
}

void PDFPage::moveAnnotation(qint64 from, qint64 to)
{
    loadAnnotations();
    std::shared_ptr<PDFAnnotation> moved;
    std::shared_ptr<PDFAnnotation> target;
    {
        std::lock_guard l(m_stateMutex);
        const qint64 n = qint64(m_annotations.size());
        if (from == to || from < 0 || to < 0 || from >= n || to >= n)
            return;
        moved = m_annotations[size_t(from)];
        target = m_annotations[size_t(to)];
    }
    const Core c = core();
    {
        Lock lock(c->mutex);
        c->prepareForEdit();
        pdf_obj* obj = pageObject();
        pdf_obj* movedDict = moved->dictionary();
        pdf_obj* targetDict = target->dictionary();
        // /Annots may hold entries that are no annotation (nulls, broken
        // references): the entry goes to the place of the annotation it
        // passes, not to a counted position.
        const bool found = run([&](fz_context* cc) {
            pdf_obj* annots = pdf_dict_get(cc, obj, PDF_NAME(Annots));
            int i = -1;
            int j = -1;
            for (int k = 0; k < pdf_array_len(cc, annots) && (i < 0 || j < 0); ++k) {
                pdf_obj* entry = pdf_array_get(cc, annots, k);
                if (i < 0 && sameObject(cc, entry, movedDict))
                    i = k;
                else if (j < 0 && sameObject(cc, entry, targetDict))
                    j = k;
            }
            if (i < 0 || j < 0)
                return false;
            // The array's own entry (a reference, or the inline dictionary)
            // is moved: the annotation keeps its object.
            pdf_obj* entry = pdf_keep_obj(cc, pdf_array_get(cc, annots, i));
            fz_try(cc)
            {
                pdf_array_delete(cc, annots, i);
                pdf_array_insert(cc, annots, entry, j);
            }
            fz_always(cc)
            {
                pdf_drop_obj(cc, entry);
            }
            fz_catch(cc)
            {
                fz_rethrow(cc);
            }
            return true;
        });
        if (!found)
            return;
        std::lock_guard l(m_stateMutex);
        std::erase(m_annotations, moved);
        m_annotations.insert(m_annotations.begin() + to, moved);
    }
    annotationsChanged();
}

} // namespace plat
