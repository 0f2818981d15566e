/*
 * Runs pages' HTTP requests through libcurl, with a multi handle for each hop so that a waiting
 * transfer can be woken and cancelled. fetch checks the URL against the page's scope, stores a
 * Transfer under a new id, answers that id at once and performs the request on the blocking pool.
 * fetch_send later waits for the status and headers, fetch_read_body for the body, and
 * fetch_cancel drops the transfer. Redirects are followed here one hop at a time, each target
 * checked against the scope. When a page ends, its transfers are cancelled and forgotten.
 */
#include "shell/services/http_service.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "config/permission_url_scope.h"
#include "shell/shell_context.h"

namespace tn::shell {

namespace {

using nlohmann::json;
using HeaderList = std::vector<std::pair<std::string, std::string>>;

// Twenty redirects are followed; a 21st redirect answer fails the request.
constexpr int kMaxRedirects = 20;

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using Multi = std::unique_ptr<CURLM, MultiDeleter>;
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

std::string lower(std::string text) {
  for (auto& c : text) c = static_cast<char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
  return text;
}

// Method and header names must be tokens of letters, digits and these symbols; "X-Id" passes, and
// "X Id" fails on the space.
bool is_token(const std::string& text) {
  if (text.empty()) return false;
  for (unsigned char c : text) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
    if (!ok) return false;
  }
  return true;
}

// Control characters other than tab, and DEL, are refused, which keeps CR and LF out so a value
// cannot begin a new header line.
bool is_header_value(const std::string& text) {
  for (unsigned char c : text) {
    if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
  }
  return true;
}

struct Request {
  std::string method;
  std::string url;
  HeaderList headers;
  Bytes body;
  bool has_body = false;
  std::optional<long> connect_timeout_ms;
  // Both limits are overwritten from the service options in fetch before the request starts.
  std::chrono::milliseconds stall_limit{kDefaultStallLimit};
  std::chrono::milliseconds answer_limit{kDefaultAnswerLimit};
};

struct Response {
  long status = 0;
  std::string status_text;
  std::string url;
  HeaderList headers;
  Bytes body;
};

Expected<Request> parse_request(const ServiceCall& call) {
  auto config = call.args.find("clientConfig");
  if (config == call.args.end() || !config->is_object()) return unexpected(std::string("missing `clientConfig`"));
  Request r;
  auto url = config->find("url");
  if (url == config->end() || !url->is_string()) return unexpected(std::string("missing `clientConfig.url`"));
  r.url = url->get<std::string>();
  r.method = "GET";
  if (auto m = config->find("method"); m != config->end() && !m->is_null()) {
    if (!m->is_string() || !is_token(m->get<std::string>())) return unexpected(std::string("invalid method"));
    r.method = m->get<std::string>();
    // The method is uppercased, so "post" becomes POST and matches the later checks for POST, PUT
    // and PATCH.
    for (auto& c : r.method) c = static_cast<char>((c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c);
  }
  if (auto h = config->find("headers"); h != config->end() && !h->is_null()) {
    if (!h->is_array()) return unexpected(std::string("`clientConfig.headers` must be a list of [name, value]"));
    for (const auto& pair : *h) {
      if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
        return unexpected(std::string("`clientConfig.headers` must be a list of [name, value]"));
      }
      const auto name = pair[0].get<std::string>();
      const auto value = pair[1].get<std::string>();
      if (!is_token(name)) return unexpected("invalid header name \"" + name + "\"");
      if (!is_header_value(value)) return unexpected("invalid value for header \"" + name + "\"");
      r.headers.emplace_back(name, value);
    }
  }
  if (auto t = config->find("connectTimeout"); t != config->end() && !t->is_null()) {
    if (!t->is_number() || t->get<double>() < 0) return unexpected(std::string("invalid `connectTimeout`"));
    // Fractions are dropped, so 1500.9 becomes 1500 ms.
    r.connect_timeout_ms = static_cast<long>(t->get<double>());
  }
  if (call.has_body) {
    r.body = call.body;
    r.has_body = true;
  }
  return r;
}

bool has_header(const HeaderList& headers, const std::string& lower_name) {
  for (const auto& [n, v] : headers) {
    if (lower(n) == lower_name) return true;
  }
  return false;
}

void drop_headers(HeaderList& headers, std::initializer_list<const char*> lower_names) {
  std::erase_if(headers, [&](const auto& h) {
    const auto n = lower(h.first);
    for (const char* name : lower_names) {
      if (n == name) return true;
    }
    return false;
  });
}

// An unparsable URL gives an empty string; otherwise scheme and host, then a colon and the port
// when the URL names one.
std::string origin_of(const std::string& url) {
  auto parsed = config::parse_url(url);
  if (!parsed) return {};
  return parsed->scheme + "://" + parsed->host + ":" + (parsed->port ? std::to_string(*parsed->port) : "");
}

// One request and what became of it. The transfer runs on the blocking pool; the page's later
// calls wait for it through `when_done`. It belongs to the page that asked for it: once that page
// has gone (reloaded, crashed, its window closed) nobody will read it, and it ends.
class Transfer {
 public:
  using Done = std::function<void(const Expected<Response>&)>;

