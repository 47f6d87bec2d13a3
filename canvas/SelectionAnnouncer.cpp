/*
 * Keeps one announcer object per canvas, found again by its object name among the canvas's direct
 * children, and signals when the selection handed to it differs from the last.
 */
#include "canvas/SelectionAnnouncer.h"

#include "canvas/VRL_PDFView.h"

namespace {

const char* const kAnnouncerName = "VRL_SelectionAnnouncer";

} // namespace

VRL_SelectionAnnouncer::VRL_SelectionAnnouncer(QObject* parent)
    : QObject(parent)
{
    setObjectName(QString::fromLatin1(kAnnouncerName));
}

VRL_SelectionAnnouncer* VRL_SelectionAnnouncer::of(VRL_PDFView* canvas)
{
    if (!canvas)
        return nullptr;
    auto* announcer = canvas->findChild<VRL_SelectionAnnouncer*>(
        QString::fromLatin1(kAnnouncerName), Qt::FindDirectChildrenOnly);
    return announcer ? announcer : new VRL_SelectionAnnouncer(canvas);
}

void VRL_SelectionAnnouncer::note(const QList<const void*>& selection)
{
    if (selection == m_announced)
        return;
    // Stored before the signal, so a slot that leads back here with the same selection ends at the
    // test above.
    m_announced = selection;
    emit changed();
}
