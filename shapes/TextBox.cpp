/*
 * Holds rich text in a shape and measures, draws, edits, scripts and archives it. The text lives
 * in m_text, guarded by m_textLock; drawing uses cloned snapshots, while the in-place editor works
 * on m_text itself. Editing runs from startEditingWithEvent() through beginEditingIn() and
 * positionEditorFrame() to endEditingInView(), with the zoom carried by the resolution of the text
 * layout's paint device. Undo has two routes: the typing bridge replays the document's own
 * history, and undoableSetText() swaps whole texts. Swapping goes through replaceText(), which
 * also moves a running editor and its bridge to the new text.
 */
#include "shapes/TextBox.h"

#include "foundation/TextMeasurement.h"
#include "platform/base/Log.h"
#include "platform/l10n/Strings.h"
#include "platform/notify/Names.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/pdf/CanvasText.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/PageCanvas.h"
#include "platform/store/CocoaTypes.h"
#include "platform/store/KeyedArchiver.h"
#include "platform/store/KeyedUnarchiver.h"
#include "platform/store/UserDefaults.h"
#include "platform/undo/TextUndoBridge.h"
#include "platform/undo/UndoManager.h"
#include "services/AppServices.h"
#include "shapes/ShapeSupport.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>
#include <optional>
#include <typeinfo>

using namespace shapes;

// ---------------------------------------------------------------------------
// Attributed text

namespace {

// Joins family and style in one name: a bold italic font of the family "Serif" becomes
// "Serif-BoldItalic".
QString fontName(const QFont& f)
{
    QString name = f.family();
    const bool bold = f.bold(), italic = f.italic();
    if (bold && italic)
        name += QStringLiteral("-BoldItalic");
    else if (bold)
        name += QStringLiteral("-Bold");
    else if (italic)
        name += QStringLiteral("-Italic");
    return name;
}

// Tab stops are kept in units of 96 per inch: a unit is three quarters of a
// page point.
constexpr double kTabPointsPerUnit = 72.0 / 96.0;

// The width of an average letter of the font in page points.
double averageAdvance(const QFont& font)
{
    // Measured on the 72 dpi device, where one layout unit is one page point, so that kerning in
    // points can be compared with it.
    return QFontMetricsF(font, VRL_TextBox::pageLayoutDevice()).averageCharWidth();
}

QVariantMap attributesOf(const QTextCharFormat& cf, const QTextBlockFormat& bf, const QFont& defaultFont)
{
    QVariantMap a;
    // Fills in what the character format leaves unset from the document's default font.
    const QFont font = cf.font().resolve(defaultFont);
    plat::FontDescriptor fd;
    fd.name = fontName(font);
    // Qt reports -1 as the point size of a font sized in pixels; such text is recorded at 12
    // points.
    fd.size = font.pointSizeF() > 0 ? font.pointSizeF() : 12.0;
    a.insert(QStringLiteral("NSFont"), QVariant::fromValue(fd));
    if (cf.hasProperty(QTextFormat::ForegroundBrush))
        a.insert(QStringLiteral("NSColor"), cf.foreground().color());
    if (cf.hasProperty(QTextFormat::BackgroundBrush))
        a.insert(QStringLiteral("NSBackgroundColor"), cf.background().color());
    if (cf.fontUnderline())
        a.insert(QStringLiteral("NSUnderline"), qint64(1));
    if (cf.fontStrikeOut())
        a.insert(QStringLiteral("NSStrikethrough"), qint64(1));
    if (cf.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        a.insert(QStringLiteral("NSSuperScript"), qint64(1));
    else if (cf.verticalAlignment() == QTextCharFormat::AlignSubScript)
        a.insert(QStringLiteral("NSSuperScript"), qint64(-1));
    // Qt keeps the offset as a percentage of the font size and the archive keeps points: 25 at 12
    // points becomes 3. applyTextExtras() turns 3 back into 25.
    if (const double offset = cf.baselineOffset(); offset != 0)
        a.insert(QStringLiteral("NSBaselineOffset"), offset * fd.size / 100.0);
    // Letters set closer or wider are kept in points; no kerning is 0.
    if (cf.fontLetterSpacingType() == QFont::PercentageSpacing && cf.fontLetterSpacing() > 0
        && cf.fontLetterSpacing() != 100)
        a.insert(QStringLiteral("NSKern"), (cf.fontLetterSpacing() - 100) / 100 * averageAdvance(font));
    else if (cf.hasProperty(QTextFormat::FontKerning) && !cf.fontKerning())
        a.insert(QStringLiteral("NSKern"), 0.0);
    if (cf.fontStyleStrategy() & QFont::PreferNoShaping)
        a.insert(QStringLiteral("NSLigature"), qint64(0));
    plat::ParagraphStyle ps;
    ps.alignment = VRL_platformAlignment(bf);
    // Other ways of setting the line height are not carried over; lineSpacing then keeps its
    // default.
    if (bf.lineHeightType() == QTextBlockFormat::LineDistanceHeight)
        ps.lineSpacing = bf.lineHeight();
    ps.headIndent = bf.leftMargin();
    // Qt's text indent is relative to the left margin, the archived one counts from the edge: a
    // margin of 20 with an indent of -10 gives 20 for the paragraph and 10 for its first line.
    ps.firstLineHeadIndent = bf.leftMargin() + bf.textIndent();
    // A negative tail indent counts from the right edge, so a right margin of 15 is written as
    // -15.
    ps.tailIndent = bf.rightMargin() > 0 ? -bf.rightMargin() : 0;
    for (const QTextOption::Tab& tab : bf.tabPositions()) {
        plat::TextTab t;
        t.location = tab.position * kTabPointsPerUnit;
        t.alignment = tab.type == QTextOption::RightTab ? plat::ParagraphStyle::Right
            : tab.type == QTextOption::CenterTab        ? plat::ParagraphStyle::Center
                                                        : plat::ParagraphStyle::Left;
        ps.tabStops << t;
    }
    // The direction is written only when it was set explicitly, so that automatic text stays
    // automatic after a round trip.
    if (bf.hasProperty(QTextFormat::LayoutDirection) && bf.layoutDirection() != Qt::LayoutDirectionAuto)
        ps.baseWritingDirection = bf.layoutDirection() == Qt::RightToLeft ? 1 : 0;
    a.insert(QStringLiteral("NSParagraphStyle"), QVariant::fromValue(ps));
    return a;
}

// What the text documents hold beyond what the attributed strings' own
// conversion sets: kerning in points becomes a share of the letters' width
// (a spacing in points is lost when the text is laid out in page points),
// no ligatures, a raised or lowered baseline, and tab stops in the layout's
// units.
void applyTextExtras(const plat::AttributedString& text, QTextDocument& doc)
{
    QTextCursor c(&doc);
    c.beginEditBlock();
    // The runs index into text.string, so they fit only a document of the same length.
    // characterCount() includes the final paragraph separator, hence the -1. On a mismatch the
    // character extras are skipped, but the tab stops below are still converted.
    const bool sameLength = doc.characterCount() - 1 == text.string.size();
    for (const auto& run : text.runs) {
        if (!sameLength)
            break;
        const QVariantMap& a = run.attributes;
        const bool kern = a.contains(QStringLiteral("NSKern"));
        const bool noLigatures = a.contains(QStringLiteral("NSLigature"))
            && a.value(QStringLiteral("NSLigature")).toLongLong() == 0;
        const double offset = a.value(QStringLiteral("NSBaselineOffset")).toDouble();
        if (!kern && !noLigatures && offset == 0)
            continue;
        // Goes character by character because setCharFormat() replaces the whole format: applied
        // to the run at once, it would spread one character's font and colour over all of it.
        for (qsizetype at = run.location; at < run.location + run.length; ++at) {
            c.setPosition(int(at));
            c.setPosition(int(at + 1), QTextCursor::KeepAnchor);
            QTextCharFormat f = c.charFormat();
            const QFont font = f.font().resolve(doc.defaultFont());
            if (kern) {
                const double points = a.value(QStringLiteral("NSKern")).toDouble();
                // Spacing already set on the character is removed first, so a point value cannot
                // remain beside the percentage, nor when kerning is switched off.
                f.clearProperty(QTextFormat::FontLetterSpacing);
                f.clearProperty(QTextFormat::FontLetterSpacingType);
                if (points == 0) {
                    f.setFontKerning(false);
                } else if (const double advance = averageAdvance(font); advance > 0) {
                    f.setFontLetterSpacingType(QFont::PercentageSpacing);
                    // With letters averaging 6 points, a kerning of 0.6 gives 110 percent.
                    // attributesOf() reverses it: (110 - 100) / 100 * 6 = 0.6.
                    f.setFontLetterSpacing(100 + points * 100 / advance);
                }
            }
            if (noLigatures)
                f.setFontStyleStrategy(QFont::PreferNoShaping);
            if (offset != 0 && font.pointSizeF() > 0)
                f.setBaselineOffset(offset * 100 / font.pointSizeF());
            c.setCharFormat(f);
        }
    }
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        QTextBlockFormat f = b.blockFormat();
        QList<QTextOption::Tab> tabs = f.tabPositions();
        if (tabs.isEmpty())
            continue;
        // A stop at 72 points moves to 96 layout units, the reverse of the conversion in
        // attributesOf().
        for (QTextOption::Tab& tab : tabs)
            tab.position /= kTabPointsPerUnit;
        f.setTabPositions(tabs);
        c.setPosition(b.position());
        c.setBlockFormat(f);
    }
    c.endEditBlock();
}

} // namespace

