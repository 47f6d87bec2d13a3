// The recognised text of one page: an OCR page holds lines, a line words, a
// word symbols (normally one character each). Built by the OCR engine for one
// page, attached to the page, drawn by it and edited in the correction mode;
// never archived, never copied with its page.
//
// Coordinates are page points measured from the origin of the page's
// recognised box (normally the media box), y upwards.
//
// Ownership: each list owns its elements (shared pointers); parent references
// are weak. Texts are attributed strings (plat::AttributedString) whose font
// attribute (VRL_OCRFontAttribute) holds a QFont.
//
// Threads: the engine builds a tree on its thread; once attached to a page
// only the main thread changes it, while pages may draw it from any thread.
#pragma once

#include "platform/kv/KVObject.h"
#include "platform/store/CocoaTypes.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace plat {
class PDFPage;
class UndoManager;
} // namespace plat

class VRL_OCRPage;
class VRL_OCRLine;
class VRL_OCRWord;
class VRL_OCRSymbol;

// Attribute names of the texts of the tree.
inline const QString VRL_OCRFontAttribute = QStringLiteral("NSFont"); // QFont (or plat::FontDescriptor)
inline const QString VRL_OCRColorAttribute = QStringLiteral("NSColor"); // QColor
inline const QString VRL_OCRKernAttribute = QStringLiteral("NSKern"); // double, points after each character

// Small helpers on attributed strings used by the tree and its drawing.
namespace VRL_OCRText {
plat::AttributedString make(const QString& string, const QVariantMap& attributes = {});
// Concatenation keeping the runs of both.
plat::AttributedString concat(const plat::AttributedString& a, const plat::AttributedString& b);
// The attributes at a character position (empty when out of range).
QVariantMap attributesAt(const plat::AttributedString& text, qsizetype position);
// The text with one attribute set over its whole length.
plat::AttributedString withAttribute(
    const plat::AttributedString& text, const QString& name, const QVariant& value);
// The font of the attributes (a QFont or a FontDescriptor); Helvetica 12 when none.
QFont font(const QVariantMap& attributes);
// Drawn width of the text: each run in its font, its kerning added after
// every character.
double width(const plat::AttributedString& text);
} // namespace VRL_OCRText

class VRL_OCRPageElement : public plat::KVObject, public std::enable_shared_from_this<VRL_OCRPageElement>
{
public:
    VRL_OCRPageElement() = default;
    ~VRL_OCRPageElement() override = default;
    VRL_OCRPageElement(const VRL_OCRPageElement&) = delete;
    VRL_OCRPageElement& operator=(const VRL_OCRPageElement&) = delete;

    const plat::PropertyTable& kvTable() const override;

    QRectF bounds() const { return m_bounds; }
    // Lines and words move their children along.
    virtual void setBounds(const QRectF& bounds);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    plat::AttributedString recognizedText() const { return m_recognizedText; }
    void setRecognizedText(const plat::AttributedString& text);

    // The element's current text; the base class has none (empty).
    virtual plat::AttributedString text() const { return {}; }

    // Text layout and corrections belong to the OCR subsystem; the base class
    // does nothing.
    virtual void layoutText() { }
    virtual void textChanged(const plat::AttributedString&) { }

    // Undoable move (the canvas drags elements with it). The action name is
    // set every time, also while undoing or redoing.
    void undoableSetBounds(const QRectF& bounds, plat::UndoManager* undoManager);

    // The OCR page at the top of the element's parent chain, or null.
    virtual std::shared_ptr<VRL_OCRPage> ownerPage() const = 0;

protected:
    // The media box of the PDF page the tree belongs to; empty when the parent
    // chain is incomplete.
    QRectF pageRect() const;
    // Posts VRL_ObjectNeedsRedisplaying for this element with the rectangle.
    void postRedisplay(const QRectF& rect);
    static bool isUndoingOrRedoing(const plat::UndoManager* undoManager);

    QRectF m_bounds;
    bool m_selected = false;
    plat::AttributedString m_recognizedText;
};

