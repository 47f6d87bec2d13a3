// A line edit that keeps no undo history of its own: Undo and Redo pressed
// while it has focus go to the window's undo (the document's), and its typing
// is never registered anywhere.
#pragma once

#include <QLineEdit>

namespace plat {

class UndolessLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit UndolessLineEdit(QWidget* parent = nullptr);
    ~UndolessLineEdit() override;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void dropHistory();
};

} // namespace plat
