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
#pragma once

#include <memory>

#include "shell/services/service.h"

namespace tn::shell {

std::unique_ptr<Service> make_http_service();

}  // namespace tn::shell
