// The "deep-link" shell service: links with the program's URL schemes that opened the program.
// On Linux the desktop opens such a link by starting the program with the link as an argument; the
// first start keeps its own links, and a later start hands its arguments to the running program
// (the single-instance callback), which passes them here.
//
// Operations: get_current {} → string[] | null. Event "deep-link://new-url" with the list of URLs
// each time links arrive from a later start.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "shell/services/service.h"

namespace tn::shell {

inline constexpr const char* kDeepLinkEvent = "deep-link://new-url";

class DeepLinkService : public Service {
 public:
  // Keeps the links among `args` as the current links and announces them to every window.
  // Arguments that are not links with one of the schemes are ignored; without any link nothing
  // changes. Callable from any thread.
  virtual void handle_arguments(ShellContext& shell, const std::vector<std::string>& args) = 0;
};

// `schemes`: the registered URL schemes; `first_start_args`: this start's own arguments.
std::unique_ptr<DeepLinkService> make_deep_link_service(std::vector<std::string> schemes,
                                                        const std::vector<std::string>& first_start_args);

// The arguments that are links with one of `schemes` (compared without regard to case), in order.
std::vector<std::string> deep_links_in(const std::vector<std::string>& args, const std::vector<std::string>& schemes);

}  // namespace tn::shell