int VRL_platformAlignment(const QTextBlockFormat& format)
{
    // Tested first because alignment() answers left for an unset property, which would hide the
    // difference between unset and chosen.
    if (!format.hasProperty(QTextFormat::BlockAlignment))
        return plat::ParagraphStyle::Natural;
    const Qt::Alignment a = format.alignment();
    if (a & Qt::AlignJustify)
        return plat::ParagraphStyle::Justified;
    if (a & Qt::AlignHCenter)
        return plat::ParagraphStyle::Center;
    if (a & Qt::AlignRight)
        return plat::ParagraphStyle::Right;
    // Left without "absolute" follows the writing direction.
    return (a & Qt::AlignAbsolute) ? plat::ParagraphStyle::Left : plat::ParagraphStyle::Natural;
}

Qt::Alignment VRL_qtAlignment(int platformAlignment)
{
    switch (platformAlignment) {
    case plat::ParagraphStyle::Left:
        return Qt::AlignLeft | Qt::AlignAbsolute;
    case plat::ParagraphStyle::Right:
        return Qt::AlignRight | Qt::AlignAbsolute;
    case plat::ParagraphStyle::Center:
        return Qt::AlignHCenter;
    case plat::ParagraphStyle::Justified:
        return Qt::AlignJustify;
    default:
        // Left without the absolute flag is what VRL_platformAlignment() reads as natural, so
        // natural alignment survives a round trip.
        return Qt::AlignLeft;
    }
}

plat::AttributedString VRL_attributedStringFromDocument(const QTextDocument& document)
{
    plat::AttributedString out;
    const QFont defaultFont = document.defaultFont();
    QVariantMap last;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block != document.begin()) {
            // The line break between two blocks becomes a run of one character with the attributes
            // that ended the block before. The run is added before the character because its
            // location is the string's length so far.
            out.runs << plat::AttributedString::Run { out.string.size(), 1, last };
            out.string += QLatin1Char('\n');
        }
        const QTextBlockFormat bf = block.blockFormat();
        // An empty block has no fragments, so the block's own character format supplies the
        // attributes of the line break after it.
        last = attributesOf(block.charFormat(), bf, defaultFont);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (!frag.isValid())
                continue;
            last = attributesOf(frag.charFormat(), bf, defaultFont);
            out.runs << plat::AttributedString::Run { out.string.size(), frag.text().size(), last };
            out.string += frag.text();
        }
    }
    // Neighbouring runs with equal attributes become one.
    QList<plat::AttributedString::Run> merged;
    for (const auto& r : out.runs) {
        if (!merged.isEmpty() && merged.last().attributes == r.attributes)
            merged.last().length += r.length;
        else
            merged << r;
    }
    out.runs = merged;
    return out;
}

std::unique_ptr<QTextDocument> VRL_documentFromAttributedString(const plat::AttributedString& text)
{
    auto doc = std::make_unique<QTextDocument>();
    doc->setDocumentMargin(0);
    // The order matters: the extras need the text in place, and clearing the history last keeps
    // undo from taking the loading itself back.
    text.toTextDocument(*doc);
    applyTextExtras(text, *doc);
    doc->clearUndoRedoStacks();
    return doc;
}

// ---------------------------------------------------------------------------

VRL_TextBox::VRL_TextBox()
    : m_text(std::make_unique<QTextDocument>())
{
    m_text->setDocumentMargin(0);
}

