/*
 * Answers HTTP requests on loopback: an acceptor thread hands each connection to a worker thread,
 * which reads one request head, records it, copies the matching route and replies. Routes, records
 * and the worker list share one mutex, while an atomic flag tells the threads to end. Start must
 * come before URL, because the port is unknown until then.
 */
#include "testsupport/test_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace testing_http {

namespace {

// send may take only part of the data, hence the loop. With MSG_NOSIGNAL a client that has hung up
// causes an error return, not a SIGPIPE that would end the test process; the rest is then dropped.
void SendAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

const char* Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

}  // namespace

TestHttpServer::TestHttpServer() {}

TestHttpServer::~TestHttpServer() { Stop(); }

int TestHttpServer::Start() {
  listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) return 0;
  sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose; getsockname below reads the choice back.
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listen_fd_, 64) != 0 ||
      getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    close(listen_fd_);
    listen_fd_ = -1;
    return 0;
  }
  port_ = ntohs(addr.sin_port);
  acceptor_ = std::thread(&TestHttpServer::AcceptLoop, this);
  return port_;
}

void TestHttpServer::Stop() {
  // Makes Stop harmless after a failed Start or an earlier Stop, as when the destructor follows.
  if (listen_fd_ < 0) return;
  stopping_ = true;
  stopped_.notify_all();
  shutdown(listen_fd_, SHUT_RDWR);
  // Joined before the workers are taken, so none can be added afterwards.
  acceptor_.join();
  close(listen_fd_);
  listen_fd_ = -1;
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Swapped out so the joins run unlocked: Serve itself needs mutex_, and joining under it could
    // deadlock.
    workers.swap(workers_);
  }
  for (std::thread& t : workers) t.join();
}

void TestHttpServer::SetRoute(const std::string& path, const Route& route) {
  std::lock_guard<std::mutex> lock(mutex_);
  routes_[path] = route;
}

std::string TestHttpServer::URL(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> TestHttpServer::Requests() {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

int TestHttpServer::Hits(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  return hits_[path];
}

void TestHttpServer::AcceptLoop() {
  while (!stopping_) {
    pollfd p = {listen_fd_, POLLIN, 0};
    // The 100 ms timeout makes the loop recheck stopping_ even when nobody connects.
    if (poll(&p, 1, 100) <= 0) continue;
    int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard<std::mutex> lock(mutex_);
    workers_.emplace_back(&TestHttpServer::Serve, this, fd);
  }
}

void TestHttpServer::Serve(int fd) {
  std::string head;
  char buf[4096];
  while (head.find("\r\n\r\n") == std::string::npos) {
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) {
      close(fd);
      return;
    }
    head.append(buf, static_cast<size_t>(n));
  }
  head = head.substr(0, head.find("\r\n\r\n"));
  size_t sp = head.find(' ');
  size_t sp2 = head.find(' ', sp + 1);
  // For "GET /a HTTP/1.1", sp is 3 and sp2 is 6, giving "/a". A query string stays part of the
  // path.
  std::string path = head.substr(sp + 1, sp2 - sp - 1);
  Route route;
  bool found;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(head);
    ++hits_[path];
    auto it = routes_.find(path);
    found = it != routes_.end();
    // Copied, so the reply is sent without the lock and a later SetRoute cannot alter it.
    if (found) route = it->second;
  }
  if (!found) {
    route.status = 404;
    route.content_type = "text/plain";
    route.body = "not found";
  }
  std::string out = "HTTP/1.1 " + std::to_string(route.status) + " " + Reason(route.status) +
                    "\r\nContent-Type: " + route.content_type +
                    "\r\nContent-Length: " + std::to_string(route.body.size()) +
                    "\r\nConnection: close\r\n";
  for (const std::string& h : route.headers) out += h + "\r\n";
  out += "\r\n";
  if (route.behaviour == Route::kNormal) {
    SendAll(fd, out + route.body);
  } else if (route.behaviour == Route::kDropMidBody) {
    // A 5-byte body sends 2 bytes under a Content-Length of 5.
    SendAll(fd, out + route.body.substr(0, route.body.size() / 2));
  } else {
    SendAll(fd, out + route.body.substr(0, 1));
    std::unique_lock<std::mutex> lock(mutex_);
    // Waiting releases mutex_, so other requests are still served; it ends after 30 seconds at the
    // latest.
    stopped_.wait_for(lock, std::chrono::seconds(30), [this] { return stopping_.load(); });
  }
  shutdown(fd, SHUT_WR);
  close(fd);
}

}  // namespace testing_http
