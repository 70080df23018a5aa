// Mail programs that attach the local file a mailto link names (internal).
#pragma once

#include <string>

namespace platform {
namespace detail {

// `uri` without its fragment and without the "attach" and "attachment" fields
// of its query (names compared after percent-decoding, ignoring case) when it
// is a mailto URI; any other URI unchanged. The other fields keep their order
// and spelling; a query left empty loses its "?".
std::string withoutMailtoAttachments(const std::string& uri);

}  // namespace detail
}  // namespace platform
