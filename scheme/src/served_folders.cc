/*
 * Decides by folder name what may be served. A path is cut into its named pieces, the first of
 * which picks the folder and the second of which may rule it out. URLs are parsed and decoded
 * first, then judged by the same path rule.
 */
#include "scheme/served_folders.h"

#include <vector>

#include "served_path.h"
#include "url_decode.h"
#include "zenno_url.h"

namespace zenno_scheme {

const char kClientFolder[] = "client";
const char kReportFolder[] = "demo";
const char kCoreServedFolder[] = "served";
const char kSettingsFolder[] = "data";

namespace {

// The pieces of a path that name something: "a//./b" is "a", "b".
bool namedPieces(const std::string& decodedPath, std::vector<std::string>* out) {
  if (!isServablePath(decodedPath)) return false;
  out->clear();
  size_t start = 0;
  while (start <= decodedPath.size()) {
    size_t end = decodedPath.find('/', start);
    if (end == std::string::npos) end = decodedPath.size();
    std::string piece = decodedPath.substr(start, end - start);
    if (!piece.empty() && piece != ".") out->push_back(piece);
    start = end + 1;
  }
  return true;
}

}  // namespace

bool isClientPagePath(const std::string& decodedPath) {
  std::vector<std::string> pieces;
  // At least two pieces are needed, so "/client" alone, the folder itself, does not pass.
  if (!namedPieces(decodedPath, &pieces) || pieces.size() < 2) return false;
  if (pieces[0] != kClientFolder && pieces[0] != kReportFolder) return false;
  // Only the second piece is compared: "/client/./data/x" is refused, "/client/js/data" is not.
  return pieces[1] != kSettingsFolder;
}

bool isClientPageUrl(const std::string& url) {
  ZennoUrl parsed;
  if (!parseZennoUrl(url, &parsed) || parsed.component != "file") return false;
  return isClientPagePath(UrlDecode(parsed.path));
}

bool isServedPath(const std::string& decodedPath) {
  if (isClientPagePath(decodedPath)) return true;
  std::vector<std::string> pieces;
  return namedPieces(decodedPath, &pieces) && pieces.size() >= 2 && pieces[0] == kCoreServedFolder;
}

}  // namespace zenno_scheme
