/*
 * Embeds Qt's font chooser in a panel, adds a colour well below it, and passes the user's choices
 * to the shared font manager. Fonts also come in from the manager to be displayed, and a flag
 * separates these from user choices so that they are not sent back as changes. The manager creates
 * and keeps the shared instance.
 */
#include "platform/ui/FontPanel.h"

#include "platform/ui/ColorWell.h"
#include "platform/ui/FontManager.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace plat {

FontPanel::FontPanel(QWidget* parent)
    : Panel(parent)
{
    setWindowTitle(QCoreApplication::translate("FontPanel", "Fonts"));
    setObjectName(QStringLiteral("plat_FontPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 6);
    m_chooser = new QFontDialog(this);
    // A font dialog is a window by default. Plain widget flags place it inside this layout, and
    // since changing flags hides a widget, it needs the explicit show() below.
    m_chooser->setWindowFlags(Qt::Widget);
    m_chooser->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    layout->addWidget(m_chooser);
    m_chooser->show();

    auto* row = new QHBoxLayout;
    row->setContentsMargins(12, 0, 12, 0);
    row->addWidget(new QLabel(QCoreApplication::translate("FontPanel", "Text colour:"), this));
    m_textColor = new ColorWell(this);
    m_textColor->setObjectName(QStringLiteral("plat_FontPanelTextColor"));
    row->addWidget(m_textColor);
    row->addStretch();
    layout->addLayout(row);

    connect(m_chooser, &QFontDialog::currentFontChanged, this, [this](const QFont& f) {
        if (!m_settingFont)
            FontManager::shared()->panelFontChanged(f);
    });
    connect(m_textColor, &ColorWell::colorChanged, this,
        [](const QColor& c) { FontManager::shared()->panelTextColorChanged(c); });
}

FontPanel::~FontPanel() = default;

FontPanel* FontPanel::shared()
{
    return FontManager::shared()->fontPanel(true);
}

void FontPanel::setPanelFont(const QFont& font, bool isMultiple)
{
    Q_UNUSED(isMultiple);
    QFont shown = font;
    // The chooser lists installed families only; another one would show as
    // its first family instead of the one the text is drawn in.
    if (!QFontDatabase::families().contains(font.family(), Qt::CaseInsensitive))
        shown.setFamily(QFontInfo(font).family());
    // Setting the current font can emit currentFontChanged before the call returns. Without the
    // flag, merely selecting text would be reported as a user's change and could restyle that
    // text.
    m_settingFont = true;
    m_chooser->setCurrentFont(shown);
    m_settingFont = false;
}

void FontPanel::setPanelTextColor(const QColor& color)
{
    m_textColor->setColor(color);
}

QFont FontPanel::panelFont() const
{
    return m_chooser->currentFont();
}

} // namespace plat
