/*
 * Adds the program's own state to a platform PDF page and feeds it to undo, scaling and drawing.
 * That state sits behind m_mutex, which is not recursive, so observers, hooks, the canvas and page
 * objects are called while it is free. A new page has no raw label and empty recorded boxes;
 * finishSetup() fills both in. Undoable setters read the old value, register a call to themselves
 * with it, then write the new one. The draw entry points end in VRL_PageDrawing, which works from
 * an input captured up front.
 */
#include "model/VRL_PDFPage.h"

#include "model/ClassSubstitution.h"
#include "model/DocumentDelegate.h"
#include "model/PageDrawing.h"
#include "model/PageObject.h"
#include "model/VRL_PDFDocument.h"
#include "platform/l10n/Strings.h"
#include "platform/pdf/Engine.h"
#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/undo/UndoManager.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Turns an empty but non-null string into the null one, because label() tests isNull() to decide
// that a page has no label.
QString noneIfEmpty(const QString& s)
{
    return s.isEmpty() ? QString() : s;
}

// Keeps the index within m_originalBoxes: a value outside 0 to 4 reads slot 0, the media box.
int boxIndex(plat::PDFDisplayBox box)
{
    const int i = static_cast<int>(box);
    return (i < 0 || i > 4) ? 0 : i;
}

} // namespace

VRL_PDFPage::VRL_PDFPage() = default;
VRL_PDFPage::~VRL_PDFPage() = default;

// The substitution is installed before the factory is asked for a page. If the factory still
// returns some other page type, or nothing, the cast gives null and a page is built directly, so
// the caller gets a page either way.
std::shared_ptr<VRL_PDFPage> VRL_PDFPage::create()
{
    VRL_installClassSubstitution();
    std::shared_ptr<VRL_PDFPage> page = cast(plat::Engine::newPage());
    return page ? page : std::make_shared<VRL_PDFPage>();
}

// Unlike create() there is no fallback: the result is null when the layer returns nothing or a
// page of another type.
std::shared_ptr<VRL_PDFPage> VRL_PDFPage::fromImage(const QImage& image)
{
    VRL_installClassSubstitution();
    return cast(plat::PDFPage::fromImage(image));
}

std::shared_ptr<VRL_PDFPage> VRL_PDFPage::cast(const std::shared_ptr<plat::PDFPage>& page)
{
    return std::dynamic_pointer_cast<VRL_PDFPage>(page);
}

// Null when no shared_ptr owns the page, for example one on the stack or still under construction.
// The static cast is enough because this object is known to be a VRL_PDFPage.
std::shared_ptr<VRL_PDFPage> VRL_PDFPage::sharedPage()
{
    return std::static_pointer_cast<VRL_PDFPage>(plat::PDFPage::weak_from_this().lock());
}

std::shared_ptr<const VRL_PDFPage> VRL_PDFPage::sharedPage() const
{
    return std::static_pointer_cast<const VRL_PDFPage>(plat::PDFPage::weak_from_this().lock());
}

// ---- set-up and identity ---------------------------------------------------

void VRL_PDFPage::finishSetup()
{
    // The platform's label and boxes are read before the lock is taken, so no call into the layer
    // runs under m_mutex.
    const QString platform = noneIfEmpty(platformLabel());
    QRectF boxes[5];
    for (int i = 0; i < 5; ++i)
        boxes[i] = boundsForBox(static_cast<plat::PDFDisplayBox>(i));
    // The will and did notices enclose the store but stay outside the lock: an observer may call
    // privateLabel() at once, and that locks m_mutex again.
    willChangeValueForKey(QStringLiteral("privateLabel"));
    {
        std::lock_guard lock(m_mutex);
        m_privateLabel = platform;
        for (int i = 0; i < 5; ++i)
            m_originalBoxes[i] = boxes[i];
        // From here the page counts as having a list, even an empty one; objects already in it are
        // left alone.
        m_hasPageObjects = true;
    }
    didChangeValueForKey(QStringLiteral("privateLabel"));
    // Hooks run from a copy, in the order they were added. A hook may therefore call
    // addFinishSetupHook() without blocking on the mutex; one added that way first runs at the
    // next finishSetup().
    std::vector<FinishSetupHook> hooks;
    {
        std::lock_guard lock(finishSetupHooksMutex());
        hooks = finishSetupHooks();
    }
    for (const auto& hook : hooks)
        hook(*this);
}

