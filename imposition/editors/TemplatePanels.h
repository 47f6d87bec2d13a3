// The template editor's small panels: the sheet-thickness calculator (one
// sheet's thickness from a measured stack), the creep indexes editor (each
// slot's horizontal and vertical creep step, side by side) and the sheet-size
// menu (paper sizes by series, each portrait and landscape).
#pragma once

#include "imposition/IntegerPoint.h"

#include <QDialog>
#include <QList>

#include <functional>
#include <memory>

class QComboBox;
class QGridLayout;
class QLabel;
class QMenu;
class QSpinBox;
class TQMetricsTextField;
class VRL_ImpositionTemplate;
namespace plat {
class Formatter;
}

class VRL_SheetThicknessCalculator : public QDialog
{
    Q_OBJECT
public:
    VRL_SheetThicknessCalculator(std::shared_ptr<const plat::Formatter> lengths, QWidget* parent = nullptr);
    // One sheet of the stack typed (0 without sheets or thickness).
    double sheetThickness() const;

private:
    void sheetsChanged(int sheets);

    TQMetricsTextField* m_stack;
    QSpinBox* m_sheets;
    QLabel* m_feedback;
};

class VRL_CreepIndexesEditor : public QDialog
{
    Q_OBJECT
public:
    // Shows the template's creep steps, one cell per slot in page-sequence order.
    explicit VRL_CreepIndexesEditor(const VRL_ImpositionTemplate& t, QWidget* parent = nullptr);
    // 0 the front side, 1 the back.
    void showSide(int side);
    // Writes the edited steps of both sides into the template.
    void extractSlotCreepIndexes(VRL_ImpositionTemplate& t) const;
    const QList<TQSlotCreepFactorObject>& objects(int side) const { return side ? m_back : m_front; }

private:
    void rebuildCells();

    QList<TQSlotCreepFactorObject> m_front;
    QList<TQSlotCreepFactorObject> m_back;
    int m_side = 0;
    int m_columns = 1;
    QComboBox* m_sidePopup;
    QWidget* m_cells;
    QGridLayout* m_grid;
};

namespace TemplatePanels {

// Paper sizes by series, each as "A4" (its code as tag) and "A4 Landscape"
// (code + 100); chosen sends the tag.
QMenu* sheetSizeMenu(QWidget* parent, const std::function<void(qint64 tag)>& chosen);

} // namespace TemplatePanels
