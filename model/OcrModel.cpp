/*
 * Keeps the recognized text of a page as a tree of page, lines, words and symbols, and lets it be
 * moved, corrected and undone. Text is gathered upwards from the symbols, while a correction
 * enters through textChanged and is dealt out to the symbols, whose boxes are then laid out from
 * font metrics. A word also stores its recognized text, which has to be renewed after its symbols
 * change. Undoable methods register their inverse before they change anything, and many ask for a
 * redraw through a notification. Elements must be owned by a shared_ptr before children are
 * attached, since parent links come from shared_from_this.
 */
#include "model/OcrModel.h"

#include "model/PageText.h"

#include "platform/l10n/Strings.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/pdf/PDFPage.h"
#include "platform/undo/UndoManager.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

const char* const kTable = plat::kDefaultStringsTable;

QString actionName(const char* key)
{
    return plat::tr(kTable, key);
}

// Compares the pointers, not what they point to, so two symbols with the same letter are told
// apart. Gives -1 when the item is not in the list.
template <class T>
qsizetype indexOf(const std::vector<std::shared_ptr<T>>& list, const std::shared_ptr<T>& item)
{
    const auto it = std::find(list.begin(), list.end(), item);
    return it == list.end() ? -1 : qsizetype(it - list.begin());
}

bool hasFamily(const QString& name)
{
    if (name.isEmpty())
        return false;
    return QFontDatabase::families().contains(name, Qt::CaseInsensitive);
}

} // namespace

// ---- attributed text helpers -----------------------------------------------------

namespace VRL_OCRText {

// An empty string gets no run, so its attributes are dropped; otherwise one run covers the whole
// string.
plat::AttributedString make(const QString& string, const QVariantMap& attributes)
{
    plat::AttributedString s;
    s.string = string;
    if (!string.isEmpty())
        s.runs.append({ 0, string.size(), attributes });
    return s;
}

plat::AttributedString concat(const plat::AttributedString& a, const plat::AttributedString& b)
{
    plat::AttributedString s = a;
    const qsizetype offset = a.string.size();
    s.string += b.string;
    // Run positions count from the start of their own string, so those of b move by the length of
    // a: "ab" followed by "cd" with a run {0, 2} gives the run {2, 2}.
    for (auto run : b.runs) {
        run.location += offset;
        s.runs.append(run);
    }
    return s;
}

// A run covers its start but not its end: one at 0 with length 3 answers for positions 0 to 2. A
// position outside the runs gives an empty map, which font() turns into its default.
QVariantMap attributesAt(const plat::AttributedString& text, qsizetype position)
{
    for (const auto& run : text.runs)
        if (position >= run.location && position < run.location + run.length)
            return run.attributes;
    return {};
}

plat::AttributedString withAttribute(
    const plat::AttributedString& text, const QString& name, const QVariant& value)
{
    plat::AttributedString s = text;
    if (s.string.isEmpty())
        return s;
    // Text without runs first gets one over its whole length, as there would otherwise be nothing
    // to carry the value.
    if (s.runs.isEmpty())
        s.runs.append({ 0, s.string.size(), {} });
    for (auto& run : s.runs)
        run.attributes.insert(name, value);
    return s;
}

// The attribute may hold a QFont or a platform descriptor. With neither, 12 point Helvetica is
// used, so that text without attributes can still be measured.
QFont font(const QVariantMap& attributes)
{
    const QVariant v = attributes.value(VRL_OCRFontAttribute);
    if (v.metaType() == QMetaType::fromType<QFont>())
        return v.value<QFont>();
    if (v.metaType() == QMetaType::fromType<plat::FontDescriptor>())
        return v.value<plat::FontDescriptor>().toFont();
    QFont f(QStringLiteral("Helvetica"));
    f.setPointSizeF(12);
    return f;
}

// Adds up the advances run by run and measures stretches between runs with the default font and no
// kerning. The runs must be in ascending order and must not overlap, or characters would count
// twice.
double width(const plat::AttributedString& text)
{
    double w = 0;
    qsizetype covered = 0;
    auto measure = [&](qsizetype from, qsizetype length, const QVariantMap& attributes) {
        if (length <= 0)
            return;
        const QString part = text.string.mid(from, length);
        // The kerning adds its amount after every character.
        const double kern = attributes.value(VRL_OCRKernAttribute).toDouble();
        w += VRL_pointMetrics(font(attributes)).horizontalAdvance(part) + kern * double(part.size());
    };
    for (const auto& run : text.runs) {
        measure(covered, run.location - covered, {});
        measure(run.location, run.length, run.attributes);
        covered = run.location + run.length;
    }
    // The rest after the last run, which is the whole string when there are no runs.
    measure(covered, text.string.size() - covered, {});
    return w;
}

} // namespace VRL_OCRText

// ---- element -----------------------------------------------------------------------

const plat::PropertyTable& VRL_OCRPageElement::kvTable() const
{
    static const plat::PropertyTable table
        = plat::PropertyTable::Builder<VRL_OCRPageElement>()
              .property("bounds", &VRL_OCRPageElement::bounds, &VRL_OCRPageElement::setBounds)
              .property("selected", &VRL_OCRPageElement::isSelected, &VRL_OCRPageElement::setSelected)
              .build();
    return table;
}

void VRL_OCRPageElement::setBounds(const QRectF& bounds)
{
    changeValue(QStringLiteral("bounds"), m_bounds, bounds);
}

// Setting the state it already has does not reach changeValue, unlike setBounds, which passes each
// call on.
void VRL_OCRPageElement::setSelected(bool selected)
{
    if (m_selected != selected)
        changeValue(QStringLiteral("selected"), m_selected, selected);
}

