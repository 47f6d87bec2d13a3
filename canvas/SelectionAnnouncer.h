// VRL_SelectionAnnouncer: announces that a canvas's object selection (the
// active object or the selected ones) changed, for what shows the selection
// beside the canvas (the annotations list). The canvas tells it the
// selection with the redraw that follows every change of it.
#pragma once

#include <QList>
#include <QObject>

class VRL_PDFView;

class VRL_SelectionAnnouncer : public QObject
{
    Q_OBJECT
public:
    // The canvas's announcer, made on first use (a child of the canvas).
    static VRL_SelectionAnnouncer* of(VRL_PDFView* canvas);
    // Emits changed() when the selection (its objects' identities, the
    // active one first) differs from the one last announced.
    void note(const QList<const void*>& selection);

signals:
    void changed();

private:
    explicit VRL_SelectionAnnouncer(QObject* parent);
    QList<const void*> m_announced;
};
