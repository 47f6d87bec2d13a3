/*
 * Lays out the Cancel and action buttons of the page tools and, for a sheet, connects both clicks
 * to ending it before handing them to the same row.
 */
#include "pagetools/SheetButtons.h"

#include "platform/ui/Sheet.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

QHBoxLayout* VRL_buttonRow(QPushButton* cancel, QPushButton* action)
{
    // The stretch takes the spare width, which pushes both buttons to the right.
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(cancel);
    row->addWidget(action);
    action->setDefault(true);
    action->setAutoDefault(true);
    return row;
}

QHBoxLayout* VRL_sheetButtonRow(QDialog* sheet, QPushButton* cancel, QPushButton* ok)
{
    QObject::connect(ok, &QPushButton::clicked, sheet, [sheet] { plat::Sheet::end(sheet, plat::Sheet::OK); });
    QObject::connect(
        cancel, &QPushButton::clicked, sheet, [sheet] { plat::Sheet::end(sheet, plat::Sheet::Cancel); });
    return VRL_buttonRow(cancel, ok);
}