void VRL_OCRPageElement::setRecognizedText(const plat::AttributedString& text)
{
    m_recognizedText = text;
}

bool VRL_OCRPageElement::isUndoingOrRedoing(const plat::UndoManager* um)
{
    return um && (um->isUndoing() || um->isRedoing());
}

// Found by climbing the parents through ownerPage(). An element that hangs on no page gives a null
// rectangle.
QRectF VRL_OCRPageElement::pageRect() const
{
    const auto page = ownerPage();
    return page ? page->pageRect() : QRectF();
}

void VRL_OCRPageElement::postRedisplay(const QRectF& rect)
{
    QVariantMap info;
    info.insert(QStringLiteral("object"), plat::KVObject::toVariant(this));
    info.insert(QStringLiteral("rect"), rect);
    plat::NotificationCenter::defaultCenter().post(QStringLiteral("VRL_ObjectNeedsRedisplaying"), this, info);
}

// The undo step calls this same method with the old bounds, which registers the opposite step in
// turn; that is how redo comes about. The captured shared_ptr keeps the element alive while the
// step exists, even if it has left the tree.
void VRL_OCRPageElement::undoableSetBounds(const QRectF& bounds, plat::UndoManager* um)
{
    const QRectF old = m_bounds;
    if (um) {
        auto self = shared_from_this();
        um->registerUndo(this, [self, old, um] { self->undoableSetBounds(old, um); });
        um->setActionName(actionName("Move page element"));
    }
    setBounds(bounds);
    // Covers the old and the new place with a margin of 10 on each side, so the old picture is
    // wiped too. A box 20 by 10 moved from (0, 0) to (50, 0) redraws x from -10 to 80 and y from
    // -10 to 20.
    postRedisplay(old.adjusted(-10, -10, 10, 10).united(bounds.adjusted(-10, -10, 10, 10)));
}

// ---- symbol ------------------------------------------------------------------------

const plat::PropertyTable& VRL_OCRSymbol::kvTable() const
{
    // The base table is passed on so that the shared properties belong to this one too. The call
    // must stay qualified: a plain kvTable() here would call this method again while its static is
    // being built.
    static const plat::PropertyTable table
        = plat::PropertyTable::Builder<VRL_OCRSymbol>()
              .property("superScript", &VRL_OCRSymbol::isSuperScript, &VRL_OCRSymbol::setSuperScript)
              .property("subScript", &VRL_OCRSymbol::isSubScript, &VRL_OCRSymbol::setSubScript)
              .property("dropCap", &VRL_OCRSymbol::isDropCap, &VRL_OCRSymbol::setDropCap)
              .build(&VRL_OCRPageElement::kvTable());
    return table;
}

// Takes the flags and the box of the given symbol but not its parent; the new symbol belongs to no
// word until it is attached to one.
std::shared_ptr<VRL_OCRSymbol> VRL_OCRSymbol::symbolWithText(
    const plat::AttributedString& text, const VRL_OCRSymbol& symbol)
{
    auto s = create();
    s->m_symbolText = text;
    s->m_superScript = symbol.m_superScript;
    s->m_subScript = symbol.m_subScript;
    s->m_dropCap = symbol.m_dropCap;
    s->m_bounds = symbol.m_bounds;
    return s;
}

// Built from the word's properties, as a symbol has no font of its own here. Without a word, or
// with a word size of 0, the size is 12.
QFont VRL_OCRSymbol::font() const
{
    const auto word = parentWord();
    const QString name = word ? word->fontName() : QString();
    const double size = word && word->fontSize() > 0 ? word->fontSize() : 12.0;
    QFont f;
    // The family is tried as written, then with underscores as spaces ("Times_New_Roman" becomes
    // "Times New Roman"), and only then replaced by a general serif or sans serif font.
    if (hasFamily(name)) {
        f = QFont(name);
    } else if (QString spaced = QString(name).replace(QLatin1Char('_'), QLatin1Char(' '));
               hasFamily(spaced)) {
        f = QFont(spaced);
    } else {
        const bool serif = word && word->isSerif();
        f = QFont(serif ? QStringLiteral("Times New Roman") : QStringLiteral("Helvetica"));
        f.setStyleHint(serif ? QFont::Serif : QFont::SansSerif);
    }
    f.setPointSizeF(size);
    if (word) {
        if (word->isItalic())
            f.setItalic(true);
        if (word->isBold())
            f.setBold(true);
        if (word->isSmallCaps())
            f.setCapitalization(QFont::SmallCaps);
        // Comes after the choice of family because its style hint has to replace the serif or sans
        // serif hint set above.
        if (word->isMonospace()) {
            f.setFixedPitch(true);
            f.setStyleHint(QFont::Monospace);
        }
    }
    return f;
}

QVariantMap VRL_OCRSymbol::attributes() const
{
    return { { VRL_OCRFontAttribute, font() } };
}

// A redraw is posted only while undoing or redoing; for a direct change this method posts none.
void VRL_OCRSymbol::setBounds(const QRectF& bounds, plat::UndoManager* um)
{
    const QRectF old = m_bounds;
    if (um) {
        auto self = std::static_pointer_cast<VRL_OCRSymbol>(shared_from_this());
        um->registerUndo(this, [self, old, um] { self->setBounds(old, um); });
    }
    setBounds(bounds);
    // isUndoingOrRedoing() answers false for a null manager, so without one neither branch runs.
    if (isUndoingOrRedoing(um))
        postRedisplay(pageRect());
    else if (um)
        um->setActionName(actionName("set symbol bounds"));
}

