// The ground floor reaching up to the files room.
#include "core/files/file_io.h"
