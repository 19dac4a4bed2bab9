// The skill library reaching up to start-up.
#include "core/app/command_line.h"
