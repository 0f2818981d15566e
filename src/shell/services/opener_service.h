// The "opener" shell service: opens URLs with the system (the browser for web links), shows files in
// the file manager, and takes link clicks out of the pages: a plain left click on a link whose
// target is "_blank", or any left click with Control or Shift held, on an http, https, mailto or
// tel link that the page did not handle itself, opens the link with the system.
//
// Operations: open_url {url} → null (only URLs of the scope: mailto:, tel:, http:, https: and
// ms-settings:, which has no handler here and answers an error); reveal_item_in_dir {path} → null.
#pragma once

#include <memory>
#include <string>

#include "shell/services/service.h"

namespace tn::shell {

std::unique_ptr<Service> make_opener_service();

// The page script that routes qualifying link clicks to open_url.
const std::string& link_click_script();

}  // namespace tn::shell
