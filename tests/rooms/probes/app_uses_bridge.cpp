// Start-up reaching up to the page bridge.
#include "core/bridge/arguments.h"
