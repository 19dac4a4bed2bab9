// The core including GLib.
#include <glib.h>
