// The kit's application style: the application's own style, with the few
// standard icons that the kit's windows show at once drawn in code. Qt reads
// those icons from PNG files, and the first PNG read loads every image-format
// plugin (with their libraries) while the first window is still being built.
//
// install() puts it in place once, around whatever style the application
// uses; the kit's windows call it before they are made. drawnIcon() gives
// the kit's other drawn icons (the search field's magnifier).
#pragma once

#include <QIcon>
#include <QProxyStyle>

namespace plat {

class KitStyle : public QProxyStyle
{
    Q_OBJECT
public:
    // A proxy around a new instance of the style named key.
    explicit KitStyle(const QString& key);

    // Wraps the application's style, once (needs a QApplication; does
    // nothing without one or when the kit's style is already there).
    static void install();

    enum class Glyph { ChevronRight, ChevronLeft, ChevronDown, Magnifier, Clear };
    // An icon drawn on demand at any size, in the palette's text colour
    // (dimmed when disabled).
    static QIcon drawnIcon(Glyph glyph);

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
        const QWidget* widget = nullptr) const override;
};

} // namespace plat
