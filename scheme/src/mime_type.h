// The MIME type a served file is answered with.
#pragma once

#include <string>

// The type of the file name's extension (any case) for the kinds of file
// pages are made of; application/octet-stream for any other, so that no
// file is ever read as a page or a script that was not named as one.
std::string mimeTypeForPath(const std::string& decodedPath);