std::mutex& VRL_PDFPage::finishSetupHooksMutex()
{
    static std::mutex m;
    return m;
}

// The function-local static is built on first use, so a hook can be added during static
// initialisation of another source file. Hold finishSetupHooksMutex() while touching the list.
std::vector<VRL_PDFPage::FinishSetupHook>& VRL_PDFPage::finishSetupHooks()
{
    static std::vector<FinishSetupHook> hooks;
    return hooks;
}

void VRL_PDFPage::addFinishSetupHook(FinishSetupHook hook)
{
    std::lock_guard lock(finishSetupHooksMutex());
    finishSetupHooks().push_back(std::move(hook));
}

quint64 VRL_PDFPage::rawIndexInDocument() const
{
    if (!document())
        return quint64(plat::PDFNotFound);
    return quint64(index());
}

// Goes through the virtual rawIndexInDocument(), so a page type that overrides it is numbered to
// match. The first page has raw index 0 and gives 1; PDFNotFound is passed through because adding
// 1 would make it stop comparing equal to PDFNotFound.
quint64 VRL_PDFPage::userIndexInDocument() const
{
    const quint64 raw = rawIndexInDocument();
    return raw == quint64(plat::PDFNotFound) ? raw : raw + 1;
}

// Null both for a page in no document and for a page whose document is of another type.
VRL_PDFDocument* VRL_PDFPage::varnelDocument() const
{
    return dynamic_cast<VRL_PDFDocument*>(document());
}

VRL_DocumentDelegate* VRL_PDFPage::documentDelegate() const
{
    return VRL_documentDelegate(static_cast<const plat::PDFPage*>(this));
}

VRL_CanvasHost* VRL_PDFPage::canvasHost() const
{
    return VRL_canvasHost(static_cast<const plat::PDFPage*>(this));
}

plat::UndoManager* VRL_PDFPage::undoManager() const
{
    return VRL_undoManager(static_cast<const plat::PDFPage*>(this));
}

void VRL_PDFPage::refreshPreviewCanvas() const
{
    if (VRL_CanvasHost* c = canvasHost())
        c->layoutDocumentView();
}

// The closure holds a shared pointer to the page, so a page taken out of its document stays alive
// for as long as the undo entry does. Accepting a null manager lets callers pass undoManager()
// unchecked.
void VRL_PDFPage::registerUndo(plat::UndoManager* um, std::function<void(VRL_PDFPage&)> call)
{
    if (!um)
        return;
    std::shared_ptr<VRL_PDFPage> self = sharedPage();
    if (self)
        um->registerUndo(this, [self, call] { call(*self); });
    else
        um->registerUndo(this, [this, call] { call(*this); });
}

// ---- source name and label ------------------------------------------------

void VRL_PDFPage::setSourceName(const QString& name)
{
    // The old name is read before the store below. Undoing calls setSourceName() again, which
    // registers the opposite change in turn; the action name is set only for a fresh edit, not
    // while undo or redo replays one.
    if (plat::UndoManager* um = undoManager()) {
        const QString old = privSourceName();
        registerUndo(um, [old](VRL_PDFPage& p) { p.setSourceName(old); });
        if (!um->isUndoing() && !um->isRedoing())
            um->setActionName(plat::tr("Localizable", "Rename source"));
    }
    setPrivSourceName(name);
}

QString VRL_PDFPage::privSourceName() const
{
    std::lock_guard lock(m_mutex);
    return m_privSourceName;
}

// Stores without undo. The notices are sent here, so every route to a new name, setSourceName()
// included, tells the observers.
void VRL_PDFPage::setPrivSourceName(const QString& name)
{
    willChangeValueForKey(QStringLiteral("sourceName"));
    {
        std::lock_guard lock(m_mutex);
        m_privSourceName = name;
    }
    didChangeValueForKey(QStringLiteral("sourceName"));
}

