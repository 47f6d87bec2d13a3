// Cancellation of renders and text extraction (thread safe; copies share
// state), and the images pages are rendered onto.
#pragma once

#include <QImage>
#include <memory>

namespace plat {

namespace mu {
struct CookieBox;
}

class RenderCancel
{
public:
    RenderCancel();
    void cancel() const;
    bool isCancelled() const;
    mu::CookieBox* box() const { return m_d.get(); }

private:
    std::shared_ptr<mu::CookieBox> m_d;
};

// A new fully transparent premultiplied ARGB32 image. Page-sized images come
// straight from the system, already zeroed, on large pages where the system
// offers them: a fresh image costs no clearing and few page faults. Null when
// out of memory.
QImage newTransparentImage(int width, int height);

} // namespace plat
