// Which decoded "zenno:" paths may be handed to the file system.
#pragma once

#include <string>

// False for a path with a ".." piece (between runs of slashes) or a zero byte.
// Applied to the decoded path, so that %2e%2e and %2F cannot smuggle a parent
// directory past it; a zero byte would cut the name short in the file system
// and open a different file than the one the URL names.
bool isServablePath(const std::string& decodedPath);
