/*
 * Holds shared values in a list ordered by last use, with an index from each value's address to
 * its list node and running byte totals for everything and for texts. Inserting a value or
 * changing a limit trims the list at once. Every access takes the one mutex, while dropped values
 * are handed out of the locked section and destroyed after it.
 */
#include "platform/pdf/PageCache.h"

#include "platform/pdf/Engine.h"

namespace plat {

PageCache& PageCache::instance()
{
    static PageCache* c = new PageCache; // lives for the process
    return *c;
}

void PageCache::insert(std::shared_ptr<const void> value, std::size_t bytes, Kind kind)
{
    if (!value)
        return;
    // Declared outside the locked block so that the dropped values are destroyed after unlocking;
    // a destructor that called the cache would otherwise block on the same mutex.
    Items dropped;
    {
        std::lock_guard l(m_m);
        auto it = m_index.find(value.get());
        // Inserting a cached value again replaces its entry, so its bytes are not counted twice.
        if (it != m_index.end())
            forget(it->second, dropped);
        m_lru.push_front(Item { std::move(value), bytes, kind });
        // The key is read from the list node because value has been moved from by now.
        m_index.emplace(m_lru.front().value.get(), m_lru.begin());
        m_used += bytes;
        if (kind == Kind::Text)
            m_textUsed += bytes;
        trim(dropped);
    }
}

bool PageCache::touch(const void* value)
{
    std::lock_guard l(m_m);
    auto it = m_index.find(value);
    if (it == m_index.end())
        return false;
    // Splicing keeps the iterator valid, so the index needs no update.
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
        forget(it->second, dropped);
    }
}

void PageCache::forget(Items::iterator item, Items& out)
{
    m_used -= item->bytes;
    if (item->kind == Kind::Text)
        m_textUsed -= item->bytes;
    m_index.erase(item->value.get());
    out.splice(out.end(), m_lru, item);
}

void PageCache::setKnob(std::size_t PageCache::*knob, std::size_t bytes)
{
    // Must stay above the lock: locals are destroyed in reverse order, so the values go after
    // unlocking.
    Items dropped;
    std::lock_guard l(m_m);
    this->*knob = bytes;
    trim(dropped);
}

std::size_t PageCache::read(std::size_t PageCache::*field) const
{
    std::lock_guard l(m_m);
    return this->*field;
}

void PageCache::setLimit(std::size_t bytes)
{
    setKnob(&PageCache::m_limit, bytes);
}
std::size_t PageCache::limit() const
{
    return read(&PageCache::m_limit);
}
std::size_t PageCache::bytesInUse() const
{
    return read(&PageCache::m_used);
}
void PageCache::setTextLimit(std::size_t bytes)
{
    setKnob(&PageCache::m_textLimit, bytes);
}
std::size_t PageCache::textLimit() const
{
    return read(&PageCache::m_textLimit);
}
std::size_t PageCache::textBytesInUse() const
{
    return read(&PageCache::m_textUsed);
}

std::size_t PageCache::count() const
{
    std::lock_guard l(m_m);
    return m_lru.size();
}

void PageCache::trim(Items& out)
{
    while (m_used > m_limit && !m_lru.empty())
        forget(std::prev(m_lru.end()), out);
    // The texts over their share go, least recently used first.
    for (auto it = m_lru.end(); m_textUsed > m_textLimit && it != m_lru.begin();) {
        --it;
        if (it->kind != Kind::Text)
            continue;
        // Stepping past the node before it is moved out keeps the iterator in m_lru; the next
        // decrement then lands on the node before the removed one.
        auto item = it++;
        forget(item, out);
    }
}

// ---- the public knobs -------------------------------------------------------------

void Engine::setCacheLimit(std::size_t bytes)
{
    // Lowering the limit drops values right away, not at the next insert.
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
