// Notes (text annotations), their pop-ups, and free text.
#pragma once

#include "platform/pdf/PDFAnnotation.h"

#include <QFont>

namespace plat {

// Icons of notes in the platform's numbering.
enum PDFTextAnnotationIconType {
    PDFIconComment = 0,
    PDFIconKey,
    PDFIconNote,
    PDFIconHelp,
    PDFIconNewParagraph,
    PDFIconParagraph,
    PDFIconInsert
};

class PDFAnnotationText : public PDFAnnotation
{
public:
    PDFAnnotationText() = default;
    explicit PDFAnnotationText(const QRectF& bounds);
    int iconType() const;
    void setIconType(int icon);
    // Whether the note's window is open (/Open).
    bool isOpen() const;
    void setIsOpen(bool open);
};

class PDFAnnotationPopup : public PDFAnnotation
{
public:
    PDFAnnotationPopup() = default;
    explicit PDFAnnotationPopup(const QRectF& bounds);
    bool isOpen() const;
    void setIsOpen(bool open);
};

// Text alignment in the platform's numbering.
enum PDFTextAlignment { PDFTextAlignmentLeft = 0, PDFTextAlignmentRight = 1, PDFTextAlignmentCenter = 2 };

// Font and colour of text kept in /DA, shared by free text and form fields.
// Fonts of the standard families are written under their PDF names; any
// other font is remembered by family and the text drawn by the layer.
namespace PDFTextStyle {
QFont font(pdf_obj* dict);
void setFont(pdf_obj* dict, const QFont& font);
QColor fontColor(pdf_obj* dict);
void setFontColor(pdf_obj* dict, const QColor& color);
// The name of the bold or italic standard face ("HeBo", "TiIt", "CoBO") a
// default appearance string sets, as written; empty for any other.
QByteArray styledFaceName(const QByteArray& da);
// True when the font is one of the standard ones readers draw themselves.
bool isStandardFont(const QFont& font);
// /Q (0 left, 1 centre, 2 right) <-> platform alignment.
int alignment(pdf_obj* dict);
void setAlignment(pdf_obj* dict, int alignment);
} // namespace PDFTextStyle

class PDFAnnotationFreeText : public PDFAnnotation
{
public:
    PDFAnnotationFreeText() = default;
    explicit PDFAnnotationFreeText(const QRectF& bounds);
    QFont font() const;
    void setFont(const QFont& font);
    QColor fontColor() const;
    void setFontColor(const QColor& color);
    int alignment() const;
    void setAlignment(int alignment);
    // The text is the annotation's contents; setting it redraws the appearance.
    void setContents(const QString& text) override;

protected:
    // Drawn in fonts that cover the text (a call-out by MuPDF, with its line).
    bool writeOwnAppearanceStreams(pdf_obj* dict) override;
    bool ownStreamsShowText() const override { return true; }
};

} // namespace plat
