// The print settings of one document: paper and margins (a QPageLayout), the
// printer and job choices, and a dictionary of accessory values
// ("PDFPrintAutoRotate", "PDFPrintScalingMode").
#pragma once

#include <QList>
#include <QPageLayout>
#include <QPair>
#include <QRectF>
#include <QString>
#include <QVariantMap>

namespace plat {

class PrintInfo
{
public:
    static constexpr const char* kAutoRotate = "PDFPrintAutoRotate";
    static constexpr const char* kScalingMode = "PDFPrintScalingMode";

    // Scaling modes: 0 none, 1 fit each page to the paper, 2 only scale down
    // pages larger than the paper.
    enum ScalingMode { NoScaling = 0, ScaleToFit = 1, ScaleDownLarge = 2 };

    // A4, or US Letter where the system measures in inches; portrait; no margins.
    PrintInfo();

    QPageLayout pageLayout() const { return m_layout; }
    void setPageLayout(const QPageLayout& layout) { m_layout = layout; }
    // Paper size in points, as oriented.
    QSizeF paperSize() const;
    // The area pages are placed in: the paper less its margins, in points,
    // with the origin at the paper's bottom-left corner (PDF user space).
    QRectF imageableRect() const;

    QVariantMap& dictionary() { return m_dictionary; }
    const QVariantMap& dictionary() const { return m_dictionary; }
    bool autoRotate() const;
    void setAutoRotate(bool on);
    int scalingMode() const;
    void setScalingMode(int mode);

    // Job choices. Page ranges count from 1, both ends included; empty: all.
    QString printerName;
    int copies = 1;
    bool collate = true;
    QList<QPair<int, int>> pageRanges;
    enum class Duplex { None, LongEdge, ShortEdge } duplex = Duplex::None;
    // Non-empty: "print to file" writes the laid-out PDF here.
    QString outputFile;
    QString jobTitle;

private:
    QPageLayout m_layout;
    QVariantMap m_dictionary;
};

} // namespace plat
