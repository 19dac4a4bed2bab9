// Which addresses count as the program's own pages: they alone are shown in a web
// view and may reach the native part through the bridge.
#include "core/bridge/app_uri.h"

#include <gtest/gtest.h>

namespace penrook {
namespace {

TEST(AppUri, OnlyPagesOfTheAppOriginCount) {
  struct Case {
    const char* uri;
    bool ours;
  };
  const Case cases[] = {
      {"penrook://app/index.html", true},
      {"penrook://app/", true},
      {"penrook://app/settings.html?x#y", true},
      {"penrook://app", false},
      {"penrook://application/index.html", false},
      {"penrook://app.example/index.html", false},
      {"penrook://app@evil/index.html", false},
      {"penrook://other/app/index.html", false},
      {"https://penrook.app/", false},
      {"file:///app/index.html", false},
      {"about:blank", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_app_uri(c.uri), c.ours) << c.uri;
  EXPECT_FALSE(is_app_uri(nullptr));
}

}  // namespace
}  // namespace penrook
