// The HTTP side of the service, on GNU libmicrohttpd. Every request is
// answered on the library's one polling thread, so that the database
// layers, which keep their state in one place for one caller, are only
// ever used by one request at a time. The main thread waits for the
// signals that end the service and closes the connections that take too
// long to send their request.
#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>
#include <set>
#include <string>

#include "platform/escape.h"
#include "serve/address.h"
#include "serve/database.h"
#include "serve/http.h"
#include "serve/routes.h"
#include "serve/serve.h"
#include "serve/state.h"

namespace serve {

namespace {

using Clock = std::chrono::steady_clock;

// The limits of a request: the memory of one connection (its request line
// and headers must fit), the length of its target.
constexpr std::size_t kConnectionMemory = 16 * 1024;
constexpr std::size_t kMaxTarget = 4096;
constexpr int kDefaultTimeout = 10;
constexpr int kDefaultMaxConnections = 16384;
// Descriptors kept free of connections: the database files, the log.
constexpr int kSpareDescriptors = 64;

// One connection, from its accept to its close.
struct Connection {
  int fd = -1;                // -1 once shut down (ShutDown)
  std::string client;         // its address, as the log names it
  std::string target;         // of the request being read or answered, as sent
  bool answering = false;     // a request is being answered (begun, not ended)
  Clock::time_point waiting;  // since when it owes its next request
};

// What the main thread and the polling thread share, under one mutex.
struct Shared {
  std::mutex mutex;
  std::set<Connection*> connections;
  std::size_t limit = 0;  // connections at most, the new one counted
  std::size_t shut = 0;   // of the connections, those shut down and not yet closed
  int answering = 0;
  bool closing = false;  // SIGTERM or SIGINT came: every answer ends the connection
};
Shared shared;

std::string ClientOf(MHD_Connection* c) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  if (!info || !info->client_addr) return "-";
  char text[INET6_ADDRSTRLEN] = "-";
  const sockaddr* a = info->client_addr;
  if (a->sa_family == AF_INET)
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a)->sin_addr, text, sizeof text);
  else if (a->sa_family == AF_INET6)
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr, text, sizeof text);
  return text;
}

// A connection too many: the one that has owed its request longest goes,
// so that a flood of idle connections cannot keep others out; where every
// other one is being answered, the new one is refused. Only the socket is
// shut down; the library then closes the connection. The mutex is held.
void ShutDown(Connection* c) {
  ::shutdown(c->fd, SHUT_RDWR);
  c->fd = -1;
  ++shared.shut;
}

void MakeRoom(Connection* added) {
  Connection* oldest = added;
  for (Connection* c : shared.connections) {
    if (!c->answering && c != added && c->fd >= 0 &&
        (oldest == added || c->waiting < oldest->waiting))
      oldest = c;
  }
  if (oldest->fd >= 0) ShutDown(oldest);
}

void Notify(void*, MHD_Connection* c, void** context, MHD_ConnectionNotificationCode code) {
  std::lock_guard<std::mutex> hold(shared.mutex);
  if (code == MHD_CONNECTION_NOTIFY_STARTED) {
    auto* connection = new (std::nothrow) Connection;
    if (!connection) return;
    const MHD_ConnectionInfo* fd = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
    connection->fd = fd ? fd->connect_fd : -1;
    connection->client = ClientOf(c);
    connection->waiting = Clock::now();
    shared.connections.insert(connection);
    *context = connection;
    if (shared.connections.size() - shared.shut > shared.limit) MakeRoom(connection);
    return;
  }
  auto* connection = static_cast<Connection*>(*context);
  if (!connection) return;
  if (connection->answering) --shared.answering;
  if (connection->fd < 0) --shared.shut;
  shared.connections.erase(connection);
  delete connection;
  *context = nullptr;
}

Connection* ConnectionOf(MHD_Connection* c) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
  return info ? static_cast<Connection*>(info->socket_context) : nullptr;
}

