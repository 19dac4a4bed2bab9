// The core including the toolkit.
#include <gtk/gtk.h>
