/*
 * Decides whether a mark belongs on a page, measures it, and paints it through a QPainter into a
 * page rectangle whose y axis runs upwards. drawInRect is the way in for painting: it checks draw
 * order and page, picks a size from the sizing mode, places it by alignment and offset, then hands
 * over to the image, text or tile drawing. Text goes the same way for measuring, painting and
 * explaining an empty result: textFor makes a document, attributedStringByParsingVariables fills
 * in the page's values, and layOut finds the lines that fit. The source, name, font attributes and
 * page ranges are read and written under m_mutex, while the drawing code reads the other fields
 * directly. Setters announce their changes by key but do not measure again; resetSize does that.
 */
#include "model/Watermark.h"

#include "model/PageText.h"
#include "platform/l10n/Strings.h"
#include "platform/pdf/CanvasText.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PageCanvas.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {

// naturalSize adds this twice to the text's width and layOutText takes it off twice, so the two
// must stay in step. A text 100 wide gets a frame of 110 and, without gutters, is laid out at 100
// again and does not wrap.
constexpr double kLineFragmentPadding = 5.0;

// Lays the text out in points in lines of the width and answers the size of
// the lines that fit in the height: the widest line and the bottom of the
// last line that fits.
QSizeF layOut(QTextDocument& doc, double width, double height)
{
    VRL_layOutInPoints(doc);
    // The default margin of a QTextDocument would shift the lines and count towards the sizes
    // measured below.
    doc.setDocumentMargin(0);
    QTextOption option = doc.defaultTextOption();
    // A word wider than the line is broken inside, so a narrow frame gives more lines and not one
    // that runs past its width.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc.setDefaultTextOption(option);
    doc.setTextWidth(width);
    // An empty document still has one block with the height of a line. Answering zero here lets
    // layOutText see that there is nothing to draw.
    if (doc.isEmpty())
        return QSizeF(0, 0);
    QAbstractTextDocumentLayout* layout = doc.documentLayout();
    double usedWidth = 0, usedHeight = 0;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QRectF blockRect = layout->blockBoundingRect(block);
        const QTextLayout* lines = block.layout();
        if (!lines)
            continue;
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            // A line's y counts from the top of its block, so the block's own top is added to get
            // a position in the document.
            const double bottom = blockRect.top() + line.y() + line.height();
            // The small tolerance keeps a line whose bottom lies on the height but for rounding.
            // The first line that does not fit ends the search; if that is the very first line,
            // the answer is zero by zero.
            if (bottom > height + 1e-6)
                return QSizeF(usedWidth, usedHeight);
            usedWidth = std::max(usedWidth, line.x() + line.naturalTextWidth());
            usedHeight = bottom;
        }
    }
    return QSizeF(usedWidth, usedHeight);
}