VRL_TextBox::~VRL_TextBox()
{
    // Takes the zoom device off the text's layout before the members are destroyed, as the layout
    // holds a plain pointer to it.
    scaleEditorText(0);
    // The observers' callbacks capture this box by plain pointer and must not outlive it.
    plat::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
    if (VRL_InPlaceTextEditor* e = editor(); e && e->owner().get() == this)
        e->setOwner(nullptr);
    m_typingBridge.reset();
    // The typing steps end with the text (the managers are the ones this box
    // registered on; the page's document may be gone already).
    for (const QPointer<plat::UndoManager>& um : m_undoManagers)
        if (um)
            um->removeAllActionsWithTarget(m_text.get());
}

std::shared_ptr<VRL_TextBox> VRL_TextBox::create(
    const PagePtr& page, const QRectF& bounds, const QTextDocument& text)
{
    auto box = std::make_shared<VRL_TextBox>();
    box->initWithPage(page, bounds, text);
    return box;
}

std::shared_ptr<VRL_TextBox> VRL_TextBox::create(
    const PagePtr& page, const QRectF& bounds, const QString& plainText, const QFont& font)
{
    QTextDocument doc;
    doc.setDefaultFont(font);
    QTextCursor c(&doc);
    QTextCharFormat f;
    f.setFont(font);
    c.insertText(plainText, f);
    return create(page, bounds, doc);
}

void VRL_TextBox::initWithPage(const PagePtr& page, const QRectF& bounds, const QTextDocument& text)
{
    VRL_Shape::initWithPage(page, bounds);
    // Clones the text, so the caller keeps its own document; create() can therefore pass a local
    // one.
    replaceText(std::unique_ptr<QTextDocument>(text.clone()));
    m_strokeStyle = 0;
    m_fixedSize = true;
    // Keeps the first automatic resize by positionEditorFrame() from being named "Typing" in the
    // undo menu.
    m_ignoreInitialEditorPositioning = true;
    observeUndoManager();
}

QStringList VRL_TextBox::classChain() const
{
    return { QStringLiteral("VRL_TextBox"), QStringLiteral("VRL_Shape"), QStringLiteral("NSObject") };
}

bool VRL_TextBox::isPlainTextBox() const
{
    // Compares the exact type, so an instance of a derived class answers false.
    return typeid(*this) == typeid(VRL_TextBox);
}

std::shared_ptr<VRL_Shape> VRL_TextBox::newInstance() const
{
    return std::make_shared<VRL_TextBox>();
}

void VRL_TextBox::observeUndoManager()
{
    plat::UndoManager* um = undoManager();
    // Observes once. Without an undo manager m_observing stays false, so a later call can still
    // succeed.
    if (!um || m_observing)
        return;
    m_observing = true;
    auto& nc = plat::NotificationCenter::defaultCenter();
    auto cb = [this](const plat::Notification& n) { processUndoOrRedoNotification(n); };
    nc.addObserver(static_cast<const void*>(this), QString(plat::names::UndoManagerDidUndoChange), um, cb);
    nc.addObserver(static_cast<const void*>(this), QString(plat::names::UndoManagerDidRedoChange), um, cb);
}

QString VRL_TextBox::plainText() const
{
    std::lock_guard<std::mutex> lock(m_textLock);
    return m_text->toPlainText();
}

std::unique_ptr<QTextDocument> VRL_TextBox::textSnapshot() const
{
    // The clone is made under the lock; afterwards the caller owns it and may lay it out without
    // holding the lock. Don't call this with m_textLock held: a std::mutex cannot be locked twice
    // by one thread.
    std::lock_guard<std::mutex> lock(m_textLock);
    std::unique_ptr<QTextDocument> doc(m_text->clone());
    doc->documentLayout()->setPaintDevice(pageLayoutDevice());
    doc->setDocumentMargin(0);
    QTextOption option = doc->defaultTextOption();
    option.setWrapMode(TQ_wrapModeForText(*doc));
    doc->setDefaultTextOption(option);
    return doc;
}

void VRL_TextBox::replaceText(std::unique_ptr<QTextDocument> text)
{
    text->setDocumentMargin(0);
    // Keeps the replaced text alive to the end of the function, because the undo managers, the
    // bridge and the editor may still refer to it until they are switched over.
    std::unique_ptr<QTextDocument> old;
    {
        std::lock_guard<std::mutex> lock(m_textLock);
        old = std::move(m_text);
        m_text = std::move(text);
    }
    if (!old)
        return;
    // The typing steps of the text replaced go with it.
    if (m_typingBridge && m_typingBridge->document() == old.get())
        m_typingBridge.reset();
    for (const QPointer<plat::UndoManager>& um : m_undoManagers)
        if (um)
            um->removeAllActionsWithTarget(old.get());
    // An editor working on the old text goes on with the new one before the
    // old one is freed (a style set on the whole box while it is edited).
    VRL_InPlaceTextEditor* e = editor();
    if (!m_isEditing || !e || !m_editingView)
        return;
    // Saves the zoom before it is cleared. The new text has a layout of its own without the zoom
    // device, and a start scale of 0 makes scaleEditorText() below set one up instead of finding
    // nothing to do.
    const double scale = m_editingStartScaleFactor;
    m_editorLayoutDevice.reset();
    m_editingStartScaleFactor = 0;
    e->setText(m_text.get());
    m_typingBridge = std::make_unique<plat::TextUndoBridge>(m_text.get(), undoManager());
    m_typingBridge->interceptShortcuts(e->editorObject());
    connectTypingBridge();
    scaleEditorText(scale > 0 ? scale : 1.0);
}

// ---------------------------------------------------------------------------
// Sizes

QSizeF VRL_TextBox::minSize() const
{
    // The size of the last font chosen while editing sets the least height, so an empty box stays
    // one line high; sizes up to 1, including Qt's -1, are ignored.
    return m_lastPointSize > 1 ? QSizeF(1, m_lastPointSize) : QSizeF(1, 1);
}

QSizeF VRL_TextBox::maxSize() const
{
    const PagePtr p = page();
    const QRectF d = p ? effectiveDisplayBoxBounds(p.get()) : QRectF(0, 0, 1000000, 1000000);
    const double dx = d.x(), dy = d.y(), dw = d.width(), dh = d.height();
    const QRectF b = bounds();
    const double r = rotation();
    const bool unrotate = plat::UserDefaults::standard().boolFor(QStringLiteral("UnrotateObjectsWhenAdded"));
    const double W = dw - dx, H = dh - dy;
    // An unturned box may reach from its left edge to the page's right edge, and from its top edge
    // down to the bottom. On a page of (0, 0, 600, 800) a box at (100, 500, 200, 50) may become
    // 500 by 550.
    if (r == 0)
        return QSizeF(dx + dw - b.x(), b.height() > 0 ? b.y() + b.height() - dy : H - b.y());
    // At a quarter turn the text runs along the page's height, so the sides change places.
    if (unrotate && (r == 90 || r == 270))
        return QSizeF(H, W);
    if (unrotate && r == 180)
        return QSizeF(b.x() + b.width() - dx, H - b.y());
    return QSizeF(W, H);
}

