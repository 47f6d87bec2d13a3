// Internal to platform/pdf: the content of appearance streams that show
// text (free text, text fields, choice fields, push-button captions). Text
// is laid out in the fonts AppearanceFonts.h chooses, shaped by HarfBuzz
// (joined scripts, marks, ligatures) and ordered by the Unicode
// bidirectional algorithm (right-to-left text), and shown with codes whose
// ToUnicode entries give the text back. Coordinates are those of the
// appearance stream (y up).
#pragma once

#include "platform/pdf/AppearanceFonts.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <QTransform>

namespace plat::mu {

struct AppearanceTextStyle
{
    FontRequest font;
    double size = 12; // 0: the text is sized to fit its box
    QColor color = Qt::black;
    int quadding = 0; // 0 left, 1 centred, 2 right
};

// The key beside /DA that keeps the family of a font the layer draws itself.
inline constexpr const char* kOwnFontFamilyKey = "VarnelFontFamily";

// A default appearance string (/DA) as read.
struct DefaultAppearance
{
    QByteArray font = "Helv"; // its name in /DA; a standard bold or italic face as written ("HeOb")
    float size = 12; // as written
    QColor color = Qt::black;
};
// The /DA of a field's or annotation's dictionary (inherited, else the
// form's); one that does not parse reads as the defaults. Under the
// document's lock.
DefaultAppearance defaultAppearance(pdf_obj* dict);
// The family kept beside /DA (kOwnFontFamilyKey), or empty.
QString ownFontFamily(pdf_obj* dict);

// What a field's or annotation's dictionary asks of its text: the font,
// size and colour of its /DA (inherited, else the form's) and its /Q.
// Under the document's lock.
AppearanceTextStyle appearanceTextStyle(pdf_document* doc, pdf_obj* dict);

enum class AppearanceTextKind {
    SingleLine, // one line, centred across the box's height
    MultiLine, // wrapped lines from the top
    Comb // one character (cluster) centred in each of `cells` cells
};

// An appearance stream's content as it is drawn.
class AppearanceContent
{
public:
    explicit AppearanceContent(const Core& core);
    // Geometry in the stream's space: x right, y up (a QRectF's top() is its
    // lower edge here).
    void fillRect(const QRectF& r, const QColor& color);
    void strokeRect(const QRectF& r, const QColor& color, double width, const QList<double>& dashes = {});
    void strokeLine(const QPointF& a, const QPointF& b, const QColor& color, double width);
    // Text inside box (kept within it), padded from its edges; returns the
    // size it was drawn at.
    double text(const QString& text, const AppearanceTextStyle& style, const QRectF& box,
        AppearanceTextKind kind, int cells = 0);
    // Wraps what follows up to endMarked() in /Tx BMC … EMC (a field's
    // variable text, which readers replace while editing).
    void beginMarked();
    void endMarked();
    const QByteArray& operators() const { return m_content; }
    // The form XObject of what was drawn (a new reference), under the lock;
    // throws PDFError.
    pdf_obj* makeForm(const QRectF& bbox, const QTransform& matrix);

    struct FontUse
    {
        FacePtr face; // or
        QByteArray standard; // a standard font's base font
    };

private:
    int fontIndex(const FacePtr& face, const QByteArray& standard);
    Core m_core;
    QByteArray m_content;
    std::vector<FontUse> m_fonts; // /F0, /F1 …
};

} // namespace plat::mu