QFont defaultWatermarkFont()
{
    QFont f(QStringLiteral("Helvetica"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(24);
    return f;
}

// Values of another type than QFont or QColor are passed over, as missing ones are, which leaves
// that property unset in the format. textFor relies on this when it asks whether a font was given.
QTextCharFormat formatFromAttributes(const QVariantMap& attributes)
{
    QTextCharFormat f;
    const QVariant font = attributes.value(VRL_Watermark::FontAttribute);
    if (font.metaType() == QMetaType::fromType<QFont>())
        f.setFont(font.value<QFont>());
    const QVariant color = attributes.value(VRL_Watermark::ColorAttribute);
    if (color.metaType() == QMetaType::fromType<QColor>())
        f.setForeground(color.value<QColor>());
    return f;
}

// Packs four characters into one number, the first in the highest byte: "topL" gives 0x746F704C.
// The string must have at least four characters, which is why shorter codes are filled up with
// spaces. The casts to quint8 keep a negative char from spreading its sign bit over the other
// bytes.
quint32 fourCC(const char* s)
{
    return (quint32(quint8(s[0])) << 24) | (quint32(quint8(s[1])) << 16) | (quint32(quint8(s[2])) << 8)
        | quint32(quint8(s[3]));
}

// Pairs a stored property value with its four-character scripting code.
struct Code
{
    qint64 value;
    const char* code;
};

const Code kAlignmentCodes[] = { { 0, "none" }, { 1, "topL" }, { 2, "ctrL" }, { 3, "botL" }, { 4, "Top " },
    { 5, "ACtr" }, { 6, "Botm" }, { 7, "topR" }, { 8, "ctrR" }, { 9, "botR" } };
const Code kDistributionCodes[]
    = { { 0, "allP" }, { 1, "evPg" }, { 2, "odPg" }, { 3, "fsPg" }, { 4, "lsPg" }, { 5, "frmL" } };
// "fsPg" and "lsPg" also occur among the distribution codes with other numbers: "fsPg" is 1 here
// and 3 there. A code therefore has a meaning only together with its table.
const Code kExclusionCodes[] = { { 0, "no  " }, { 1, "fsPg" }, { 2, "lsPg" }, { 3, "FsLs" } };
const Code kSizeModeCodes[] = { { 0, "Orig" }, { 1, "Fit " }, { 2, "FitP" }, { 3, "Widt" }, { 4, "Heig" },
    { 5, "ManT" }, { 6, "manu" } };

// Takes the first entry with the value; a value that is not in the table gives the fallback.
template <size_t N> quint32 codeFor(const Code (&table)[N], qint64 value, quint32 fallback)
{
    for (const auto& c : table)
        if (c.value == value)
            return fourCC(c.code);
    return fallback;
}

template <size_t N> QList<quint32> codesOf(const Code (&table)[N])
{
    QList<quint32> out;
    for (const auto& c : table)
        out << fourCC(c.code);
    return out;
}

// The reverse of codeFor. An unknown code gives nullopt, so that a caller can tell it from the
// valid value 0.
template <size_t N> std::optional<qint64> valueFor(const Code (&table)[N], quint32 code)
{
    for (const auto& c : table)
        if (fourCC(c.code) == code)
            return c.value;
    return std::nullopt;
}

// Clockwise turn by degrees about centre, in a y-up space.
QTransform turnAbout(const QPointF& centre, double degrees)
{
    QTransform t;
    // Qt applies the last of these steps to a point first: the centre moves to the origin, the
    // turn happens there, and the centre moves back. A positive angle in rotate runs
    // counterclockwise when y points up, hence the minus sign: with 90 degrees a point to the
    // right of the centre ends up below it.
    t.translate(centre.x(), centre.y());
    t.rotate(-degrees);
    t.translate(-centre.x(), -centre.y());
    return t;
}

// The share of the free room that lies to the left of and below a placed
// rectangle for an alignment (y upwards): left 0, centre one half, right 1;
// bottom 0, centre one half, top 1. No alignment, or an unknown one, keeps
// the rectangle at the lower-left corner.
QPointF alignmentShare(qint64 alignment)
{
    switch (alignment) {
    case VRLWatermarkAlignTopLeft:
        return { 0, 1 };
    case VRLWatermarkAlignCenterLeft:
        return { 0, 0.5 };
    case VRLWatermarkAlignBottomLeft:
        return { 0, 0 };
    case VRLWatermarkAlignTopCenter:
        return { 0.5, 1 };
    case VRLWatermarkAlignCenter:
        return { 0.5, 0.5 };
    case VRLWatermarkAlignBottomCenter:
        return { 0.5, 0 };
    case VRLWatermarkAlignTopRight:
        return { 1, 1 };
    case VRLWatermarkAlignCenterRight:
        return { 1, 0.5 };
    case VRLWatermarkAlignBottomRight:
        return { 1, 0 };
    default:
        return { 0, 0 };
    }
}

} // namespace

// The first two runs of digits in the token are the bounds and the rest is ignored, signs
// included. "3-7" and "7-3" both cover pages 3 to 7, "5" covers page 5 alone, and a token without
// digits covers nothing. Page numbers count from 1.
bool VRL_watermarkRangeCoversPage(const QString& token, qint64 pageNumber)
{
    static const QRegularExpression digits(QStringLiteral("[0-9]+"));
    auto it = digits.globalMatch(token);
    if (!it.hasNext())
        return false;
    bool ok = false;
    // Eighteen digits fit in a qint64 whatever they are, so a longer run is cut short and does not
    // overflow.
    const qint64 a = it.next().captured().left(18).toLongLong(&ok);
    if (!ok)
        return false;
    qint64 b = a;
    if (it.hasNext()) {
        b = it.next().captured().left(18).toLongLong(&ok);
        if (!ok)
            return false;
    }
    return pageNumber >= std::min(a, b) && pageNumber <= std::max(a, b);
}

// ---- construction ----------------------------------------------------------------------

VRL_Watermark::VRL_Watermark(
    const QString& name, const Source& source, const std::shared_ptr<plat::PDFDocument>& owner)
    : m_source(source)
    , m_owner(owner)
    , m_name(name)
{
    // Without a source the name itself becomes the text. The flag and the font have to be in place
    // before resetSize below, which measures that text.
    if (source.isNull()) {
        m_useNameAsSource = true;
        m_fontAttributes.insert(FontAttribute, defaultWatermarkFont());
    }
    m_previewPageNumber = 1;
    m_opacity = 1;
    m_alignment = VRLWatermarkAlignCenter;
    // Measures the mark as it would look on page 1 and stores the result as width, height and
    // original size.
    resetSize(1);
}

// The constructor run by create measures the source and may turn on m_useNameAsSource, so the
// assignments after it must overwrite what it set. They write the fields of the new object
// directly and not through its setters. A new property has to be added here as well as in kvTable,
// isEqual and hashString.
std::shared_ptr<VRL_Watermark> VRL_Watermark::copy() const
{
    auto c = create(name(), source(), owner());
    c->m_pageDistribution = m_pageDistribution;
    c->m_pageExclusion = m_pageExclusion;
    c->m_pageRanges = pageRanges();
    c->m_alignment = m_alignment;
    c->m_drawOrder = m_drawOrder;
    c->m_layer = m_layer;
    c->m_rotation = m_rotation;
    c->m_tilingRotation = m_tilingRotation;
    c->m_opacity = m_opacity;
    c->m_leftGutter = m_leftGutter;
    c->m_topGutter = m_topGutter;
    c->m_rightGutter = m_rightGutter;
    c->m_bottomGutter = m_bottomGutter;
    c->m_sizingMode = m_sizingMode;
    c->m_width = m_width;
    c->m_height = m_height;
    c->m_originalSize = m_originalSize;
    c->m_previewPageNumber = m_previewPageNumber;
    c->m_useNameAsSource = m_useNameAsSource;
    c->m_fontAttributes = fontAttributes();
    c->m_offset = m_offset;
    return c;
}

// Built on the first call and shared by the instances from then on. The keys have to be the same
// strings the setters announce; note "isTilingRotation" for m_tilingRotation.
const plat::PropertyTable& VRL_Watermark::kvTable() const
{
    using W = VRL_Watermark;
    static const plat::PropertyTable table
        = plat::PropertyTable::Builder<W>()
              .property("name", &W::name, &W::setName)
              .property("useNameAsSource", &W::useNameAsSource, &W::setUseNameAsSource)
              .property("fontAttributes", &W::fontAttributes, &W::setFontAttributes, false)
              .property("pageRanges", &W::pageRanges, &W::setPageRanges)
              .property("pageDistribution", &W::pageDistribution, &W::setPageDistribution)
              .property("pageExclusion", &W::pageExclusion, &W::setPageExclusion)
              .property("alignment", &W::alignment, &W::setAlignment)
              .property("drawOrder", &W::drawOrder, &W::setDrawOrder)
              .property("layer", &W::layer, &W::setLayer)
              .property("rotation", &W::rotation, &W::setRotation)
              .property("isTilingRotation", &W::isTilingRotation, &W::setTilingRotation)
              .property("opacity", &W::opacity, &W::setOpacity)
              .property("leftGutter", &W::leftGutter, &W::setLeftGutter)
              .property("topGutter", &W::topGutter, &W::setTopGutter)
              .property("rightGutter", &W::rightGutter, &W::setRightGutter)
              .property("bottomGutter", &W::bottomGutter, &W::setBottomGutter)
              .property("sizingMode", &W::sizingMode, &W::setSizingMode)
              .property("width", &W::width, &W::setWidth)
              .property("height", &W::height, &W::setHeight)
              .property("originalSize", &W::originalSize, &W::setOriginalSize)
              .property("offset", &W::offset, &W::setOffset)
              .property("previewPageNumber", &W::previewPageNumber, &W::setPreviewPageNumber)
              .build();
    return table;
}

// A nil for a gutter or the rotation is stored as 0, since these fields are plain numbers that
// cannot be empty. Other keys are left to the base class.
void VRL_Watermark::setNilValueForKey(const QString& key)
{
    static const QStringList zeroed = { QStringLiteral("leftGutter"), QStringLiteral("topGutter"),
        QStringLiteral("rightGutter"), QStringLiteral("bottomGutter"), QStringLiteral("rotation") };
    if (zeroed.contains(key)) {
        setValueForKey(0.0, key);
        return;
    }
    plat::KVObject::setNilValueForKey(key);
}

// ---- properties ---------------------------------------------------------------------------

VRL_Watermark::Source VRL_Watermark::source() const
{
    std::lock_guard lock(m_mutex);
    return m_source;
}

// The mutex is held for the assignment alone and not around the two notices, so that an observer
// who calls source() in answer to one does not run into a lock held here. The width and height
// keep their old values until resetSize is called.
void VRL_Watermark::setSource(const Source& source)
{
    willChangeValueForKey(QStringLiteral("source"));
    {
        std::lock_guard lock(m_mutex);
        m_source = source;
    }
    didChangeValueForKey(QStringLiteral("source"));
}

void VRL_Watermark::setUseNameAsSource(bool on)
{
    changeValue(QStringLiteral("useNameAsSource"), m_useNameAsSource, on);
}

QVariantMap VRL_Watermark::fontAttributes() const
{
    std::lock_guard lock(m_mutex);
    return m_fontAttributes;
}

// An equal map ends here without a notice, whereas setSource, setName and setPageRanges announce
// every call. The lock is released between the comparison and the assignment so that the first
// notice goes out without it.
void VRL_Watermark::setFontAttributes(const QVariantMap& attributes)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_fontAttributes == attributes)
            return;
    }
    willChangeValueForKey(QStringLiteral("fontAttributes"));
    {
        std::lock_guard lock(m_mutex);
        m_fontAttributes = attributes;
    }
    didChangeValueForKey(QStringLiteral("fontAttributes"));
}

