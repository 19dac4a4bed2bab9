// One room reaching across to another on its floor.
#include "core/pdf/printed_pdf.h"
