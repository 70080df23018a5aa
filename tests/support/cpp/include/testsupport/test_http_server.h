// A small HTTP/1.1 server on 127.0.0.1 for tests: one request per connection,
// answers from a table of routes, and can misbehave on purpose.
#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_http {

struct Route {
  enum Behaviour {
    kNormal,
    // Sends the headers (with the full Content-Length) and half the body, then
    // closes the connection.
    kDropMidBody,
    // Sends the headers and the first byte of the body, then waits until the
    // server stops.
    kStall,
  };
  int status = 200;
  std::string content_type = "text/html";
  std::string body;
  std::vector<std::string> headers;  // extra "Name: value" lines
  Behaviour behaviour = kNormal;
};

class TestHttpServer {
 public:
  TestHttpServer();
  ~TestHttpServer();

  // Listens on a free port; returns it (0 on failure).
  int Start();
  void Stop();

  void SetRoute(const std::string& path, const Route& route);
  // "http://127.0.0.1:PORT" + path.
  std::string URL(const std::string& path) const;

  // The request heads received so far (request line and headers).
  std::vector<std::string> Requests();
  // How many requests have been received for `path`.
  int Hits(const std::string& path);

 private:
  void AcceptLoop();
  void Serve(int fd);

  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  std::mutex mutex_;
  std::condition_variable stopped_;
  std::map<std::string, Route> routes_;
  std::vector<std::string> requests_;
  std::map<std::string, int> hits_;
  std::vector<std::thread> workers_;
};

}  // namespace testing_http
