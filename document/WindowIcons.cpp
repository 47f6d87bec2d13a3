#include "document/WindowIcons.h"

#include "platform/base/Paths.h"
#include "services/AppServices.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <map>
#include <memory>
#include <utility>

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

// The template's file, read at the first drawing (a window builds many icons
// before it shows, and shows few of them at first), shared by the copies Qt
// makes of an icon.
class LazyTemplate
{
public:
    explicit LazyTemplate(QString path)
        : m_path(std::move(path))
    {
    }
    // Null when the file is not a template that can be drawn.
    QSvgRenderer* renderer()
    {
        if (!m_read) {
            m_read = true;
            auto renderer = std::make_unique<QSvgRenderer>(m_path);
            if (renderer->isValid())
                m_renderer = std::move(renderer);
        }
        return m_renderer.get();
    }

private:
    QString m_path;
    bool m_read = false;
    std::unique_ptr<QSvgRenderer> m_renderer;
};

// A template tinted when a size and state is first asked for (most of a
// window's icons are never shown in most states), then kept.
class TintedTemplateEngine : public QIconEngine
{
public:
    TintedTemplateEngine(std::shared_ptr<LazyTemplate> source, const QPalette& palette)
        : m_source(std::move(source))
        , m_normal(palette.color(QPalette::Active, QPalette::WindowText))
        , m_disabled(palette.color(QPalette::Disabled, QPalette::WindowText))
        , m_selected(palette.color(QPalette::Active, QPalette::HighlightedText))
    {
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        const int side = std::max(1, std::min(size.width(), size.height()));
        const auto key = std::make_pair(side, int(mode));
        auto it = m_cache.find(key);
        if (it == m_cache.end()) {
            QSvgRenderer* renderer = m_source->renderer();
            if (!renderer)
                return {};
            it = m_cache.emplace(key, tinted(*renderer, colorFor(mode), side)).first;
        }
        return it->second;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const int side = int(std::min(rect.width(), rect.height()) * ratio);
        QPixmap pm = pixmap(QSize(side, side), mode, state);
        pm.setDevicePixelRatio(ratio);
        // Square in the middle of a rect that is not.
        const QSizeF drawn = pm.deviceIndependentSize();
        painter->drawPixmap(QPointF(rect.x() + (rect.width() - drawn.width()) / 2.0,
                                rect.y() + (rect.height() - drawn.height()) / 2.0),
            pm);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return { QSize(16, 16), QSize(32, 32) };
    }

    QIconEngine* clone() const override { return new TintedTemplateEngine(*this); }
    QString key() const override { return QStringLiteral("VRL_TintedTemplate"); }

private:
    QColor colorFor(QIcon::Mode mode) const
    {
        switch (mode) {
        case QIcon::Disabled:
            return m_disabled;
        case QIcon::Selected:
            return m_selected;
        default:
            return m_normal;
        }
    }

    std::shared_ptr<LazyTemplate> m_source;
    QColor m_normal;
    QColor m_disabled;
    QColor m_selected;
    std::map<std::pair<int, int>, QPixmap> m_cache;
};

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
    // The template is read once for all its sizes and states, when first drawn.
    return QIcon(new TintedTemplateEngine(std::make_shared<LazyTemplate>(path), palette));
}

QIcon noteIcon(int type, const QPalette& palette)
{
    const QString name = VRL_AppServices::noteIconNameForType(type);
    return name.isEmpty() ? QIcon() : icon(QStringLiteral("note-") + name, QString(), palette);
}

} // namespace VRL_WindowIcons