QSizeF VRL_TextBox::requiredSize(const QSizeF& limit) const
{
    const QSizeF m = minSize();
    const QSizeF M = maxSize();
    std::lock_guard<std::mutex> lock(m_textLock);
    if (m_text->isEmpty())
        return m;
    // The smaller of the caller's limit and the room on the page decides where lines wrap.
    const QSizeF used = TQ_sizeForWidth(*m_text, float(std::min(M.width(), limit.width())),
        float(std::min(M.height(), limit.height())), pageLayoutDevice());
    // The measured width includes the padding at both sides, which the box does not have: 110 with
    // a padding of 5 gives a box 100 wide. drawWithBox() adds the same padding again.
    return QSizeF(
        std::max(m.width(), used.width() - 2 * lineFragmentPadding()), std::max(m.height(), used.height()));
}

void VRL_TextBox::makeNaturalSize()
{
    const QRectF b = bounds();
    // The million is no limit in practice, so maxSize() decides. topLeft() is the lower left
    // corner in y-up page space; that corner stays and the box grows upwards.
    setBounds(QRectF(b.topLeft(), requiredSize(QSizeF(1000000, 1000000))));
}

// ---------------------------------------------------------------------------
// Drawing

void VRL_TextBox::drawWithBox(plat::PageCanvas& canvas, plat::PDFDisplayBox box)
{
    QPainter& painter = canvas.painter();
    painter.save();
    const QTransform t = rotateTransform(QTransform());
    const QRectF b = bounds();
    const PagePtr p = page();
    // The paper colour goes under the whole box first, weakened by the box's opacity; fill,
    // outline and text come on top.
    if (m_opacity > 0)
        if (const std::optional<QColor> paper = paperColorFor(p.get()); paper && paper->isValid())
            painter.fillPath(t.map(rectPath(b)), withOpacity(*paper, m_opacity));
    QPainterPath outline = t.map(roundedRectPath());
    outline.setFillRule(m_usesEvenOddRule ? Qt::OddEvenFill : Qt::WindingFill);
    if (m_drawsFill && m_fillColor.isValid()) {
        // The scope ends with this block, so the blend mode applies to the fill and not to the
        // outline or the text.
        std::optional<plat::BlendModeScope> blend;
        if (m_fillBlendMode != 0)
            blend.emplace(canvas, canvasBlendMode(m_fillBlendMode));
        painter.fillPath(outline, m_fillColor);
    }
    if (m_strokeStyle != 0 && m_strokeColor.isValid())
        painter.strokePath(outline, strokePen(m_strokeColor));

    // On screen the editor shows the text of a box being edited; a file or a
    // printer gets it from the box.
    const bool editorShowsText = (m_isEditing || m_drawsNoText) && !canvas.renderTargetIsExternal();
    if (!editorShowsText && b.width() > 0 && b.height() > 0) {
        std::unique_ptr<QTextDocument> doc = textSnapshot();
        if (!doc->isEmpty()) {
            // Must equal the width requiredSize() measured with, padding included; otherwise lines
            // would wrap differently from the size the box was given.
            doc->setTextWidth(b.width() + 2 * lineFragmentPadding());
            // Only the lines that fit the box's height are drawn.
            double fit = 0;
            double firstBottom = 0; // the first line's baseline
            QAbstractTextDocumentLayout* layout = doc->documentLayout();
            bool full = false;
            for (QTextBlock block = doc->begin(); block.isValid() && !full; block = block.next()) {
                const QRectF br = layout->blockBoundingRect(block);
                const QTextLayout* lines = block.layout();
                for (int i = 0; lines && i < lines->lineCount(); ++i) {
                    const QTextLine line = lines->lineAt(i);
                    const double bottom = br.top() + line.y() + line.height();
                    if (firstBottom <= 0)
                        firstBottom = br.top() + line.y() + line.ascent();
                    if (bottom > b.height() + 1e-6) {
                        full = true;
                        break;
                    }
                    fit = bottom;
                }
            }
            // A box lower than its first line shows that line with its
            // baseline near its lower edge, cut at its upper one: its text is
            // never lost from sight (nor from the file).
            double lift = 0;
            if (fit <= 0) {
                fit = b.height();
                // In a box 10 high with the first baseline at 12 the text moves up by 12 - 8.5 =
                // 3.5, which puts the baseline at 85 percent of the height.
                lift = std::max(0.0, firstBottom - b.height() * 0.85);
            }
            if (fit > 0) {
                painter.save();
                // Combined with the painter's transform rather than replacing it, so the canvas's
                // own zoom and position stay in force.
                painter.setWorldTransform(t, true);
                // The first line starts at the top edge; lines run downwards.
                painter.translate(b.x(), b.y() + b.height());
                // Text layouts count y downwards and the page upwards; without the flip the
                // letters would stand on their heads.
                painter.scale(1, -1);
                const QRectF area(0, 0, b.width() + 2 * lineFragmentPadding(), fit);
                painter.setClipRect(area, Qt::IntersectClip);
                // Comes after the clip, so the text moves while the clip stays on the box. In text
                // coordinates the visible part then starts at lift, hence the shifted area passed
                // below.
                painter.translate(0, -lift);
                // The text's pictures are written as they came, without
                // the lossy compression a PDF writer would choose.
                painter.setRenderHint(QPainter::LosslessImageRendering);
                // A file or a printer gets every line, those below the box's
                // edge clipped away as on screen: the text is kept, and
                // extracted whole. A text far beyond any box (a megabyte
                // pasted in) writes the lines that show, as the screen does.
                constexpr int kLargestTextWrittenWhole = 1 << 16;
                const bool everyLine
                    = canvas.renderTargetIsExternal() && doc->characterCount() <= kLargestTextWrittenWhole;
                plat::drawTextDocumentContents(
                    &canvas, painter, *doc, everyLine ? QRectF() : area.translated(0, lift));
                painter.restore();
            }
        }
    }
    painter.restore();
    // Drawn after the restore, so the text's clip and flip don't affect the callout.
    if (m_hasCallout)
        drawCalloutWithBox(canvas, box);
}

