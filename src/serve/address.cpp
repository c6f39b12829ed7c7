#include "serve/address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

namespace serve {

std::string ParseListen(const std::string& text, ListenAddress& address) {
  // The port follows the last colon, or the bracket that closes an IPv6
  // address.
  std::size_t colon = text.rfind(':');
  if (!text.empty() && text[0] == '[' && text.back() == ']') colon = std::string::npos;
  if (colon == std::string::npos) return "the address '" + text + "' names no port (ADDR:PORT)";
  std::string host = text.substr(0, colon), port = text.substr(colon + 1);
  if (port.empty() || port.size() > 5 ||
      port.find_first_not_of("0123456789") != std::string::npos || std::stoi(port) > 65535)
    return "the port of '" + text + "' is not a number from 0 to 65535";
  uint16_t number = htons(static_cast<uint16_t>(std::stoi(port)));
  address = {};
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&address.socket);
    in6->sin6_family = AF_INET6;
    in6->sin6_port = number;
    if (inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), &in6->sin6_addr) != 1)
      return "'" + host + "' is no IPv6 address";
    address.ipv6 = true;
    return {};
  }
  auto* in = reinterpret_cast<sockaddr_in*>(&address.socket);
  in->sin_family = AF_INET;
  in->sin_port = number;
  if (inet_pton(AF_INET, host.c_str(), &in->sin_addr) != 1)
    return "'" + host + "' is no IPv4 address (an IPv6 address is written in brackets: [::1])";
  return {};
}

std::string UrlOf(const sockaddr_storage& socket) {
  char text[INET6_ADDRSTRLEN] = "";
  if (socket.ss_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&socket);
    inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
    return "http://[" + std::string(text) + "]:" + std::to_string(ntohs(in6->sin6_port)) + "/";
  }
  const auto* in = reinterpret_cast<const sockaddr_in*>(&socket);
  inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
  return "http://" + std::string(text) + ":" + std::to_string(ntohs(in->sin_port)) + "/";
}

}  // namespace serve