// Expands the raw label on each call, so the result follows the page's position and the document's
// attributes. On the third page of twelve, "p. $currentPageNumber of $totalPages" gives "p. 3 of
// 12". A name that is not in the pattern stays as typed, and there is no word boundary: "$titles"
// becomes the title followed by "s".
QString VRL_PDFPage::label() const
{
    const QString raw = privateLabel();
    if (raw.isNull())
        return QString();
    if (!raw.contains(QLatin1Char('$')))
        return raw;
    // One pass over the raw label: a value put in is never expanded again,
    // and a missing value is written as nothing.
    static const QRegularExpression variables(
        QStringLiteral("\\$(title|author|subject|sourceName|currentPageNumber|totalPages)"));
    const plat::PDFDocument* doc = document();
    QVariantMap attributes;
    if (doc)
        attributes = doc->documentAttributes();
    // A list needs joining because QVariant::toString() gives text for a string list only when it
    // has exactly one entry.
    const auto attribute = [&](const QString& key) {
        const QVariant v = attributes.value(key);
        if (v.metaType() == QMetaType::fromType<QStringList>())
            return v.toStringList().join(QStringLiteral(", "));
        return v.toString();
    };
    QString out;
    qsizetype last = 0;
    auto it = variables.globalMatch(raw);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Copies the plain text between the previous variable and this one. For "p.
        // $currentPageNumber of $totalPages" that is 3 characters from 0, then 4 characters from
        // 21; last ends at 36, and nothing is left for the final append.
        out += QStringView(raw).mid(last, m.capturedStart() - last);
        const QString name = m.captured(1);
        if (name == QLatin1String("title"))
            out += attribute(plat::PDFDocumentAttribute::Title);
        else if (name == QLatin1String("author"))
            out += attribute(plat::PDFDocumentAttribute::Author);
        else if (name == QLatin1String("subject"))
            out += attribute(plat::PDFDocumentAttribute::Subject);
        else if (name == QLatin1String("sourceName"))
            out += sourceName();
        else if (name == QLatin1String("currentPageNumber"))
            out += QString::number(userIndexInDocument());
        else
            out += QString::number(doc ? doc->pageCount() : 0);
        last = m.capturedEnd();
    }
    out += QStringView(raw).mid(last);
    return out;
}

void VRL_PDFPage::setLabel(const QString& label)
{
    if (plat::UndoManager* um = undoManager()) {
        // The raw label is saved, not the expanded one, so undo brings the variables back rather
        // than the text they stood for at the time.
        const QString old = privateLabel();
        registerUndo(um, [old](VRL_PDFPage& p) { p.setLabel(old); });
        if (!um->isUndoing() && !um->isRedoing())
            um->setActionName(plat::tr("Localizable", "Relabel page"));
    }
    setPrivateLabel(label);
}

QString VRL_PDFPage::listedLabel() const
{
    // A page without a raw label has none: the file's labels belong to the
    // pages that were at each place when it was read, not to this one.
    return label();
}

QString VRL_PDFPage::privateLabel() const
{
    std::lock_guard lock(m_mutex);
    return m_privateLabel;
}

// Stores the label as given, without noneIfEmpty(): a null string means no label, while an empty
// non-null one makes label() return an empty label.
void VRL_PDFPage::setPrivateLabel(const QString& label)
{
    willChangeValueForKey(QStringLiteral("privateLabel"));
    {
        std::lock_guard lock(m_mutex);
        m_privateLabel = label;
    }
    didChangeValueForKey(QStringLiteral("privateLabel"));
}

// ---- boxes -------------------------------------------------------------------

plat::PDFDisplayBox VRL_PDFPage::effectiveDisplayBox() const
{
    const VRL_DrawingSettingsSource* source = VRL_drawingSettingsSource(this);
    if (!source)
        return plat::PDFDisplayBox::Media;
    // Kept in a local because the next call takes its address.
    const VRL_DocumentDrawingSettings settings = source->drawingSettings();
    return VRL_PageDrawing::effectiveDisplayBox(&settings, forcedDisplayBox());
}

qint64 VRL_PDFPage::forcedDisplayBox() const
{
    std::lock_guard lock(m_mutex);
    return m_forcedDisplayBox;
}

void VRL_PDFPage::setForcedDisplayBox(qint64 box)
{
    std::lock_guard lock(m_mutex);
    m_forcedDisplayBox = box;
}