// ---------------------------------------------------------------------------
// In-place editing

VRL_InPlaceTextEditor* VRL_TextBox::takeEditor(VRL_InPlaceTextEditorProvider::Kind kind)
{
    VRL_InPlaceTextEditorProvider* provider = VRL_InPlaceTextEditorProvider::installed();
    // Without a provider, or when it has no editor to give, both members end up null.
    VRL_InPlaceTextEditor* e = provider ? provider->takeEditor(kind) : nullptr;
    m_editor = e;
    m_editorObject = e ? e->editorObject() : nullptr;
    return e;
}

void VRL_TextBox::takeEditorAway()
{
    VRL_InPlaceTextEditor* e = editor();
    // Forgotten here before it is handed back, so that anything called during the steps below no
    // longer finds it recorded as this box's editor.
    m_editor = nullptr;
    m_editorObject = nullptr;
    if (!e)
        return;
    // The owner goes first: hiding a focused editor makes it lose the focus,
    // which would end this editing again.
    e->setOwner(nullptr);
    e->setTextInset(0);
    e->setTextChangedHandler(nullptr);
    e->putAway();
    if (VRL_InPlaceTextEditorProvider* provider = VRL_InPlaceTextEditorProvider::installed())
        provider->releaseEditor(e);
}

void VRL_TextBox::startEditingWithEvent(QMouseEvent* event, VRL_TextEditingCanvas* canvas)
{
    if (!canvas)
        return;
    if (!VRL_InPlaceTextEditorProvider::installed()) {
        plat::Log::warning(
            QStringLiteral("No in-place text editor is installed: the text box is not edited."));
        return;
    }
    m_editingView = canvas;
    // Holds until beginEditingIn() is done. Meanwhile undoableSetFillColor() ignores changes, so
    // setting up the editor cannot recolour the box.
    m_startingToEdit = true;
    m_isEditing = true;
    m_originalEditorSize = bounds().size();

    VRL_InPlaceTextEditor* editor = takeEditor(VRL_InPlaceTextEditorProvider::Kind::TextBox);
    // Needs the box to be owned by a shared_ptr already; shared_from_this() throws otherwise.
    editor->setOwner(std::static_pointer_cast<VRL_TextBox>(shared_from_this()));
    editor->setDrawsEditingBackground(false);
    setEditorLimits(*editor, canvas->scaleFactor() > 0 ? canvas->scaleFactor() : 1.0);

    // The editor gets the live document, not a copy, so typing changes m_text directly.
    editor->setText(m_text.get());
    // The offset of -2 widens the editor by 2 view points at each side; see positionEditorFrame().
    beginEditingIn(editor, canvas, QSizeF(-2, 0), event);
}

void VRL_TextBox::setEditorLimits(VRL_InPlaceTextEditor& editor, double s)
{
    // Sizes in view points at the canvas's zoom.
    const QSizeF M = maxSize();
    const QSizeF m = minSize();
    // A box of fixed size gives no wrap width of its own. One that fits its text may grow to the
    // widest size the page allows before lines wrap.
    if (m_fixedSize)
        editor.setWrapWidth(std::nullopt);
    else
        editor.setWrapWidth(std::min(M.width(), 1000000.0) * s);
    // Room for the 4 points the editor is wider than the box, and for one
    // line of the text in a box lower than that.
    const double line = editorMinimumHeight();
    // The extra 4 points are divided by the zoom first, so they stay 4 on screen: a largest width
    // of 300 at zoom 2 gives 604. A least height of 12 with a line of 14 gives 28.
    editor.setSizeLimits(QSizeF(m.width() * s, std::max(m.height(), line) * s),
        QSizeF((M.width() + 4 / s) * s, std::max(M.height(), line) * s));
}

double VRL_TextBox::editorMinimumHeight() const
{
    std::lock_guard<std::mutex> lock(m_textLock);
    // Steps over the first character so that charFormat() reports its format. In an empty text the
    // cursor's own format at the start is used. The result is in page points, and callers multiply
    // it by the zoom.
    QTextCursor c(m_text.get());
    if (!m_text->isEmpty())
        c.movePosition(QTextCursor::NextCharacter);
    const QFont font = c.charFormat().font().resolve(m_text->defaultFont());
    return QFontMetricsF(font, pageLayoutDevice()).lineSpacing();
}

void VRL_TextBox::beginEditingIn(
    VRL_InPlaceTextEditor* editor, VRL_TextEditingCanvas* canvas, const QSizeF& offset, QMouseEvent* event)
{
    editor->selectAll();
    trackUndoManager(undoManager());
    // One bridge for the life of the text: the typing steps stay undoable
    // after the editing ends (they undo the text's own history).
    if (!m_typingBridge || m_typingBridge->document() != m_text.get()) {
        // A new bridge is made only for a new text; replacing it for the same one would end the
        // typing steps recorded so far.
        m_typingBridge = std::make_unique<plat::TextUndoBridge>(m_text.get(), undoManager());
        connectTypingBridge();
    } else {
        m_typingBridge->setUndoManager(undoManager());
    }
    m_typingBridge->interceptShortcuts(editor->editorObject());
    // The handler captures this box by plain pointer; takeEditorAway() removes it before the
    // editor goes back to the provider.
    editor->setTextChangedHandler([this] {
        if (m_isEditing)
            textDidChange();
    });
    // Has to precede positionEditorFrame(), which places the editor only if the canvas already has
    // it as its edited view.
    canvas->setEditedView(editor->editorView());
    positionEditorFrame(offset);
    canvas->setTextBoxBeingEdited(this);
    editor->focus();
    // The click that opened the editor is passed on after the editor is placed, so that it falls
    // on the text at its final position and replaces the selection of everything.
    if (event)
        editor->pressAt(*event);
    m_startingToEdit = false;
    propagateChangesWithRect(QRectF());
}

double VRL_TextBox::layoutDpi()
{
    // At 72 dots per inch one layout unit equals one page point, so measured sizes can be used as
    // page sizes directly.
    return 72;
}

