// The shared font panel: a font chooser and a text colour well in a utility
// window. Changes go to the font manager, which sends them on.
#pragma once

#include "platform/ui/Panel.h"

#include <QFont>

class QFontDialog;

namespace plat {

class ColorWell;

class FontPanel : public Panel
{
    Q_OBJECT
public:
    explicit FontPanel(QWidget* parent = nullptr);
    ~FontPanel() override;

    // The shared panel (FontManager::shared()->fontPanel()).
    static FontPanel* shared();

    // Shows font without reporting a change: a family the machine lacks as
    // the installed family that stands in for it.
    void setPanelFont(const QFont& font, bool isMultiple = false);
    QFont panelFont() const;
    // Shows the text colour without reporting a change.
    void setPanelTextColor(const QColor& color);

    QFontDialog* chooser() const { return m_chooser; }
    ColorWell* textColorWell() const { return m_textColor; }

private:
    QFontDialog* m_chooser = nullptr;
    ColorWell* m_textColor = nullptr;
    bool m_settingFont = false;
};

} // namespace plat
