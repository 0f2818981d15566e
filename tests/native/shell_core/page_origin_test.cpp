// Which page addresses count as the program's own.
#include "shell/gtk/page_origin.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace tn::shell {
namespace {

// One address, the origin page_origin_of must give for it, and whether is_app_page_origin accepts
// that origin.
struct Case {
  const char* uri;
  const char* origin;
  bool own;
};

// Makes gtest print a failing parameter as its quoted address.
void PrintTo(const Case& c, std::ostream* os) { *os << '"' << c.uri << '"'; }

class PageOrigin : public ::testing::TestWithParam<Case> {};

TEST_P(PageOrigin, OriginAndOwnership) {
  const Case& c = GetParam();
  EXPECT_EQ(page_origin_of(c.uri), c.origin) << c.uri;
  EXPECT_EQ(is_app_page_origin(page_origin_of(c.uri)), c.own) << c.uri;
}

INSTANTIATE_TEST_SUITE_P(Addresses, PageOrigin,
                         ::testing::Values(Case{"app://localhost/index.html", "app://localhost", true},
                                           Case{"app://localhost/ipc/plugin%3Astore%7Cget", "app://localhost", true},
                                           Case{"app://localhost.example/index.html", "app://localhost.example", false},
                                           Case{"app://localhostx/", "app://localhostx", false},
                                           Case{"app://localhost:8080/", "app://localhost:8080", false},
                                           Case{"http://localhost/", "http://localhost", false},
                                           Case{"app://user@evil/", "app://evil", false}, Case{"not a uri", "", false},
                                           Case{"", "", false}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           // Addresses hold characters gtest does not allow in test names, so
                           // cases are named by index.
                           return "case" + std::to_string(info.index);
                         });

}  // namespace
}  // namespace tn::shell
