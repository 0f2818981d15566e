#include "shell/services/http_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include "loopback_server.h"
#include "test_shell.h"

namespace tn::services_a::testing {
namespace {

using nlohmann::json;

json client_config(const std::string& method, const std::string& url, json headers = json::array()) {
  return {{"clientConfig", {{"method", method}, {"url", url}, {"headers", headers}}}};
}

struct Fetched {
  Answer meta;
  Answer body;
};

// fetch, fetch_send and fetch_read_body as the page module runs them.
Fetched fetch(TestShell& shell, shell::Service& http, json args, std::optional<shell::Bytes> body = std::nullopt) {
  auto rid = shell.call(http, "fetch", args, "main", body);
  if (!rid.ok()) return {rid, {}};
  auto meta = shell.call(http, "fetch_send", {{"rid", rid.value}});
  if (!meta.ok()) return {meta, {}};
  return {meta, shell.call(http, "fetch_read_body", {{"rid", meta.value["rid"]}})};
}

std::string text(const shell::Bytes& b) { return std::string(b.begin(), b.end()); }

TEST(HttpService, AllowedLoopbackRequestReturnsStatusHeadersAndBody) {
  LoopbackServer server(
      [](const ServerRequest&) { return LoopbackServer::answer(201, "Created Here", "hello", {"X-Answer: yes"}); });
  TestShell shell;
  auto http = shell::make_http_service();
  auto got = fetch(shell, *http, client_config("get", server.origin() + "/path?q=1", json::array({{"X-Test", "1"}})));
  ASSERT_TRUE(got.meta.ok()) << got.meta.error;
  EXPECT_EQ(got.meta.value["status"], 201);
  EXPECT_EQ(got.meta.value["statusText"], "Created Here");
  EXPECT_EQ(got.meta.value["url"], server.origin() + "/path?q=1");
  const auto& headers = got.meta.value["headers"];
  EXPECT_NE(std::find(headers.begin(), headers.end(), json::array({"x-answer", "yes"})), headers.end()) << headers;
  ASSERT_EQ(got.body.kind, Answer::Kind::kBytes);
  EXPECT_EQ(text(got.body.bytes), "hello");
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/path?q=1");
  EXPECT_EQ(requests[0].headers["x-test"], "1");
  // The resource is freed once the body is read.
  EXPECT_FALSE(shell.call(*http, "fetch_read_body", {{"rid", got.meta.value["rid"]}}).ok());
}

TEST(HttpService, RequestBodyIsSentAsRawBytes) {
  LoopbackServer server([](const ServerRequest& r) { return LoopbackServer::answer(200, "OK", r.body); });
  TestShell shell;
  auto http = shell::make_http_service();
  const shell::Bytes body = {'a', 0, 0xff, 'z'};
  auto got =
      fetch(shell, *http,
            client_config("POST", server.origin() + "/echo", json::array({{"Content-Type", "audio/wav"}})), body);
  ASSERT_TRUE(got.body.ok()) << got.meta.error;
  EXPECT_EQ(got.body.bytes, body);
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].headers["content-type"], "audio/wav");
  EXPECT_EQ(requests[0].headers.count("expect"), 0u);
}