  explicit Transfer(PageRef page) : page_(std::move(page)) {}

  const PageRef& page() const { return page_; }

  // With the result already there the callback runs at once, outside the lock, so it may call back
  // into the transfer; otherwise it waits in waiting_ for finish.
  void when_done(Done fn) {
    std::unique_lock lock(mutex_);
    if (!result_) {
      waiting_.push_back(std::move(fn));
      return;
    }
    lock.unlock();
    fn(*result_);
  }

  // Only the first result counts; callbacks are taken under the lock and run after it is released,
  // each seeing the same stored result.
  void finish(Expected<Response> result) {
    std::vector<Done> waiting;
    {
      std::lock_guard lock(mutex_);
      if (result_) return;
      result_ = std::move(result);
      waiting.swap(waiting_);
    }
    for (auto& fn : waiting) fn(*result_);
  }

  // The answer body, once; empty after it was taken.
  std::optional<Bytes> take_body() {
    std::lock_guard lock(mutex_);
    if (!result_ || !*result_) return std::nullopt;
    // Leaves an empty body behind, so a second call gets empty Bytes rather than the body again.
    return std::exchange((*result_)->body, Bytes());
  }

  void cancel(std::string why = "the request was cancelled") {
    std::lock_guard lock(mutex_);
    // The first reason wins; a later cancel with another reason keeps the earlier one.
    if (!cancelled_) cancel_reason_ = std::move(why);
    cancelled_ = true;
    // curl_multi_wakeup makes a blocked curl_multi_poll return, so the loop in perform_once sees
    // the flag without waiting out its poll time.
    if (multi_ != nullptr) curl_multi_wakeup(multi_);
  }
  // Read without the mutex, since the flag is atomic; perform_once checks it each round.
  bool cancelled() const { return cancelled_; }
  std::string cancel_reason() {
    std::lock_guard lock(mutex_);
    return cancel_reason_;
  }

  // Set while a hop is running and cleared before its multi handle is freed, under the mutex, so
  // cancel never wakes a freed handle.
  void set_multi(CURLM* multi) {
    std::lock_guard lock(mutex_);
    multi_ = multi;
  }

