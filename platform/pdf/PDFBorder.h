// The border of an annotation: style, line width and dash pattern (a value).
#pragma once

#include <QList>

namespace plat {

class PDFBorder
{
public:
    // Styles in the platform's numbering.
    enum Style { Solid = 0, Dashed = 1, Beveled = 2, Inset = 3, Underline = 4 };

    // The platform's defaults: width 1, solid, no dash pattern.
    PDFBorder() = default;
    PDFBorder(int style, double lineWidth, const QList<double>& dashPattern = {})
        : m_style(style)
        , m_lineWidth(lineWidth)
        , m_dashPattern(dashPattern)
    {
    }

    int style() const { return m_style; }
    void setStyle(int style) { m_style = (style >= Solid && style <= Underline) ? style : Solid; }
    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double width) { m_lineWidth = width; }
    QList<double> dashPattern() const { return m_dashPattern; }
    void setDashPattern(const QList<double>& pattern) { m_dashPattern = pattern; }

    bool operator==(const PDFBorder&) const = default;

private:
    int m_style = Solid;
    double m_lineWidth = 1.0;
    QList<double> m_dashPattern;
};

} // namespace plat