QString VRL_Watermark::name() const
{
    std::lock_guard lock(m_mutex);
    return m_name;
}

void VRL_Watermark::setName(const QString& name)
{
    willChangeValueForKey(QStringLiteral("name"));
    {
        std::lock_guard lock(m_mutex);
        m_name = name;
    }
    didChangeValueForKey(QStringLiteral("name"));
}

QStringList VRL_Watermark::pageRanges() const
{
    std::lock_guard lock(m_mutex);
    return m_pageRanges;
}

void VRL_Watermark::setPageRanges(const QStringList& ranges)
{
    willChangeValueForKey(QStringLiteral("pageRanges"));
    {
        std::lock_guard lock(m_mutex);
        m_pageRanges = ranges;
    }
    didChangeValueForKey(QStringLiteral("pageRanges"));
}

int VRL_Watermark::countOfPageRanges() const
{
    std::lock_guard lock(m_mutex);
    return int(m_pageRanges.size());
}

// QList::value answers an empty string for an index outside the list.
QString VRL_Watermark::objectInPageRangesAtIndex(int index) const
{
    std::lock_guard lock(m_mutex);
    return m_pageRanges.value(index);
}

// An index outside the list is brought to its nearest end: in a list of two ranges, index 5
// appends and index -1 puts the range first.
void VRL_Watermark::insertObjectInPageRangesAtIndex(const QString& range, int index)
{
    willChange(plat::KVChange::Kind::Insertion, { index }, QStringLiteral("pageRanges"));
    {
        std::lock_guard lock(m_mutex);
        m_pageRanges.insert(std::clamp(index, 0, int(m_pageRanges.size())), range);
    }
    didChange(plat::KVChange::Kind::Insertion, { index }, QStringLiteral("pageRanges"));
}

// An index outside the list is ignored and sends no notice.
void VRL_Watermark::removeObjectFromPageRangesAtIndex(int index)
{
    if (index < 0 || index >= countOfPageRanges())
        return;
    willChange(plat::KVChange::Kind::Removal, { index }, QStringLiteral("pageRanges"));
    {
        std::lock_guard lock(m_mutex);
        m_pageRanges.removeAt(index);
    }
    didChange(plat::KVChange::Kind::Removal, { index }, QStringLiteral("pageRanges"));
}

void VRL_Watermark::replaceObjectInPageRangesAtIndex(int index, const QString& range)
{
    if (index < 0 || index >= countOfPageRanges())
        return;
    willChange(plat::KVChange::Kind::Replacement, { index }, QStringLiteral("pageRanges"));
    {
        std::lock_guard lock(m_mutex);
        m_pageRanges[index] = range;
    }
    didChange(plat::KVChange::Kind::Replacement, { index }, QStringLiteral("pageRanges"));
}

// Defines a setter whose parameter type is taken from the field, so the two cannot drift apart
// when a field's type changes. The key must match the one in kvTable.
#define VRL_WATERMARK_SETTER(Setter, field, key)                                                             \
    void VRL_Watermark::Setter(decltype(field) v)                                                            \
    {                                                                                                        \
        changeValue(QStringLiteral(key), field, v);                                                          \
    }

