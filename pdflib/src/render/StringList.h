#pragma once
// The ordered key list the renderer keeps its values in: entries stay in
// insertion order, keys may repeat, and a lookup ignores letter case and gives
// the first entry of that key. An index answers lookups in constant time with
// the result a scan from the front would give.
#include <cstddef>
#include <cstdint>
#include <cstring>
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

constexpr char foldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

namespace detail {
// Up to eight bytes of `s` from `at` as one word, missing bytes zero.
inline std::uint64_t wordAt(std::string_view s, std::size_t at) {
    std::uint64_t w = 0;
    const std::size_t n = s.size() - at;
    if (n >= 8) {
        std::memcpy(&w, s.data() + at, 8);
    } else {
        for (std::size_t i = 0; i < n; ++i) w |= std::uint64_t(static_cast<unsigned char>(s[at + i])) << (8 * i);
    }
    return w;
}
// foldAscii on the eight bytes of a word at once; bytes from 0x80 stay.
inline std::uint64_t foldWord(std::uint64_t x) {
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    const std::uint64_t low = x & (0x7f * ones);
    const std::uint64_t atLeastA = low + (0x80 - 'A') * ones;
    const std::uint64_t pastZ = low + (0x80 - 'Z' - 1) * ones;
    const std::uint64_t upper = atLeastA & ~pastZ & ~x & (0x80 * ones);
    return x | (upper >> 2);
}
}  // namespace detail

// Hash and equality of keys with ASCII letter case ignored, looked up by
// string_view: a lookup folds nothing into a new string. The hash is not
// noexcept on purpose: libstdc++ then keeps each key's hash in its node, so a
// lookup walking a bucket compares stored hashes instead of hashing every
// key it passes (the keys are long paths such as
// "Comprobante|Complemento|TimbreFiscalDigital|UUID").
struct NoCaseHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const {
        std::uint64_t h = s.size();
        for (std::size_t at = 0; at < s.size(); at += 8) {
            h = (h ^ detail::foldWord(detail::wordAt(s, at))) * 0x9E3779B97F4A7C15ull;
            h ^= h >> 29;
        }
        return static_cast<std::size_t>(h);
    }
};
struct NoCaseEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept {
        if (a.size() != b.size()) return false;
        for (std::size_t at = 0; at < a.size(); at += 8)
            if (detail::foldWord(detail::wordAt(a, at)) != detail::foldWord(detail::wordAt(b, at))) return false;
        return true;
    }
};

template <class T>
class TStringList {
public:
    using Entry = std::pair<std::string, std::shared_ptr<T>>;

    // The same object may stand under several keys.
    T& Add(std::string key, std::shared_ptr<T> object) {
        firstIndex_.try_emplace(key, entries_.size());
        entries_.emplace_back(std::move(key), std::move(object));
        return *entries_.back().second;
    }
    T& Add(std::string key, T object) { return Add(std::move(key), std::make_shared<T>(std::move(object))); }

    // The first entry of that key, letter case ignored; null when none.
    T* Find(std::string_view key) const {
        auto it = firstIndex_.find(key);
        return it == firstIndex_.end() ? nullptr : entries_[it->second].second.get();
    }
    int IndexOf(std::string_view key) const {
        auto it = firstIndex_.find(key);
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
    std::unordered_map<std::string, std::size_t, NoCaseHash, NoCaseEqual> firstIndex_;
};

}  // namespace vistrel
