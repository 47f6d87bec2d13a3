#include "platform/pdf/PageCache.h"

#include "platform/pdf/Engine.h"

namespace plat {

PageCache& PageCache::instance()
{
    static PageCache* c = new PageCache;  // lives for the process
    return *c;
}

void PageCache::insert(std::shared_ptr<const void> value, std::size_t bytes)
{
    if (!value)
        return;
    Items dropped;
    {
        std::lock_guard l(m_);
        auto it = index_.find(value.get());
        if (it != index_.end()) {
            used_ -= it->second->bytes;
            dropped.splice(dropped.end(), lru_, it->second);
            index_.erase(it);
        }
        lru_.push_front(Item{std::move(value), bytes});
        index_.emplace(lru_.front().value.get(), lru_.begin());
        used_ += bytes;
        trim(dropped);
    }
}

bool PageCache::touch(const void* value)
{
    std::lock_guard l(m_);
    auto it = index_.find(value);
    if (it == index_.end())
        return false;
    lru_.splice(lru_.begin(), lru_, it->second);
    return true;
}

void PageCache::remove(const void* value)
{
    Items dropped;
    {
        std::lock_guard l(m_);
        auto it = index_.find(value);
        if (it == index_.end())
            return;
        used_ -= it->second->bytes;
        dropped.splice(dropped.end(), lru_, it->second);
        index_.erase(it);
    }
}

void PageCache::setLimit(std::size_t bytes)
{
    Items dropped;
    std::lock_guard l(m_);
    limit_ = bytes;
    trim(dropped);
}

std::size_t PageCache::limit() const
{
    std::lock_guard l(m_);
    return limit_;
}

std::size_t PageCache::bytesInUse() const
{
    std::lock_guard l(m_);
    return used_;
}

std::size_t PageCache::count() const
{
    std::lock_guard l(m_);
    return lru_.size();
}

void PageCache::trim(Items& out)
{
    while (used_ > limit_ && !lru_.empty()) {
        auto last = std::prev(lru_.end());
        used_ -= last->bytes;
        index_.erase(last->value.get());
        out.splice(out.end(), lru_, last);
    }
}

// ---- the public knobs -------------------------------------------------------------

void Engine::setCacheLimit(std::size_t bytes) { PageCache::instance().setLimit(bytes); }
std::size_t Engine::cacheLimit() { return PageCache::instance().limit(); }
std::size_t Engine::cacheInUse() { return PageCache::instance().bytesInUse(); }

}  // namespace plat
