#include "ChannelArguments.h"

#include <grpc/grpc.h>

namespace docdb::remote {

grpc::ChannelArguments channelArguments(std::chrono::milliseconds keepaliveTime)
{
    grpc::ChannelArguments arguments;
    // gRPC's own reconnect backoff grows to two minutes by default; a
    // returning service should be found about as soon as we retry.
    arguments.SetInt(GRPC_ARG_INITIAL_RECONNECT_BACKOFF_MS, 1000);
    arguments.SetInt(GRPC_ARG_MAX_RECONNECT_BACKOFF_MS, 10000);
    // Pings only while a call is open: a server with gRPC's default policy
    // counts pings on a connection without calls as abuse. gRPC's own limits
    // on pings without data stay (two pings, then none until the client
    // sends something; and while nothing is received, five minutes between
    // pings), as that policy wants them: a quiet listen pinged every 30 s
    // without them draws a GOAWAY "too_many_pings" within two minutes. A
    // write or a new listen target lets the pings start again, so a
    // connection that dies under a write is still found within keepaliveTime
    // and its timeout. (gRPC's minimum time between pings without data no
    // longer has any effect: the count is the only limit a client has.)
    arguments.SetInt(GRPC_ARG_KEEPALIVE_TIME_MS, int(keepaliveTime.count()));
    arguments.SetInt(GRPC_ARG_KEEPALIVE_TIMEOUT_MS, int(kKeepaliveTimeout.count()));
    arguments.SetInt(GRPC_ARG_KEEPALIVE_PERMIT_WITHOUT_CALLS, 0);
    // A stream's flow-control window large enough for a burst of messages
    // to go on arriving while the listen stream lets them gather.
    arguments.SetInt(GRPC_ARG_HTTP2_STREAM_LOOKAHEAD_BYTES, kStreamWindow);
    // Its own connection, not one shared with an earlier channel to the host.
    arguments.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
    return arguments;
}

} // namespace docdb::remote
