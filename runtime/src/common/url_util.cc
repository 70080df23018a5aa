#include "common/url_util.h"

#include <cctype>
#include <vector>

namespace runtime::common {

namespace {

struct Parts {
  std::string scheme;  // without ':'
  bool has_authority = false;
  std::string authority;
  std::string path;
  bool has_query = false;
  std::string query;
  bool has_fragment = false;
  std::string fragment;
};

Parts Split(const std::string& url) {
  Parts p;
  std::string rest = url;
  p.scheme = SchemeOf(url);
  if (!p.scheme.empty()) rest = url.substr(p.scheme.size() + 1);
  size_t hash = rest.find('#');
  if (hash != std::string::npos) {
    p.has_fragment = true;
    p.fragment = rest.substr(hash + 1);
    rest = rest.substr(0, hash);
  }
  size_t q = rest.find('?');
  if (q != std::string::npos) {
    p.has_query = true;
    p.query = rest.substr(q + 1);
    rest = rest.substr(0, q);
  }
  if (rest.compare(0, 2, "//") == 0) {
    p.has_authority = true;
    size_t slash = rest.find('/', 2);
    p.authority = rest.substr(2, slash == std::string::npos ? slash : slash - 2);
    rest = slash == std::string::npos ? std::string() : rest.substr(slash);
  }
  p.path = rest;
  return p;
}

std::string RemoveDotSegments(const std::string& path) {
  std::vector<std::string> out;
  bool absolute = !path.empty() && path[0] == '/';
  size_t i = absolute ? 1 : 0;
  bool trailing = false;
  while (i <= path.size()) {
    size_t slash = path.find('/', i);
    std::string seg = path.substr(i, slash == std::string::npos ? slash : slash - i);
    trailing = false;
    if (seg == ".") {
      trailing = true;
    } else if (seg == "..") {
      if (!out.empty()) out.pop_back();
      trailing = true;
    } else {
      out.push_back(seg);
    }
    if (slash == std::string::npos) break;
    i = slash + 1;
  }
  std::string result = absolute ? "/" : "";
  for (size_t k = 0; k < out.size(); ++k) {
    if (k) result += '/';
    result += out[k];
  }
  if (trailing && !out.empty() && !out.back().empty()) result += '/';
  return result;
}

std::string Join(const Parts& p) {
  std::string url = p.scheme.empty() ? std::string() : p.scheme + ":";
  if (p.has_authority) url += "//" + p.authority;
  url += p.path;
  if (p.has_query) url += "?" + p.query;
  if (p.has_fragment) url += "#" + p.fragment;
  return url;
}

}  // namespace

std::string SchemeOf(const std::string& url) {
  size_t colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return std::string();
  std::string scheme = url.substr(0, colon);
  for (size_t i = 0; i < colon; ++i) {
    unsigned char c = static_cast<unsigned char>(scheme[i]);
    if (!(std::isalnum(c) || c == '+' || c == '-' || c == '.') || (i == 0 && !std::isalpha(c)))
      return std::string();
    scheme[i] = static_cast<char>(std::tolower(c));
  }
  return scheme;
}

std::string ResolveURL(const std::string& base, const std::string& reference) {
  Parts r = Split(reference);
  Parts b = Split(base);
  Parts t;
  // An absolute URL stays as written: custom schemes get their URLs without
  // normalisation, and their handlers judge the path themselves.
  if (!r.scheme.empty()) return reference;
  t.scheme = b.scheme;
  if (r.has_authority) {
    t.has_authority = true;
    t.authority = r.authority;
    t.path = RemoveDotSegments(r.path);
    t.has_query = r.has_query;
    t.query = r.query;
  } else {
    t.has_authority = b.has_authority;
    t.authority = b.authority;
    if (r.path.empty()) {
      t.path = b.path;
      t.has_query = r.has_query ? true : b.has_query;
      t.query = r.has_query ? r.query : b.query;
    } else {
      if (r.path[0] == '/') {
        t.path = RemoveDotSegments(r.path);
      } else {
        std::string merged;
        if (b.has_authority && b.path.empty()) {
          merged = "/" + r.path;
        } else {
          size_t slash = b.path.rfind('/');
          merged =
              (slash == std::string::npos ? std::string() : b.path.substr(0, slash + 1)) + r.path;
        }
        t.path = RemoveDotSegments(merged);
      }
      t.has_query = r.has_query;
      t.query = r.query;
    }
  }
  t.has_fragment = r.has_fragment;
  t.fragment = r.fragment;
  return Join(t);
}

std::string StripFragment(const std::string& url) { return url.substr(0, url.find('#')); }

}  // namespace runtime::common