// Scripting passes the code as a number whose highest byte is the first character, so 'Embx' is
// 0x456D6278. The uchar casts keep a character above 127 from being sign-extended into the other
// bytes.
void VRL_PDFPage::setScriptingForcedDisplayBox(quint32 code)
{
    const auto fourCC = [](const char(&s)[5]) {
        return quint32(uchar(s[0])) << 24 | quint32(uchar(s[1])) << 16 | quint32(uchar(s[2])) << 8
            | quint32(uchar(s[3]));
    };
    qint64 box = -1;
    if (code == fourCC("Embx"))
        box = 0;
    else if (code == fourCC("Ecbx"))
        box = 1;
    else if (code == fourCC("Ebbx"))
        box = 2;
    else if (code == fourCC("Etbx"))
        box = 3;
    else if (code == fourCC("Eabx"))
        box = 4;
    setForcedDisplayBox(box);
}

// Generates a locked getter and setter for each box. The index has to equal the box's
// PDFDisplayBox value, since finishSetup() and originalBoundsForBox() reach the same array through
// the enum.
#define VRL_ORIGINAL_BOX(Name, i)                                                                            \
    QRectF VRL_PDFPage::original##Name##Box() const                                                          \
    {                                                                                                        \
        std::lock_guard lock(m_mutex);                                                                       \
        return m_originalBoxes[i];                                                                           \
    }                                                                                                        \
    void VRL_PDFPage::setOriginal##Name##Box(const QRectF& r)                                                \
    {                                                                                                        \
        std::lock_guard lock(m_mutex);                                                                       \
        m_originalBoxes[i] = r;                                                                              \
    }
VRL_ORIGINAL_BOX(Media, 0)
VRL_ORIGINAL_BOX(Crop, 1)
VRL_ORIGINAL_BOX(Bleed, 2)
VRL_ORIGINAL_BOX(Trim, 3)
VRL_ORIGINAL_BOX(Art, 4)
#undef VRL_ORIGINAL_BOX

QRectF VRL_PDFPage::originalBoundsForBox(plat::PDFDisplayBox box) const
{
    std::lock_guard lock(m_mutex);
    return m_originalBoxes[boxIndex(box)];
}

void VRL_PDFPage::undoableSetBounds(const QRectF& bounds, plat::PDFDisplayBox box)
{
    if (plat::UndoManager* um = undoManager()) {
        // Read before the box changes. The inverse is this same method, so undo also lays the
        // canvas out again.
        const QRectF old = boundsForBox(box);
        registerUndo(um, [old, box](VRL_PDFPage& p) { p.undoableSetBounds(old, box); });
    }
    setBoundsForBox(bounds, box);
    refreshPreviewCanvas();
}

QRectF VRL_PDFPage::effectiveBoundsForBox(int box) const
{
    const plat::PDFDisplayBox b
        = (box < 0 || box > 4) ? plat::PDFDisplayBox::Media : static_cast<plat::PDFDisplayBox>(box);
    const QRectF r = boundsForBox(b);
    const QRectF m = boundsForBox(plat::PDFDisplayBox::Media);
    const int rotation = this->rotation();
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    // A media box, or a box equal to it, keeps its origin and only swaps its sides on a quarter
    // turn: (0, 0, 600, 800) at 90 gives (0, 0, 800, 600). Codes above 4 also end here, because
    // they were read as the media box.
    if (box <= 0 || r == m) {
        if (rotation == 90 || rotation == 270)
            return QRectF(x, y, h, w);
        return r;
    }
    // The four numbers turn as a sequence, as the imposition reads them.
    switch (rotation) {
    // The sequence x, y, w, h shifts left by one place for each quarter turn. A box (10, 20, 300,
    // 400) gives (20, 300, 400, 10) at 90, (300, 400, 10, 20) at 180 and (400, 10, 20, 300) at
    // 270. The result is therefore not an ordinary rectangle with an origin and a size.
    case 90:
        return QRectF(y, w, h, x);
    case 180:
        return QRectF(w, h, x, y);
    case 270:
        return QRectF(h, x, y, w);
    default:
        return r;
    }
}

// ---- scaling -------------------------------------------------------------------

QSizeF VRL_PDFPage::rawScale() const
{
    const QRectF current = boundsForBox(plat::PDFDisplayBox::Media);
    const QRectF original = originalMediaBox();
    // A page never set up, or a box without extent, keeps its content as it is
    // rather than scaling it by an infinite or zero factor.
    const auto factor = [](double now, double then) {
        // Written as a negated comparison so that NaN is caught along with zero and negative
        // sizes.
        if (!(then > 0.0) || !(now > 0.0))
            return 1.0;
        // Two positive sizes can still overflow to infinity or underflow to zero when divided,
        // hence the second check.
        const double f = now / then;
        return std::isfinite(f) && f > 0.0 ? f : 1.0;
    };
    double sx = factor(current.width(), original.width());
    double sy = factor(current.height(), original.height());
    // The boxes are measured before rotation, so a quarter turn exchanges the factors. A media box
    // cut from 600 x 800 to 300 x 800 gives (0.5, 1), and (1, 0.5) when the page is turned by 90.
    const int r = rotation();
    if (r == 90 || r == 270)
        std::swap(sx, sy);
    return QSizeF(sx, sy);
}

