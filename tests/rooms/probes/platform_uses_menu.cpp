// The platform seam reaching up to the menu bar, which it only declares.
#include "core/menu/menu_model.h"