// Changes this symbol alone. The word's stored recognized text stays as it was, so callers such as
// VRL_OCRLine::textChanged renew it afterwards.
void VRL_OCRSymbol::setSymbolText(const plat::AttributedString& text, plat::UndoManager* um)
{
    const auto old = m_symbolText;
    if (um) {
        auto self = std::static_pointer_cast<VRL_OCRSymbol>(shared_from_this());
        um->registerUndo(this, [self, old, um] { self->setSymbolText(old, um); });
        // The name is given by the first change only; undo and redo run through here again and
        // leave it alone.
        if (!isUndoingOrRedoing(um))
            um->setActionName(actionName("text change"));
    }
    m_symbolText = text;
    postRedisplay(pageRect());
}

// Changes the link only, not the symbol list of either word. addSymbols and insertSymbolsAt change
// the list and call this with the same manager, so both halves can be undone.
void VRL_OCRSymbol::setParentWord(const std::shared_ptr<VRL_OCRWord>& word, plat::UndoManager* um)
{
    if (um) {
        auto self = std::static_pointer_cast<VRL_OCRSymbol>(shared_from_this());
        std::shared_ptr<VRL_OCRWord> old = parentWord();
        um->registerUndo(this, [self, old, um] { self->setParentWord(old, um); });
    }
    m_parentWord = word;
}

QString VRL_OCRSymbol::description() const
{
    return QStringLiteral("<VRL_OCRSymbol: %1>, %2").arg(quintptr(this), 0, 16).arg(m_symbolText.string);
}

// Climbs from symbol to word to line to page and gives nullptr as soon as one link is missing.
std::shared_ptr<VRL_OCRPage> VRL_OCRSymbol::ownerPage() const
{
    const auto word = parentWord();
    return word ? word->ownerPage() : nullptr;
}

// ---- word --------------------------------------------------------------------------

const plat::PropertyTable& VRL_OCRWord::kvTable() const
{
    static const plat::PropertyTable table
        = plat::PropertyTable::Builder<VRL_OCRWord>()
              .property("fontName", &VRL_OCRWord::fontName, &VRL_OCRWord::setFontName)
              .property("fontSize", &VRL_OCRWord::fontSize, &VRL_OCRWord::setFontSize)
              .property("serif", &VRL_OCRWord::isSerif, &VRL_OCRWord::setSerif)
              .property("bold", &VRL_OCRWord::isBold, &VRL_OCRWord::setBold)
              .property("italic", &VRL_OCRWord::isItalic, &VRL_OCRWord::setItalic)
              .property("underlined", &VRL_OCRWord::isUnderlined, &VRL_OCRWord::setUnderlined)
              .property("monospace", &VRL_OCRWord::isMonospace, &VRL_OCRWord::setMonospace)
              .property("smallCaps", &VRL_OCRWord::isSmallCaps, &VRL_OCRWord::setSmallCaps)
              .build(&VRL_OCRPageElement::kvTable());
    return table;
}

// Needs a word that a shared_ptr already owns, so it cannot be called from a constructor. Symbols
// that drop out of the list keep their old parent link.
void VRL_OCRWord::setSymbols(std::vector<std::shared_ptr<VRL_OCRSymbol>> symbols)
{
    m_symbols = std::move(symbols);
    auto self = std::static_pointer_cast<VRL_OCRWord>(shared_from_this());
    for (const auto& s : m_symbols)
        s->setParentWord(self);
}

void VRL_OCRWord::appendSymbol(const std::shared_ptr<VRL_OCRSymbol>& symbol)
{
    m_symbols.push_back(symbol);
    symbol->setParentWord(std::static_pointer_cast<VRL_OCRWord>(shared_from_this()));
}

// Built anew from the symbols on each call, so it can differ from the stored recognized text until
// that is renewed.
plat::AttributedString VRL_OCRWord::text() const
{
    plat::AttributedString s;
    for (const auto& symbol : m_symbols)
        s = VRL_OCRText::concat(s, symbol->text());
    return s;
}

void VRL_OCRWord::setBounds(const QRectF& bounds)
{
    // Taken before the base setter overwrites m_bounds, otherwise the shift would be zero. Only
    // the top left corner counts: a move from (10, 20) to (13, 20) shifts each symbol by 3, while
    // a mere change of width leaves the symbols where they are.
    const QPointF delta = bounds.topLeft() - m_bounds.topLeft();
    VRL_OCRPageElement::setBounds(bounds);
    for (const auto& s : m_symbols)
        s->setBounds(s->bounds().translated(delta));
}

void VRL_OCRWord::setBounds(const QRectF& bounds, plat::UndoManager* um)
{
    if (um) {
        auto self = std::static_pointer_cast<VRL_OCRWord>(shared_from_this());
        const QRectF oldBounds = m_bounds;
        // Undo puts these saved boxes back instead of shifting the symbols the other way, so it
        // also restores symbols that were laid out differently in the meantime.
        std::vector<std::pair<std::shared_ptr<VRL_OCRSymbol>, QRectF>> old;
        for (const auto& s : m_symbols)
            old.emplace_back(s, s->bounds());
        um->registerUndo(this, [self, oldBounds, old, um] {
            // Redo moves everything again from the restored state.
            const QRectF current = self->m_bounds;
            std::vector<std::pair<std::shared_ptr<VRL_OCRSymbol>, QRectF>> now;
            for (const auto& s : self->m_symbols)
                now.emplace_back(s, s->bounds());
            um->registerUndo(self.get(), [self, current, um] { self->setBounds(current, um); });
            // The base setter moves the word alone; the symbols get their saved boxes next and
            // must not be shifted as well.
            self->VRL_OCRPageElement::setBounds(oldBounds);
            for (const auto& [s, r] : old)
                s->setBounds(r);
            self->postRedisplay(self->pageRect());
        });
        if (!isUndoingOrRedoing(um))
            um->setActionName(actionName("set word bounds"));
    }
    setBounds(bounds);
    if (isUndoingOrRedoing(um))
        postRedisplay(pageRect());
}

