/*
 * Splits the path at runs of slashes and compares whole pieces, so "/a//../b" fails while "/a..b"
 * passes.
 */
#include "served_path.h"

#include <vector>

#include <boost/regex.hpp>

#include "orvellib/textutil.h"

bool isServablePath(const std::string& decodedPath) {
  if (decodedPath.find('\0') != std::string::npos) return false;
  static const boost::regex slashes("/+");
  std::vector<std::string> pieces;
  orvellib::textutil::split(decodedPath, pieces, slashes);
  for (const std::string& piece : pieces) {
    if (piece == "..") return false;
  }
  return true;
}
