#pragma once

namespace penrook::shell {

// Builds the application, runs its event loop and returns the process exit status.
int run_application(int argc, char** argv);

}  // namespace penrook::shell