 private:
  std::mutex mutex_;
  std::optional<Expected<Response>> result_;
  std::vector<Done> waiting_;
  std::atomic<bool> cancelled_{false};
  std::string cancel_reason_;
  CURLM* multi_ = nullptr;
  PageRef page_;
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* body = static_cast<Bytes*>(user);
  // Appends each piece libcurl delivers; returning the full count tells libcurl all of it was
  // taken.
  body->insert(body->end(), reinterpret_cast<std::uint8_t*>(data),
               reinterpret_cast<std::uint8_t*>(data) + size * count);
  return size * count;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* response = static_cast<Response*>(user);
  // libcurl calls this once for each header line, the status line included, with its CR LF, which
  // is stripped below.
  std::string line(data, size * count);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  if (line.rfind("HTTP/", 0) == 0) {
    // A new status line (an interim 1xx or a proxy's answer came before): start over.
    response->headers.clear();
    response->status_text.clear();
    const auto first = line.find(' ');
    const auto second = first == std::string::npos ? std::string::npos : line.find(' ', first + 1);
    // Takes the text after the second space: "HTTP/1.1 404 Not Found" gives "Not Found", and a
    // line with one space leaves it empty.
    if (second != std::string::npos) response->status_text = line.substr(second + 1);
    return size * count;
  }
  const auto colon = line.find(':');
  if (colon != std::string::npos && colon > 0) {
    std::string value = line.substr(colon + 1);
    const auto start = value.find_first_not_of(" \t");
    value = start == std::string::npos ? std::string() : value.substr(start);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
    // Names are lowercased and values trimmed; lines with no colon, such as the empty line ending
    // the headers, are skipped.
    response->headers.emplace_back(lower(line.substr(0, colon)), value);
  }
  return size * count;
}

// Bytes of the request body sent and of the answer received so far, answer headers included.
struct Progress {
  // Starts at -1 so the first measured value always differs and counts as movement.
  curl_off_t sent = -1;
  curl_off_t received = -1;
  bool operator==(const Progress&) const = default;
};

Progress progress_of(CURL* e) {
  curl_off_t up = 0;
  curl_off_t down = 0;
  long headers = 0;
  curl_easy_getinfo(e, CURLINFO_SIZE_UPLOAD_T, &up);
  curl_easy_getinfo(e, CURLINFO_SIZE_DOWNLOAD_T, &down);
  curl_easy_getinfo(e, CURLINFO_HEADER_SIZE, &headers);
  // Header bytes count as received, so headers that arrive before any body byte still count as
  // movement.
  return {up, down + headers};
}

struct Hop {
  Response response;
  std::string redirect_url;  // empty when the answer is not a redirect
};

// One request without following redirects.
Expected<Hop> perform_once(Transfer& transfer, const Request& request) {
  Easy easy(curl_easy_init());
  Multi multi(curl_multi_init());
  if (!easy || !multi) return unexpected(std::string("could not start the HTTP client"));
  CURL* e = easy.get();
  Hop hop;
  char error_text[CURL_ERROR_SIZE] = {0};

  curl_slist* raw_list = nullptr;
  for (const auto& [name, value] : request.headers) {
    // An empty value is passed as "Name;", the libcurl form for a header with no value; "Name:"
    // would remove the header instead.
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    raw_list = curl_slist_append(raw_list, line.c_str());
  }
  // libcurl's own defaults that a browser's fetch would not send.
  raw_list = curl_slist_append(raw_list, "Expect:");
  if (!has_header(request.headers, "content-type")) raw_list = curl_slist_append(raw_list, "Content-Type:");
  Slist headers(raw_list);

  curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
  // Only http and https are allowed, and libcurl does not follow redirects itself, so perform can
  // check each target against the scope.
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  // NOSIGNAL keeps libcurl from using signals for timeouts, which matters on a worker thread.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &hop.response.body);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &hop.response);
  if (request.connect_timeout_ms) curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, *request.connect_timeout_ms);

  // POST, PUT and PATCH always send a body, an empty one when the page gave none.
  const bool sends_body =
      request.has_body || request.method == "POST" || request.method == "PUT" || request.method == "PATCH";
  if (request.method == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else if (request.method == "GET" && !request.has_body) {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else {
    if (sends_body) {
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
      // An empty body passes "" with size 0 rather than the data pointer of an empty vector.
      curl_easy_setopt(e, CURLOPT_POSTFIELDS,
                       request.body.empty() ? "" : reinterpret_cast<const char*>(request.body.data()));
    }
    // CUSTOMREQUEST sets the method for every other case, DELETE and a GET with a body among them.
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }

  curl_multi_add_handle(multi.get(), e);
  transfer.set_multi(multi.get());
  int running = 1;
  std::optional<std::string> failure;
  // A transfer ends when no byte has moved either way for `stall_limit` (a connection that died
  // without a reset, a server that accepts and never answers): there is no bound on the whole
  // transfer, so a large upload on a slow line still finishes. Once the whole body is out, a
  // service may store it before it answers (a long recording): the first byte of its answer may
  // then take up to `answer_limit`.
  using Clock = std::chrono::steady_clock;
  const curl_off_t body_size = sends_body ? static_cast<curl_off_t>(request.body.size()) : 0;
  auto last_moved = Clock::now();
  Progress progress;
  while (running > 0) {
    if (transfer.cancelled()) {
      failure = transfer.cancel_reason();
      break;
    }
    if (CURLMcode mc = curl_multi_perform(multi.get(), &running); mc != CURLM_OK) {
      failure = curl_multi_strerror(mc);
      break;
    }
    if (running == 0) break;
    const auto now = Clock::now();
    if (const Progress current = progress_of(e); current != progress) {
      progress = current;
      last_moved = now;
    }
    // Awaiting an answer means the whole body has gone and no byte came back: a 10 MB upload with
    // sent at 10 MB and received 0 uses answer_limit, any other state uses stall_limit.
    const bool awaiting_answer = body_size > 0 && progress.sent >= body_size && progress.received == 0;
    const auto limit = awaiting_answer ? request.answer_limit : request.stall_limit;
    if (now - last_moved >= limit) {
      failure = awaiting_answer
                    ? "no answer came within " + std::to_string(limit.count()) +
                          " ms of sending the request; the request was given up"
                    : "no data moved for " + std::to_string(limit.count()) + " ms; the request was given up";
      break;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(last_moved + limit - now);
    // Polls until just past the limit, but for at most 1000 ms and at least 1: 250 ms left gives
    // 251, and 5 s left gives 1000.
    const int wait_ms = static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count() + 1, 1, 1000));
    if (CURLMcode mc = curl_multi_poll(multi.get(), nullptr, 0, wait_ms, nullptr); mc != CURLM_OK) {
      failure = curl_multi_strerror(mc);
      break;
    }
  }
  // Cleared before the multi handle is freed on return, so a late cancel does not wake it.
  transfer.set_multi(nullptr);
  if (!failure) {
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi.get(), &queued)) {
      if (msg->msg == CURLMSG_DONE && msg->data.result != CURLE_OK) {
        // libcurl's error buffer is more specific; the generic text for the code is used when the
        // buffer is empty.
        failure = error_text[0] ? std::string(error_text) : std::string(curl_easy_strerror(msg->data.result));
      }
    }
  }
  curl_multi_remove_handle(multi.get(), e);
  if (failure) return unexpected(*failure);

  // Response code, effective URL and redirect target are read after the handle left the multi; the
  // easy handle still holds them.
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &hop.response.status);
  const char* effective = nullptr;
  curl_easy_getinfo(e, CURLINFO_EFFECTIVE_URL, &effective);
  hop.response.url = effective ? effective : request.url;
  const char* redirect = nullptr;
  curl_easy_getinfo(e, CURLINFO_REDIRECT_URL, &redirect);
  const long s = hop.response.status;
  // libcurl reports a redirect URL even when it does not follow it; only these five codes count,
  // so a 300 or 304 with a Location header is returned as the answer.
  if (redirect != nullptr && (s == 301 || s == 302 || s == 303 || s == 307 || s == 308)) hop.redirect_url = redirect;
  return hop;
}

