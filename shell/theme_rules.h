#pragma once
// The part of the toolkit's theme that the window's first frame needs. The toolkit's whole
// theme takes about as long to read as the rest of the start together; the window shows its
// first frame with only the rules that can reach the widgets it has, and reads the whole
// theme right after that frame. Plain functions on text, without a display.
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace velmora::shell {

// What a tree of style nodes has: the names of its nodes and the classes on them.
struct StyleTree {
  std::set<std::string, std::less<>> names;
  std::set<std::string, std::less<>> classes;
};

// The names and classes in a printed style tree (the toolkit's gtk_style_context_to_string
// with GTK_STYLE_CONTEXT_PRINT_RECURSE): each line is a node, "name.class.class:state",
// in brackets when the node is hidden.
StyleTree styleTreeOf(std::string_view printedTree);

// The rules of the theme style sheet `css` that can match a node of `tree`, in their order.
// A selector is left out when one of its compounds names a node or a class that is not in
// the tree (what stands inside ":not(...)" does not count); states are not looked at.
// Colour definitions and "@" blocks are kept whole. Relative "url(...)" references are made
// absolute on `baseUri`, the folder the sheet came from. Nothing when the sheet is not in
// the form the toolkit's themes are written in (unbalanced braces, a rule without a block):
// the caller then reads the whole theme.
std::optional<std::string> themeRulesFor(std::string_view css, const StyleTree& tree,
                                         std::string_view baseUri);

}  // namespace velmora::shell
