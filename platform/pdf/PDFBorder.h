// The border of an annotation: style, line width and dash pattern (a value).
#pragma once

#include <QList>

namespace plat {

class PDFBorder {
public:
    // Styles in the platform's numbering.
    enum Style { Solid = 0, Dashed = 1, Beveled = 2, Inset = 3, Underline = 4 };

    // The platform's defaults: width 1, solid, no dash pattern.
    PDFBorder() = default;
    PDFBorder(int style, double lineWidth, const QList<double>& dashPattern = {})
        : style_(style), lineWidth_(lineWidth), dashPattern_(dashPattern)
    {
    }

    int style() const { return style_; }
    void setStyle(int style) { style_ = (style >= Solid && style <= Underline) ? style : Solid; }
    double lineWidth() const { return lineWidth_; }
    void setLineWidth(double width) { lineWidth_ = width; }
    QList<double> dashPattern() const { return dashPattern_; }
    void setDashPattern(const QList<double>& pattern) { dashPattern_ = pattern; }

    bool operator==(const PDFBorder&) const = default;

private:
    int style_ = Solid;
    double lineWidth_ = 1.0;
    QList<double> dashPattern_;
};

}  // namespace plat
