/*
 * Makes one blocking TCP connection through GIO and reduces the error of a failed attempt to a
 * ConnectFailure the caller can act on. On success the caller owns the returned reference; on
 * failure it gets null.
 */
#include "rtspcore/TcpConnect.h"

namespace rtspcore {

namespace {

ConnectFailure FailureOf(const GError* error)
{
    if (error == nullptr) {
        return ConnectFailure::Other;
    }
    // Matched on the domain alone, so every resolver error counts as an unknown host.
    if (error->domain == G_RESOLVER_ERROR) {
        return ConnectFailure::UnknownHost;
    }
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED)) {
        return ConnectFailure::Refused;
    }
    return ConnectFailure::Other;
}

}  // namespace

GSocketConnection* ConnectTcp(const std::string& host, uint16_t port, int64_t timeoutUs,
                              ConnectFailure& failure)
{
    constexpr int64_t kSecondUs = 1000000;
    GSocketClient* client = g_socket_client_new();
    // GIO takes whole seconds and reads 0 as no time-out, so round up: 1500000 us gives 2, and 1
    // us gives 1.
    g_socket_client_set_timeout(client,
                                static_cast<guint>((timeoutUs + kSecondUs - 1) / kSecondUs));
    GSocketConnectable* address = g_network_address_new(host.c_str(), port);
    GError* error = nullptr;
    GSocketConnection* connection = g_socket_client_connect(client, address, nullptr, &error);
    g_object_unref(address);
    g_object_unref(client);
    failure = connection != nullptr ? ConnectFailure::None : FailureOf(error);
    if (error != nullptr) {
        g_error_free(error);
    }
    return connection;
}

}  // namespace rtspcore