// The target as sent, before the library takes the query string apart.
void* TargetSent(void*, const char* uri, MHD_Connection* c) {
  if (Connection* connection = ConnectionOf(c)) {
    std::lock_guard<std::mutex> hold(shared.mutex);
    connection->target = uri;
  }
  return nullptr;
}

void Completed(void*, MHD_Connection* c, void**, MHD_RequestTerminationCode) {
  Connection* connection = ConnectionOf(c);
  std::lock_guard<std::mutex> hold(shared.mutex);
  if (!connection || !connection->answering) return;
  connection->answering = false;
  connection->waiting = Clock::now();
  --shared.answering;
}

// The library reads no escapes: the target is read whole by ReadTarget.
size_t KeepEscapes(void*, MHD_Connection*, char* text) {
  return std::strlen(text);
}

void LibraryLog(void*, const char* format, va_list arguments) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, arguments);
  std::string line = text;
  while (!line.empty() && line.back() == '\n') line.pop_back();
  std::fprintf(stderr, "vorelis serve: %s\n", platform::ShowUtf8(line).c_str());
}

// A part of the request line for the log: printable, quotes and
// backslashes escaped as a log reader expects.
std::string Logged(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// One line in the common log format.
void Log(const std::string& client, const char* method, const std::string& target,
         const char* version, int status, std::size_t bytes) {
  char when[64];
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(when, sizeof when, "%d/%b/%Y:%H:%M:%S %z", &local);
  std::string line = client + " - - [" + when + "] \"" + Logged(method) + " " + Logged(target) +
                     " " + Logged(version) + "\" " + std::to_string(status) + " " +
                     (bytes ? std::to_string(bytes) : "-") + "\n";
  std::fputs(line.c_str(), stderr);
}

bool BodyAnnounced(MHD_Connection* c) {
  const char* length = MHD_lookup_connection_value(c, MHD_HEADER_KIND, "Content-Length");
  if (length && std::strcmp(length, "0") != 0) return true;
  return MHD_lookup_connection_value(c, MHD_HEADER_KIND, "Transfer-Encoding") != nullptr;
}

// A request the service refuses before it is read to its end: one with a
// body, or of a method other than GET and HEAD. The status, or 0.
Response Refusal(MHD_Connection* c, const char* method) {
  if (std::strcmp(method, "GET") != 0 && std::strcmp(method, "HEAD") != 0) {
    Response r = ErrorResponse(405, "only GET and HEAD are answered");
    r.headers.emplace_back("Allow", "GET, HEAD");
    return r;
  }
  if (BodyAnnounced(c)) return ErrorResponse(413, "a request here carries no body");
  Response none;
  none.status = 0;
  return none;
}

Response Answer(const char* method, const std::string& target) {
  if (target.size() > kMaxTarget)
    return ErrorResponse(414, "the target is longer than " + std::to_string(kMaxTarget) + " bytes");
  Request request;
  request.method = method;
  if (std::string problem = ReadTarget(target, request); !problem.empty())
    return ErrorResponse(400, problem);
  std::string_view rest;
  const Route* route = FindRoute(request.path, rest);
  if (!route) return ErrorResponse(404, "nothing is at this path");
  if (route->database) {
    if (std::string trouble = CurrentDatabase(); !trouble.empty())
      return ErrorResponse(503, trouble);
  }
  try {
    return route->answer(request, rest);
  } catch (const DatabaseTrouble& trouble) {
    DatabaseFailed(trouble);
    return ErrorResponse(503, TroubleText(trouble));
  } catch (const std::bad_alloc&) {
    return ErrorResponse(503, "out of memory");
  }
}

MHD_Result Queue(MHD_Connection* c, const Response& r) {
  MHD_Response* response = MHD_create_response_from_buffer(
      r.body.size(), const_cast<char*>(r.body.data()), MHD_RESPMEM_MUST_COPY);
  if (!response) return MHD_NO;
  MHD_add_response_header(response, "Content-Type", r.type.c_str());
  MHD_add_response_header(response, "Content-Security-Policy", "default-src 'self'");
  MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
  MHD_add_response_header(response, "Cache-Control", "no-cache");
  if (!state.allowOrigin.empty())
    MHD_add_response_header(response, "Access-Control-Allow-Origin", state.allowOrigin.c_str());
  for (const auto& [name, value] : r.headers)
    MHD_add_response_header(response, name.c_str(), value.c_str());
  bool closing;
  {
    std::lock_guard<std::mutex> hold(shared.mutex);
    closing = shared.closing;
  }
  if (closing) MHD_add_response_header(response, "Connection", "close");
  MHD_Result queued = MHD_queue_response(c, static_cast<unsigned>(r.status), response);
  MHD_destroy_response(response);
  return queued;
}

MHD_Result Respond(MHD_Connection* c, const char* method, const char* version, const Response& r) {
  Connection* connection = ConnectionOf(c);
  std::string target, client = "-";
  if (connection) {
    std::lock_guard<std::mutex> hold(shared.mutex);
    target = connection->target;
    client = connection->client;
  }
  Log(client, method, target, version, r.status,
      std::strcmp(method, "HEAD") == 0 ? 0 : r.body.size());
  return Queue(c, r);
}

// Called when the headers are in (request still null), then for each part
// of a body, then once more at its end: the answer is given then, so that
// the connection can take the next request. A request refused at once
// (a body, another method) ends its connection.
MHD_Result Access(void*, MHD_Connection* c, const char* path, const char* method,
                  const char* version, const char*, size_t* uploadSize, void** request) {
  if (!*request) {
    *request = c;
    if (Connection* connection = ConnectionOf(c)) {
      std::lock_guard<std::mutex> hold(shared.mutex);
      connection->answering = true;
      ++shared.answering;
    }
    if (Response r = Refusal(c, method); r.status != 0) return Respond(c, method, version, r);
    return MHD_YES;
  }
  if (*uploadSize != 0) {
    *uploadSize = 0;
    return MHD_YES;
  }
  std::string target;
  if (Connection* connection = ConnectionOf(c)) {
    std::lock_guard<std::mutex> hold(shared.mutex);
    target = connection->target;
  }
  // The library ends the target it hands over at a NUL sent raw, which
  // would answer another target than the one sent: the request line holds
  // the target, one blank and the version, so a longer stretch between the
  // path and the version is a NUL in the target.
  if (version > path && static_cast<std::size_t>(version - path) != target.size() + 1)
    return Respond(c, method, version, ErrorResponse(400, "the request holds a NUL character"));
  return Respond(c, method, version, Answer(method, target));
}

// The connections the descriptors allow, the limit of open files raised to
// its hard limit.
int DescriptorRoom() {
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    getrlimit(RLIMIT_NOFILE, &files);
  }
  long room = files.rlim_cur == RLIM_INFINITY || files.rlim_cur > (1u << 20)
                  ? long(1) << 20
                  : long(files.rlim_cur) - kSpareDescriptors;
  return static_cast<int>(room < 2 ? 2 : room);
}

