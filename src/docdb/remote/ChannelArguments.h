#pragma once

#include <grpcpp/support/channel_arguments.h>

#include <chrono>

namespace docdb::remote {

// How a connection that stops carrying packets without being closed (a
// laptop that slept, a roaming network, a dropped NAT mapping) is found:
// while a call is open, a ping after this long, to be answered within
// kKeepaliveTimeout, or the connection is closed and its calls fail as
// unavailable.
inline constexpr std::chrono::milliseconds kKeepaliveTime{30000};
inline constexpr std::chrono::milliseconds kKeepaliveTimeout{10000};

// How many bytes of a stream the server may send ahead of what was read.
inline constexpr int kStreamWindow = 8 * 1024 * 1024;

// The arguments of every channel to the service; keepaliveTime is shorter
// only where a test plays the network's minutes in seconds.
grpc::ChannelArguments channelArguments(std::chrono::milliseconds keepaliveTime = kKeepaliveTime);

} // namespace docdb::remote
