#pragma once
// A set of unsigned numbers held as sorted, disjoint, non-adjacent closed ranges: the
// exact form of address sets (IPv4 and IPv6) and port sets that rules are compared in.
//
//   IntervalSet<std::uint32_t> ports = IntervalSet<std::uint32_t>::of(80, 80);
//   ports = ports.unite(IntervalSet<std::uint32_t>::of(8000, 8100));
//   ports.contains(8080);                                  // true
//   IntervalSet<std::uint32_t>::of(8000, 8010).isSubsetOf(ports);  // true

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

namespace velmora::analysis {

// The largest value of a member type (a numeric type, or a type that specialises this).
template <class T>
struct IntervalBound {
  static constexpr T max() { return std::numeric_limits<T>::max(); }
};

template <class T>
class IntervalSet {
 public:
  struct Range {
    T first{};
    T last{};  // inclusive
    bool operator==(const Range&) const = default;
  };

  IntervalSet() = default;
  static IntervalSet of(T first, T last) {
    IntervalSet s;
    if (!(last < first)) s.ranges_.push_back({first, last});
    return s;
  }
  static IntervalSet all() { return of(T{}, IntervalBound<T>::max()); }
  // Any ranges, in any order, overlapping or not.
  static IntervalSet fromRanges(std::vector<Range> ranges) {
    IntervalSet s;
    std::sort(ranges.begin(), ranges.end(),
              [](const Range& a, const Range& b) { return a.first < b.first; });
    for (const Range& r : ranges) {
      if (r.last < r.first) continue;
      if (!s.ranges_.empty()) {
        Range& back = s.ranges_.back();
        if (back.last == IntervalBound<T>::max() || !(back.last + 1 < r.first)) {
          if (back.last < r.last) back.last = r.last;
          continue;
        }
      }
      s.ranges_.push_back(r);
    }
    return s;
  }

  bool empty() const { return ranges_.empty(); }
  bool isAll() const {
    return ranges_.size() == 1 && ranges_[0].first == T{} &&
           ranges_[0].last == IntervalBound<T>::max();
  }
  const std::vector<Range>& ranges() const { return ranges_; }

  bool contains(T value) const {
    auto it = std::upper_bound(ranges_.begin(), ranges_.end(), value,
                               [](const T& v, const Range& r) { return v < r.first; });
    return it != ranges_.begin() && !(std::prev(it)->last < value);
  }

  // Every member of this set is a member of `other`.
  bool isSubsetOf(const IntervalSet& other) const {
    std::size_t j = 0;
    for (const Range& r : ranges_) {
      while (j < other.ranges_.size() && other.ranges_[j].last < r.first)
        ++j;
      if (j == other.ranges_.size()) return false;
      const Range& o = other.ranges_[j];
      if (r.first < o.first || o.last < r.last) return false;
    }
    return true;
  }

  IntervalSet unite(const IntervalSet& other) const {
    std::vector<Range> all = ranges_;
    all.insert(all.end(), other.ranges_.begin(), other.ranges_.end());
    return fromRanges(std::move(all));
  }

  IntervalSet intersect(const IntervalSet& other) const {
    IntervalSet s;
    std::size_t i = 0, j = 0;
    while (i < ranges_.size() && j < other.ranges_.size()) {
      const Range& a = ranges_[i];
      const Range& b = other.ranges_[j];
      const T lo = a.first < b.first ? b.first : a.first;
      const T hi = a.last < b.last ? a.last : b.last;
      if (!(hi < lo)) s.ranges_.push_back({lo, hi});
      if (a.last < b.last)
        ++i;
      else
        ++j;
    }
    return s;
  }

  IntervalSet complement() const {
    IntervalSet s;
    T next{};
    bool open = true;  // `next` is a value not yet covered
    for (const Range& r : ranges_) {
      if (next < r.first) s.ranges_.push_back({next, r.first - 1});
      if (r.last == IntervalBound<T>::max()) {
        open = false;
        break;
      }
      next = r.last + 1;
    }
    if (open) s.ranges_.push_back({next, IntervalBound<T>::max()});
    return s;
  }

  bool operator==(const IntervalSet&) const = default;

 private:
  std::vector<Range> ranges_;
};

}  // namespace velmora::analysis
