// Whose page is it: the origin of a page's address, compared whole (scheme, host and port), so a
// look-alike such as "app://localhost.example" is somebody else's page.
#pragma once

#include <string>

namespace tn::shell {

inline constexpr const char* kAppOrigin = "app://localhost";

// "scheme://host[:port]" of `uri`; empty when it does not parse.
std::string page_origin_of(const std::string& uri);

// True for the origin the program serves its own pages from.
bool is_app_page_origin(const std::string& origin);

}  // namespace tn::shell
