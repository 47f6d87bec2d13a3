#include "platform/pdf/PageCache.h"

#include "platform/pdf/Engine.h"

namespace plat {

PageCache& PageCache::instance()
{
    static PageCache* c = new PageCache; // lives for the process
    return *c;
}

void PageCache::insert(std::shared_ptr<const void> value, std::size_t bytes)
{
    if (!value)
        return;
    Items dropped;
    {
        std::lock_guard l(m_m);
        auto it = m_index.find(value.get());
        if (it != m_index.end()) {
            m_used -= it->second->bytes;
            dropped.splice(dropped.end(), m_lru, it->second);
            m_index.erase(it);
        }
        m_lru.push_front(Item { std::move(value), bytes });
        m_index.emplace(m_lru.front().value.get(), m_lru.begin());
        m_used += bytes;
        trim(dropped);
    }
}

bool PageCache::touch(const void* value)
{
    std::lock_guard l(m_m);
    auto it = m_index.find(value);
    if (it == m_index.end())
        return false;
    m_lru.splice(m_lru.begin(), m_lru, it->second);
    return true;
}

void PageCache::remove(const void* value)
{
    Items dropped;
    {
        std::lock_guard l(m_m);
        auto it = m_index.find(value);
        if (it == m_index.end())
            return;
        m_used -= it->second->bytes;
        dropped.splice(dropped.end(), m_lru, it->second);
        m_index.erase(it);
    }
}

void PageCache::setLimit(std::size_t bytes)
{
    Items dropped;
    std::lock_guard l(m_m);
    m_limit = bytes;
    trim(dropped);
}

std::size_t PageCache::limit() const
{
    std::lock_guard l(m_m);
    return m_limit;
}

std::size_t PageCache::bytesInUse() const
{
    std::lock_guard l(m_m);
    return m_used;
}

std::size_t PageCache::count() const
{
    std::lock_guard l(m_m);
    return m_lru.size();
}

void PageCache::trim(Items& out)
{
    while (m_used > m_limit && !m_lru.empty()) {
        auto last = std::prev(m_lru.end());
        m_used -= last->bytes;
        m_index.erase(last->value.get());
        out.splice(out.end(), m_lru, last);
    }
}

// ---- the public knobs -------------------------------------------------------------

void Engine::setCacheLimit(std::size_t bytes)
{
    PageCache::instance().setLimit(bytes);
}
std::size_t Engine::cacheLimit()
{
    return PageCache::instance().limit();
}
std::size_t Engine::cacheInUse()
{
    return PageCache::instance().bytesInUse();
}

} // namespace plat
