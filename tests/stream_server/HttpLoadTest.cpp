// A load run: wrk (a real HTTP client) drives the echo server on 127.0.0.1 over kept-alive
// connections for HTTP_LOAD_SECONDS; it must complete at least HTTP_LOAD_MIN_REQUESTS requests,
// every one answered with 200 and no socket error.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "HttpEchoServer.h"
#include "RunCommand.h"
#include "util/RVH_Log.h"

namespace pelliton {
namespace {

void Quiet(int, const char*) {}

using testnet::RunCommand;

long FromEnv(const char* name, long fallback)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::atol(value) : fallback;
}

TEST(HttpLoad, EveryRequestAnsweredWithoutAnError)
{
    const long seconds = FromEnv("HTTP_LOAD_SECONDS", 3);
    const long minimum = FromEnv("HTTP_LOAD_MIN_REQUESTS", 10000);
    const RVH_LogSink previous = RVH_SetLogSink(&Quiet);
    httptest::EchoCounters counters;
    auto server = httptest::MakeEchoServer(counters);
    server->settings().timeout = 60;
    ASSERT_EQ(server->start(), 0);
    const std::string output = RunCommand("wrk -t2 -c32 -d" + std::to_string(seconds) +
                                          "s -H 'Connection: Keep-Alive' http://127.0.0.1:" +
                                          std::to_string(server->boundPort()) + "/load 2>&1");
    server->shutdown();
    RVH_SetLogSink(previous);

    std::smatch requests;
    ASSERT_TRUE(std::regex_search(output, requests, std::regex("(\\d+) requests in"))) << output;
    EXPECT_GE(std::stol(requests[1]), minimum) << output;
    EXPECT_EQ(output.find("Socket errors"), std::string::npos) << output;
    EXPECT_EQ(output.find("Non-2xx"), std::string::npos) << output;
}

}  // namespace
}  // namespace pelliton