QPaintDevice* VRL_TextBox::pageLayoutDevice()
{
    // Only its resolution is read, from any thread.
    static QImage* device = [] {
        // Made once, with thread-safe initialisation of the static, and kept for good, because
        // layouts hold plain pointers to it.
        auto* image = new QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
        // Images store their resolution per metre: 72 / 0.0254 = 2834.6, rounded to 2835.
        const int dotsPerMeter = int(std::lround(layoutDpi() / 0.0254));
        image->setDotsPerMeterX(dotsPerMeter);
        image->setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return device;
}

// A positive scale gives the text a layout device of that zoom. Zero or less takes the device away
// and returns the text to its normal layout.
void VRL_TextBox::scaleEditorText(double scale)
{
    // Asking a text for its layout makes one when it has none: a copy that
    // was never edited (a drawing thread's) must not make one as it goes.
    if (scale <= 0 && !m_editorLayoutDevice)
        return;
    QAbstractTextDocumentLayout* layout = m_text ? m_text->documentLayout() : nullptr;
    if (scale <= 0) {
        // Detached before the device is freed below, and only if the layout still uses it; a
        // device set by someone else stays.
        if (layout && layout->paintDevice() == m_editorLayoutDevice.get())
            layout->setPaintDevice(nullptr);
        m_editorLayoutDevice.reset();
        m_editingStartScaleFactor = 0;
        if (m_text)
            m_text->markContentsDirty(0, m_text->characterCount());
        return;
    }
    if (!layout)
        return;
    // The room around the text, in view points.
    if (VRL_InPlaceTextEditor* e = editor())
        e->setTextInset(int(std::lround(editorTextInset() * scale)));
    // Nothing to do when zoom and device are unchanged, which spares a new layout at each
    // keystroke. The inset is set before this test because the editor may be a new one.
    if (scale == m_editingStartScaleFactor && layout->paintDevice() == m_editorLayoutDevice.get())
        return;
    // The layout's resolution carries the zoom: a point of text takes
    // `scale` times the room it takes on the page.
    auto device = std::make_unique<QImage>(1, 1, QImage::Format_ARGB32_Premultiplied);
    // At zoom 2 this is 144 / 0.0254, rounded to 5669 dots per metre.
    const int dotsPerMeter = int(std::lround(layoutDpi() * scale / 0.0254));
    device->setDotsPerMeterX(dotsPerMeter);
    device->setDotsPerMeterY(dotsPerMeter);
    // The layout is switched to the new device before the assignment below frees the old one.
    layout->setPaintDevice(device.get());
    m_editorLayoutDevice = std::move(device);
    m_editingStartScaleFactor = scale;
    m_text->markContentsDirty(0, m_text->characterCount());
}

// Fits the box to its text unless its size is fixed, then places the editor over it. It runs when
// editing starts and again after text changes, so the box grows while the user types.
void VRL_TextBox::positionEditorFrame(const QSizeF& o)
{
    VRL_TextEditingCanvas* v = m_editingView;
    if (!v)
        return;
    // The box's own editor, when the canvas shows it.
    VRL_InPlaceTextEditor* shown = editor();
    if (shown && v->editedView() != shown->editorView())
        shown = nullptr;
    const QRectF b = bounds();
    const PagePtr p = page();
    const int r = p ? p->rotation() : 0;
    QRectF n = b;
    if (!m_fixedSize) {
        n.setSize(requiredSize(maxSize()));
        const double dw = n.width() - b.width(), dh = n.height() - b.height();
        switch (r) {
        case 0:
            // Keeps the upper edge in y-up space: a box at y = 100 growing from 20 to 34 moves to
            // y = 86, and its top stays at 120.
            n.moveTop(n.y() - dh);
            break;
        case 90:
            // On a page turned by 90 degrees the box is seen turned about its centre. Growing by
            // 14 in height alone moves the origin by (7, -7), so the centre goes 7 to the right
            // and the turned box keeps its left edge.
            n.moveLeft(n.x() - (dw - dh) / 2);
            n.moveTop(n.y() - (dh - dw) / 2);
            break;
        case 180:
            // On a page turned upside down the right edge is where lines start, so that edge
            // stays.
            n.moveLeft(n.x() - dw);
            break;
        case 270:
            if (dw != 0) {
                n.moveLeft(n.x() - (dw + dh) / 2);
                n.moveTop(n.y() - (dw - dh) / 2);
            } else {
                n.moveLeft(n.x() - dh / 2);
                n.moveTop(n.y() - dh / 2);
            }
            break;
        default:
            break;
        }
        // An unchanged size registers no undo step, so typing within a line that still fits adds
        // no resize to the history.
        if (!sameRect(n, bounds())) {
            undoableSetBounds(n);
            if (!m_ignoreInitialEditorPositioning)
                if (plat::UndoManager* um = undoManager())
                    um->setActionName(plat::tr(plat::kDefaultStringsTable, "Typing"));
            m_ignoreInitialEditorPositioning = false;
        }
    }
    if (r == 90 || r == 270)
        n = QRectF(n.x(), n.y(), n.height(), n.width());
    QRectF view = v->convertRectFromPageToDocumentView(n, p.get());
    // Half the difference of the sides: a view rectangle of 100 by 40 gives 30, and it moves by
    // (-30, -30) at 90 degrees or by (30, 30) at 270.
    const double e = (view.width() - view.height()) / 2;
    if (r == 90)
        view.translate(-e, -e);
    else if (r == 270)
        view.translate(e, e);
    const double scale = v->scaleFactor() > 0 ? v->scaleFactor() : 1.0;
    scaleEditorText(scale);
    if (shown) {
        QRectF frame(view.x() + lineFragmentPadding(), view.y() + 2 * o.height(),
            view.width() - 2 * o.width(), view.height() - 2 * o.height());
        // A box lower than a line of its text: the editor grows upwards to
        // show the line being typed (the page shows its text near the box's
        // lower edge too).
        if (const double line = editorMinimumHeight() * scale; frame.height() < line)
            frame.setTop(frame.bottom() - line);
        setEditorLimits(*shown, scale);
        // toAlignedRect() rounds outwards to whole pixels, so no edge of the text is cut.
        shown->place(v->documentView(), frame.toAlignedRect());
        if (m_isEditing)
            shown->focus();
    }
    // Passes on the bounds from before the fit, so the area the box covered earlier is redrawn
    // too.
    propagateChangesWithRect(b);
}

void VRL_TextBox::endEditingInView(VRL_TextEditingCanvas* v)
{
    // Ending may be asked for again while it is under way, for example by a loss of focus; a box
    // no longer being edited ignores it.
    if (!m_isEditing)
        return;
    auto self = std::static_pointer_cast<VRL_TextBox>(shared_from_this()); // kept alive to the end
    if (m_text->isEmpty()) {
        m_isEditing = false;
        // An empty box leaves its page. Its typing steps and attribute
        // changes go from the history with it; the removal itself is
        // undoable, so undoing walks back to the box's creation cleanly.
        if (const PagePtr p = page()) {
            if (plat::UndoManager* um = undoManager()) {
                // Clears both targets before the removal: the text holds the typing steps, the box
                // its attribute changes.
                um->removeAllActionsWithTarget(m_text.get());
                um->removeAllActionsWithTarget(this);
            }
            removeFromPageUndoably();
        }
    }
    // The box's own editor goes, whichever box the canvas now edits (or when
    // the canvas is gone): an editor left behind would stay on the screen
    // over the text and keep the shared editor taken.
    if (VRL_InPlaceTextEditor* e = editor(); e && m_typingBridge)
        e->editorObject()->removeEventFilter(m_typingBridge.get()); // the editor may serve another box next
    takeEditorAway();
    scaleEditorText(0);
    // The canvas may have gone on to another box by now; its edited view is cleared only if it is
    // still this one.
    if (v && v->textBoxBeingEdited() == this) {
        v->setEditedView(nullptr);
        v->setTextBoxBeingEdited(nullptr);
    }
    m_isEditing = false;
    propagateChangesWithRect(QRectF());
    m_editingView = nullptr;
}

void VRL_TextBox::textDidChange()
{
    // A box of fixed size keeps its bounds whatever is typed, so there is nothing to place again.
    if (!m_fixedSize) {
        positionEditorFrame(QSizeF(-2, 0));
        if (VRL_InPlaceTextEditor* e = editor())
            e->redraw();
    }
}

// Returns the format the editor is to use: the proposed one if accepted, the old one if refused. A
// negative alignment means that none was proposed.
QTextCharFormat VRL_TextBox::shouldChangeTypingAttributes(
    const QTextCharFormat& old, const QTextCharFormat& proposed, int alignment)
{
    VRL_TextEditingCanvas* v = m_editingView;
    const bool hasColor = proposed.hasProperty(QTextFormat::ForegroundBrush);
    const bool hasFont
        = proposed.hasProperty(QTextFormat::FontFamilies) || proposed.hasProperty(QTextFormat::FontPointSize);
    // When the canvas has a free text annotation active, the change goes to that annotation and
    // this box's remembered colour and size stay as they were.
    if (v && v->activeObjectIsFreeTextAnnotation()) {
        if (hasColor)
            v->setActiveFreeTextFontColor(proposed.foreground().color());
        if (hasFont)
            v->setActiveFreeTextFont(proposed.font());
        if (alignment >= 0) {
            if (alignment > 2)
                return old; // justified and natural are refused
            v->setActiveFreeTextAlignment(alignment);
        }
        return proposed;
    }
    if (hasColor)
        if (auto* st = lastUsedStyles())
            st->textColor = proposed.foreground().color();
    // Becomes the least height in minSize().
    if (hasFont)
        m_lastPointSize = proposed.font().pointSizeF();
    return proposed;
}

void VRL_TextBox::processUndoOrRedoNotification(const plat::Notification& n)
{
    const auto* um = static_cast<const plat::UndoManager*>(n.sender);
    if (!um)
        return;
    // An undone step is now at the top of the redo list, so its name is found there; after a redo
    // it is at the top of the undo list. The name is compared both in plain form and as
    // translated, since steps may carry either.
    const bool undid = n.name == QLatin1String(plat::names::UndoManagerDidUndoChange);
    const QString typing = QStringLiteral("Typing");
    const bool typingStep = undid ? um->redoActionName() == typing : um->undoActionName() == typing;
    if (!typingStep
        && plat::tr(plat::kDefaultStringsTable, "Typing")
            != (undid ? um->redoActionName() : um->undoActionName()))
        return;
    fitTextAfterUndoOrRedo();
}

void VRL_TextBox::fitTextAfterUndoOrRedo()
{
    const QRectF o = bounds();
    if (!m_fixedSize) {
        const QSizeF size = requiredSize(maxSize());
        // Keeps the upper edge: a height going from 20 to 34 lowers y by 14. The plain setter is
        // used because this follows an undo or redo and must not add a step of its own.
        setBounds(QRectF(o.x(), o.y() - (size.height() - o.height()), size.width(), size.height()));
    }
    // The union covers the old and the new area, so nothing remains on screen where the box has
    // shrunk.
    propagateChangesWithRect(unionIgnoringEmpty(o, bounds()));
}

// Has to be called for each new bridge. The bridge is also the context of the connection, so the
// connection ends with it and cannot reach a destroyed box.
void VRL_TextBox::connectTypingBridge()
{
    // Any step of the text taken back or again (a style set on a selection
    // as well as typing): the box fits its text. While it is edited the
    // editor's text change does.
    QObject::connect(m_typingBridge.get(), &plat::TextUndoBridge::stepTaken, m_typingBridge.get(), [this] {
        if (!m_isEditing)
            fitTextAfterUndoOrRedo();
    });
}

// ---------------------------------------------------------------------------
// Undoable changes

void VRL_TextBox::undoableSetFixedSize(bool on)
{
    registerUndo([this, old = m_fixedSize] { undoableSetFixedSize(old); });
    m_fixedSize = on;
    propagateChangesWithRect(QRectF());
}

void VRL_TextBox::undoableSetFillColor(const QColor& color)
{
    if (m_startingToEdit)
        return;
    VRL_Shape::undoableSetFillColor(color);
}

void VRL_TextBox::undoableSetText(const QTextDocument& text)
{
    // A shared pointer lets copies of the undo closure share one clone of the old text.
    std::shared_ptr<QTextDocument> old;
    {
        std::lock_guard<std::mutex> lock(m_textLock);
        old.reset(m_text->clone());
    }
    registerUndo([this, old] { undoableSetText(*old); });
    const QRectF before = bounds();
    // replaceText() takes m_textLock itself, which is why the lock above is released first. It
    // also drops the typing steps of the old text, so after this the whole swap is what undo takes
    // back.
    replaceText(std::unique_ptr<QTextDocument>(text.clone()));
    if (!m_fixedSize) {
        makeNaturalSize();
        propagateChangesWithRect(unionIgnoringEmpty(before, bounds()));
    } else {
        propagateChangesWithRect(QRectF());
    }
}

void VRL_TextBox::undoableSetTextColor(const QColor& color)
{
    // Changes a snapshot and swaps it in as a whole, so the new colour is one undo step and a
    // drawing thread does not see half of it.
    std::unique_ptr<QTextDocument> doc = textSnapshot();
    QTextCursor c(doc.get());
    c.select(QTextCursor::Document);
    QTextCharFormat f;
    // An invalid colour stands for no colour and makes the letters transparent instead of falling
    // back to the default.
    f.setForeground(color.isValid() ? color : QColor(Qt::transparent));
    c.mergeCharFormat(f);
    undoableSetText(*doc);
}

void VRL_TextBox::undoableSetFont(const QFont& font)
{
    std::unique_ptr<QTextDocument> doc = textSnapshot();
    QTextCursor c(doc.get());
    c.select(QTextCursor::Document);
    QTextCharFormat f;
    // Sets all font properties, so bold or italic parts take on the new font completely; merging
    // leaves colours and other attributes alone.
    f.setFont(font, QTextCharFormat::FontPropertiesAll);
    c.mergeCharFormat(f);
    // The default font also decides for text whose format names no font, and for an empty box.
    doc->setDefaultFont(font);
    undoableSetText(*doc);
}

// ---------------------------------------------------------------------------
// Scripting

void VRL_TextBox::setScriptingText(const QString& text, bool isNull)
{
    // A missing value changes nothing, while an empty string does clear the text.
    if (isNull)
        return;
    auto doc = std::make_unique<QTextDocument>();
    // Plain text replaces the formatting too, and no undo step is registered.
    doc->setPlainText(text);
    replaceText(std::move(doc));
    propagateChangesWithRect(bounds());
}

double VRL_TextBox::scriptingLineSpacing() const
{
    std::lock_guard<std::mutex> lock(m_textLock);
    // The first paragraph answers for the whole text; a line height of another kind is reported as
    // 0.
    const QTextBlockFormat f = m_text->begin().blockFormat();
    return f.lineHeightType() == QTextBlockFormat::LineDistanceHeight ? f.lineHeight() : 0.0;
}

void VRL_TextBox::setScriptingLineSpacing(double spacing)
{
    {
        std::lock_guard<std::mutex> lock(m_textLock);
        QTextCursor c(m_text.get());
        c.select(QTextCursor::Document);
        // The first paragraph's format, with the new spacing, is given to all paragraphs, so they
        // share its alignment and indents afterwards.
        QTextBlockFormat f = m_text->begin().blockFormat();
        f.setLineHeight(spacing, QTextBlockFormat::LineDistanceHeight);
        c.setBlockFormat(f);
    }
    // Sent after the lock is released, since observers may ask for the text, which takes the same
    // lock.
    propagateChangesWithRect(bounds());
}

QString VRL_TextBox::scriptingTextAlignment() const
{
    std::lock_guard<std::mutex> lock(m_textLock);
    const QTextBlockFormat f = m_text->begin().blockFormat();
    // An unset alignment is reported as natural, matching the setter, which clears the property
    // for natural.
    if (!f.hasProperty(QTextFormat::BlockAlignment))
        return QStringLiteral("Natl");
    switch (VRL_platformAlignment(f)) {
    case plat::ParagraphStyle::Left:
        return QStringLiteral("Left");
    case plat::ParagraphStyle::Right:
        return QStringLiteral("Rigt");
    case plat::ParagraphStyle::Center:
        return QStringLiteral("Cent");
    case plat::ParagraphStyle::Justified:
        return QStringLiteral("Just");
    default:
        return QStringLiteral("Natl");
    }
}

void VRL_TextBox::setScriptingTextAlignment(const QString& code)
{
    // Unknown codes fall through to natural.
    int a = plat::ParagraphStyle::Natural;
    if (code == QLatin1String("Left"))
        a = plat::ParagraphStyle::Left;
    else if (code == QLatin1String("Rigt"))
        a = plat::ParagraphStyle::Right;
    else if (code == QLatin1String("Cent"))
        a = plat::ParagraphStyle::Center;
    else if (code == QLatin1String("Just"))
        a = plat::ParagraphStyle::Justified;
    {
        std::lock_guard<std::mutex> lock(m_textLock);
        QTextCursor c(m_text.get());
        c.select(QTextCursor::Document);
        QTextBlockFormat f = m_text->begin().blockFormat();
        // Removing the property, rather than setting left, is what makes the text follow its
        // writing direction again.
        if (a == plat::ParagraphStyle::Natural)
            f.clearProperty(QTextFormat::BlockAlignment);
        else
            f.setAlignment(VRL_qtAlignment(a));
        c.setBlockFormat(f);
    }
    propagateChangesWithRect(bounds());
}

// ---------------------------------------------------------------------------
// Copying and archiving

std::shared_ptr<VRL_Shape> VRL_TextBox::copyShape() const
{
    auto copy = std::make_shared<VRL_TextBox>();
    {
        std::unique_ptr<QTextDocument> doc = textSnapshot();
        copy->initWithPage(page(), bounds(), *doc);
    }
    // Follows initWithPage(), which sets the outline to none and the size to fixed; the source's
    // own values have to replace those.
    copyBaseAttributesTo(*copy);
    copy->m_fixedSize = m_fixedSize;
    return copy;
}

std::shared_ptr<VRL_PageObject> VRL_TextBox::drawingCopy() const
{
    auto copy = copyShape();
    // The copy is not being edited itself, so this flag tells drawWithBox() to leave the text to
    // the editor on screen. External targets still get it.
    if (auto* box = dynamic_cast<VRL_TextBox*>(copy.get()))
        box->m_drawsNoText = m_isEditing;
    return copy;
}

void VRL_TextBox::encodeWithCoder(plat::KeyedArchiver& coder) const
{
    VRL_Shape::encodeWithCoder(coder);
    plat::AttributedString text;
    {
        std::lock_guard<std::mutex> lock(m_textLock);
        // Converted under the lock into a value of its own, so the encoding can run without it.
        text = VRL_attributedStringFromDocument(*m_text);
    }
    coder.encodeObject(QVariant::fromValue(text), QStringLiteral("text"));
    coder.encodeBool(m_fixedSize, QStringLiteral("fixedSize"));
}

void VRL_TextBox::initWithCoder(plat::KeyedUnarchiver& coder)
{
    VRL_Shape::initWithCoder(coder);
    const QVariant v = coder.decodeObject(QStringLiteral("text"));
    // A missing text or one of another type gives an empty document, so m_text is not left null.
    if (v.metaType() == QMetaType::fromType<plat::AttributedString>())
        replaceText(VRL_documentFromAttributedString(v.value<plat::AttributedString>()));
    else
        replaceText(std::make_unique<QTextDocument>());
    m_fixedSize = coder.decodeBool(QStringLiteral("fixedSize"));
    // A decoded box is not new: its first automatic resize while editing is named "Typing" like
    // later ones.
    m_ignoreInitialEditorPositioning = false;
}