// None of these setters checks its range here. The drawing code copes with odd values itself: it
// limits the opacity to between 0 and 1 and draws nothing for tiles without a positive width and
// height.
VRL_WATERMARK_SETTER(setPageDistribution, m_pageDistribution, "pageDistribution")
VRL_WATERMARK_SETTER(setPageExclusion, m_pageExclusion, "pageExclusion")
VRL_WATERMARK_SETTER(setAlignment, m_alignment, "alignment")
VRL_WATERMARK_SETTER(setDrawOrder, m_drawOrder, "drawOrder")
VRL_WATERMARK_SETTER(setLayer, m_layer, "layer")
VRL_WATERMARK_SETTER(setRotation, m_rotation, "rotation")
VRL_WATERMARK_SETTER(setTilingRotation, m_tilingRotation, "isTilingRotation")
VRL_WATERMARK_SETTER(setOpacity, m_opacity, "opacity")
VRL_WATERMARK_SETTER(setLeftGutter, m_leftGutter, "leftGutter")
VRL_WATERMARK_SETTER(setTopGutter, m_topGutter, "topGutter")
VRL_WATERMARK_SETTER(setRightGutter, m_rightGutter, "rightGutter")
VRL_WATERMARK_SETTER(setBottomGutter, m_bottomGutter, "bottomGutter")
VRL_WATERMARK_SETTER(setSizingMode, m_sizingMode, "sizingMode")
VRL_WATERMARK_SETTER(setWidth, m_width, "width")
VRL_WATERMARK_SETTER(setHeight, m_height, "height")
VRL_WATERMARK_SETTER(setPreviewPageNumber, m_previewPageNumber, "previewPageNumber")
#undef VRL_WATERMARK_SETTER

void VRL_Watermark::setOriginalSize(const QSizeF& v)
{
    changeValue(QStringLiteral("originalSize"), m_originalSize, v);
}
void VRL_Watermark::setOffset(const QPointF& v)
{
    changeValue(QStringLiteral("offset"), m_offset, v);
}

// ---- text and size --------------------------------------------------------------------------

std::unique_ptr<QTextDocument> VRL_Watermark::textFor(const Source& source) const
{
    // With m_useNameAsSource set the name wins over a text in the source. The caller owns the
    // document returned, and gets null when there is no text to show.
    if (m_useNameAsSource) {
        auto doc = std::make_unique<QTextDocument>();
        const QTextCharFormat format = formatFromAttributes(fontAttributes());
        // Attributes that hold a colour but no font leave the document's default font alone.
        if (format.hasProperty(QTextFormat::FontFamilies) || format.hasProperty(QTextFormat::FontPointSize))
            doc->setDefaultFont(format.font());
        // The name goes in as it stands. Variables in it, such as "$pageNumber", are replaced
        // later, just as in a source text.
        QTextCursor(doc.get()).insertText(name(), format);
        return doc;
    }
    // A clone, so that a caller may change the result without touching the text of the source.
    if (source.text)
        return std::unique_ptr<QTextDocument>(source.text->clone());
    return nullptr;
}

std::unique_ptr<QTextDocument> VRL_Watermark::sourceText() const
{
    return textFor(source());
}

// Works on a clone and leaves the given text unchanged. On page 3 of 12, "$pageNumber of
// $totalPages" has its hits at 0 and 15, each 11 characters long; the one at 15 is replaced first,
// then the one at 0, giving "3 of 12". A second occurrence of the same variable stays as written.
std::unique_ptr<QTextDocument> VRL_Watermark::attributedStringByParsingVariables(
    const QTextDocument& text, quint64 pageNumber, std::optional<qint64> totalPages) const
{
    std::unique_ptr<QTextDocument> doc(text.clone());
    const auto pdf = owner();
    const QVariantMap attributes = pdf ? pdf->documentAttributes() : QVariantMap();
    // A total given by the caller wins over the owner's page count. Without either it is 0, and
    // without an owner the title, author and subject become empty strings.
    const qint64 pages = totalPages ? *totalPages : (pdf ? pdf->pageCount() : 0);
    const std::pair<QString, QString> variables[] = {
        { QStringLiteral("$title"), attributes.value(plat::PDFDocumentAttribute::Title).toString() },
        { QStringLiteral("$author"), attributes.value(plat::PDFDocumentAttribute::Author).toString() },
        { QStringLiteral("$subject"), attributes.value(plat::PDFDocumentAttribute::Subject).toString() },
        { QStringLiteral("$pageNumber"), QString::number(pageNumber) },
        { QStringLiteral("$totalPages"), QString::number(pages) },
    };
    // Find every first occurrence in the text as given, then replace from the
    // end, so that no replaced value is searched again.
    struct Hit
    {
        int position;
        int length;
        QString value;
    };
    std::vector<Hit> hits;
    // Plain text has one character for each cursor position, paragraph ends included, so an index
    // found in it can be used as a position in the document.
    const QString plain = doc->toPlainText();
    for (const auto& [name, value] : variables) {
        const int at = int(plain.indexOf(name));
        if (at >= 0)
            hits.push_back({ at, int(name.size()), value });
    }
    // Going from the highest position down also keeps the remaining positions valid, because a
    // value of another length moves only the text behind it.
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.position > b.position; });
    for (const auto& hit : hits) {
        QTextCursor styled(doc.get());
        // charFormat answers for the character before the cursor. One step past the start
        // therefore reads the format of the variable's own "$" and not of the text in front of it,
        // and the value takes on that look.
        styled.setPosition(hit.position + 1);
        const QTextCharFormat format = styled.charFormat();
        QTextCursor cursor(doc.get());
        cursor.setPosition(hit.position);
        cursor.setPosition(hit.position + hit.length, QTextCursor::KeepAnchor);
        cursor.insertText(hit.value, format);
    }
    return doc;
}

// An image counts by its pixels divided by its device pixel ratio, so 600 pixels at a ratio of 2
// measure 300. A text is measured with the variables of the given page filled in, so its width can
// differ from page to page.
QSizeF VRL_Watermark::naturalSize(quint64 pageNumber) const
{
    const Source src = source();
    if (!src.image.isNull())
        return src.image.deviceIndependentSize();
    if (src.text || m_useNameAsSource) {
        // The condition above guarantees that textFor answers a document here, so it is used
        // without a check.
        const auto text = textFor(src);
        const auto expanded = attributedStringByParsingVariables(*text, pageNumber);
        // The limits are far larger than a page, so lines break in practice only where the text
        // itself has a break.
        const QSizeF box = layOut(*expanded, 1e6, 1e6);
        return QSizeF(box.width() + 2 * kLineFragmentPadding, box.height());
    }
    // With nothing to measure the present width and height stand, and resetSize then changes
    // neither.
    return QSizeF(m_width, m_height);
}

