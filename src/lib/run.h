// Builds the application and runs it until the process exits.
#pragma once

namespace tn {

int run(int argc, char** argv);

}  // namespace tn
