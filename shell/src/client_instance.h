// One client per user session, as the desktop starts it: the first start owns
// the client's application id on the session bus, a later one hands its mail
// links to that client and ends.
#ifndef ZENNO_SHELL_SRC_CLIENT_INSTANCE_H_
#define ZENNO_SHELL_SRC_CLIENT_INSTANCE_H_

#include <functional>
#include <string>
#include <thread>
#include <vector>

typedef struct _GApplication GApplication;
typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;

namespace zenno_shell {

// The client's application id, the desktop entry's name without ".desktop".
extern const char kClientApplicationId[];

class ClientInstance {
 public:
  enum Role {
    kPrimary,    // this process is the client; links from later starts arrive
    kForwarded,  // another process is the client and has been given the links
    kAlone,      // no session bus: this process runs on its own
  };
  // Called on the instance's own thread for each link a later start hands over.
  using LinkHandler = std::function<void(const std::string& url)>;

  ClientInstance() = default;
  ~ClientInstance();
  ClientInstance(const ClientInstance&) = delete;
  ClientInstance& operator=(const ClientInstance&) = delete;

  // Claims the application id. `links` go to the running client when there is
  // one; otherwise they stay with the caller. `error` says why on kAlone.
  Role Start(const std::vector<std::string>& links, LinkHandler on_link, std::string* error);
  // Gives the id up (also done by the destructor).
  void Stop();

 private:
  void Run(const std::vector<std::string>& links, std::string* error, Role* role);

  LinkHandler on_link_;
  std::thread thread_;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  GApplication* application_ = nullptr;
};

}  // namespace zenno_shell

#endif  // ZENNO_SHELL_SRC_CLIENT_INSTANCE_H_