class VRL_OCRSymbol : public VRL_OCRPageElement
{
public:
    VRL_OCRSymbol() = default;
    static std::shared_ptr<VRL_OCRSymbol> create() { return std::make_shared<VRL_OCRSymbol>(); }
    // A new symbol with a copy of the text and the flags and bounds of symbol.
    static std::shared_ptr<VRL_OCRSymbol> symbolWithText(
        const plat::AttributedString& text, const VRL_OCRSymbol& symbol);

    const plat::PropertyTable& kvTable() const override;

    plat::AttributedString symbolText() const { return m_symbolText; }
    void setSymbolText(const plat::AttributedString& text) { m_symbolText = text; }
    std::shared_ptr<VRL_OCRWord> parentWord() const { return m_parentWord.lock(); }
    void setParentWord(const std::shared_ptr<VRL_OCRWord>& word) { m_parentWord = word; }

    bool isSuperScript() const { return m_superScript; }
    void setSuperScript(bool on) { m_superScript = on; }
    bool isSubScript() const { return m_subScript; }
    void setSubScript(bool on) { m_subScript = on; }
    bool isDropCap() const { return m_dropCap; }
    void setDropCap(bool on) { m_dropCap = on; }

    plat::AttributedString text() const override { return m_symbolText; }
    // The font of the parent word: its font name (or the name with "_" made
    // spaces), else Times New Roman for serif words and Helvetica for others,
    // at the word's size, with the word's italic, bold, small-caps and
    // fixed-pitch traits.
    QFont font() const;
    QVariantMap attributes() const;

    void setBounds(const QRectF& bounds, plat::UndoManager* undoManager);
    void setSymbolText(const plat::AttributedString& text, plat::UndoManager* undoManager);
    void setParentWord(const std::shared_ptr<VRL_OCRWord>& word, plat::UndoManager* undoManager);
    using VRL_OCRPageElement::setBounds;

    // A corrected symbol: the same length replaces the text; a longer text
    // keeps the first character and adds a symbol for each further one
    // right after this one (bounds 5 points to the right); a shorter one
    // changes nothing.
    void textChanged(const plat::AttributedString& text) override;

    QString description() const;
    std::shared_ptr<VRL_OCRPage> ownerPage() const override;

private:
    plat::AttributedString m_symbolText;
    std::weak_ptr<VRL_OCRWord> m_parentWord;
    bool m_superScript = false;
    bool m_subScript = false;
    bool m_dropCap = false;
};

class VRL_OCRWord : public VRL_OCRPageElement
{
public:
    VRL_OCRWord() = default;
    static std::shared_ptr<VRL_OCRWord> create() { return std::make_shared<VRL_OCRWord>(); }

    const plat::PropertyTable& kvTable() const override;

    std::shared_ptr<VRL_OCRLine> parentLine() const { return m_parentLine.lock(); }
    void setParentLine(const std::shared_ptr<VRL_OCRLine>& line) { m_parentLine = line; }
    const std::vector<std::shared_ptr<VRL_OCRSymbol>>& symbols() const { return m_symbols; }
    // Replaces the list; each symbol gets this word as its parent.
    void setSymbols(std::vector<std::shared_ptr<VRL_OCRSymbol>> symbols);
    // Appends one symbol (no undo), making this word its parent.
    void appendSymbol(const std::shared_ptr<VRL_OCRSymbol>& symbol);

    QString fontName() const { return m_fontName; }
    void setFontName(const QString& name) { m_fontName = name; }
    unsigned fontSize() const { return m_fontSize; }
    void setFontSize(unsigned size) { m_fontSize = size; }
    bool isSerif() const { return m_serif; }
    void setSerif(bool on) { m_serif = on; }
    bool isBold() const { return m_bold; }
    void setBold(bool on) { m_bold = on; }
    bool isItalic() const { return m_italic; }
    void setItalic(bool on) { m_italic = on; }
    bool isUnderlined() const { return m_underlined; }
    void setUnderlined(bool on) { m_underlined = on; }
    bool isMonospace() const { return m_monospace; }
    void setMonospace(bool on) { m_monospace = on; }
    bool isSmallCaps() const { return m_smallCaps; }
    void setSmallCaps(bool on) { m_smallCaps = on; }

