// Base of every annotation object of the layer: the annotation dictionary in
// its document, its page, type and bounds (user space, straight from /Rect).
//
// Identity: the object stays the same while the annotation is moved, removed
// and put back; it holds the dictionary, never a MuPDF pdf_annot (those are
// looked up on demand, since MuPDF's page caches go stale when /Annots is
// edited directly).
//
// Adding a kind:
//   1. Derive `PDFAnnotationSquare` (etc.) from PDFAnnotation; give it a
//      default constructor (reading) and a bounds constructor that calls
//      PDFAnnotation(bounds, "Square") (a new detached dictionary).
//   2. Typed properties read and write the dictionary through
//      withDictionary() (it holds the document lock; MuPDF calls go through
//      mu::run()), then call changed() or updateAppearance().
//   3. Register the class by its name, once, in the kinds' registration
//      function: Engine::registerAnnotationClass("PDFAnnotationSquare",
//      [] { return std::make_shared<PDFAnnotationSquare>(); }).
//      platformClassFor() maps /Subtype (and /FT of widgets) to these names;
//      the document's delegate may substitute the program's class name.
#pragma once

#include "platform/pdf/PDFBorder.h"
#include "platform/pdf/PDFTypes.h"

#include <QColor>
#include <QDateTime>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

class QPainter;

struct pdf_obj;

namespace plat {

namespace mu {
struct DocCore;
}

class PDFPage;
class PageCanvas;
class PDFAction;

class PDFAnnotation : public std::enable_shared_from_this<PDFAnnotation>
{
public:
    // An object to be bound to a dictionary read from a file.
    PDFAnnotation();
    // A new annotation with the subtype ("Square", "Link", ...) and bounds, on
    // no page until added to one.
    PDFAnnotation(const QRectF& bounds, const QString& subtype);
    virtual ~PDFAnnotation();
    PDFAnnotation(const PDFAnnotation&) = delete;
    PDFAnnotation& operator=(const PDFAnnotation&) = delete;

    // /Subtype without the slash ("Square", "Widget", ...).
    QString type() const;
    // The platform class for this annotation ("PDFAnnotationSquare", ...).
    QString platformClassName() const;

    std::shared_ptr<PDFPage> page() const;

    QRectF bounds() const;
    // Kinds with geometry of their own (lines, ink, markup) move it along.
    virtual void setBounds(const QRectF& bounds);
    QString contents() const;
    // Free text redraws its appearance.
    virtual void setContents(const QString& contents);
    // Not hidden (/F bit 2).
    bool shouldDisplay() const;
    bool shouldPrint() const;

    // ---- common properties (PDFAnnotationProperties.cpp) --------------------
    void setShouldDisplay(bool display);
    void setShouldPrint(bool print);
    // /C with the opacity (/CA) as alpha; invalid when the annotation has none.
    QColor color() const;
    // Writes the colour and its alpha as the opacity kept in the file.
    void setColor(const QColor& color);
    // Border from /BS (or /Border); nullopt when the annotation has none.
    std::optional<PDFBorder> border() const;
    void setBorder(const std::optional<PDFBorder>& border);
    // Author (/T; widgets keep it under a key of their own since /T is the
    // field name there).
    QString userName() const;
    void setUserName(const QString& name);
    QDateTime modificationDate() const;
    void setModificationDate(const QDateTime& date);
    // The annotation's name (/NM), which tells it from the other annotations
    // of its page; empty when it has none. An empty name removes it.
    QString name() const;
    void setName(const QString& name);
    // The associated pop-up annotation (a PDFAnnotationPopup) or nullptr.
    std::shared_ptr<PDFAnnotation> popup() const;
    void setPopup(const std::shared_ptr<PDFAnnotation>& popup);
    // The annotation a pop-up belongs to (nullptr for other kinds).
    std::shared_ptr<PDFAnnotation> popupParent() const;
    // Action run on click (links, buttons) or nullptr.
    std::shared_ptr<PDFAction> mouseUpAction() const;
    void setMouseUpAction(const std::shared_ptr<PDFAction>& action);