// The request with its redirects, each target checked against the scope.
Expected<Response> perform(Transfer& transfer, Request request, const config::ScopeValues& scopes) {
  for (int redirects = 0;; ++redirects) {
    auto hop = perform_once(transfer, request);
    if (!hop) return unexpected(hop.error());
    if (hop->redirect_url.empty()) return std::move(hop->response);
    if (redirects >= kMaxRedirects) return unexpected(std::string("too many redirects"));
    // Each target is checked before it is requested, so a redirect cannot leave the scope that the
    // first URL passed.
    if (auto allowed = config::check_url(scopes, hop->redirect_url); !allowed) {
      return unexpected("redirect refused: " + allowed.error());
    }
    const long s = hop->response.status;
    // 303 turns any method but HEAD into a GET with no body, and 301 or 302 does so only for POST;
    // the body's headers go with the body.
    if ((s == 303 && request.method != "HEAD") || ((s == 301 || s == 302) && request.method == "POST")) {
      request.method = "GET";
      request.body.clear();
      request.has_body = false;
      drop_headers(request.headers,
                   {"content-type", "content-length", "content-encoding", "content-language", "content-location"});
    }
    // Credentials are dropped when the origin changes and stay dropped for later hops, even ones
    // that return to the first origin.
    if (origin_of(hop->redirect_url) != origin_of(request.url)) {
      drop_headers(request.headers, {"authorization", "cookie", "proxy-authorization"});
    }
    request.url = hop->redirect_url;
  }
}

// Headers go out as [name, value] pairs in their order, duplicates kept, along with the id that
// fetch_read_body needs.
json response_meta(const Response& r, std::uint64_t rid) {
  json headers = json::array();
  for (const auto& [n, v] : r.headers) headers.push_back({n, v});
  return {{"status", r.status}, {"statusText", r.status_text}, {"url", r.url}, {"headers", headers}, {"rid", rid}};
}

