// The top room of the core reaching into the shell.
#include "shell/app/application.h"