// Does nothing for a symbol that is not in the word. The removed symbol keeps its link to this
// word.
void VRL_OCRWord::removeSymbol(const std::shared_ptr<VRL_OCRSymbol>& symbol)
{
    const auto i = indexOf(m_symbols, symbol);
    if (i >= 0)
        m_symbols.erase(m_symbols.begin() + i);
}

// Appends at the end. To put symbols back at earlier places, as undoing a removal does,
// insertSymbolsAt is used instead.
void VRL_OCRWord::addSymbols(
    const std::vector<std::shared_ptr<VRL_OCRSymbol>>& symbols, plat::UndoManager* um)
{
    auto self = std::static_pointer_cast<VRL_OCRWord>(shared_from_this());
    if (um)
        um->registerUndo(this, [self, symbols, um] { self->removeSymbols(symbols, um); });
    for (const auto& s : symbols) {
        m_symbols.push_back(s);
        s->setParentWord(self, um);
    }
    if (isUndoingOrRedoing(um))
        postRedisplay(pageRect());
    else if (um)
        um->setActionName(actionName("symbol addition"));
}

void VRL_OCRWord::removeSymbols(
    const std::vector<std::shared_ptr<VRL_OCRSymbol>>& symbols, plat::UndoManager* um)
{
    auto self = std::static_pointer_cast<VRL_OCRWord>(shared_from_this());
    // Where each symbol stood, so that undo puts it back in its place.
    std::vector<std::pair<qsizetype, std::shared_ptr<VRL_OCRSymbol>>> placed;
    // Places are looked up before anything is removed, as each removal moves the later symbols
    // down. Symbols that are not in this word are left out.
    for (const auto& s : symbols)
        if (const qsizetype i = indexOf(m_symbols, s); i >= 0)
            placed.emplace_back(i, s);
    // Ascending order makes each stored place right again on insertion. With b (1) and c (2) taken
    // from "abcd", "ad" grows to "abd" and then "abcd"; the other way round it would become "adc"
    // and then "abdc".
    std::sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    if (um)
        um->registerUndo(this, [self, placed, symbols, um] { self->insertSymbolsAt(placed, symbols, um); });
    for (const auto& s : symbols)
        removeSymbol(s);
    if (isUndoingOrRedoing(um))
        postRedisplay(pageRect());
    else if (um)
        um->setActionName(actionName("symbol removal"));
}

// The inverse of removeSymbols, which it registers with the same symbols, so undo and redo can
// alternate between the two. The places must come sorted in ascending order.
void VRL_OCRWord::insertSymbolsAt(
    const std::vector<std::pair<qsizetype, std::shared_ptr<VRL_OCRSymbol>>>& placed,
    const std::vector<std::shared_ptr<VRL_OCRSymbol>>& symbols, plat::UndoManager* um)
{
    auto self = std::static_pointer_cast<VRL_OCRWord>(shared_from_this());
    if (um)
        um->registerUndo(this, [self, symbols, um] { self->removeSymbols(symbols, um); });
    for (const auto& [index, s] : placed) {
        // The word may have become shorter since the place was noted; a place past the end then
        // means the end, as an iterator beyond it would be undefined.
        const qsizetype at = std::clamp<qsizetype>(index, 0, qsizetype(m_symbols.size()));
        m_symbols.insert(m_symbols.begin() + at, s);
        s->setParentWord(self, um);
    }
    if (isUndoingOrRedoing(um))
        postRedisplay(pageRect());
    else if (um)
        um->setActionName(actionName("symbol addition"));
}

// Replaces the stored text only; the symbols, and with them text(), stay as they are. textChanged
// is the way to bring a correction to the symbols.
void VRL_OCRWord::setRecognizedText(const plat::AttributedString& text, plat::UndoManager* um)
{
    if (um) {
        auto self = std::static_pointer_cast<VRL_OCRWord>(shared_from_this());
        const auto old = m_recognizedText;
        um->registerUndo(this, [self, old, um] { self->setRecognizedText(old, um); });
        if (!isUndoingOrRedoing(um))
            um->setActionName(actionName("text change"));
    }
    m_recognizedText = text;
    postRedisplay(pageRect());
}

// Rebuilds each symbol's text with the attributes of its first character and the new size. The
// boxes do not move; layoutText places them for the changed font.
void VRL_OCRWord::changeFontSizeTo(unsigned size)
{
    m_fontSize = size;
    for (const auto& s : m_symbols) {
        const plat::AttributedString t = s->text();
        QVariantMap attributes = VRL_OCRText::attributesAt(t, 0);
        QFont f = VRL_OCRText::font(attributes);
        // A size of 0 is stored for the word but leaves the symbols' own point sizes alone, since
        // QFont accepts only sizes above zero.
        if (size > 0)
            f.setPointSizeF(size);
        attributes.insert(VRL_OCRFontAttribute, f);
        s->setSymbolText(VRL_OCRText::make(t.string, attributes));
    }
    // Renewed last, so that the stored text carries the new fonts as well.
    m_recognizedText = text();
}

