/*
 * Table test of to_gtk_accelerator: modifier names become GTK's bracketed ones, a letter key turns
 * to lower case, the comma gets its key name, and an empty text, a missing key or an unknown
 * modifier or key gives no value.
 */
#include "core/menu/accelerator.h"

#include <gtest/gtest.h>

namespace penrook {
namespace {

struct Case {
  const char* text;
  const char* gtk;  // nullptr: no shortcut
};

TEST(Accelerator, TextToGtkForm) {
  const Case cases[] = {
      {"CmdOrCtrl+N", "<Primary>n"},
      {"CmdOrCtrl+Shift+S", "<Primary><Shift>s"},
      {"CmdOrCtrl+Shift+P", "<Primary><Shift>p"},
      {"CmdOrCtrl+,", "<Primary>comma"},
      {"F11", "F11"},
      {"Ctrl+Alt+1", "<Control><Alt>1"},
      {"", nullptr},
      {"CmdOrCtrl+", nullptr},
      {"Hyper+K", nullptr},
      {"CmdOrCtrl+Shift+Enterish", nullptr},
      {"F25", nullptr},
  };
  for (const auto& c : cases) {
    auto got = to_gtk_accelerator(c.text);
    if (c.gtk == nullptr) {
      EXPECT_FALSE(got.has_value()) << c.text;
    } else {
      // Fatal on purpose, since the next line dereferences the optional.
      ASSERT_TRUE(got.has_value()) << c.text;
      EXPECT_EQ(*got, c.gtk) << c.text;
    }
  }
}

}  // namespace
}  // namespace penrook