    // The texts of the symbols joined.
    plat::AttributedString text() const override;

    // Moves the symbols by the change of origin.
    void setBounds(const QRectF& bounds) override;
    // The same, undoably: undo puts the word and every symbol back exactly.
    void setBounds(const QRectF& bounds, plat::UndoManager* undoManager);
    void removeSymbol(const std::shared_ptr<VRL_OCRSymbol>& symbol);
    void addSymbols(
        const std::vector<std::shared_ptr<VRL_OCRSymbol>>& symbols, plat::UndoManager* undoManager);
    void removeSymbols(
        const std::vector<std::shared_ptr<VRL_OCRSymbol>>& symbols, plat::UndoManager* undoManager);
    void setRecognizedText(const plat::AttributedString& text, plat::UndoManager* undoManager);
    using VRL_OCRPageElement::setRecognizedText;
    // Sets fontSize and gives every symbol its font at that size; the OCR
    // subsystem places the symbols again.
    void changeFontSizeTo(unsigned size);
    void changeFontSizeTo(unsigned size, plat::UndoManager* undoManager);

    // The text with the kerning that makes it as wide as width (within the
    // kerning's step); a text of at most one character, or one already
    // within 0.01 point, comes back unchanged.
    static plat::AttributedString fitAttributedString(const plat::AttributedString& text, double width);
    // Fits the text to the word's width and places the symbols by it.
    void layoutText() override;
    // Places the symbols along the reference text, symbol by symbol (each
    // takes as many characters as its own text), on the line's baseline at
    // its head when fromHead, else on the word's bottom; a glyph reaching
    // below that line raises every symbol by as much.
    void recalculateSymbolPositions(const plat::AttributedString& reference, bool fromHead);
    // A corrected word: white space tidied, fitted to the width, characters
    // given to the symbols in order (symbols added or removed as needed),
    // placed again, and split at white space into several words.
    void textChanged(const plat::AttributedString& text) override;
    // Splits the word into one word per piece (non-empty strings of its
    // recognised text, in order): the word keeps the first piece, new
    // selected words follow it in the line.
    void splitIntoSubWordsByStrings(const QStringList& pieces);

    QString description() const;
    std::shared_ptr<VRL_OCRPage> ownerPage() const override;

private:
    // Puts the symbols back at their indexes (ascending), undoably.
    void insertSymbolsAt(const std::vector<std::pair<qsizetype, std::shared_ptr<VRL_OCRSymbol>>>& placed,
        const std::vector<std::shared_ptr<VRL_OCRSymbol>>& symbols, plat::UndoManager* undoManager);

    std::weak_ptr<VRL_OCRLine> m_parentLine;
    std::vector<std::shared_ptr<VRL_OCRSymbol>> m_symbols;
    QString m_fontName;
    unsigned m_fontSize = 0;
    bool m_serif = false;
    bool m_bold = false;
    bool m_italic = false;
    bool m_underlined = false;
    bool m_monospace = false;
    bool m_smallCaps = false;
};

class VRL_OCRLine : public VRL_OCRPageElement
{
public:
    VRL_OCRLine() = default;
    static std::shared_ptr<VRL_OCRLine> create() { return std::make_shared<VRL_OCRLine>(); }

    const plat::PropertyTable& kvTable() const override;

    std::shared_ptr<VRL_OCRPage> parentPage() const { return m_parentPage.lock(); }
    void setParentPage(const std::shared_ptr<VRL_OCRPage>& page) { m_parentPage = page; }
    const std::vector<std::shared_ptr<VRL_OCRWord>>& words() const { return m_words; }
    // Replaces the list; each word gets this line as its parent.
    void setWords(std::vector<std::shared_ptr<VRL_OCRWord>> words);
    // Appends one word (no undo), making this line its parent.
    void appendWord(const std::shared_ptr<VRL_OCRWord>& word);
    QPointF baselineAtHead() const { return m_baselineAtHead; }
    void setBaselineAtHead(const QPointF& p) { m_baselineAtHead = p; }
    QPointF baselineAtTail() const { return m_baselineAtTail; }
    void setBaselineAtTail(const QPointF& p) { m_baselineAtTail = p; }

