// The "dialog" shell service: the desktop's file choosers and message boxes, modal to the calling
// page's window. Each call answers when the user closes the dialog.
//
// Operations: open {options:{title?, defaultPath?, directory?, multiple?, filters?:[{name,
// extensions}]}} → null (cancelled) | string | string[] (multiple); save {options:{title?,
// defaultPath?, filters?}} → null | string; message {message, title?, kind?: "info"|"warning"|
// "error", okLabel?} → null.
#pragma once

#include <memory>

#include "shell/services/service.h"

namespace tn::shell {

std::unique_ptr<Service> make_dialog_service();

}  // namespace tn::shell
