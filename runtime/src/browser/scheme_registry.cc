/*
 * Keeps one process-wide table of scheme handler factories, keyed by lower-case scheme and domain.
 * The Cef* entry points at global scope fill and empty it, and the functions in runtime::browser
 * look factories up for a URL and list the schemes in use. Both sides reach the same table through
 * GetRegistry and take its mutex for the whole operation, so they may run on different threads.
 */
#include "browser/scheme_registry.h"

#include <cctype>
#include <map>
#include <mutex>
#include <utility>

#include "common/url_util.h"

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

struct Registry {
  std::mutex mutex;
  // (scheme, domain) -> factory; the domain is empty for "every URL".
  std::map<std::pair<std::string, std::string>, CefRefPtr<CefSchemeHandlerFactory>> factories;
};

Registry& GetRegistry() {
  static Registry* registry = new Registry();  // lives as long as the process
  return *registry;
}

// The host of a URL with an authority ("scheme://host:port/..."), lower case.
std::string HostOf(const std::string& url) {
  size_t start = url.find("://");
  if (start == std::string::npos) return std::string();
  start += 3;
  size_t end = url.find_first_of("/?#", start);
  std::string host = url.substr(start, end == std::string::npos ? end : end - start);
  size_t at = host.rfind('@');
  if (at != std::string::npos) host = host.substr(at + 1);
  size_t colon = host.rfind(':');
  // A ']' after the last colon means the colon belongs to an IPv6 literal: "[::1]" stays whole,
  // while "[::1]:80" loses its port.
  if (colon != std::string::npos && host.find(']', colon) == std::string::npos)
    host = host.substr(0, colon);
  return Lower(host);
}

}  // namespace

namespace runtime::browser {

CefRefPtr<CefSchemeHandlerFactory> FindSchemeHandlerFactory(const std::string& url,
                                                            std::string* scheme) {
  *scheme = common::SchemeOf(url);
  if (scheme->empty()) return nullptr;
  Registry& r = GetRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.factories.find({*scheme, HostOf(url)});
  if (it == r.factories.end()) it = r.factories.find({*scheme, std::string()});
  return it == r.factories.end() ? nullptr : it->second;
}

std::vector<std::string> RegisteredSchemes() {
  Registry& r = GetRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  std::vector<std::string> schemes;
  // The map sorts by scheme first, so the domains of one scheme are adjacent and comparing with
  // the last name is enough to drop duplicates.
  for (const auto& entry : r.factories)
    if (schemes.empty() || schemes.back() != entry.first.first)
      schemes.push_back(entry.first.first);
  return schemes;
}

}  // namespace runtime::browser

bool CefRegisterSchemeHandlerFactory(const CefString& scheme_name, const CefString& domain_name,
                                     CefRefPtr<CefSchemeHandlerFactory> factory) {
  std::string scheme = Lower(scheme_name.ToString());
  if (scheme.empty()) return false;
  Registry& r = GetRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto key = std::make_pair(scheme, Lower(domain_name.ToString()));
  // A null factory removes the entry for this scheme and domain, and removing an absent one still
  // returns true.
  if (factory)
    r.factories[key] = factory;
  else
    r.factories.erase(key);
  return true;
}

bool CefClearSchemeHandlerFactories() {
  Registry& r = GetRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.factories.clear();
  return true;
}