// Maps request ids to transfers; ids start at 1 and each add takes the next one.
class Transfers {
 public:
  std::uint64_t add(std::shared_ptr<Transfer> t) {
    std::lock_guard lock(mutex_);
    const auto rid = next_++;
    map_[rid] = std::move(t);
    return rid;
  }
  std::shared_ptr<Transfer> find(std::uint64_t rid) {
    std::lock_guard lock(mutex_);
    auto it = map_.find(rid);
    return it == map_.end() ? nullptr : it->second;
  }
  std::shared_ptr<Transfer> take(std::uint64_t rid) {
    std::lock_guard lock(mutex_);
    auto it = map_.find(rid);
    if (it == map_.end()) return nullptr;
    auto t = std::move(it->second);
    map_.erase(it);
    return t;
  }
  // Ends and forgets the transfers of the pages of `window` before load `next_load`: nobody will
  // read them.
  void page_ended(const std::string& window, std::uint64_t next_load) {
    std::vector<std::shared_ptr<Transfer>> gone;
    {
      std::lock_guard lock(mutex_);
      std::erase_if(map_, [&](auto& entry) {
        const auto& page = entry.second->page();
        if (page.window != window || page.load >= next_load) return false;
        // Transfers are moved out under the lock and cancelled after it, since cancel takes each
        // transfer's own mutex.
        gone.push_back(std::move(entry.second));
        return true;
      });
    }
    for (auto& t : gone) t->cancel("the page that made the request has gone");
  }

 private:
  std::mutex mutex_;
  std::uint64_t next_ = 1;
  std::map<std::uint64_t, std::shared_ptr<Transfer>> map_;
};

class HttpService final : public Service {
 public:
  // libcurl is initialised before any transfer can start.
  explicit HttpService(HttpOptions options) : options_(options) { curl_global_init(CURL_GLOBAL_DEFAULT); }

  std::string name() const override { return "http"; }

  void on_page_ended(ShellContext&, const std::string& window_label, std::uint64_t next_load) override {
    transfers_->page_ended(window_label, next_load);
  }

  void call(ShellContext& shell, ServiceCall call) override {
    auto& responder = call.responder;
    if (call.operation == "fetch") return fetch(shell, std::move(call));
    auto rid_arg = call.args.find("rid");
    // Every operation but fetch needs a non-negative integer rid; a negative or fractional one
    // gets the missing error.
    if (rid_arg == call.args.end() || !rid_arg->is_number_unsigned()) {
      return responder->error("http." + call.operation + ": missing `rid`");
    }
    const auto rid = rid_arg->get<std::uint64_t>();
    const auto& op = call.operation;
    if (op == "fetch_cancel" || op == "fetch_cancel_body") {
      // Cancelling an unknown or already taken id still answers null.
      if (auto t = transfers_->take(rid)) t->cancel();
      return responder->ok_json(nullptr);
    }
    auto transfer = transfers_->find(rid);
    if (!transfer) return responder->error("http." + op + ": no request with rid " + std::to_string(rid));
    if (op == "fetch_send") {
      // A failed request has no body to read: it is forgotten with its answer.
      return transfer->when_done([responder, rid, transfers = transfers_](const Expected<Response>& r) {
        if (!r) {
          transfers->take(rid);
          return responder->error(r.error());
        }
        responder->ok_json(response_meta(*r, rid));
      });
    }
    if (op == "fetch_read_body") {
      // Reading the body always forgets the id, so a second read of the same rid finds nothing.
      return transfer->when_done([responder, rid, transfer, transfers = transfers_](const Expected<Response>& r) {
        transfers->take(rid);
        if (!r) return responder->error(r.error());
        auto body = transfer->take_body();
        // A body already taken gives empty bytes.
        responder->ok_bytes(body ? std::move(*body) : Bytes());
      });
    }
    responder->error("unknown operation http|" + op);
  }

 private:
  void fetch(ShellContext& shell, ServiceCall call) {
    auto request = parse_request(call);
    if (!request) return call.responder->error("http.fetch: " + request.error());
    config::ScopeValues scopes{std::move(call.scopes.allow), std::move(call.scopes.deny)};
    if (auto allowed = config::check_url(scopes, request->url); !allowed) {
      return call.responder->error("http.fetch: " + allowed.error());
    }
    request->stall_limit = options_.stall_limit;
    request->answer_limit = options_.answer_limit;
    auto transfer = std::make_shared<Transfer>(PageRef{call.window_label, call.page_load});
    const auto rid = transfers_->add(transfer);
    // The worker holds its own shared owner of the transfer, so it finishes even after the id was
    // taken.
    shell.runtime().spawn_blocking([transfer, request = std::move(*request), scopes = std::move(scopes)]() mutable {
      transfer->finish(perform(*transfer, std::move(request), scopes));
    });
    // The id is answered before the request runs; the page then waits for the outcome with
    // fetch_send.
    call.responder->ok_json(rid);
  }

  HttpOptions options_;
  std::shared_ptr<Transfers> transfers_ = std::make_shared<Transfers>();
};

}  // namespace

std::unique_ptr<Service> make_http_service(HttpOptions options) { return std::make_unique<HttpService>(options); }

}  // namespace tn::shell
