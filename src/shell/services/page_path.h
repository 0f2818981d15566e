// A path a page named, checked against the file scope, for the services that open files for the
// pages (fs, image). A refusal names only the path as the page gave it: it never tells where a link
// points or whether something exists outside the allowed folders. Why it was refused goes to the
// program's log.
#pragma once

#include <string>
#include <string_view>

#include "common/expected.h"
#include "config/permission_path_scope.h"

namespace tn::shell {

// The one refusal text: `the path "<path>" is outside the folders the pages may read`.
std::string page_path_refusal(std::string_view path);

// The normalised path to act on, or page_path_refusal(path). A refusal is also logged as one line
// on standard error, tagged "[<log_tag>] ", with the resolved target.
Expected<std::string> resolve_page_path(const config::ScopeValues& scopes, std::string_view path,
                                        const config::UserDirs& dirs, config::FinalLink final_link,
                                        std::string_view log_tag);

}  // namespace tn::shell