    // True when the annotation shows an appearance from the file or one drawn
    // by the program (setAppearance) that the layer has not regenerated since.
    bool hasAppearanceStream() const;
    // Drops the stored appearance; the layer draws it from the properties.
    void removeAllAppearanceStreams();
    // Whether the dictionary holds an appearance (/AP) of any making.
    bool holdsAppearanceEntry() const;
    // Drops the stored appearance and draws none in its place, as a file's
    // annotation that came without one is shown (an undone change gives such
    // an annotation back as it was).
    void removeAppearanceWithoutRedrawing();
    // The stored appearance as it is now, kept to be put back later (undoing
    // removeAllAppearanceStreams()); null when the annotation shows none.
    class AppearanceSnapshot;
    std::shared_ptr<AppearanceSnapshot> appearanceSnapshot() const;
    // Puts a kept appearance back: the annotation shows it again. A snapshot
    // of another annotation's document is ignored.
    void restoreAppearance(const std::shared_ptr<AppearanceSnapshot>& snapshot);
    // An appearance drawn by the program: draw gets a painter whose (0,0) is
    // the top-left corner of the bounds, y down, in points.
    void setAppearance(const std::function<void(QPainter&, const QSizeF&)>& draw);
    // A copy (through the factory, same class) on no page.
    std::shared_ptr<PDFAnnotation> copy() const;

    // Called by the page after the annotation was put on it.
    virtual void annotationWasAdded();

    // Draws the annotation onto a canvas (its appearance). Overridable.
    virtual void draw(PageCanvas& canvas, PDFDisplayBox box);

    // Bumped by every change.
    quint64 version() const { return m_version; }
    void changed();

    // ---- for the PDF layer and the kinds ----------------------------------------
    // Platform class name for a dictionary (requires the document lock).
    static QString platformClassFor(const std::shared_ptr<mu::DocCore>& core, pdf_obj* dict);
    std::shared_ptr<mu::DocCore> core() const;
    pdf_obj* dictionary() const; // borrowed
    // Runs f(dictionary) under the document lock. Answers what f answers, or
    // fallback (f not run) when the annotation has no dictionary; for an f
    // without a result, answers whether it ran.
    template <class F, class R = std::invoke_result_t<F&, pdf_obj*>>
    auto withDictionary(F&& f, std::conditional_t<std::is_void_v<R>, bool, R> fallback = {}) const
    {
        if constexpr (std::is_void_v<R>) {
            (void)fallback;
            return runLocked([&](pdf_obj* d) { f(d); });
        } else {
            std::optional<R> result;
            runLocked([&](pdf_obj* d) { result.emplace(f(d)); });
            return result ? std::move(*result) : std::move(fallback);
        }
    }
    void bind(std::shared_ptr<mu::DocCore> core, pdf_obj* dict, std::shared_ptr<PDFPage> page);
    void unbind();
    void detachFromPage();
    // The dictionary as an object of the target document (copied there when it
    // lives elsewhere), as a new reference; the caller holds the target's lock.
    pdf_obj* adoptInto(const std::shared_ptr<mu::DocCore>& target);

protected:
    // Regenerates the appearance after a property change (on a page now, else
    // when the annotation is added to one) and reports the change.
    void updateAppearance();
    // Kinds whose appearance the layer draws with QPainter (fonts other than
    // the standard ones) answer true and draw in drawOwnAppearance().
    virtual bool drawsOwnAppearance() const { return false; }
    virtual void drawOwnAppearance(QPainter&, const QSizeF&) { }
    // Kinds that write their appearance streams themselves answer true once
    // they have (called under the document lock); MuPDF then makes none.
    virtual bool writeOwnAppearanceStreams(pdf_obj*) { return false; }
    // Kinds whose own streams draw their text as a reader would make it
    // (fields' values, free text): such an appearance counts as made for
    // the annotation, as MuPDF's would, not as one of the file's own.
    virtual bool ownStreamsShowText() const { return false; }
    // Copies state a kind keeps outside the dictionary (copy()).
    virtual void copyStateFrom(const PDFAnnotation&) { }
    // Called under the document lock right before MuPDF regenerates the
    // appearance; what it returns runs right after (also when that fails).
    virtual std::function<void()> appearanceWillRegenerate() { return {}; }
    // Called under the document lock right after MuPDF regenerated the
    // appearance (which may have rewritten /Rect).
    virtual void appearanceWasRegenerated() { }
    // Pending state of a detached annotation written when it is added.
    std::shared_ptr<PDFAction> m_pendingAction;

private:
    friend class PDFPage;
    bool runLocked(const std::function<void(pdf_obj*)>& f) const;
    void writeAppearance(const std::function<void(QPainter&, const QSizeF&)>& draw);
    void linkPopup();
    bool m_regenerated = false;
    bool m_programAppearance = false;
    bool m_needsAppearance = false;
    // Set while the page puts the annotation back (an undone removal).
    bool m_keepAppearanceWhenAdded = false;
    std::shared_ptr<PDFAnnotation> m_popup;
    std::weak_ptr<PDFAnnotation> m_popupParent;
    mutable std::mutex m_stateMutex;
    std::shared_ptr<mu::DocCore> m_core;
    pdf_obj* m_dict = nullptr;
    std::weak_ptr<PDFPage> m_page;
    quint64 m_version = 1;
};

} // namespace plat