void VRL_OCRWord::changeFontSizeTo(unsigned size, plat::UndoManager* um)
{
    if (um) {
        auto self = std::static_pointer_cast<VRL_OCRWord>(shared_from_this());
        const unsigned old = m_fontSize;
        um->registerUndo(this, [self, old, um] { self->changeFontSizeTo(old, um); });
        if (!isUndoingOrRedoing(um))
            um->setActionName(actionName("Font size change"));
    }
    changeFontSizeTo(size);
    postRedisplay(pageRect());
}

QString VRL_OCRWord::description() const
{
    return QStringLiteral("<VRL_OCRWord: %1> Word:%2").arg(quintptr(this), 0, 16).arg(text().string);
}

std::shared_ptr<VRL_OCRPage> VRL_OCRWord::ownerPage() const
{
    const auto line = parentLine();
    return line ? line->ownerPage() : nullptr;
}

// ---- line --------------------------------------------------------------------------

const plat::PropertyTable& VRL_OCRLine::kvTable() const
{
    static const plat::PropertyTable table
        = plat::PropertyTable::Builder<VRL_OCRLine>()
              .property("baselineAtHead", &VRL_OCRLine::baselineAtHead, &VRL_OCRLine::setBaselineAtHead)
              .property("baselineAtTail", &VRL_OCRLine::baselineAtTail, &VRL_OCRLine::setBaselineAtTail)
              .build(&VRL_OCRPageElement::kvTable());
    return table;
}

void VRL_OCRLine::setWords(std::vector<std::shared_ptr<VRL_OCRWord>> words)
{
    m_words = std::move(words);
    auto self = std::static_pointer_cast<VRL_OCRLine>(shared_from_this());
    for (const auto& w : m_words)
        w->setParentLine(self);
}

void VRL_OCRLine::appendWord(const std::shared_ptr<VRL_OCRWord>& word)
{
    m_words.push_back(word);
    word->setParentLine(std::static_pointer_cast<VRL_OCRLine>(shared_from_this()));
}

// Puts a space between words but none at the ends: "to" and "be" give "to be". The space has no
// attributes of its own.
plat::AttributedString VRL_OCRLine::text() const
{
    plat::AttributedString s;
    for (size_t i = 0; i < m_words.size(); ++i) {
        if (i > 0)
            s = VRL_OCRText::concat(s, VRL_OCRText::make(QStringLiteral(" ")));
        s = VRL_OCRText::concat(s, m_words[i]->text());
    }
    return s;
}

void VRL_OCRLine::setBounds(const QRectF& bounds)
{
    // Taken before the line's own bounds change. Each word's setBounds passes the shift on to its
    // symbols, so the whole line moves as one.
    const QPointF delta = bounds.topLeft() - m_bounds.topLeft();
    VRL_OCRPageElement::setBounds(bounds);
    for (const auto& w : m_words)
        w->setBounds(w->bounds().translated(delta));
}

void VRL_OCRLine::insertWord(const std::shared_ptr<VRL_OCRWord>& word, qsizetype index, plat::UndoManager* um)
{
    auto self = std::static_pointer_cast<VRL_OCRLine>(shared_from_this());
    if (um) {
        um->registerUndo(this, [self, word, um] { self->removeWord(word, um); });
        if (!isUndoingOrRedoing(um))
            um->setActionName(actionName("Insert word"));
    }
    // A place below 0 becomes the front and one past the end becomes the end, so a place noted
    // earlier still works after the line has become shorter.
    index = std::clamp<qsizetype>(index, 0, qsizetype(m_words.size()));
    m_words.insert(m_words.begin() + index, word);
    word->setParentLine(self);
}

void VRL_OCRLine::removeWord(const std::shared_ptr<VRL_OCRWord>& word, plat::UndoManager* um)
{
    const auto index = indexOf(m_words, word);
    if (index < 0)
        return;
    // A line is not left without words: the last one takes the whole line off the page. The word
    // stays inside the removed line, so putting the line back on undo brings it along. Without a
    // page nothing changes.
    if (m_words.size() == 1) {
        if (auto page = parentPage())
            page->removeLine(std::static_pointer_cast<VRL_OCRLine>(shared_from_this()), um);
        return;
    }
    if (um) {
        auto self = std::static_pointer_cast<VRL_OCRLine>(shared_from_this());
        um->registerUndo(this, [self, word, index, um] { self->insertWord(word, index, um); });
        if (!isUndoingOrRedoing(um))
            um->setActionName(actionName("Remove word"));
    }
    m_words.erase(m_words.begin() + index);
}

// Unlike the undoable removal, this also takes out the last word and then leaves an empty line on
// the page.
void VRL_OCRLine::removeWord(const std::shared_ptr<VRL_OCRWord>& word)
{
    const auto i = indexOf(m_words, word);
    if (i >= 0)
        m_words.erase(m_words.begin() + i);
}

void VRL_OCRLine::layoutText()
{
    for (const auto& w : m_words)
        w->layoutText();
}

// ---- page --------------------------------------------------------------------------

const plat::PropertyTable& VRL_OCRPage::kvTable() const
{
    static const plat::PropertyTable table
        = plat::PropertyTable::Builder<VRL_OCRPage>()
              .property("recognizedBox", &VRL_OCRPage::recognizedBox, &VRL_OCRPage::setRecognizedBox)
              .build();
    return table;
}

void VRL_OCRPage::setLines(std::vector<std::shared_ptr<VRL_OCRLine>> lines)
{
    m_lines = std::move(lines);
    for (const auto& l : m_lines)
        l->setParentPage(shared_from_this());
}