// Goes through the setters so that the three changes are announced. Any width or height set by
// hand is lost.
void VRL_Watermark::resetSize(quint64 pageNumber)
{
    const QSizeF s = naturalSize(pageNumber);
    setWidth(s.width());
    setHeight(s.height());
    setOriginalSize(s);
}

// ---- page selection --------------------------------------------------------------------------

bool VRL_Watermark::selectsPage(qint64 index, qint64 pageCount) const
{
    // A page list is decided by its ranges alone; the exclusion further down does not apply to it.
    // The ranges count from 1 and index from 0, hence the 1 added.
    if (m_pageDistribution == VRLWatermarkPagesInList) {
        for (const QString& token : pageRanges())
            if (VRL_watermarkRangeCoversPage(token, index + 1))
                return true;
        return false;
    }
    const qint64 last = pageCount - 1;
    bool selected = false;
    switch (m_pageDistribution) {
    case VRLWatermarkAllPages:
        selected = true;
        break;
    case VRLWatermarkEvenPages:
        // The index counts from 0, so page 2 has index 1 and even pages have odd indexes.
        selected = index % 2 == 1;
        break;
    case VRLWatermarkOddPages:
        selected = index % 2 == 0;
        break;
    case VRLWatermarkFirstPage:
        selected = index == 0;
        break;
    case VRLWatermarkLastPage:
        selected = index == last;
        break;
    default:
        selected = false;
        break;
    }
    if (!selected)
        return false;
    // The exclusion takes pages away from those selected. Odd pages of ten without the first
    // leaves 3, 5, 7 and 9. In a document of one page that page is both first and last, so either
    // exclusion removes it.
    if ((m_pageExclusion == VRLWatermarkExcludeFirst || m_pageExclusion == VRLWatermarkExcludeFirstAndLast)
        && index == 0)
        return false;
    if ((m_pageExclusion == VRLWatermarkExcludeLast || m_pageExclusion == VRLWatermarkExcludeFirstAndLast)
        && index == last)
        return false;
    return true;
}

// ---- drawing ----------------------------------------------------------------------------------

void VRL_Watermark::drawImage(QPainter& painter, const QRectF& rect, const QImage& image) const
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    painter.save();
    // Images are stored top row first; the page space runs upwards.
    painter.translate(rect.left(), rect.top() + rect.height());
    // With y upwards, top() of the rectangle is its lower edge, so the origin has just been moved
    // to the upper-left corner. The flip makes y run downwards from there, as the image's rows do.
    painter.scale(1, -1);
    // Multiplied with what the painter already has: 0.5 on a painter at 0.4 draws at 0.2.
    painter.setOpacity(painter.opacity() * std::clamp(m_opacity, 0.0, 1.0));
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(QRectF(0, 0, rect.width(), rect.height()), image);
    painter.restore();
}

// Lays out one text for a frame of the given size and answers nullopt when no line would show. The
// layout rectangle counts from the frame's lower-left corner, not from the page, so one result can
// be painted at many places. A frame 200 wide with side gutters of 10 gives a rectangle of 180 and
// lines of 170.
std::optional<VRL_Watermark::LaidOutText> VRL_Watermark::layOutText(
    const QSizeF& frame, quint64 pageNumber, std::optional<qint64> totalPages, const Source& source) const
{
    const QRectF layout(m_leftGutter, m_bottomGutter, frame.width() - m_leftGutter - m_rightGutter,
        frame.height() - m_bottomGutter - m_topGutter);
    const double lineWidth = layout.width() - 2 * kLineFragmentPadding;
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // sizes.
    if (!(lineWidth > 0) || !(layout.height() > 0))
        return std::nullopt;
    const auto raw = textFor(source);
    if (!raw)
        return std::nullopt;
    auto doc = attributedStringByParsingVariables(*raw, pageNumber, totalPages);
    if (m_opacity < 1) {
        // The opacity of a text goes into its colours and not into the painter as it does for
        // images. A colour with alpha 0.8 at opacity 0.5 ends up at 0.4; a run without a colour of
        // its own becomes black with the opacity as its alpha.
        const double alpha = std::max(0.0, m_opacity);
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (!fragment.isValid())
                    continue;
                const QTextCharFormat format = fragment.charFormat();
                QColor c(Qt::black);
                c.setAlphaF(float(alpha));
                if (format.hasProperty(QTextFormat::ForegroundBrush)
                    && format.foreground().style() != Qt::NoBrush) {
                    c = format.foreground().color();
                    c.setAlphaF(float(c.alphaF() * alpha));
                }
                QTextCharFormat recolour;
                // Holds the foreground alone, so merging it leaves the font and other formatting
                // of the run as they were.
                recolour.setForeground(c);
                QTextCursor cursor(doc.get());
                cursor.setPosition(fragment.position());
                cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
                cursor.mergeCharFormat(recolour);
            }
        }
    }
    const QSizeF used = layOut(*doc, lineWidth, layout.height());
    // layOut answers a height of zero when the text is empty or its first line is already too
    // tall.
    if (!(used.height() > 0))
        return std::nullopt;
    LaidOutText laidOut;
    laidOut.doc = std::move(doc);
    laidOut.layout = layout;
    laidOut.lineWidth = lineWidth;
    laidOut.usedHeight = used.height();
    return laidOut;
}

// The transform is combined with the painter's own and set before the shift to the frame, so it
// acts in page coordinates. Painter changes are undone at the end, which lets drawTiled call this
// tile after tile.
void VRL_Watermark::paintText(QPainter& painter, const LaidOutText& text, const QPointF& frameOrigin,
    const std::optional<QTransform>& transform, plat::PageCanvas* canvas) const
{
    const QRectF layout = text.layout.translated(frameOrigin);
    painter.save();
    if (transform)
        painter.setTransform(*transform, true);
    // Flipped: the top of the first line on the layout rectangle's top edge.
    painter.translate(layout.left(), layout.top() + layout.height());
    painter.scale(1, -1);
    // The document still holds the lines that did not fit. This clip ends at the bottom of the
    // last one that did, so no line shows cut in half.
    const QRectF clip(0, 0, text.lineWidth, text.usedHeight);
    painter.setClipRect(clip, Qt::IntersectClip);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = clip;
    // Runs without a colour of their own take the palette's text colour. Left at the default, that
    // would follow the application's palette, which may be light.
    context.palette.setColor(QPalette::Text, Qt::black);
    plat::drawTextDocument(canvas, painter, *text.doc, context);
    painter.restore();
}

