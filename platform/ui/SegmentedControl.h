// A row of segments, each with an image and/or a label, a tag, an optional
// menu (drawn with a small triangle) and a selected state. Tracking modes:
// select one, select any (optionally limited to one selected segment by mono
// selection) and momentary. Painted in one of four styles.
#pragma once

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QMenu;
class QTimer;

namespace plat {

class SegmentedControl : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(
        int selectedSegment READ selectedSegment WRITE setSelectedSegment NOTIFY selectionChanged USER true)
public:
    enum class Tracking { SelectOne, SelectAny, Momentary };
    Q_ENUM(Tracking)

    enum class Style {
        Bordered, // bezel around the row, lines between segments
        Borderless, // image segments, soft grey highlight under the selected one
        DivisionLess, // no bezel and no dividers; segments with a menu show a triangle
        Toolbar, // dark inner-shadowed well under the selected segment
    };
    Q_ENUM(Style)

    explicit SegmentedControl(QWidget* parent = nullptr);
    ~SegmentedControl() override;

    void setSegmentCount(int count);
    int segmentCount() const { return int(m_segments.size()); }

    void setLabel(const QString& label, int segment);
    QString label(int segment) const;
    void setImage(const QIcon& image, int segment);
    QIcon image(int segment) const;
    void setTag(int tag, int segment);
    int tag(int segment) const;
    void setToolTip(const QString& tip, int segment);
    QString toolTip(int segment) const;
    void setEnabled(bool enabled, int segment);
    bool isEnabled(int segment) const;
    // Fixed width of a segment; 0 sizes it to its content.
    void setWidth(int width, int segment);
    int width(int segment) const;
    // The menu of a segment (not owned); it opens from the triangle at the
    // segment's right end, or when the segment is held down.
    void setMenu(QMenu* menu, int segment);
    QMenu* menu(int segment) const;
    // Shown at a segment's right end when it has a menu; on by default.
    void setShowsMenuIndicator(bool shows, int segment);
    bool showsMenuIndicator(int segment) const;

    void setTracking(Tracking tracking);
    Tracking tracking() const { return m_tracking; }
    // With SelectAny: selecting a segment deselects every other.
    void setMonoSelection(bool mono) { m_mono = mono; }
    bool monoSelection() const { return m_mono; }
    void setStyle(Style style);
    Style style() const { return m_style; }

    // Selection. Selecting follows the tracking mode: SelectOne (and mono
    // selection) deselects the others; Momentary segments never stay selected.
    void setSelected(bool selected, int segment);
    bool isSelected(int segment) const;
    // First selected segment, or -1.
    int selectedSegment() const;
    void setSelectedSegment(int segment);
    bool selectSegmentWithTag(int tag);
    int selectedTag() const;

    // The segment last clicked (the one the action refers to), or -1.
    int clickedSegment() const { return m_clicked; }

    // Geometry of a segment and of its menu triangle, in widget coordinates.
    QRect segmentRect(int segment) const;
    QRect menuIndicatorRect(int segment) const;
    int segmentAt(const QPoint& pos) const;

    // Opens the menu of segment under it (no-op without a menu).
    void popUpMenu(int segment);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Time a segment with a menu must be held before the menu opens.
    static constexpr int MenuDelayMs = 400;

signals:
    // The user clicked a segment (after its selection was updated).
    void clicked(int segment);
    void doubleClicked(int segment);
    void selectionChanged();
    void menuShown(int segment);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Segment
    {
        QString label;
        QIcon image;
        QString toolTip;
        QPointer<QMenu> menu;
        int tag = 0;
        int width = 0;
        bool enabled = true;
        bool selected = false;
        bool showsIndicator = true;
    };

    bool valid(int segment) const { return segment >= 0 && segment < int(m_segments.size()); }
    int naturalWidth(int segment) const;
    QList<QRect> layoutSegments() const;
    void applySelection(bool selected, int segment, bool notify);

    QList<Segment> m_segments;
    Tracking m_tracking = Tracking::SelectOne;
    Style m_style = Style::Bordered;
    bool m_mono = false;
    int m_pressed = -1;
    bool m_pressInside = false;
    int m_clicked = -1;
    QTimer* m_menuTimer = nullptr;
    bool m_menuOpenedByPress = false;
};

} // namespace plat