// Ends the connections that owe their request longer than the time a
// client has for it: a slow client holds no connection for ever. Only the
// socket is shut down; the library closes the connection.
void CloseLate(std::chrono::seconds timeout) {
  Clock::time_point now = Clock::now();
  std::lock_guard<std::mutex> hold(shared.mutex);
  for (Connection* connection : shared.connections) {
    if (!connection->answering && connection->fd >= 0 && now - connection->waiting > timeout)
      ShutDown(connection);
  }
}

}  // namespace

int Serve(const app::CommandLine& line) {
  ListenAddress address;
  if (std::string problem = ParseListen(line.listen, address); !problem.empty()) {
    std::fprintf(stderr, "vorelis: %s\n", platform::ShowUtf8(problem).c_str());
    return app::kUsageStatus;
  }
  state.allowOrigin = line.allowOrigin;
  int timeout = line.timeout > 0 ? line.timeout : kDefaultTimeout;
  // The library takes as many as the descriptors allow, so that one too
  // many is accepted and the oldest idle one closed for it (MakeRoom)
  // rather than left waiting unseen in the queue of the listening socket.
  const int room = DescriptorRoom();
  const int wanted = line.maxConnections > 0 ? line.maxConnections : kDefaultMaxConnections;
  shared.limit = static_cast<std::size_t>(wanted < room - 1 ? wanted : room - 1);
  if (int code = OpenDatabase(); code != 0) return code;

  // The signals that end the service are taken by the main thread alone;
  // the polling thread inherits the mask.
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGTERM);
  sigaddset(&ending, SIGINT);
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);
  signal(SIGPIPE, SIG_IGN);

  // poll(), not epoll: the library's epoll loop takes a full batch of 128
  // ready connections as a sign of more and waits for them with the whole
  // connection timeout, leaving the 128 unanswered until a new event comes.
  unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_POLL | MHD_USE_ITC |
                   MHD_USE_ERROR_LOG | (address.ipv6 ? MHD_USE_IPv6 : 0);
  MHD_Daemon* daemon = MHD_start_daemon(
      flags, 0, nullptr, nullptr, Access, nullptr, MHD_OPTION_EXTERNAL_LOGGER, LibraryLog, nullptr,
      MHD_OPTION_SOCK_ADDR, reinterpret_cast<sockaddr*>(&address.socket),
      MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned>(room), MHD_OPTION_CONNECTION_TIMEOUT,
      static_cast<unsigned>(timeout), MHD_OPTION_CONNECTION_MEMORY_LIMIT, kConnectionMemory,
      MHD_OPTION_NOTIFY_CONNECTION, Notify, nullptr, MHD_OPTION_NOTIFY_COMPLETED, Completed,
      nullptr, MHD_OPTION_URI_LOG_CALLBACK, TargetSent, nullptr, MHD_OPTION_UNESCAPE_CALLBACK,
      KeepEscapes, nullptr, MHD_OPTION_END);
  if (!daemon) {
    std::fprintf(stderr, "vorelis: cannot listen on %s: %s\n",
                 platform::ShowUtf8(line.listen).c_str(), std::strerror(errno));
    return app::kTroubleStatus;
  }
  const MHD_DaemonInfo* listening = MHD_get_daemon_info(daemon, MHD_DAEMON_INFO_LISTEN_FD);
  sockaddr_storage bound{};
  socklen_t size = sizeof bound;
  if (!listening ||
      getsockname(listening->listen_fd, reinterpret_cast<sockaddr*>(&bound), &size) != 0)
    bound = address.socket;
  std::fprintf(stderr, "vorelis serve: listening on %s\n", UrlOf(bound).c_str());

  // Until a signal: the late connections closed once a second.
  const timespec second = {1, 0};
  while (sigtimedwait(&ending, nullptr, &second) < 0) CloseLate(std::chrono::seconds(timeout));

  // No new connection; the requests begun are answered, each ending its
  // connection, unless a second signal comes first.
  MHD_socket listener = MHD_quiesce_daemon(daemon);
  if (listener != MHD_INVALID_SOCKET) ::close(listener);
  std::fprintf(stderr, "vorelis serve: ending once the requests begun are answered\n");
  {
    std::unique_lock<std::mutex> hold(shared.mutex);
    shared.closing = true;
    while (shared.answering > 0) {
      hold.unlock();
      const timespec tenth = {0, 100'000'000};
      bool again = sigtimedwait(&ending, nullptr, &tenth) >= 0;
      hold.lock();
      if (again) break;
    }
  }
  MHD_stop_daemon(daemon);
  std::fprintf(stderr, "vorelis serve: ended\n");
  return 0;
}

}  // namespace serve
