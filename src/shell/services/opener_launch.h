// Hands a URL to the desktop: the default handler of its scheme, or, when the environment setting
// TN_OPENER_COMMAND names a program, that program with the URL as its only argument (no shell is
// involved). Tests use the setting to observe what would be opened.
#pragma once

#include <string>

#include "common/expected.h"

namespace tn::shell {

tn::Status launch_external(const std::string& uri);

}  // namespace tn::shell