void VRL_Watermark::drawTextSource(QPainter& painter, const QRectF& q,
    const std::optional<QTransform>& transform, quint64 pageNumber, qint64 totalPages, const Source& source,
    plat::PageCanvas* canvas) const
{
    if (const auto text = layOutText(q.size(), pageNumber, totalPages, source))
        paintText(painter, *text, q.topLeft(), transform, canvas);
}

// Answers an empty string when a line of text shows, or when the question does not arise: for
// images, and for sizing modes other than tile and manual, whose frames do not come from the
// stored width and height.
QString VRL_Watermark::whyItDrawsNothing(quint64 pageNumber, std::optional<qint64> totalPages) const
{
    const Source src = source();
    const bool isImage = !m_useNameAsSource && !src.image.isNull();
    const bool isText = m_useNameAsSource || (!isImage && src.text);
    if (!isText || (m_sizingMode != VRLWatermarkSizeTile && m_sizingMode != VRLWatermarkSizeManual))
        return {};
    // Runs the same layout as the drawing does, so message and result agree. Page number 0 is
    // treated as page 1.
    if (layOutText(QSizeF(m_width, m_height), std::max<quint64>(pageNumber, 1), totalPages, src))
        return {};
    return m_sizingMode == VRLWatermarkSizeTile
        ? plat::tr("Localizable",
            "The text does not fit its tiles: no line of it shows, so the watermark draws nothing. Make the "
            "tiles larger, the margins or the font smaller.")
        : plat::tr("Localizable",
            "The text does not fit its size: no line of it shows, so the watermark draws nothing. Make the "
            "size larger, the margins or the font smaller.");
}

// Paints copies of tile over rect, with tile as column 0 and row 0 of the grid. If the pattern
// turns as a whole, the painter must already carry that turn, as drawInRect arranges; here it only
// widens the grid.
void VRL_Watermark::drawTiled(QPainter& painter, const QRectF& tile, const QRectF& rect, quint64 pageNumber,
    qint64 totalPages, const Source& source, plat::PageCanvas* canvas) const
{
    if (!(tile.width() > 0) || !(tile.height() > 0))
        return;
    // The loops below include both ends, so there is one column more than fit whole: a rectangle
    // 500 wide with tiles of 200 gives columns 0 to 2. The extra one covers the strip left over
    // beside the whole tiles.
    const double nx = std::floor(rect.width() / tile.width());
    const double ny = std::floor(rect.height() / tile.height());
    if (!std::isfinite(nx) || !std::isfinite(ny) || nx < 0 || ny < 0)
        return;
    // Columns and rows of the grid, counted from the first tile.
    double c0 = 0, c1 = nx, r0 = 0, r1 = ny;
    if (m_rotation != 0 && !m_tilingRotation) {
        // The whole pattern turns about the centre of the rectangle: the grid
        // must cover the rectangle turned back, which reaches past it on
        // every side, or the page's corners would stay bare.
        const double a = qDegreesToRadians(m_rotation);
        // Half the width and height of the upright box around the turned rectangle. A rectangle of
        // 600 by 800 at 90 degrees gives 400 and 300. With tiles 200 wide starting at its left
        // edge, the columns then run from -1 to 3 instead of 0 to 3.
        const double cs = std::abs(std::cos(a)), sn = std::abs(std::sin(a));
        const double hw = (cs * rect.width() + sn * rect.height()) / 2;
        const double hh = (sn * rect.width() + cs * rect.height()) / 2;
        const QPointF m = rect.center();
        c0 = std::floor((m.x() - hw - tile.left()) / tile.width());
        c1 = std::floor((m.x() + hw - tile.left()) / tile.width());
        r0 = std::floor((m.y() - hh - tile.top()) / tile.height());
        r1 = std::floor((m.y() + hh - tile.top()) / tile.height());
        if (!std::isfinite(c0) || !std::isfinite(c1) || !std::isfinite(r0) || !std::isfinite(r1))
            return;
        // Keeps the bounds in a range that converts to qint64 without overflow, however small the
        // tiles are.
        const double limit = double(maximumTileCount);
        c0 = std::clamp(c0, -limit, limit);
        c1 = std::clamp(c1, -limit, limit);
        r0 = std::clamp(r0, -limit, limit);
        r1 = std::clamp(r1, -limit, limit);
    }
    const bool isImage = !m_useNameAsSource && !source.image.isNull();
    const bool isText = !isImage && (m_useNameAsSource || source.text);
    // Every tile shows the same text: laid out once, and a text that shows
    // no line in a tile costs nothing more.
    std::optional<LaidOutText> text;
    if (isText) {
        text = layOutText(tile.size(), pageNumber, totalPages, source);
        if (!text)
            return;
    }
    qint64 drawn = 0;
    for (qint64 r = qint64(r0); r <= qint64(r1); ++r) {
        for (qint64 c = qint64(c0); c <= qint64(c1); ++c) {
            // Stops the work after maximumTileCount tiles. Rows are painted from the lowest up, so
            // the upper ones are missing if the limit is reached. The return comes before the save
            // below, which leaves the painter's stack balanced.
            if (++drawn > maximumTileCount)
                return;
            const QRectF t(
                tile.left() + c * tile.width(), tile.top() + r * tile.height(), tile.width(), tile.height());
            // Filled only when the tiles turn singly, about their own centres. The turn of the
            // whole pattern is on the painter already and must not be applied again.
            std::optional<QTransform> turn;
            if (m_rotation != 0 && m_tilingRotation)
                turn = turnAbout(t.center(), m_rotation);
            if (isImage) {
                // Keeps the turn of this tile from reaching the next one; paintText does the same
                // for text.
                painter.save();
                if (turn)
                    painter.setTransform(*turn, true);
                drawImage(painter, t, source.image);
                painter.restore();
            } else if (text) {
                paintText(painter, *text, t.topLeft(), turn, canvas);
            }
        }
    }
}

