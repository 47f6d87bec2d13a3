// The tile popover of the canvas's tile tool: tiles across and down and the
// two overlaps, shown at once as the grid over the page; its action button
// tiles the page, the selected pages (Option) or all pages (Option and
// Shift). However it closes, the tile tool ends and the canvas keeps the
// last settings for the next opening.
#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QSpinBox;
class TQMetricsTextField;
class VRL_PDFView;

class VRL_TileSettingsViewController : public QWidget
{
    Q_OBJECT
public:
    explicit VRL_TileSettingsViewController(VRL_PDFView& canvas);
    ~VRL_TileSettingsViewController() override;

    QSpinBox* horizontalTilesField() const { return m_across; }
    QSpinBox* verticalTilesField() const { return m_down; }
    TQMetricsTextField* horizontalOverlapField() const { return m_horizontalOverlap; }
    TQMetricsTextField* verticalOverlapField() const { return m_verticalOverlap; }
    QPushButton* tileButton() const { return m_tileButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    int applicationScope() const { return m_applicationScope; }
    void flagsChanged(Qt::KeyboardModifiers modifiers);
    // Copies the values to the canvas, which draws the grid.
    void updatePreviewCanvas();
    // The action button: tiles the pages of the scope and closes.
    void tile();
    // However the popover closed: the tile tool ends.
    void popoverDidClose();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<VRL_PDFView> m_canvas;
    QSpinBox* m_across = nullptr;
    QSpinBox* m_down = nullptr;
    TQMetricsTextField* m_horizontalOverlap = nullptr;
    TQMetricsTextField* m_verticalOverlap = nullptr;
    QPushButton* m_tileButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    int m_applicationScope = 0;
};