void VRL_OCRPage::appendLine(const std::shared_ptr<VRL_OCRLine>& line)
{
    m_lines.push_back(line);
    line->setParentPage(shared_from_this());
}

// Each line ends with a line break, the last one too: lines "a" and "b" give "a\nb\n".
plat::AttributedString VRL_OCRPage::text() const
{
    plat::AttributedString s;
    for (const auto& line : m_lines) {
        s = VRL_OCRText::concat(s, line->text());
        s = VRL_OCRText::concat(s, VRL_OCRText::make(QStringLiteral("\n")));
    }
    return s;
}

// The media box of the PDF page, or a null rectangle when there is none.
QRectF VRL_OCRPage::pageRect() const
{
    const auto p = page();
    return p ? p->boundsForBox(plat::PDFDisplayBox::Media) : QRectF();
}

namespace {
// Posts the same notification, with the same keys, as VRL_OCRPageElement::postRedisplay, but with
// the page as its object. The two must stay alike for observers to treat them the same.
void postPageRedisplay(VRL_OCRPage* page, const QRectF& rect)
{
    QVariantMap info;
    info.insert(QStringLiteral("object"), plat::KVObject::toVariant(page));
    info.insert(QStringLiteral("rect"), rect);
    plat::NotificationCenter::defaultCenter().post(QStringLiteral("VRL_ObjectNeedsRedisplaying"), page, info);
}
} // namespace

void VRL_OCRPage::insertLine(const std::shared_ptr<VRL_OCRLine>& line, qsizetype index, plat::UndoManager* um)
{
    auto self = shared_from_this();
    if (um)
        um->registerUndo(this, [self, line, um] { self->removeLine(line, um); });
    index = std::clamp<qsizetype>(index, 0, qsizetype(m_lines.size()));
    m_lines.insert(m_lines.begin() + index, line);
    line->setParentPage(self);
    if (um && (um->isUndoing() || um->isRedoing()))
        postPageRedisplay(this, pageRect());
    else if (um)
        um->setActionName(actionName("Insert line"));
}

void VRL_OCRPage::removeLine(const std::shared_ptr<VRL_OCRLine>& line, plat::UndoManager* um)
{
    const auto index = indexOf(m_lines, line);
    // Stops before an undo step is registered; otherwise undo would insert a line that was never
    // on the page.
    if (index < 0)
        return;
    auto self = shared_from_this();
    // The step holds the line itself, which keeps it and its words alive after it has left the
    // list, and its place, so that it returns between the same neighbours.
    if (um)
        um->registerUndo(this, [self, line, index, um] { self->insertLine(line, index, um); });
    m_lines.erase(m_lines.begin() + index);
    if (um && (um->isUndoing() || um->isRedoing()))
        postPageRedisplay(this, pageRect());
    else if (um)
        um->setActionName(actionName("Remove line"));
}

void VRL_OCRPage::removeLine(const std::shared_ptr<VRL_OCRLine>& line)
{
    const auto i = indexOf(m_lines, line);
    if (i >= 0)
        m_lines.erase(m_lines.begin() + i);
}

// ---- text layout and corrections ---------------------------------------------------------

plat::AttributedString VRL_OCRWord::fitAttributedString(const plat::AttributedString& text, double target)
{
    const qsizetype n = text.string.size();
    // With a single character or none there is no gap to spread, so the text stays as it is.
    if (n <= 1)
        return text;
    // Measured with the kerning set to 0, so that the amount from an earlier fitting does not
    // count as natural width.
    const plat::AttributedString plain = VRL_OCRText::withAttribute(text, VRL_OCRKernAttribute, 0.0);
    const double w = VRL_OCRText::width(plain);
    // Text that already fits keeps its kerning, so laying it out again changes nothing. The
    // tolerance also takes up the rounding below, which for 10 characters is at most 10 * 0.0005 =
    // 0.005.
    if (std::abs(VRL_OCRText::width(text) - target) < 0.01)
        return text;
    // The kerning adds its amount after every character, so the width grows
    // by n times the kern: one step to the kern (on the search's 0.001
    // grid) instead of a search that may never settle.
    const double kern = std::round((target - w) / double(n) * 1000.0) / 1000.0;
    // Four characters 38 wide with a target of 40 get (40 - 38) / 4 = 0.5 each; at 42 wide they
    // get -0.5 and move closer together.
    return VRL_OCRText::withAttribute(text, VRL_OCRKernAttribute, double(float(kern)));
}

// The fitted kerning serves only to place the boxes here; the texts of the symbols are not
// changed.
void VRL_OCRWord::layoutText()
{
    recalculateSymbolPositions(fitAttributedString(text(), m_bounds.width()), false);
}

