// The files room reaching up to the skill library.
#include "core/skills/new_skill.h"
