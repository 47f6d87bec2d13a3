#include "document/WindowIcons.h"

#include "app/services/AppServices.h"
#include "platform/base/Paths.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace VRL_WindowIcons {

QPixmap tintedTemplate(const QString& name, const QColor& color, int size)
{
    const QString path = plat::Paths::resource(QStringLiteral("icons/") + name + QStringLiteral(".svg"));
    if (path.isEmpty())
        return {};
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return {};
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p, QRectF(0, 0, size, size));
    // The template's shape in the wanted colour, keeping its coverage.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(pixmap.rect(), color);
    return pixmap;
}

QIcon icon(const QString& name, const QString& themeName, const QPalette& palette)
{
    if (!themeName.isEmpty() && QIcon::hasThemeIcon(themeName))
        return QIcon::fromTheme(themeName);
    QIcon result;
    for (int size : { 16, 32 }) {
        const QPixmap normal
            = tintedTemplate(name, palette.color(QPalette::Active, QPalette::WindowText), size);
        if (normal.isNull())
            return {};
        result.addPixmap(normal, QIcon::Normal);
        result.addPixmap(tintedTemplate(name, palette.color(QPalette::Disabled, QPalette::WindowText), size),
            QIcon::Disabled);
        result.addPixmap(
            tintedTemplate(name, palette.color(QPalette::Active, QPalette::HighlightedText), size),
            QIcon::Selected);
    }
    return result;
}

QIcon noteIcon(int type, const QPalette& palette)
{
    const QString name = VRL_AppServices::noteIconNameForType(type);
    return name.isEmpty() ? QIcon() : icon(QStringLiteral("note-") + name, QString(), palette);
}

} // namespace VRL_WindowIcons