// With proportionate scaling the smaller factor serves both directions, so (0.5, 1) becomes (0.5,
// 0.5) and the content does not outgrow the box in either one.
QSizeF VRL_PDFPage::scale() const
{
    QSizeF s = rawScale();
    if (scalesProportionately()) {
        const double m = std::min(s.width(), s.height());
        s = QSizeF(m, m);
    }
    return s;
}

bool VRL_PDFPage::scalesToCurrentMediaBox() const
{
    std::lock_guard lock(m_mutex);
    return m_scalesToCurrentMediaBox;
}

void VRL_PDFPage::setScalesToCurrentMediaBox(bool on)
{
    std::lock_guard lock(m_mutex);
    m_scalesToCurrentMediaBox = on;
}

bool VRL_PDFPage::scalesProportionately() const
{
    std::lock_guard lock(m_mutex);
    return m_scalesProportionately;
}

void VRL_PDFPage::setScalesProportionately(bool on)
{
    std::lock_guard lock(m_mutex);
    m_scalesProportionately = on;
}

qint64 VRL_PDFPage::proportionateScalingAlignment() const
{
    std::lock_guard lock(m_mutex);
    return m_proportionateScalingAlignment;
}

void VRL_PDFPage::setProportionateScalingAlignment(qint64 alignment)
{
    std::lock_guard lock(m_mutex);
    m_proportionateScalingAlignment = alignment;
}

// The canvas is only asked to redraw, not to lay out again as in undoableSetBounds(), because no
// box changes here.
void VRL_PDFPage::undoableSetScalesToCurrentMediaBox(bool on)
{
    const bool old = scalesToCurrentMediaBox();
    registerUndo(undoManager(), [old](VRL_PDFPage& p) { p.undoableSetScalesToCurrentMediaBox(old); });
    setScalesToCurrentMediaBox(on);
    if (VRL_CanvasHost* c = canvasHost())
        c->setCanvasNeedsDisplay();
}

void VRL_PDFPage::undoableSetScalesProportionately(bool on)
{
    const bool old = scalesProportionately();
    registerUndo(undoManager(), [old](VRL_PDFPage& p) { p.undoableSetScalesProportionately(old); });
    setScalesProportionately(on);
    if (VRL_CanvasHost* c = canvasHost())
        c->setCanvasNeedsDisplay();
}

void VRL_PDFPage::undoableSetProportionateScalingAlignment(qint8 alignment)
{
    // The stored value is 64 bits wide but the undoable setter takes 8; the alignments in use, 0
    // to 3, survive the cast unchanged.
    const qint8 old = static_cast<qint8>(proportionateScalingAlignment());
    registerUndo(undoManager(), [old](VRL_PDFPage& p) { p.undoableSetProportionateScalingAlignment(old); });
    setProportionateScalingAlignment(alignment);
    if (VRL_CanvasHost* c = canvasHost())
        c->setCanvasNeedsDisplay();
}

// ---- page objects -----------------------------------------------------------------

VRL_PDFPage::PageObjectList VRL_PDFPage::pageObjects() const
{
    std::lock_guard lock(m_mutex);
    return m_pageObjects;
}

// Tells a page with no list from one whose list is empty; pageObjects() returns an empty list for
// both.
bool VRL_PDFPage::hasPageObjectList() const
{
    std::lock_guard lock(m_mutex);
    return m_hasPageObjects;
}

// Does not set the objects' page; claimObjects() does that. Objects passed with `has` false are
// ignored.
void VRL_PDFPage::setPageObjects(const PageObjectList& objects, bool has)
{
    std::lock_guard lock(m_mutex);
    m_pageObjects = has ? objects : PageObjectList();
    m_hasPageObjects = has;
}

