#include "core/base/path_join.h"

#include <gtest/gtest.h>

namespace penrook {
namespace {

TEST(PathJoin, OneSlashBetweenFolderAndName) {
  const struct {
    const char* folder;
    const char* name;
    const char* joined;
  } cases[] = {
      {"/skills", "a", "/skills/a"},
      {"/skills/", "a", "/skills/a"},
      {"/", "a", "/a"},
      {"", "a", "a"},               // no folder: the name alone
      {"/skills", "", "/skills/"},  // no name: the folder as a folder
      {"", "", ""},
      {"rel", "b/c", "rel/b/c"},         // relative stays relative
      {"/skills//", "a", "/skills//a"},  // written as given, not normalised
      {"/x", "../y", "/x/../y"},
      {"/\xE6\x97\xA5", "\xFF", "/\xE6\x97\xA5/\xFF"},  // bytes, not text
  };
  for (const auto& c : cases)
    EXPECT_EQ(join_path(c.folder, c.name), c.joined) << c.folder << " + " << c.name;
}

}  // namespace
}  // namespace penrook
