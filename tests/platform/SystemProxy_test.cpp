/*
 * Checks, through a parameterised table, how systemproxy::fromWindowsSettings turns a Windows
 * proxy string and bypass list into http, https and no-proxy values. Each Case row gives the two
 * inputs and the three expected strings, compared as std::string.
 */
#include <gtest/gtest.h>

#include "platform/SystemProxy.h"

namespace {

struct Case {
  const char* proxy;
  const char* bypass;
  const char* http;
  const char* https;
  const char* noProxy;
};

class WindowsProxySettings : public ::testing::TestWithParam<Case> {};

TEST_P(WindowsProxySettings, becomeTheStandardVariables) {
  const Case& c = GetParam();
  const auto vars = systemproxy::fromWindowsSettings(QString::fromUtf8(c.proxy), QString::fromUtf8(c.bypass));
  EXPECT_EQ(vars.http.toStdString(), c.http);
  EXPECT_EQ(vars.https.toStdString(), c.https);
  EXPECT_EQ(vars.noProxy.toStdString(), c.noProxy);
}

// With any proxy set, the no-proxy list starts with these loopback names, even when the bypass is
// empty. With no proxy everything stays empty, "<local>" included.
constexpr const char* kLoopback = "localhost,127.0.0.1,::1";

INSTANTIATE_TEST_SUITE_P(
    Table, WindowsProxySettings,
    ::testing::Values(
        Case{"", "<local>", "", "", ""},
        Case{"proxy.otel:3128", "", "http://proxy.otel:3128", "http://proxy.otel:3128", kLoopback},
        // Per protocol: https without an entry of its own goes direct.
        Case{"http=p1:80;https=p2:8443", "", "http://p1:80", "http://p2:8443", kLoopback},
        Case{"http=p1:80", "", "http://p1:80", "", kLoopback},
        Case{"http=p1:80 socks=s:1080", "", "http://p1:80", "socks4://s:1080", kLoopback},
        Case{"HTTPS=http://p2:8080", "", "", "http://p2:8080", kLoopback},
        // Bypass: suffix wildcards become domains, IP wildcards ranges; "<local>" and inner
        // wildcards have no libcurl form.
        Case{"p:1", "<local>;*.otel.local; intranet ;10.*;192.168.1.*;*corp*;127.0.0.1",
             "http://p:1", "http://p:1",
             "localhost,127.0.0.1,::1,otel.local,intranet,10.0.0.0/8,192.168.1.0/24"}));

}  // namespace