void VRL_PDFPage::addShape(const std::shared_ptr<VRL_PageObject>& object)
{
    if (!object)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_hasPageObjects = true;
        m_pageObjects.append(object);
    }
    // Called after the lock is released, so setPage() is free to use the page's own accessors. The
    // list is not searched for duplicates: an object added twice is held twice.
    object->setPage(this);
}

void VRL_PDFPage::insertShape(const std::shared_ptr<VRL_PageObject>& object, qint64 index)
{
    if (!object)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_hasPageObjects = true;
        // An index out of range is moved to the nearest end: with three objects, 9 appends and -1
        // inserts at the bottom.
        m_pageObjects.insert(std::clamp<qint64>(index, 0, m_pageObjects.size()), object);
    }
    object->setPage(this);
}

void VRL_PDFPage::removeShape(const std::shared_ptr<VRL_PageObject>& object)
{
    removeShape(object.get());
}

void VRL_PDFPage::removeShape(VRL_PageObject* object)
{
    if (!object)
        return;
    // Keep the object alive while its editing ends and it leaves the list.
    std::shared_ptr<VRL_PageObject> keep = object->weak_from_this().lock();
    // Editing ends while the object is still in the list and before m_mutex is taken, so whatever
    // the canvas does in response can still read the page.
    if (object->isPlainTextBox()) {
        VRL_CanvasHost* c = canvasHost();
        if (c && c->textBoxBeingEdited() == object)
            c->endEditingTextBox(*object);
    }
    // Every entry for the object is removed. The lock is declared after `keep` and so is released
    // first; if `keep` holds the last reference, the object is destroyed with the mutex free.
    std::lock_guard lock(m_mutex);
    m_pageObjects.removeIf([object](const std::shared_ptr<VRL_PageObject>& o) { return o.get() == object; });
}

void VRL_PDFPage::moveShapeFromIndex(qint64 from, qint64 to)
{
    std::lock_guard lock(m_mutex);
    const qint64 n = m_pageObjects.size();
    if (from == to || from < 0 || from >= n || to < 0 || to >= n)
        return;
    // `to` is the position the object ends up at, counted after it has been taken out: moving 0 to
    // 2 in A, B, C, D gives B, C, A, D. The last index stays valid because inserting at the
    // shortened list's size appends.
    std::shared_ptr<VRL_PageObject> o = m_pageObjects.takeAt(from);
    m_pageObjects.insert(to, std::move(o));
}

qint64 VRL_PDFPage::indexOfShape(const VRL_PageObject* object) const
{
    std::lock_guard lock(m_mutex);
    for (qint64 i = 0; i < m_pageObjects.size(); ++i)
        if (m_pageObjects.at(i).get() == object)
            return i;
    return plat::PDFNotFound;
}

// Walks a snapshot, so setPage() runs without the lock and a change to the list meanwhile does not
// disturb the loop.
void VRL_PDFPage::claimObjects()
{
    for (const auto& o : pageObjects())
        if (o)
            o->setPage(this);
}

// ---- recognised text and detached contents -----------------------------------------

std::shared_ptr<VRL_OCRPage> VRL_PDFPage::ocrPageInfo() const
{
    std::lock_guard lock(m_mutex);
    return m_ocrPageInfo;
}

void VRL_PDFPage::setOcrPageInfo(std::shared_ptr<VRL_OCRPage> info)
{
    std::lock_guard lock(m_mutex);
    m_ocrPageInfo = std::move(info);
}

// Each flag is locked on its own. Reading two of them one after the other is not a single
// snapshot, and another thread may change one in between.
#define VRL_FLAG(Getter, Setter, field)                                                                      \
    bool VRL_PDFPage::Getter() const                                                                         \
    {                                                                                                        \
        std::lock_guard lock(m_mutex);                                                                       \
        return field;                                                                                        \
    }                                                                                                        \
    void VRL_PDFPage::Setter(bool on)                                                                        \
    {                                                                                                        \
        std::lock_guard lock(m_mutex);                                                                       \
        field = on;                                                                                          \
    }
VRL_FLAG(renderOCRText, setRenderOCRText, m_renderOCRText)
VRL_FLAG(hideOriginalPage, setHideOriginalPage, m_hideOriginalPage)
VRL_FLAG(finalizingOCR, setFinalizingOCR, m_finalizingOCR)
#undef VRL_FLAG