TEST(HttpService, UrlsOutsideTheScopeAreRefusedWithoutARequest) {
  LoopbackServer server([](const ServerRequest&) { return LoopbackServer::answer(200, "OK", ""); });
  TestShell shell;
  auto http = shell::make_http_service();
  const std::string port = std::to_string(server.port());
  for (const std::string& url : std::vector<std::string>{
           "http://example.com/", "https://example.com/", "http://tavronotes.app/", "ftp://127.0.0.1:" + port + "/",
           "file:///etc/passwd", "http://127.0.0.1.example.com:" + port + "/", "https://127.0.0.1:" + port + "/"}) {
    auto rid = shell.call(*http, "fetch", client_config("GET", url));
    EXPECT_EQ(rid.kind, Answer::Kind::kError) << url;
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST(HttpService, RedirectTargetsPassTheScopeAndCredentialsStayWithTheirOrigin) {
  LoopbackServer target([](const ServerRequest&) { return LoopbackServer::answer(200, "OK", "arrived"); });
  LoopbackServer outside([](const ServerRequest&) {
    return LoopbackServer::answer(302, "Found", "", {"Location: http://example.com/steal"});
  });
  LoopbackServer inside([&](const ServerRequest&) {
    return LoopbackServer::answer(303, "See Other", "", {"Location: " + target.origin() + "/next"});
  });
  TestShell shell;
  auto http = shell::make_http_service();

  auto refused = fetch(shell, *http, client_config("GET", outside.origin() + "/"));
  ASSERT_EQ(refused.meta.kind, Answer::Kind::kError);
  EXPECT_NE(refused.meta.error.find("redirect refused"), std::string::npos) << refused.meta.error;

  auto followed =
      fetch(shell, *http,
            client_config("POST", inside.origin() + "/start",
                          json::array({{"Authorization", "Bearer secret"}, {"Content-Type", "text/plain"}})),
            shell::Bytes{'x'});
  ASSERT_TRUE(followed.body.ok()) << followed.meta.error;
  EXPECT_EQ(followed.meta.value["url"], target.origin() + "/next");
  EXPECT_EQ(text(followed.body.bytes), "arrived");
  auto arrived = target.requests();
  ASSERT_EQ(arrived.size(), 1u);
  EXPECT_EQ(arrived[0].method, "GET");  // 303 turns the POST into a GET without its body
  EXPECT_EQ(arrived[0].headers.count("authorization"), 0u);
  EXPECT_EQ(arrived[0].headers.count("content-type"), 0u);
}

TEST(HttpService, CancelEndsAPendingRequestAtOnce) {
  LoopbackServer server([](const ServerRequest&) { return std::nullopt; });
  TestShell shell;
  auto http = shell::make_http_service();
  auto rid = shell.call(*http, "fetch", client_config("GET", server.origin() + "/never"));
  ASSERT_TRUE(rid.ok()) << rid.error;
  auto sent = shell.start(*http, "fetch_send", {{"rid", rid.value}});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (server.requests().empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(sent.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  EXPECT_TRUE(shell.call(*http, "fetch_cancel", {{"rid", rid.value}}).ok());
  ASSERT_EQ(sent.wait_for(std::chrono::milliseconds(500)), std::future_status::ready);
  auto answer = sent.get();
  EXPECT_EQ(answer.kind, Answer::Kind::kError);
  EXPECT_NE(answer.error.find("cancelled"), std::string::npos) << answer.error;
}

// The request `rid` is no longer held: a read of its body finds nothing.
void expect_forgotten(TestShell& shell, shell::Service& http, const json& rid) {
  auto read = shell.call(http, "fetch_read_body", {{"rid", rid}});
  EXPECT_EQ(read.kind, Answer::Kind::kError);
  EXPECT_NE(read.error.find("no request with rid"), std::string::npos) << read.error;
}

TEST(HttpService, AConnectionThatStopsMovingFailsAndIsForgotten) {
  using End = Reply::End;
  using std::chrono::milliseconds;
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 64\r\n\r\n";
  const std::string half = std::string(32, 'x');
  struct Case {
    const char* name;
    Reply reply;
    milliseconds stall_limit;
    const char* error;
  };
  // A reset ends the request at once: its stall limit is out of reach of any delay on a busy
  // machine, so that the reset, and not a stall, is what ends it.
  const Case cases[] = {
      {"stalls after the headers", Reply(head, End::kHold), milliseconds(200), "no data moved for 200 ms"},
      {"stalls in the middle of the body", Reply(head + half, End::kHold), milliseconds(200),
       "no data moved for 200 ms"},
      {"resets the connection", Reply(head + half, End::kReset), milliseconds(10000), "reset"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer server([&](const ServerRequest&) { return c.reply; });
    TestShell shell;
    auto http = shell::make_http_service({.stall_limit = c.stall_limit});
    auto rid = shell.call(*http, "fetch", client_config("GET", server.origin() + "/stuck"));
    ASSERT_TRUE(rid.ok()) << rid.error;
    auto sent = shell.call(*http, "fetch_send", {{"rid", rid.value}});
    ASSERT_EQ(sent.kind, Answer::Kind::kError);
    EXPECT_NE(sent.error.find(c.error), std::string::npos) << sent.error;
    // The page never reads the body of a failed request; the request must not stay behind.
    expect_forgotten(shell, *http, rid.value);
  }
}

TEST(HttpService, TheStallLimitIsNotABoundOnTheWholeTransfer) {
  // The head comes whole in the first piece (its bytes count as moved only once a whole line of it
  // has come), then the body in 50 more pieces 50 ms apart: 2.5 s in all against a stall limit of
  // 2 s. A sender held up on a busy machine would have to pause for nearly 2 s to end the request.
  const std::size_t piece = 64;
  const std::string body(50 * piece, 'b');
  Reply trickle(LoopbackServer::answer(200, "OK", body));
  ASSERT_LE(trickle.bytes.size() - body.size(), piece);
  trickle.piece = piece;
  trickle.gap = std::chrono::milliseconds(50);
  LoopbackServer server([&](const ServerRequest&) { return trickle; });
  TestShell shell;
  auto http = shell::make_http_service({.stall_limit = std::chrono::milliseconds(2000)});
  auto got = fetch(shell, *http, client_config("GET", server.origin() + "/slow"));
  ASSERT_TRUE(got.body.ok()) << got.meta.error << got.body.error;
  EXPECT_EQ(text(got.body.bytes), body);
}

// An upload too large to sit whole in the socket buffers of a receiver that stops reading.
const shell::Bytes kRecording(16 * 1024 * 1024, 'w');
// An upload small enough for the kernel to take whole at once, before the receiver has read a byte
// of it: it is sent the moment the connection stands, so no slow receiver on a busy machine can
// stall it on the way, and all silence that follows is the receiver's before it answers.
const shell::Bytes kVoiceNote(4 * 1024, 'n');

json upload_to(const std::string& url) {
  return client_config("PUT", url, json::array({{"Content-Type", "audio/wav"}}));
}

// Raised once; raised at the latest when it goes, so that no waiting server thread is left behind.
class Signal {
 public:
  ~Signal() { raise(); }
  void raise() {
    std::call_once(once_, [this] { promise_.set_value(); });
  }
  bool wait(std::chrono::seconds bound) const { return future_.wait_for(bound) == std::future_status::ready; }

 private:
  std::promise<void> promise_;
  std::shared_future<void> future_ = promise_.get_future().share();
  std::once_flag once_;
};

TEST(HttpService, AServiceThatStoresAnUploadBeforeItAnswersMayStaySilentLongerThanAStall) {
  // The service answers only once another request, sent after the upload had arrived and held to
  // the same stall limit, was given up: the upload's silence outlasted that limit. The upload is
  // sent whole at once, so the stall limit cannot end it on the way for a receiver slow to read.
  Signal arrived;
  Signal stall_seen;
  LoopbackServer service([&](const ServerRequest& r) {
    arrived.raise();
    stall_seen.wait(std::chrono::seconds(60));
    return LoopbackServer::answer(201, "Created", "stored " + std::to_string(r.body.size()));
  });
  LoopbackServer stalling(
      [](const ServerRequest&) { return Reply("HTTP/1.1 200 OK\r\nContent-Length: 8\r\n\r\n", Reply::End::kHold); });
  TestShell shell;
  auto http = shell::make_http_service(
      {.stall_limit = std::chrono::milliseconds(200), .answer_limit = std::chrono::seconds(60)});
  auto rid = shell.call(*http, "fetch", upload_to(service.origin() + "/recordings/1"), "main", kVoiceNote);
  ASSERT_TRUE(rid.ok()) << rid.error;
  auto sent = shell.start(*http, "fetch_send", {{"rid", rid.value}});
  ASSERT_TRUE(arrived.wait(std::chrono::seconds(30)));

  auto witness = shell.call(*http, "fetch", client_config("GET", stalling.origin() + "/stuck"));
  ASSERT_TRUE(witness.ok()) << witness.error;
  auto stalled = shell.call(*http, "fetch_send", {{"rid", witness.value}});
  ASSERT_EQ(stalled.kind, Answer::Kind::kError);
  ASSERT_NE(stalled.error.find("no data moved"), std::string::npos) << stalled.error;
  stall_seen.raise();

  ASSERT_EQ(sent.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  auto meta = sent.get();
  ASSERT_TRUE(meta.ok()) << meta.error;
  EXPECT_EQ(meta.value["status"], 201);
  auto body = shell.call(*http, "fetch_read_body", {{"rid", rid.value}});
  ASSERT_TRUE(body.ok()) << body.error;
  EXPECT_EQ(text(body.bytes), "stored " + std::to_string(kVoiceNote.size()));
}

TEST(HttpService, AnUploadFailsAtTheStallLimitWhileMovingAndAtTheAnswerLimitOnceSent) {
  using End = Reply::End;
  using std::chrono::milliseconds;
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 64\r\n\r\n";
  // The stall limit is 200 ms throughout. Only the recording whose receiver stops reading is ever in
  // flight: that stall is the one meant, and its body can never be sent whole. The other uploads are
  // sent whole at once, so no stall can come while they move. The answer limit is 1 s where it is
  // what ends the request; elsewhere it is out of reach of a receiver slow to answer on a busy machine.
  struct Case {
    const char* name;
    const shell::Bytes& upload;
    std::optional<std::size_t> read_limit;
    std::optional<Reply> reply;
    milliseconds answer_limit;
    const char* error;
  };
  const Case cases[] = {
      {"stops reading in the middle of the body", kRecording, 64 * 1024, std::nullopt, milliseconds(10000),
       "no data moved for 200 ms"},
      {"never answers the whole body", kVoiceNote, std::nullopt, std::nullopt, milliseconds(1000),
       "no answer came within 1000 ms"},
      {"stalls after the answer's headers", kVoiceNote, std::nullopt, Reply(head, End::kHold), milliseconds(10000),
       "no data moved for 200 ms"},
      {"stalls in the middle of the answer", kVoiceNote, std::nullopt, Reply(head + std::string(32, 'x'), End::kHold),
       milliseconds(10000), "no data moved for 200 ms"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer server([&](const ServerRequest&) { return c.reply; }, c.read_limit);
    TestShell shell;
    auto http = shell::make_http_service({.stall_limit = milliseconds(200), .answer_limit = c.answer_limit});
    auto rid = shell.call(*http, "fetch", upload_to(server.origin() + "/recordings/1"), "main", c.upload);
    ASSERT_TRUE(rid.ok()) << rid.error;
    auto sent = shell.call(*http, "fetch_send", {{"rid", rid.value}});
    ASSERT_EQ(sent.kind, Answer::Kind::kError);
    EXPECT_NE(sent.error.find(c.error), std::string::npos) << sent.error;
    expect_forgotten(shell, *http, rid.value);
  }
}

TEST(HttpService, RequestsOfAPageThatWentAwayAreEndedAndForgotten) {
  // Still waiting for the answer when the page reloads.
  {
    LoopbackServer server([](const ServerRequest&) { return std::nullopt; });
    TestShell shell;
    auto http = shell::make_http_service();
    auto rid = shell.call(*http, "fetch", client_config("GET", server.origin() + "/never"));
    ASSERT_TRUE(rid.ok()) << rid.error;
    auto sent = shell.start(*http, "fetch_send", {{"rid", rid.value}});
    shell.end_page(*http, "main");
    ASSERT_EQ(sent.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    auto answer = sent.get();
    EXPECT_EQ(answer.kind, Answer::Kind::kError);
    EXPECT_NE(answer.error.find("page that made the request has gone"), std::string::npos) << answer.error;
    expect_forgotten(shell, *http, rid.value);
  }
  // Answered, and the page reloads before it reads the body.
  {
    LoopbackServer server([](const ServerRequest&) { return LoopbackServer::answer(200, "OK", "unread body"); });
    TestShell shell;
    auto http = shell::make_http_service();
    auto rid = shell.call(*http, "fetch", client_config("GET", server.origin() + "/download"));
    ASSERT_TRUE(rid.ok()) << rid.error;
    ASSERT_TRUE(shell.call(*http, "fetch_send", {{"rid", rid.value}}).ok());
    shell.end_page(*http, "main");
    expect_forgotten(shell, *http, rid.value);
  }
}

TEST(HttpService, MalformedRequestsAreRefused) {
  LoopbackServer server([](const ServerRequest&) { return LoopbackServer::answer(200, "OK", ""); });
  TestShell shell;
  auto http = shell::make_http_service();
  const json cases[] = {
      client_config("GET", server.origin() + "/", json::array({{"X-A", "1\r\nX-Injected: 1"}})),
      client_config("GET", server.origin() + "/", json::array({{"Bad Name", "1"}})),
      client_config("GE T", server.origin() + "/"),
      json{{"clientConfig", {{"method", "GET"}}}},
      json::object(),
  };
  for (const auto& args : cases) EXPECT_EQ(shell.call(*http, "fetch", {args}).kind, Answer::Kind::kError) << args;
  EXPECT_TRUE(server.requests().empty());
  EXPECT_EQ(shell.call(*http, "fetch_send", {{"rid", 9999}}).kind, Answer::Kind::kError);
}

}  // namespace
}  // namespace tn::services_a::testing
