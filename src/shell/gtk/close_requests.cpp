// The close request and terminate requests.
//
// A window's close button (delete-event), Ctrl+W and the window service's `close` ask the window's
// page first: when the page listens for "window://close-requested" it receives
// {"reason": "close-button" | "shortcut" | "page" | "terminate"} and the window stays; the page
// decides (e.g. saves, then calls the window service's `destroy` or the process service's `exit`).
// A page that does not listen gets the default: closing "main" ends the program through exit(), so
// services flush; any other window (the floating widget) only hides. It is the one window left
// while the main window is handed over to it, so one keystroke must never lose it for good; the
// window service's `destroy` still removes it.
//
// Terminate requests (SIGTERM, SIGINT, SIGHUP, Ctrl+Q, the desktop session ending) become a close
// request to the main window, so that a running recording gets its chance to be saved. The process
// then ends at the latest after terminate_wait(): the page's own quit flow waits up to 30 s for the
// recorder, and this bound is a little longer so the page finishes first.
#include <glib-unix.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "shell/gtk/shell_impl.h"

namespace tn::shell {

namespace {

constexpr std::chrono::milliseconds kTerminateWait{35000};
// After the bound, the exit runs on the main loop; if that loop is stuck, the process ends anyway.
constexpr std::chrono::milliseconds kStuckLoopGrace{10000};

gboolean on_terminate_signal(gpointer data) {
  auto* shell = static_cast<ShellImpl*>(data);
  shell->request_terminate("terminate signal");
  return G_SOURCE_CONTINUE;
}

}  // namespace

std::chrono::milliseconds ShellImpl::terminate_wait() const {
  // Tests shorten the bound; only honoured when the program runs under test automation.
  if (options_.automation) {
    if (const char* text = std::getenv("TN_TERMINATE_WAIT_MS"); text != nullptr && *text != '\0') {
      char* end = nullptr;
      const long ms = std::strtol(text, &end, 10);
      if (end != nullptr && *end == '\0' && ms > 0) return std::chrono::milliseconds(ms);
    }
  }
  return kTerminateWait;
}

void ShellImpl::request_close(ShellWindow& w, CloseReason reason) {
  if (w.destroyed) return;
  if (w.page_listens.count("window://close-requested") != 0) {
    emit_event("window://close-requested", {{"reason", close_reason_name(reason)}}, w.label, "native");
    return;
  }
  if (w.label != "main") {
    gtk_widget_hide(w.window);
    return;
  }
  destroy_window(w);
}

void ShellImpl::destroy_window(ShellWindow& w) {
  if (w.destroyed) return;
  if (w.label == "main") {
    exit(0);
    return;
  }
  w.destroyed = true;
  end_page(w);
  w.page_listens.clear();
  gtk_widget_destroy(w.window);
}

void ShellImpl::request_terminate(const std::string& why) {
  ShellWindow* main = window("main");
  if (main == nullptr) {
    std::fprintf(stderr, "[shell] %s: no main window, exiting\n", why.c_str());
    exit(0);
    return;
  }
  if (!terminate_armed_) {
    terminate_armed_ = true;
    const auto wait = terminate_wait();
    std::fprintf(stderr, "[shell] %s: asking the main window to close (the program ends within %lld ms)\n", why.c_str(),
                 static_cast<long long>(wait.count()));
    // Measured from the first request: later requests re-ask the page but never extend the bound.
    std::thread([this, wait] {
      std::this_thread::sleep_for(wait);
      post_to_main([this] {
        std::fprintf(stderr, "[shell] the main window did not end the program in time, exiting\n");
        exit(0);
      });
      std::this_thread::sleep_for(kStuckLoopGrace);
      std::fprintf(stderr, "[shell] the main loop did not answer, exiting\n");
      std::fflush(stderr);
      _exit(0);
    }).detach();
  } else {
    std::fprintf(stderr, "[shell] %s: asking the main window again\n", why.c_str());
  }
  request_close(*main, CloseReason::kTerminate);
}

void ShellImpl::install_terminate_sources() {
  g_unix_signal_add(SIGTERM, on_terminate_signal, this);
  g_unix_signal_add(SIGINT, on_terminate_signal, this);
  g_unix_signal_add(SIGHUP, on_terminate_signal, this);
  // The desktop session ending: hold the logout back while the page saves (the inhibition ends
  // with the process).
  g_object_set(app_, "register-session", TRUE, nullptr);
  g_signal_connect(app_, "query-end", G_CALLBACK(+[](GtkApplication* app, gpointer data) {
                     auto* shell = static_cast<ShellImpl*>(data);
                     ShellWindow* main = shell->window("main");
                     gtk_application_inhibit(app, main ? GTK_WINDOW(main->window) : nullptr,
                                             GTK_APPLICATION_INHIBIT_LOGOUT, "Saving the recording before quitting");
                     shell->request_terminate("the desktop session is ending");
                   }),
                   this);
}

}  // namespace tn::shell
