// VRL_LabelSettingsEditor: the sheet in which the user edits how page labels
// are drawn on the pages: whether and where (none, top, bottom), the opacity
// of the white background, the justification on even and odd pages, the
// horizontal and vertical margins (shown in the preferred unit) and the font.
// The controls hold the edited values; OK commits each value that differs as
// one undo step "Edit Page Label Settings", Cancel stores nothing.
#pragma once

#include "document/PDFVarnelDocument.h"

#include "platform/ui/FontManager.h"

#include <QColor>

#include <QDialog>
#include <QFont>
#include <QPointer>
#include <QString>

#include <memory>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;

namespace plat {
class FormattedLineEdit;
}

// One set of page-label drawing values.
struct VRL_PageLabelValues
{
    int mode = 0;
    double opacity = 0;
    quint64 evenJustification = 2;
    quint64 oddJustification = 2;
    double horizontalMargin = 0;
    double verticalMargin = 0;
    QString fontName;
    double fontSize = 12;

    static VRL_PageLabelValues ofDocument(const PDFVarnelDocument& document);
};

// Calls the document's undoable setter of each value that differs, in the
// order mode, opacity, even and odd justification, horizontal and vertical
// margin, font name, font size; when any differed, names the undo step "Edit
// Page Label Settings" and redraws the canvas. The number of values changed.
int VRL_commitPageLabelSettings(PDFVarnelDocument& document, const VRL_PageLabelValues& values);

class VRL_LabelSettingsEditor : public QDialog
{
    Q_OBJECT
public:
    explicit VRL_LabelSettingsEditor(PDFVarnelDocument* document, QWidget* parent = nullptr);
    ~VRL_LabelSettingsEditor() override;

    // Opens the sheet on the document's window; it deletes itself when it ends.
    void beginSheet();
    // What the controls hold now.
    VRL_PageLabelValues values() const;
    // The end of the sheet: gives the font manager back and, for OK, commits.
    void panelDidEnd(int code);

    QComboBox* pageLabelModePopupButton() const { return m_mode; }
    QDoubleSpinBox* backgroundOpacityTextField() const { return m_opacity; }
    QComboBox* evenPagesJustificationPopupButton() const { return m_even; }
    QComboBox* oddPagesJustificationPopupButton() const { return m_odd; }
    plat::FormattedLineEdit* horizontalMarginTextField() const { return m_horizontal; }
    plat::FormattedLineEdit* verticalMarginTextField() const { return m_vertical; }
    QLabel* fontNameLabel() const { return m_fontName; }
    QPushButton* okButton() const { return m_ok; }
    QFont pageLabelFont() const { return m_font; }

public slots:
    // The font panel's choice (the font manager's action while the sheet is open).
    void userChangedFont(QObject* sender);
    void editFont();

private:
    void localize();
    void showFont();
    void defaultUnitsChanged();

    QPointer<PDFVarnelDocument> m_document;
    QComboBox* m_mode;
    QDoubleSpinBox* m_opacity;
    QComboBox* m_even;
    QComboBox* m_odd;
    plat::FormattedLineEdit* m_horizontal;
    plat::FormattedLineEdit* m_vertical;
    QLabel* m_fontName;
    QPushButton* m_fontButton;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QList<QLabel*> m_captions;
    QFont m_font;
    bool m_fontChosen = false;
    std::unique_ptr<plat::FontManager::TargetOverride> m_fontOverride;
};