// Draws the mark on one page, with r as the page's rectangle and pageIndex counted from 0. A mark
// with another draw order than the one asked for draws nothing, so a caller can paint one order at
// a time.
void VRL_Watermark::drawInRect(QPainter& painter, const QRectF& r, qint64 pageIndex, int drawOrder,
    qint64 totalPages, plat::PageCanvas* canvas) const
{
    if (m_drawOrder != drawOrder)
        return;
    if (!selectsPage(pageIndex, totalPages))
        return;
    const quint64 pageNumber = quint64(std::max<qint64>(pageIndex, 0)) + 1;
    // One copy serves the painting, so a setSource during it does not mix two sources.
    Source src = source();
    // The canvas may supply another image to paint, but naturalSize below reads the source again,
    // so the size still comes from the mark's own image.
    if (canvas && !src.image.isNull())
        src.image = canvas->imageToDraw(src.image);
    const bool isImage = !m_useNameAsSource && !src.image.isNull();
    const bool isText = m_useNameAsSource || (!isImage && src.text);
    if (!isImage && !isText)
        return;
    const bool tiling = m_sizingMode == VRLWatermarkSizeTile;
    // Tile and manual sizes are the stored width and height. The other modes measure afresh for
    // this page, since a page number in the text can change its width.
    QSizeF size(m_width, m_height);
    if (m_sizingMode != VRLWatermarkSizeTile && m_sizingMode != VRLWatermarkSizeManual)
        size = naturalSize(pageNumber);
    const double w = size.width(), h = size.height();

    // y runs upwards, so the bottom gutter is added at top(). This rectangle serves as the clip;
    // the placement below works from r.
    const QRectF margins(r.left() + m_leftGutter, r.top() + m_bottomGutter,
        r.width() - m_leftGutter - m_rightGutter, r.height() - m_bottomGutter - m_topGutter);
    if (!(margins.width() > 0) || !(margins.height() > 0))
        return;
    // A mark without width or height gets a scale of 0, which avoids a division by zero.
    const double sx = w > 0 ? r.width() / w : 0;
    const double sy = h > 0 ? r.height() / h : 0;
    QSizeF s(w, h);
    // For a mark of 200 by 100 on a page of 600 by 800, sx is 3 and sy is 8. Fit stretches it to
    // 600 by 800, fit proportionally and fit width give 600 by 300, and fit height gives 1600 by
    // 800, wider than the page. The room computed below is then negative, which still lets
    // alignment and clip work.
    switch (m_sizingMode) {
    case VRLWatermarkSizeFit:
        s = r.size();
        break;
    case VRLWatermarkSizeFitProportionally:
        s = QSizeF(w * std::min(sx, sy), h * std::min(sx, sy));
        break;
    case VRLWatermarkSizeFitWidth:
        s = QSizeF(w * sx, h * sx);
        break;
    case VRLWatermarkSizeFitHeight:
        s = QSizeF(w * sy, h * sy);
        break;
    default:
        break;
    }

    // Alignment places P in R, leaving the room beside it to the left or
    // right, below or above, or half on each side. With tiling P is the
    // first tile and the room is the part left over beside the whole tiles
    // less one tile, so that the grid's phase follows the alignment.
    QSizeF room(r.width() - s.width(), r.height() - s.height());
    // A page 500 wide with tiles of 200 leaves 100 over, so the room is -100: the first tile
    // starts at 0 for left, -50 for centre and -100 for right, and the last of the three columns
    // ends at 600, 550 or 500. The fraction is taken in float, so a quotient a hair under 3 counts
    // as 3 with nothing left over.
    if (tiling) {
        float wholeX = 0, wholeY = 0;
        const double lx = w > 0 ? double(std::modf(float(r.width() / w), &wholeX)) * w : 0;
        const double ly = h > 0 ? double(std::modf(float(r.height() / h), &wholeY)) * h : 0;
        room = QSizeF(lx - w, ly - h);
    }
    const QPointF share = alignmentShare(m_alignment);
    double x = r.left() + room.width() * share.x();
    double y = r.top() + room.height() * share.y();
    // The offset comes on top of the alignment; a positive y moves the mark up.
    x += m_offset.x();
    y += m_offset.y();
    const QRectF placed(x, y, s.width(), s.height());

    painter.save();
    // Set before the turn goes onto the painter, so the margins stay upright while the mark turns
    // inside them.
    painter.setClipRect(margins, Qt::IntersectClip);
    std::optional<QTransform> turn;
    // A tiled pattern turns about the centre of the page, a single mark about its own. With
    // m_tilingRotation set nothing turns here; drawTiled turns the tiles instead.
    if (m_rotation != 0 && !m_tilingRotation)
        turn = turnAbout(tiling ? r.center() : placed.center(), m_rotation);

    if (isImage) {
        if (turn)
            painter.setTransform(*turn, true);
        if (tiling)
            drawTiled(painter, placed, r, pageNumber, totalPages, src, canvas);
        else
            drawImage(painter, placed, src.image);
    } else {
        switch (m_sizingMode) {
        case VRLWatermarkSizeOriginal:
        case VRLWatermarkSizeManual:
            drawTextSource(painter, placed, turn, pageNumber, totalPages, src, canvas);
            break;
        case VRLWatermarkSizeFit:
        case VRLWatermarkSizeFitProportionally:
        case VRLWatermarkSizeFitWidth:
        case VRLWatermarkSizeFitHeight:
            // The text laid out at its natural size, scaled to the size fitted.
            if (w > 0 && h > 0 && s.width() > 0 && s.height() > 0) {
                // The painter applies the last step to a point first: the text is scaled, moved to
                // its place, and then turned about the placed centre. Scaling before the turn in
                // this sense keeps the letters from being skewed when the two scales differ.
                if (turn)
                    painter.setTransform(*turn, true);
                painter.translate(placed.topLeft());
                painter.scale(s.width() / w, s.height() / h);
                drawTextSource(
                    painter, QRectF(0, 0, w, h), std::nullopt, pageNumber, totalPages, src, canvas);
            }
            break;
        case VRLWatermarkSizeTile:
            // The turn stays on the painter for the whole grid, and drawTiled extends the grid to
            // match.
            if (turn)
                painter.setTransform(*turn, true);
            drawTiled(
                painter, QRectF(placed.topLeft(), QSizeF(w, h)), r, pageNumber, totalPages, src, canvas);
            break;
        default:
            // For a sizing mode not named above the frame is cut to the page, so the text wraps
            // within what remains.
            drawTextSource(painter, placed.intersected(r), turn, pageNumber, totalPages, src, canvas);
            break;
        }
    }
    painter.restore();
}

