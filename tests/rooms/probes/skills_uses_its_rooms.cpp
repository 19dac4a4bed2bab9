// The skill library with every room it may use.
#include "core/base/result.h"
#include "core/files/file_io.h"
#include "core/frontmatter/skill_frontmatter.h"
#include "core/platform/shell.h"
#include "core/settings/settings.h"
#include "core/skills/new_skill.h"
