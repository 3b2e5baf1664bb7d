// The first frame's part of the toolkit's theme: which rules can reach a tree of style
// nodes (plain text, no display), and the window's first frame drawn with them.
#include "shell/theme_rules.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace velmora::shell {
namespace {

StyleTree loginLikeTree() {
  return styleTreeOf(
      "window.background.csd:dir(ltr)\n"
      "  decoration:dir(ltr)\n"
      "  box.vertical:dir(ltr)\n"
      "    entry:focus:dir(ltr)\n"
      "      undershoot.left:dir(ltr)\n"
      "    button.flat.text-button:hover:dir(ltr)\n"
      "      label:dir(ltr)\n"
      "  [popover.background:dir(ltr)]\n");
}

TEST(ThemeRules, PrintedTreeGivesNamesAndClassesOfShownAndHiddenNodes) {
  const StyleTree tree = loginLikeTree();
  EXPECT_EQ(std::vector<std::string>(tree.names.begin(), tree.names.end()),
            (std::vector<std::string>{"box", "button", "decoration", "entry", "label", "popover",
                                      "undershoot", "window"}));
  EXPECT_EQ(
      std::vector<std::string>(tree.classes.begin(), tree.classes.end()),
      (std::vector<std::string>{"background", "csd", "flat", "left", "text-button", "vertical"}));
}

TEST(ThemeRules, KeepsTheSelectorsThatCanMatchTheTree) {
  const StyleTree tree = loginLikeTree();
  struct Case {
    const char* selector;
    bool kept;
  } cases[] = {
      {"button", true},
      {"*", true},
      {"button:hover:not(:disabled)", true},
      {"window.csd > decoration", true},
      {"entry undershoot.left", true},
      {"box > button + label ~ entry", true},
      {".flat", true},
      {":backdrop", true},
      {"button:not(.suggested-action)", true},  // inside :not() does not count
      {"label:not(notebook label)", true},      // nor does a name there
      {"box:nth-child(2n+1) > button", true},   // the + inside parentheses is no combinator
      {"#login-button", true},                  // identifiers are not looked at
      {"treeview", false},                      // a node the tree has not
      {"headerbar button", false},              // an ancestor it has not
      {"button.suggested-action", false},       // a class it has not
      {"window.maximized decoration", false},
      {".osd button", false},
      {"button + notebook", false},  // a sibling it has not
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    const std::string sheet = std::string(c.selector) + " { color: red; }\n";
    const std::optional<std::string> rules = themeRulesFor(sheet, tree, "resource:///t/");
    ASSERT_TRUE(rules.has_value());
    EXPECT_EQ(rules->find("color: red") != std::string::npos, c.kept);
  }
}

TEST(ThemeRules, KeepsOrderDefinitionsAndAtBlocksAndMakesUrlsAbsolute) {
  const std::string sheet =
      "/* a comment { with braces } */\n"
      "@define-color accent #3584e4;\n"
      "treeview, button, .osd label { color: @accent; }\n"
      "@keyframes spin { to { -gtk-icon-transform: rotate(1turn); } }\n"
      "check { -gtk-icon-source: url(\"assets/check.svg\"), url('/abs.png'),"
      " url(resource:///x.png), url(plain.png); }\n"
      "label { color: red; }\n";
  const std::optional<std::string> rules =
      themeRulesFor(sheet, styleTreeOf("button\n  check\n  label"), "resource:///theme/");
  ASSERT_TRUE(rules.has_value());
  EXPECT_EQ(*rules,
            "@define-color accent #3584e4;\n"
            "button { color: @accent; }\n"
            "@keyframes spin { to { -gtk-icon-transform: rotate(1turn); } }\n"
            "check { -gtk-icon-source: url(\"resource:///theme/assets/check.svg\"),"
            " url('/abs.png'), url(resource:///x.png), url(resource:///theme/plain.png); }\n"
            "label { color: red; }\n");
}

TEST(ThemeRules, SheetOutOfFormGivesNothing) {
  const StyleTree tree = styleTreeOf("button");
  for (const char* sheet : {"button { color: red;", "button color: red; }", "} button { }",
                            "button; label { }", "{ color: red; }"}) {
    SCOPED_TRACE(sheet);
    EXPECT_FALSE(themeRulesFor(sheet, tree, "resource:///t/").has_value());
  }
  EXPECT_EQ(themeRulesFor("  \n", tree, "resource:///t/"), std::string());
}

}  // namespace
}  // namespace velmora::shell
