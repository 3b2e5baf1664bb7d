#pragma once
// An immutable list with structural sharing.
//
// The list holds its elements as shared immutable objects, and the array of element
// pointers is itself shared. Copying a list bumps one reference count; an edit
// (with, append, insert, removeAt, moveItem) builds a new array of pointers and shares
// every element it did not change with the source list. Nothing is ever changed in
// place, so a list (and every element in it) may be held by any number of documents
// and views at once.
//
//   ImmutableList<PolicyModel> rules = cfg.policies;        // one refcount bump
//   auto edited = rules.with(3, rules[3].copyWith({.enabled = false}));
//   edited.sharesElementWith(rules, 0);                      // true: untouched element
//   for (const PolicyModel& p : edited) { ... }

#include <algorithm>
#include <compare>
#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace velmora {

template <class T>
class ImmutableList {
 public:
  using value_type = T;
  using size_type = std::size_t;
  using ElementPtr = std::shared_ptr<const T>;

  // Random-access iterator over the elements; dereferences to const T&.
  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using iterator_concept = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = const T&;

    const_iterator() = default;
    explicit const_iterator(const ElementPtr* at) : at_(at) {}

    const T& operator*() const { return **at_; }
    const T* operator->() const { return at_->get(); }
    const T& operator[](difference_type n) const { return *at_[n]; }
    const_iterator& operator++() {
      ++at_;
      return *this;
    }
    const_iterator operator++(int) { return const_iterator(at_++); }
    const_iterator& operator--() {
      --at_;
      return *this;
    }
    const_iterator operator--(int) { return const_iterator(at_--); }
    const_iterator& operator+=(difference_type n) {
      at_ += n;
      return *this;
    }
    const_iterator& operator-=(difference_type n) {
      at_ -= n;
      return *this;
    }
    friend const_iterator operator+(const_iterator i, difference_type n) { return i += n; }
    friend const_iterator operator+(difference_type n, const_iterator i) { return i += n; }
    friend const_iterator operator-(const_iterator i, difference_type n) { return i -= n; }
    friend difference_type operator-(const_iterator a, const_iterator b) { return a.at_ - b.at_; }
    friend bool operator==(const_iterator a, const_iterator b) { return a.at_ == b.at_; }
    friend auto operator<=>(const_iterator a, const_iterator b) { return a.at_ <=> b.at_; }

