#pragma once
// The ordered key list the renderer keeps its values in: entries stay in
// insertion order, keys may repeat, and a lookup ignores letter case and gives
// the first entry of that key. An index answers lookups in constant time with
// the result a scan from the front would give.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vistrel {

// ASCII letters folded to lower case (keys are CFDI names and ids).
std::string foldCase(std::string_view text);
// Every occurrence of `pattern` removed, letter case ignored.
std::string removeNoCase(std::string text, std::string_view pattern);

template <class T>
class TStringList {
public:
    using Entry = std::pair<std::string, std::shared_ptr<T>>;

    // The same object may stand under several keys.
    T& Add(std::string key, std::shared_ptr<T> object) {
        firstIndex_.try_emplace(foldCase(key), entries_.size());
        entries_.emplace_back(std::move(key), std::move(object));
        return *entries_.back().second;
    }
    T& Add(std::string key, T object) { return Add(std::move(key), std::make_shared<T>(std::move(object))); }

    // The first entry of that key, letter case ignored; null when none.
    T* Find(std::string_view key) const {
        auto it = firstIndex_.find(foldCase(key));
        return it == firstIndex_.end() ? nullptr : entries_[it->second].second.get();
    }
    int IndexOf(std::string_view key) const {
        auto it = firstIndex_.find(foldCase(key));
        return it == firstIndex_.end() ? -1 : static_cast<int>(it->second);
    }

    std::size_t Count() const { return entries_.size(); }
    bool Empty() const { return entries_.empty(); }
    const std::string& Key(std::size_t i) const { return entries_.at(i).first; }
    T& Object(std::size_t i) const { return *entries_.at(i).second; }
    const std::shared_ptr<T>& Shared(std::size_t i) const { return entries_.at(i).second; }
    void Clear() {
        entries_.clear();
        firstIndex_.clear();
    }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::size_t> firstIndex_;
};

}  // namespace vistrel
