/*
 * Tests RequestGate ordering: submitted requests are queued until start_up_done has been called
 * and every hold has been released, then run in submission order; once open, a submit runs at once
 * on the calling thread. A hold taken from inside a running request holds back the requests queued
 * behind it.
 */
#include "shell/gtk/request_gate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tn::shell {
namespace {

TEST(RequestGate, RequestsWaitForTheStartUpHookAndEveryHoldThenRunInOrder) {
  RequestGate gate;
  std::vector<std::string> ran;
  gate.hold();  // the start-up sign-out, running off the main thread
  gate.submit([&] { ran.push_back("a"); });
  gate.start_up_done();
  gate.submit([&] { ran.push_back("b"); });
  EXPECT_TRUE(ran.empty()) << "a request was answered before the start-up work had finished";

  gate.release();
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "b"}));
  gate.submit([&] { ran.push_back("c"); });
  EXPECT_EQ(ran.back(), "c");
}

TEST(RequestGate, WithoutHoldsTheGateOpensWhenTheHookReturns) {
  RequestGate gate;
  int ran = 0;
  gate.submit([&] { ++ran; });
  EXPECT_EQ(ran, 0);
  gate.start_up_done();
  EXPECT_EQ(ran, 1);
}

TEST(RequestGate, AHoldTakenByAWaitingRequestHoldsTheRest) {
  RequestGate gate;
  std::vector<int> ran;
  gate.submit([&] {
    ran.push_back(1);
    gate.hold();
  });
  gate.submit([&] { ran.push_back(2); });
  gate.start_up_done();
  EXPECT_EQ(ran, (std::vector<int>{1}));
  gate.release();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace tn::shell
