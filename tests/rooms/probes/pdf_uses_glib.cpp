// The room that links HarfBuzz, whose flags name GLib, including GLib.
#include <glib.h>
