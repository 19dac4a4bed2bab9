// The settings room reaching up to the menu bar.
#include "core/menu/menu_ids.h"
