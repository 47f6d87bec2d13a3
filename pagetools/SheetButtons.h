// The button row of the page tools' sheets and popovers: Cancel and the
// action button at the right, the action button the default.
#pragma once

class QDialog;
class QHBoxLayout;
class QPushButton;

QHBoxLayout* VRL_buttonRow(QPushButton* cancel, QPushButton* action);
// The same for a sheet: OK ends it with OK, Cancel with Cancel.
QHBoxLayout* VRL_sheetButtonRow(QDialog* sheet, QPushButton* cancel, QPushButton* ok);
