#pragma once
// What the renderer reads from files and keeps for the process (parsed
// layouts, decoded backgrounds): an entry serves as long as its file keeps
// the same stamp, so a run of invoices reads each file once and an edited
// file is read again.
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

// The file stamp the sealing uses for its own caches.
#include "core/FileStamp.h"

namespace travesa::detail {

template <class T>
class FileCache {
public:
    // The entry for `file`; `make()` builds it (under the cache's lock) when
    // there is none or the file changed. A file that cannot be examined is
    // not kept: `make()` runs and reports it in its own words.
    template <class Make>
    std::shared_ptr<T> get(const std::filesystem::path& file, Make make) {
        const std::optional<FileStamp> stamp = stampOf(file);
        if (!stamp) return make();
        std::error_code ec;
        const std::filesystem::path key = std::filesystem::absolute(file, ec);
        std::lock_guard lock(mutex_);
        auto it = entries_.find(key);
        if (it != entries_.end() && it->second.first == *stamp) return it->second.second;
        std::shared_ptr<T> value = make();
        if (entries_.size() >= 16) entries_.clear();
        entries_[key] = {*stamp, value};
        return value;
    }

private:
    std::mutex mutex_;
    std::map<std::filesystem::path, std::pair<FileStamp, std::shared_ptr<T>>> entries_;
};

}  // namespace travesa::detail