// ---- equality ------------------------------------------------------------------------------------

bool VRL_Watermark::isEqual(const VRL_Watermark& o) const
{
    // The owner and the preview page number are not compared, so two marks that differ in these
    // alone are equal.
    if (this == &o)
        return true;
    const Source a = source(), b = o.source();
    // Two empty sources match, images match by their content, and texts match if they are the same
    // document or have the same HTML, which takes formatting into account. The pointers are
    // compared first, which saves writing out the HTML for a shared document.
    const bool sameSource = (a.isNull() && b.isNull()) || (!a.image.isNull() && a.image == b.image)
        || (a.text && b.text && (a.text == b.text || a.text->toHtml() == b.text->toHtml()));
    return sameSource && name() == o.name() && fontAttributes() == o.fontAttributes()
        && pageRanges() == o.pageRanges() && m_useNameAsSource == o.m_useNameAsSource
        && m_pageDistribution == o.m_pageDistribution && m_pageExclusion == o.m_pageExclusion
        && m_alignment == o.m_alignment && m_drawOrder == o.m_drawOrder && m_layer == o.m_layer
        && m_rotation == o.m_rotation && m_tilingRotation == o.m_tilingRotation && m_opacity == o.m_opacity
        && m_leftGutter == o.m_leftGutter && m_topGutter == o.m_topGutter && m_rightGutter == o.m_rightGutter
        && m_bottomGutter == o.m_bottomGutter && m_sizingMode == o.m_sizingMode && m_width == o.m_width
        && m_height == o.m_height && m_offset == o.m_offset && m_originalSize == o.m_originalSize;
}

// Joins the source, the name and the settings that isEqual compares into one string. A text enters
// without its formatting and numbers with six significant digits, so 100 and 100.0001 read the
// same. Equal strings therefore do not prove that two marks are equal.
QString VRL_Watermark::hashString() const
{
    const Source src = source();
    QString sourceKey;
    if (!src.image.isNull())
        sourceKey = QStringLiteral("image:%1").arg(src.image.cacheKey());
    else if (src.text)
        sourceKey = QStringLiteral("text:%1").arg(src.text->toPlainText());
    QStringList fonts;
    const QVariantMap attributes = fontAttributes();
    for (auto it = attributes.begin(); it != attributes.end(); ++it)
        fonts << it.key() + QLatin1Char('=') + it.value().toString();
    return QStringList { sourceKey, name(), fonts.join(QLatin1Char(',')), pageRanges().join(QLatin1Char(',')),
        QString::number(m_useNameAsSource), QString::number(m_pageDistribution),
        QString::number(m_pageExclusion), QString::number(m_alignment), QString::number(m_drawOrder),
        QString::number(m_layer), QString::number(m_rotation), QString::number(m_tilingRotation),
        QString::number(m_opacity), QString::number(m_leftGutter), QString::number(m_topGutter),
        QString::number(m_rightGutter), QString::number(m_bottomGutter), QString::number(m_sizingMode),
        QString::number(m_width), QString::number(m_height), QString::number(m_offset.x()),
        QString::number(m_offset.y()), QString::number(m_originalSize.width()),
        QString::number(m_originalSize.height()) }
        .join(QLatin1Char('|'));
}

size_t VRL_Watermark::hash() const
{
    return qHash(hashString());
}

// ---- scripting codes ------------------------------------------------------------------------------

quint32 VRL_Watermark::scriptingWatermarkAlignment() const
{
    // A stored alignment outside the table reads as "none"; the other three getters answer 0 for a
    // value they do not know.
    return codeFor(kAlignmentCodes, m_alignment, fourCC("none"));
}
void VRL_Watermark::setScriptingWatermarkAlignment(quint32 code)
{
    // An unknown code leaves the property as it was. A known one goes through the ordinary setter,
    // so scripting changes are announced like others.
    if (auto v = valueFor(kAlignmentCodes, code))
        setAlignment(*v);
}
quint32 VRL_Watermark::scriptingPageDistribution() const
{
    return codeFor(kDistributionCodes, m_pageDistribution, 0);
}
void VRL_Watermark::setScriptingPageDistribution(quint32 code)
{
    // The narrowing is harmless, as the tables hold no value above 9.
    if (auto v = valueFor(kDistributionCodes, code))
        setPageDistribution(qint32(*v));
}
quint32 VRL_Watermark::scriptingPageExclusion() const
{
    return codeFor(kExclusionCodes, m_pageExclusion, 0);
}
void VRL_Watermark::setScriptingPageExclusion(quint32 code)
{
    if (auto v = valueFor(kExclusionCodes, code))
        setPageExclusion(qint32(*v));
}
quint32 VRL_Watermark::scriptingWatermarkSizeMode() const
{
    return codeFor(kSizeModeCodes, m_sizingMode, 0);
}
void VRL_Watermark::setScriptingWatermarkSizeMode(quint32 code)
{
    if (auto v = valueFor(kSizeModeCodes, code))
        setSizingMode(qint32(*v));
}
QList<quint32> VRL_Watermark::scriptingWatermarkAlignmentCodes()
{
    // The codes come in the order of the table, starting with the one for value 0.
    return codesOf(kAlignmentCodes);
}
QList<quint32> VRL_Watermark::scriptingPageDistributionCodes()
{
    return codesOf(kDistributionCodes);
}
QList<quint32> VRL_Watermark::scriptingPageExclusionCodes()
{
    return codesOf(kExclusionCodes);
}
QList<quint32> VRL_Watermark::scriptingWatermarkSizeModeCodes()
{
    return codesOf(kSizeModeCodes);
}
