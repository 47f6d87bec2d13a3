#include "document/WindowIcons.h"

#include "app/services/AppServices.h"
#include "platform/base/Paths.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace VRL_WindowIcons {

namespace {

QString templatePath(const QString& name)
{
    return plat::Paths::resource(QStringLiteral("icons/") + name + QStringLiteral(".svg"));
}

QPixmap tinted(QSvgRenderer& renderer, const QColor& color, int size)
{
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

} // namespace

QPixmap tintedTemplate(const QString& name, const QColor& color, int size)
{
    const QString path = templatePath(name);
    if (path.isEmpty())
        return {};
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return {};
    return tinted(renderer, color, size);
}

QIcon icon(const QString& name, const QString& themeName, const QPalette& palette)
{
    if (!themeName.isEmpty() && QIcon::hasThemeIcon(themeName))
        return QIcon::fromTheme(themeName);
    const QString path = templatePath(name);
    if (path.isEmpty())
        return {};
    // The template is read once for all its sizes and states.
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return {};
    QIcon result;
    for (int size : { 16, 32 }) {
        result.addPixmap(
            tinted(renderer, palette.color(QPalette::Active, QPalette::WindowText), size), QIcon::Normal);
        result.addPixmap(
            tinted(renderer, palette.color(QPalette::Disabled, QPalette::WindowText), size), QIcon::Disabled);
        result.addPixmap(tinted(renderer, palette.color(QPalette::Active, QPalette::HighlightedText), size),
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