// Walks a pen along the baseline and gives each symbol the box of its ink, not of its advance.
// Symbols beyond the end of the reference text get no new box in this walk.
void VRL_OCRWord::recalculateSymbolPositions(const plat::AttributedString& reference, bool fromHead)
{
    const auto line = parentLine();
    // The baseline is the line's own at its head when asked for and when there is a line;
    // otherwise it is the y of the word's box.
    const double base = fromHead && line ? line->baselineAtHead().y() : m_bounds.y();
    double pen = 0;
    double firstInk = 0;
    double lowest = 0;
    qsizetype offset = 0;
    bool first = true;
    for (const auto& symbol : m_symbols) {
        if (offset >= reference.string.size())
            break;
        // A symbol takes as many characters as its own text (a ligature, a
        // character outside the basic plane), never fewer than one.
        const qsizetype length = std::max<qsizetype>(symbol->text().string.size(), 1);
        const QString part = reference.string.mid(offset, length);
        const QVariantMap attributes = VRL_OCRText::attributesAt(reference, offset);
        const QFontMetricsF metrics = VRL_pointMetrics(VRL_OCRText::font(attributes));
        const QRectF ink = metrics.tightBoundingRect(part); // y downwards from the baseline
        // The gap before the ink of the first character is taken off all positions, so its ink
        // starts exactly at the word's left edge.
        if (first)
            firstInk = ink.x();
        first = false;
        // Font metrics count downwards and page coordinates upwards, hence the sign: a "p"
        // reaching 3 below the baseline gives -3.
        const double bottom = -ink.bottom();
        // Boxes are set through the base class, as each is a final position rather than a move.
        symbol->VRL_OCRPageElement::setBounds(
            QRectF(m_bounds.x() + pen + ink.x() - firstInk, base + bottom, ink.width(), ink.height()));
        lowest = std::min(lowest, bottom);
        // Advances the same way as VRL_OCRText::width, with the kerning after each character, so
        // that the pen ends at the width the text was fitted to.
        pen += metrics.horizontalAdvance(part)
            + attributes.value(VRL_OCRKernAttribute).toDouble() * double(part.size());
        offset += length;
    }
    // If ink reaches below the base, the whole word is raised by the deepest part, keeping the
    // letters on a common baseline. With a lowest value of -3 each box goes up by 3.
    if (lowest < 0)
        for (const auto& symbol : m_symbols)
            symbol->VRL_OCRPageElement::setBounds(symbol->bounds().translated(0, -lowest));
}

namespace {

// The part of the text from position, with its attributes.
plat::AttributedString substring(const plat::AttributedString& text, qsizetype from, qsizetype length)
{
    plat::AttributedString s;
    s.string = text.string.mid(from, length);
    // Counted from the text really taken, as mid() cuts a length that passes the end.
    const qsizetype end = from + s.string.size();
    for (const auto& run : text.runs) {
        // Each run is cut to the part asked for and counted from its start: for 2 characters from
        // position 3, the run {2, 4} becomes {0, 2}. Runs outside fall away.
        const qsizetype a = std::max(run.location, from);
        const qsizetype b = std::min(run.location + run.length, end);
        if (a < b)
            s.runs.append({ a - from, b - a, run.attributes });
    }
    return s;
}

// The text with runs of white space made one space and its ends trimmed,
// each kept character keeping its attributes.
plat::AttributedString tidyWhiteSpace(const plat::AttributedString& text)
{
    plat::AttributedString out;
    const QString& s = text.string;
    qsizetype i = 0;
    while (i < s.size() && s.at(i).isSpace())
        ++i;
    qsizetype end = s.size();
    while (end > i && s.at(end - 1).isSpace())
        --end;
    while (i < end) {
        if (s.at(i).isSpace()) {
            qsizetype j = i;
            while (j < end && s.at(j).isSpace())
                ++j;
            // Only two or more white space characters become a space, with the attributes of the
            // first; a single one stays as it is, even a tab. "  a \t b" ends as "a b", and text
            // of nothing but white space ends empty.
            out = VRL_OCRText::concat(out,
                j - i >= 2 ? VRL_OCRText::make(QStringLiteral(" "), VRL_OCRText::attributesAt(text, i))
                           : substring(text, i, 1));
            i = j;
        } else {
            out = VRL_OCRText::concat(out, substring(text, i, 1));
            ++i;
        }
    }
    return out;
}

} // namespace

// Deals the corrected text out to the symbols one character each, then lays them out and splits
// the word where white space remains. Correcting "cat" to "cart" turns the three symbols into c, a
// and r and appends a fourth for t.
void VRL_OCRWord::textChanged(const plat::AttributedString& corrected)
{
    const plat::AttributedString fitted = fitAttributedString(tidyWhiteSpace(corrected), m_bounds.width());
    // Measured before the loop below changes the symbols that text() is built from.
    const qsizetype l = text().string.size();
    const qsizetype m = fitted.string.size();
    auto self = std::static_pointer_cast<VRL_OCRWord>(shared_from_this());
    // One character for each symbol (the tree counts a symbol a character).
    const qsizetype shared = std::min({ l, m, qsizetype(m_symbols.size()) });
    for (qsizetype i = 0; i < shared; ++i)
        m_symbols[size_t(i)]->setSymbolText(substring(fitted, i, 1));
    // Added symbols copy the flags and box of the last one, so a word without symbols gets none.
    // The copied box is provisional; the layout below replaces it.
    if (m > qsizetype(m_symbols.size()) && !m_symbols.empty()) {
        for (qsizetype i = qsizetype(m_symbols.size()); i < m; ++i) {
            auto symbol = VRL_OCRSymbol::symbolWithText(substring(fitted, i, 1), *m_symbols.back());
            appendSymbol(symbol);
        }
    } else if (m < qsizetype(m_symbols.size())) {
        // With fewer characters the surplus symbols at the end go: "cart" corrected to "cat" keeps
        // the first three, now c, a and t.
        m_symbols.erase(m_symbols.begin() + m, m_symbols.end());
    }
    // Must come before the split, which cuts the new words' boxes out of the symbol boxes set
    // here.
    recalculateSymbolPositions(fitted, true);
    m_recognizedText = text();
    const QStringList pieces
        = m_recognizedText.string.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (pieces.size() > 1)
        splitIntoSubWordsByStrings(pieces);
}

