// TQGridPanelController: the "Edit Grid" sheet of a document window. It edits
// the document's grid settings live (size, steps, offset and three switches)
// and asks the canvas to redraw after every change; OK closes it.
#pragma once

#include <QDialog>
#include <QPointer>
#include <cstdint>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class TQMetricsTextField;

// What the panel reads and writes of its document (lengths in points).
class TQGridPanelDocument
{
public:
    virtual ~TQGridPanelDocument() = default;
    // The window on which the sheet is shown.
    virtual QWidget* windowForSheet() = 0;
    virtual double gridSizeHorizontal() const = 0;
    virtual void setGridSizeHorizontal(double points) = 0;
    virtual double gridSizeVertical() const = 0;
    virtual void setGridSizeVertical(double points) = 0;
    virtual std::uint64_t gridStepsHorizontal() const = 0;
    virtual void setGridStepsHorizontal(std::uint64_t steps) = 0;
    virtual std::uint64_t gridStepsVertical() const = 0;
    virtual void setGridStepsVertical(std::uint64_t steps) = 0;
    virtual double gridOffsetHorizontal() const = 0;
    virtual void setGridOffsetHorizontal(double points) = 0;
    virtual double gridOffsetVertical() const = 0;
    virtual void setGridOffsetVertical(double points) = 0;
    virtual bool showGrid() const = 0;
    virtual void setShowGrid(bool show) = 0;
    virtual bool gridOnTop() const = 0;
    virtual void setGridOnTop(bool onTop) = 0;
    virtual bool snapToGrid() const = 0;
    virtual void setSnapToGrid(bool snap) = 0;
    // Redraws the document's canvas (nothing when it has none).
    virtual void redisplayCanvas() = 0;
};

class TQGridPanelController : public QObject
{
    Q_OBJECT
public:
    explicit TQGridPanelController(QObject* parent = nullptr);
    ~TQGridPanelController() override;

    TQGridPanelDocument* masterDocument() const { return m_document; }
    void setDocument(TQGridPanelDocument* document);

    QDialog* window() const { return m_window; }
    // Begins the panel as a sheet on the document's window, showing the
    // document's current settings.
    void show();
    // OK: commits a value still being typed, then ends the sheet.
    void endSession();
    // Asks the canvas to redraw.
    void updatePDFView();
    // Ends editing and shows the lengths in the new unit.
    void defaultUnitsChanged();
    void localize();

    TQMetricsTextField* gridSizeXField() const { return m_gridSizeX; }
    TQMetricsTextField* gridSizeYField() const { return m_gridSizeY; }
    TQMetricsTextField* gridOffsetXField() const { return m_offsetX; }
    TQMetricsTextField* gridOffsetYField() const { return m_offsetY; }
    QSpinBox* stepsXField() const { return m_stepsX; }
    QSpinBox* stepsYField() const { return m_stepsY; }
    QCheckBox* showGridCheckBox() const { return m_showGrid; }
    QCheckBox* gridOnTopCheckBox() const { return m_gridOnTop; }
    QCheckBox* snapToGridCheckBox() const { return m_snapToGrid; }
    QPushButton* okButton() const { return m_ok; }

private:
    void build();
    void loadFromDocument();

    TQGridPanelDocument* m_document = nullptr;
    QPointer<QDialog> m_window;
    TQMetricsTextField* m_gridSizeX = nullptr;
    TQMetricsTextField* m_gridSizeY = nullptr;
    TQMetricsTextField* m_offsetX = nullptr;
    TQMetricsTextField* m_offsetY = nullptr;
    QSpinBox* m_stepsX = nullptr;
    QSpinBox* m_stepsY = nullptr;
    QLabel* m_gridSizeLabel = nullptr;
    QLabel* m_stepsLabel = nullptr;
    QLabel* m_offsetLabel = nullptr;
    QCheckBox* m_showGrid = nullptr;
    QCheckBox* m_gridOnTop = nullptr;
    QCheckBox* m_snapToGrid = nullptr;
    QPushButton* m_ok = nullptr;
    bool m_loading = false;
};
