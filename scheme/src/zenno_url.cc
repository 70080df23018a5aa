#include "zenno_url.h"

#include <boost/regex.hpp>

bool parseZennoUrl(const std::string& url, ZennoUrl* out) {
  // Perl's "." is anything but a line feed, which Boost's "." would match.
  static const boost::regex pattern("zenno:(?:([^,]+),)?/{0,3}([^/]+)(/[^\n]*)",
                                    boost::regex::perl | boost::regex::icase);
  boost::smatch match;
  if (!boost::regex_match(url, match, pattern)) return false;
  out->mimeType = match[1].matched ? match.str(1) : std::string();
  out->component = match.str(2);
  out->path = match.str(3);
  return true;
}