// The piece at the start stays in this word and each later one becomes a new word after it. For
// "to be" this word keeps symbols 0 and 1, a new word gets copies of 3 and 4, and the space at 2
// goes to neither.
void VRL_OCRWord::splitIntoSubWordsByStrings(const QStringList& pieces)
{
    if (pieces.size() < 2)
        return;
    // Copies of the symbol list and the text, because the first piece shortens both in this word
    // while later pieces still need their old boxes and letters.
    const std::vector<std::shared_ptr<VRL_OCRSymbol>> old = m_symbols;
    const plat::AttributedString full = m_recognizedText;
    const auto line = parentLine();
    qsizetype from = 0;
    qsizetype inserted = 0;
    // Takes the position of a character as the place of its symbol, which holds with one character
    // for each symbol. A place outside the list gives a null rectangle.
    const auto oldBounds = [&](qsizetype i) {
        return i >= 0 && i < qsizetype(old.size()) ? old[size_t(i)]->bounds() : QRectF();
    };
    for (const QString& piece : pieces) {
        if (piece.isEmpty())
            continue;
        // Searching on from the end of the previous piece tells equal pieces apart: in "to to"
        // they are found at 0 and 3.
        const qsizetype p = full.string.indexOf(piece, from);
        if (p < 0)
            continue;
        const qsizetype end = p + piece.size();
        if (p == 0) {
            const QRectF last = oldBounds(end - 1);
            QRectF kept = m_bounds;
            if (!last.isNull())
                kept.setRight(last.right());
            // The base setter narrows the box without shifting the symbols, which already stand in
            // their places.
            VRL_OCRPageElement::setBounds(kept);
            if (qsizetype(m_symbols.size()) > end)
                m_symbols.erase(m_symbols.begin() + end, m_symbols.end());
            m_recognizedText = text();
        } else if (line) {
            auto word = VRL_OCRWord::create();
            // The new word reaches from the left edge of its first letter to the right edge of its
            // last, and takes its y and height from this word.
            const QRectF a = oldBounds(p);
            const QRectF b = oldBounds(end - 1);
            word->VRL_OCRPageElement::setBounds(
                QRectF(a.x(), m_bounds.y(), b.right() - a.x(), m_bounds.height()));
            word->setRecognizedText(substring(full, p, piece.size()));
            for (qsizetype k = p; k < end; ++k) {
                auto symbol = VRL_OCRSymbol::create();
                symbol->setSymbolText(substring(full, k, 1));
                symbol->VRL_OCRPageElement::setBounds(oldBounds(k));
                word->appendSymbol(symbol);
            }
            word->setSelected(true);
            // New words follow this one in reading order: with this word at 4, the first goes to 5
            // and the next to 6. They are inserted without an undo step.
            const qsizetype at
                = indexOf(line->words(), std::static_pointer_cast<VRL_OCRWord>(shared_from_this()));
            line->insertWord(word, at + 1 + inserted, nullptr);
            ++inserted;
        }
        from = end;
    }
}

// Text of the same length replaces the symbol's own. Longer text is spread over new symbols after
// this one: "m" corrected to "rn" leaves r here and adds a symbol for n. Shorter text is ignored.
void VRL_OCRSymbol::textChanged(const plat::AttributedString& corrected)
{
    const qsizetype a = m_symbolText.string.size();
    const qsizetype b = corrected.string.size();
    if (b < a)
        return;
    const auto word = parentWord();
    // The word's text follows its letters: it is what the final text layer
    // writes.
    const auto renewWord = [&word] {
        if (word)
            word->setRecognizedText(word->text());
    };
    if (b == a) {
        m_symbolText = corrected;
        renewWord();
        return;
    }
    m_symbolText = substring(corrected, 0, 1);
    // Without a word there is no list to take the further characters, so only the first one is
    // kept.
    if (!word)
        return;
    auto self = std::static_pointer_cast<VRL_OCRSymbol>(shared_from_this());
    // The new symbols all get this same box, 5 to the right of this one, until a layout gives them
    // their own.
    const QRectF moved = m_bounds.translated(5, 0);
    // Works on a copy of the list, which setSymbols then takes over as a whole.
    auto symbols = word->symbols();
    qsizetype at = indexOf(symbols, self);
    for (qsizetype i = 1; i < b; ++i) {
        auto symbol = symbolWithText(substring(corrected, i, 1), *this);
        symbol->m_bounds = moved;
        // The place goes up before each insertion, which keeps the characters in order: with this
        // symbol at 2, the second character goes to 3 and the third to 4.
        symbols.insert(symbols.begin() + (++at), symbol);
    }
    // Also gives the new symbols their parent, which symbolWithText leaves unset; the word's text
    // is renewed only after that, from the full list.
    word->setSymbols(std::move(symbols));
    renewWord();
}

// Takes over only the attributes of the first corrected character and gives them to each symbol of
// the line; the letters themselves stay as they are.
void VRL_OCRLine::textChanged(const plat::AttributedString& corrected)
{
    const QVariantMap attributes = VRL_OCRText::attributesAt(corrected, 0);
    QRectF united;
    for (const auto& word : m_words)
        for (const auto& symbol : word->symbols()) {
            symbol->setSymbolText(VRL_OCRText::make(symbol->text().string, attributes));
            // The first box is taken as it is and later ones are joined to it. A line without
            // symbols ends with a null rectangle.
            united = united.isNull() ? symbol->bounds() : united.united(symbol->bounds());
        }
    for (const auto& word : m_words)
        word->setRecognizedText(word->text());
    // The line's own setter would shift its words by the change of the corner, although the
    // symbols already stand where this box was measured from.
    VRL_OCRPageElement::setBounds(united);
}
