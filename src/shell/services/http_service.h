// The "http" shell service: HTTP requests made natively (libcurl) for the pages, limited to the
// URLs of the operation's scope. Redirects are followed here, and each redirect target must pass the
// same scope; credentials are not carried to another origin. The whole answer body is kept in
// memory until the page reads it.
//
// Operations: fetch (body: the raw request bytes, or JSON arguments without a body)
// {clientConfig:{method, url, headers:[[name,value],…], connectTimeout? (ms)}} → rid;
// fetch_send {rid} → {status, statusText, url, headers:[[name,value],…], rid};
// fetch_read_body {rid} → bytes (and frees the request); fetch_cancel {rid}, fetch_cancel_body {rid}
// → null. A cancelled request ends at once and its pending answers fail.
//
// No request waits for ever: one that moves no byte either way for the stall limit fails, except
// that once its whole body is sent the answer's first byte may take up to the answer limit. A request
// is forgotten once its body was read, once it failed, and once the page that made it has gone.
#pragma once

#include <chrono>
#include <memory>

#include "shell/services/service.h"

namespace tn::shell {

inline constexpr std::chrono::milliseconds kDefaultStallLimit = std::chrono::minutes(2);
// Long enough for a service that answers a large upload only after it has stored it.
inline constexpr std::chrono::milliseconds kDefaultAnswerLimit = std::chrono::minutes(10);

struct HttpOptions {
  // Silence allowed while the request is sent and while its answer is read.
  std::chrono::milliseconds stall_limit = kDefaultStallLimit;
  // Silence allowed between the last byte of a request body and the first byte of the answer.
  std::chrono::milliseconds answer_limit = kDefaultAnswerLimit;
};

std::unique_ptr<Service> make_http_service(HttpOptions options = {});

}  // namespace tn::shell
