// Test automation only: echoes values and bytes and streams numbered channel messages, so that the
// IPC transport can be tested and measured in the real program. Registered only with --automation.
#pragma once

#include <memory>

#include "shell/services/service.h"

namespace tn::shell {

inline constexpr const char* kIpcProbeService = "ipc-probe";

std::unique_ptr<Service> make_ipc_probe_service();

}  // namespace tn::shell
