// Registers the program with the desktop as the handler of its URL schemes: a desktop entry in
// $XDG_DATA_HOME/applications naming this binary, made the default for each
// x-scheme-handler/<scheme>. The desktop then opens such a link by starting the program with it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "common/expected.h"

namespace tn::shell {

struct SchemeRegistration {
  std::string identifier;            // desktop id without ".desktop"
  std::string product_name;
  std::filesystem::path executable;  // absolute
  std::vector<std::string> schemes;
};

// The desktop entry's text.
std::string scheme_handler_entry(const SchemeRegistration& registration);

// Writes the entry (only when it changed) and makes it the default handler of every scheme.
Status register_scheme_handler(const SchemeRegistration& registration);

}  // namespace tn::shell
