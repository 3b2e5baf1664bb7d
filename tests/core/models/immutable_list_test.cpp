// The immutable list: edits build new lists that share every untouched element.
#include "app/core/models/immutable_list.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using Strings = ImmutableList<std::string>;
using Texts = std::vector<std::string>;

TEST(ImmutableList, ReadsLikeAConstVector) {
  const Strings empty;
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(empty.size(), 0u);
  EXPECT_EQ(empty.begin(), empty.end());
  EXPECT_THROW(empty.front(), std::out_of_range);

  const Strings list{"a", "b", "c"};
  EXPECT_EQ(list.size(), 3u);
  EXPECT_EQ(list[1], "b");
  EXPECT_EQ(list.at(2), "c");
  EXPECT_EQ(list.front(), "a");
  EXPECT_EQ(list.back(), "c");
  EXPECT_THROW(list.at(3), std::out_of_range);
  std::string joined;
  for (const std::string& s : list)
    joined += s;
  EXPECT_EQ(joined, "abc");
  EXPECT_EQ(list.end() - list.begin(), 3);
  EXPECT_EQ(list.begin()[2], "c");
  EXPECT_EQ(list.toVector(), (Texts{"a", "b", "c"}));
  EXPECT_EQ(Strings(Texts{"a", "b", "c"}), list);
  EXPECT_NE(Strings({"a", "b"}), list);
}

TEST(ImmutableList, CopyIsOneSharedArray) {
  const Strings list{"a", "b"};
  const Strings copy = list;  // NOLINT(performance-unnecessary-copy-initialization)
  EXPECT_TRUE(copy.sharesStorageWith(list));
  EXPECT_EQ(&copy[0], &list[0]);
}

// Each edit: the result, and for each element of the result the index of the source
// element that it must share (-1 for a new element).
struct EditCase {
  const char* name;
  std::function<Strings(const Strings&)> edit;
  Texts expected;
  std::vector<int> sharedFrom;
};

TEST(ImmutableList, EditsShareEveryUntouchedElement) {
  const std::vector<EditCase> cases = {
      {"with",
       [](const Strings& l) { return l.with(1, "B"); },
       {"a", "B", "c", "d"},
       {0, -1, 2, 3}},
      {"append",
       [](const Strings& l) { return l.append("e"); },
       {"a", "b", "c", "d", "e"},
       {0, 1, 2, 3, -1}},
      {"insert front",
       [](const Strings& l) { return l.insert(0, "x"); },
       {"x", "a", "b", "c", "d"},
       {-1, 0, 1, 2, 3}},
      {"insert middle",
       [](const Strings& l) { return l.insert(2, "x"); },
       {"a", "b", "x", "c", "d"},
       {0, 1, -1, 2, 3}},
      {"insert at end",
       [](const Strings& l) { return l.insert(4, "x"); },
       {"a", "b", "c", "d", "x"},
       {0, 1, 2, 3, -1}},
      {"removeAt", [](const Strings& l) { return l.removeAt(1); }, {"a", "c", "d"}, {0, 2, 3}},
      {"move down",
       [](const Strings& l) { return l.moveItem(0, 2); },
       {"b", "c", "a", "d"},
       {1, 2, 0, 3}},
      {"move up",
       [](const Strings& l) { return l.moveItem(3, 1); },
       {"a", "d", "b", "c"},
       {0, 3, 1, 2}},
      {"move to end",
       [](const Strings& l) { return l.moveItem(0, 3); },
       {"b", "c", "d", "a"},
       {1, 2, 3, 0}},
      {"move in place",
       [](const Strings& l) { return l.moveItem(2, 2); },
       {"a", "b", "c", "d"},
       {0, 1, 2, 3}},
  };
  const Strings source{"a", "b", "c", "d"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Strings result = c.edit(source);
    EXPECT_EQ(result.toVector(), c.expected);
    for (std::size_t i = 0; i < result.size(); ++i) {
      const int from = c.sharedFrom[i];
      if (from >= 0) {
        EXPECT_EQ(&result[i], &source[static_cast<std::size_t>(from)]) << "element " << i;
      } else {
        for (const std::string& s : source)
          EXPECT_NE(&result[i], &s) << "element " << i;
      }
    }
    EXPECT_EQ(source.toVector(), (Texts{"a", "b", "c", "d"})) << "the source never changes";
  }
  EXPECT_TRUE(source.with(1, "B").sharesElementWith(source, 0));
  EXPECT_FALSE(source.with(1, "B").sharesElementWith(source, 1));
  EXPECT_FALSE(source.sharesElementWith(Strings{"a"}, 0)) << "equal but not shared";
}

TEST(ImmutableList, EditsOutOfRangeThrow) {
  const Strings list{"a", "b"};
  const std::vector<std::function<void()>> edits = {
      [&] { list.with(2, "x"); },   [&] { list.insert(3, "x"); }, [&] { list.removeAt(2); },
      [&] { list.moveItem(2, 0); }, [&] { list.moveItem(0, 2); }, [&] { Strings().removeAt(0); },
  };
  for (std::size_t i = 0; i < edits.size(); ++i) {
    EXPECT_THROW(edits[i](), std::out_of_range) << "edit " << i;
  }
  EXPECT_EQ(Strings().append("x").toVector(), Texts{"x"});
}

TEST(ImmutableList, FromSharedKeepsTheGivenElements) {
  const Strings list{"a", "b", "c"};
  auto reversed = Strings::fromShared({list.shared(2), list.shared(1), list.shared(0)});
  EXPECT_EQ(reversed.toVector(), (Texts{"c", "b", "a"}));
  EXPECT_EQ(&reversed[0], &list[2]);
}

}  // namespace
}  // namespace velmora