std::shared_ptr<VRL_PageObject> VRL_PDFPage::detachedContents() const
{
    std::lock_guard lock(m_mutex);
    return m_detachedContents;
}

void VRL_PDFPage::setDetachedContents(std::shared_ptr<VRL_PageObject> contents)
{
    std::lock_guard lock(m_mutex);
    m_detachedContents = std::move(contents);
}

// ---- drawing -------------------------------------------------------------------------

void VRL_PDFPage::draw(plat::PageCanvas& canvas, plat::PDFDisplayBox box)
{
    drawWithBox(canvas, box);
}

void VRL_PDFPage::draw(
    plat::PageCanvas& canvas, plat::PDFDisplayBox box, const plat::PDFPageDrawingState* state)
{
    // A state from captureDrawingState() is used as it was captured, so changes made to those
    // settings since do not affect this drawing. A null state or one of another type fails the
    // cast and takes the normal path.
    if (const auto* input = dynamic_cast<const VRL_PageDrawingInput*>(state))
        VRL_PageDrawing::drawPage(*this, canvas, box, *input);
    else
        drawWithBox(canvas, box);
}

std::shared_ptr<const plat::PDFPageDrawingState> VRL_PDFPage::captureDrawingState(bool externalTarget) const
{
    return std::make_shared<const VRL_PageDrawingInput>(VRL_PageDrawing::inputForPage(*this, externalTarget));
}

// False for a null or foreign state, since nothing can then be said about what would be drawn.
bool VRL_PDFPage::drawsOwnContentOnly(const plat::PDFPageDrawingState* state) const
{
    const auto* input = dynamic_cast<const VRL_PageDrawingInput*>(state);
    return input && VRL_PageDrawing::drawsOwnContentOnly(*this, *input);
}

// Captures the input at the moment of drawing, with the canvas to judge by, then follows the same
// path as a drawing from a captured state.
void VRL_PDFPage::drawWithBox(plat::PageCanvas& canvas, plat::PDFDisplayBox box)
{
    VRL_PageDrawing::drawPage(*this, canvas, box, VRL_PageDrawing::inputForPage(*this, canvas));
}

void VRL_PDFPage::drawPlatformContent(plat::PageCanvas& canvas, plat::PDFDisplayBox box)
{
    // The drawing lock is separate from m_mutex, so the page's properties stay readable during a
    // long drawing. It is recursive, so a thread that already holds drawLock() can call this.
    std::lock_guard lock(m_drawLock);
    // The qualified call is essential: a plain draw() would be dispatched to the override above
    // and start the program's full drawing again.
    plat::PDFPage::draw(canvas, box);
}

// ---- key-value access ---------------------------------------------------------------------

const plat::PropertyTable& VRL_PDFPage::kvTable() const
{
    // Built once, on first use, and shared by all pages. Writing "sourceName" or "label" by key
    // goes through the undoable setters, while "privateLabel" is stored directly. The two entries
    // that pass false have setters that send their own change notices, and "label" is declared
    // dependent on both because it is computed from them.
    static const plat::PropertyTable table
        = plat::PropertyTable::Builder<VRL_PDFPage>()
              .property("sourceName", &VRL_PDFPage::sourceName, &VRL_PDFPage::setSourceName, false)
              .property("privateLabel", &VRL_PDFPage::privateLabel, &VRL_PDFPage::setPrivateLabel, false)
              .property("label", &VRL_PDFPage::label, &VRL_PDFPage::setLabel)
              .dependsOn("label", { "privateLabel", "sourceName" })
              .property("forcedDisplayBox", &VRL_PDFPage::forcedDisplayBox, &VRL_PDFPage::setForcedDisplayBox)
              .property("scalesToCurrentMediaBox", &VRL_PDFPage::scalesToCurrentMediaBox,
                  &VRL_PDFPage::setScalesToCurrentMediaBox)
              .property("scalesProportionately", &VRL_PDFPage::scalesProportionately,
                  &VRL_PDFPage::setScalesProportionately)
              .property("proportionateScalingAlignment", &VRL_PDFPage::proportionateScalingAlignment,
                  &VRL_PDFPage::setProportionateScalingAlignment)
              .readOnly("rawIndexInDocument", &VRL_PDFPage::rawIndexInDocument)
              .readOnly("userIndexInDocument", &VRL_PDFPage::userIndexInDocument)
              .build(&plat::KVObject::emptyTable());
    return table;
}