    // The words' texts with one plain space between two words.
    plat::AttributedString text() const override;

    // Moves the words by the change of origin.
    void setBounds(const QRectF& bounds) override;
    void insertWord(
        const std::shared_ptr<VRL_OCRWord>& word, qsizetype index, plat::UndoManager* undoManager);
    // Removing the only word removes the whole line from its page instead.
    void removeWord(const std::shared_ptr<VRL_OCRWord>& word, plat::UndoManager* undoManager);
    void removeWord(const std::shared_ptr<VRL_OCRWord>& word);

    void layoutText() override;
    // Gives every symbol the attributes of the text's first character and
    // makes the line's bounds the union of its symbols' bounds (the words
    // and symbols stay where they are).
    void textChanged(const plat::AttributedString& text) override;
    std::shared_ptr<VRL_OCRPage> ownerPage() const override { return parentPage(); }

private:
    std::weak_ptr<VRL_OCRPage> m_parentPage;
    std::vector<std::shared_ptr<VRL_OCRWord>> m_words;
    QPointF m_baselineAtHead;
    QPointF m_baselineAtTail;
};

class VRL_OCRPage : public plat::KVObject, public std::enable_shared_from_this<VRL_OCRPage>
{
public:
    VRL_OCRPage() = default;
    static std::shared_ptr<VRL_OCRPage> create() { return std::make_shared<VRL_OCRPage>(); }
    VRL_OCRPage(const VRL_OCRPage&) = delete;
    VRL_OCRPage& operator=(const VRL_OCRPage&) = delete;

    const plat::PropertyTable& kvTable() const override;

    // The PDF page whose result this is (not kept alive by the tree).
    std::shared_ptr<plat::PDFPage> page() const { return m_page.lock(); }
    void setPage(const std::shared_ptr<plat::PDFPage>& page) { m_page = page; }
    const std::vector<std::shared_ptr<VRL_OCRLine>>& lines() const { return m_lines; }
    // Replaces the list; each line gets this page as its parent.
    void setLines(std::vector<std::shared_ptr<VRL_OCRLine>> lines);
    // Appends one line (no undo), making this page its parent.
    void appendLine(const std::shared_ptr<VRL_OCRLine>& line);
    // Box code (0 media ... 4 art) in whose space the coordinates lie.
    int recognizedBox() const { return m_recognizedBox; }
    void setRecognizedBox(int box) { m_recognizedBox = box; }
    // Where the top of the text points on the page as shown, in quarter
    // turns clockwise (0 upright, 1 the text runs downwards, 2 upside down,
    // 3 it runs upwards): the boxes lie where the words are seen, and each
    // word is drawn along its box turned by as much.
    int textQuarterTurns() const { return m_textQuarterTurns; }
    void setTextQuarterTurns(int turns) { m_textQuarterTurns = ((turns % 4) + 4) % 4; }

    // Every line's text followed by "\n".
    plat::AttributedString text() const;

    void insertLine(
        const std::shared_ptr<VRL_OCRLine>& line, qsizetype index, plat::UndoManager* undoManager);
    void removeLine(const std::shared_ptr<VRL_OCRLine>& line, plat::UndoManager* undoManager);
    void removeLine(const std::shared_ptr<VRL_OCRLine>& line);

    // Media box of page(), empty without a page.
    QRectF pageRect() const;

private:
    std::weak_ptr<plat::PDFPage> m_page;
    std::vector<std::shared_ptr<VRL_OCRLine>> m_lines;
    int m_recognizedBox = 0;
    int m_textQuarterTurns = 0;
};