   private:
    const ElementPtr* at_ = nullptr;
  };
  using iterator = const_iterator;

  ImmutableList() = default;
  // Implicit, so that a built vector can be handed wherever a list is expected.
  ImmutableList(std::vector<T> items) {  // NOLINT(google-explicit-constructor)
    if (items.empty()) return;
    auto ptrs = std::make_shared<std::vector<ElementPtr>>();
    ptrs->reserve(items.size());
    for (T& item : items)
      ptrs->push_back(std::make_shared<const T>(std::move(item)));
    items_ = std::move(ptrs);
  }
  ImmutableList(std::initializer_list<T> items) : ImmutableList(std::vector<T>(items)) {}

  // Builds a list around already shared elements (none may be null); used by readers and
  // by editors that rearrange the elements of another list without copying them.
  static ImmutableList fromShared(std::vector<ElementPtr> elements) {
    ImmutableList list;
    if (!elements.empty()) {
      list.items_ = std::make_shared<const std::vector<ElementPtr>>(std::move(elements));
    }
    return list;
  }

  size_type size() const { return items_ ? items_->size() : 0; }
  bool empty() const { return size() == 0; }

  const T& operator[](size_type i) const { return *(*items_)[i]; }
  const T& at(size_type i) const {
    checkIndex(i, size());
    return (*this)[i];
  }
  const T& front() const { return at(0); }
  const T& back() const { return at(size() - 1); }

  const_iterator begin() const { return const_iterator(items_ ? items_->data() : nullptr); }
  const_iterator end() const { return begin() + static_cast<std::ptrdiff_t>(size()); }
  const_iterator cbegin() const { return begin(); }
  const_iterator cend() const { return end(); }

  // The shared element at i, for sharing it in another list.
  const ElementPtr& shared(size_type i) const {
    checkIndex(i, size());
    return (*items_)[i];
  }
  // The shared element pointers, in order.
  std::vector<ElementPtr> sharedElements() const {
    return items_ ? *items_ : std::vector<ElementPtr>{};
  }

  // A list with element i replaced.
  ImmutableList with(size_type i, T value) const {
    checkIndex(i, size());
    auto ptrs = sharedElements();
    ptrs[i] = std::make_shared<const T>(std::move(value));
    return fromShared(std::move(ptrs));
  }
  ImmutableList append(T value) const { return insert(size(), std::move(value)); }
  // A list with value inserted before position i (i == size() appends).
  ImmutableList insert(size_type i, T value) const {
    checkIndex(i, size() + 1);
    std::vector<ElementPtr> ptrs;
    ptrs.reserve(size() + 1);
    if (items_) ptrs.assign(items_->begin(), items_->begin() + static_cast<std::ptrdiff_t>(i));
    ptrs.push_back(std::make_shared<const T>(std::move(value)));
    if (items_)
      ptrs.insert(ptrs.end(), items_->begin() + static_cast<std::ptrdiff_t>(i), items_->end());
    return fromShared(std::move(ptrs));
  }
  ImmutableList removeAt(size_type i) const {
    checkIndex(i, size());
    auto ptrs = sharedElements();
    ptrs.erase(ptrs.begin() + static_cast<std::ptrdiff_t>(i));
    return fromShared(std::move(ptrs));
  }
  // A list with the element at `from` taken out and put back at index `to` of the result
  // (so moveItem(0, size() - 1) moves the first element to the end).
  ImmutableList moveItem(size_type from, size_type to) const {
    checkIndex(from, size());
    checkIndex(to, size());
    auto ptrs = sharedElements();
    auto first = ptrs.begin();
    if (from < to) {
      std::rotate(first + static_cast<std::ptrdiff_t>(from),
                  first + static_cast<std::ptrdiff_t>(from) + 1,
                  first + static_cast<std::ptrdiff_t>(to) + 1);
    } else if (to < from) {
      std::rotate(first + static_cast<std::ptrdiff_t>(to),
                  first + static_cast<std::ptrdiff_t>(from),
                  first + static_cast<std::ptrdiff_t>(from) + 1);
    }
    return fromShared(std::move(ptrs));
  }

  // Copies of the elements, for an editor that builds a new list by hand.
  std::vector<T> toVector() const { return std::vector<T>(begin(), end()); }

  // True when element i of this list and of `other` is the very same shared object.
  bool sharesElementWith(const ImmutableList& other, size_type i) const {
    return i < size() && i < other.size() && (*items_)[i] == (*other.items_)[i];
  }
  // True when both lists share one array of elements (copies of one another).
  bool sharesStorageWith(const ImmutableList& other) const { return items_ == other.items_; }

  // Element-wise equality, for element types that have ==.
  friend bool operator==(const ImmutableList& a,
                         const ImmutableList& b) requires std::equality_comparable<T> {
    if (a.items_ == b.items_) return true;
    if (a.size() != b.size()) return false;
    for (size_type i = 0; i < a.size(); ++i) {
      const ElementPtr& x = (*a.items_)[i];
      const ElementPtr& y = (*b.items_)[i];
      if (x != y && !(*x == *y)) return false;
    }
    return true;
  }

 private:
  static void checkIndex(size_type i, size_type limit) {
    if (i >= limit) throw std::out_of_range("ImmutableList index out of range");
  }

  // Null for an empty list, so empty lists cost nothing.
  std::shared_ptr<const std::vector<ElementPtr>> items_;
};

}  // namespace velmora
