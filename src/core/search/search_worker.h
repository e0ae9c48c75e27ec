#pragma once

#include <cstdint>

#include "app/flow_host.h"
#include "search/local_addresses.h"
#include "search/search_socket.h"

namespace tavrel {

struct SearchParams {
  std::uint32_t rangeStart = 0;  // host order
  std::uint32_t rangeEnd = 0;    // its first three octets name the network probed
  int broadcastAll = 0;          // 1: every local /24 network, 0: the range
};

// Sends the search request to every address in scope, one after the other without waiting for
// answers, and drives the host's progress bar; replies are the reader's business. Range mode
// probes hosts (last octet of rangeStart) to (last octet of rangeEnd) of rangeEnd's network
// with the progress position at each host number. Every-network mode makes three passes over
// the local addresses, probing hosts 1 to 254 of each one's network with a progress range of
// 0..254 and the position at the count sent to that network. `ready` is clear while it runs;
// PostSearchEnded comes last, also when there is no local address to probe.
void RunSearchWorker(const SearchParams& params, SearchSocket& socket, const LocalAddressSource& localAddresses,
                     FlowHost& host);

}  // namespace tavrel
