// The address the service listens on, as --listen names it.
#pragma once

#include <sys/socket.h>

#include <string>

namespace serve {

struct ListenAddress {
  sockaddr_storage socket{};
  bool ipv6 = false;
};

// ADDR:PORT with a numeric IPv4 address (127.0.0.1:8437, 0.0.0.0:8437 for
// every interface) or an IPv6 address in brackets ([::1]:8437), the port
// 0-65535 (0: any free one). The problem, or empty.
std::string ParseListen(const std::string& text, ListenAddress& address);

// The URL of an address as bound: http://127.0.0.1:8437/, http://[::1]:8437/.
std::string UrlOf(const sockaddr_storage& socket);

}  // namespace serve
