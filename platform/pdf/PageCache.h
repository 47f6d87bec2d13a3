// Internal to platform/pdf: the process-wide bound on what pages keep for
// reuse (display lists and text). Pages hold their cached values weakly; the
// cache holds them strongly, least recently used first out, so the total
// estimated size stays under the limit. A value still in use elsewhere lives
// on until its user lets go.
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace plat {

class PageCache
{
public:
    static PageCache& instance();

    // What a value is: the texts of pages have a smaller share of their own,
    // so a reader going once through every page (an export, a find, the
    // command-line tool) does not fill the cache with them.
    enum class Kind { Drawing, Text };
    // Keeps the value (most recently used) at the estimated size; drops the
    // least recently used values while over the limit (or texts over their
    // share). A value larger than the whole limit is not kept.
    void insert(std::shared_ptr<const void> value, std::size_t bytes, Kind kind = Kind::Drawing);
    // Marks the value used; false when it is not (or no longer) cached.
    bool touch(const void* value);
    void remove(const void* value);

    void setLimit(std::size_t bytes);
    std::size_t limit() const;
    std::size_t bytesInUse() const;
    // The share of the texts (at most the limit).
    void setTextLimit(std::size_t bytes);
    std::size_t textLimit() const;
    std::size_t textBytesInUse() const;
    std::size_t count() const;

private:
    struct Item
    {
        std::shared_ptr<const void> value;
        std::size_t bytes;
        Kind kind;
    };
    using Items = std::list<Item>;
    // Moves what is over the limit into out (dropped by the caller, unlocked).
    void trim(Items& out);
    // Moves one value into out.
    void forget(Items::iterator item, Items& out);
    // Sets a limit (and trims to it) or reads a field, under the lock.
    void setKnob(std::size_t PageCache::*knob, std::size_t bytes);
    std::size_t read(std::size_t PageCache::*field) const;

    mutable std::mutex m_m;
    Items m_lru; // most recently used first
    std::unordered_map<const void*, Items::iterator> m_index;
    std::size_t m_used = 0;
    std::size_t m_textUsed = 0;
    std::size_t m_limit = std::size_t(64) << 20;
    std::size_t m_textLimit = std::size_t(4) << 20;
};

} // namespace plat
