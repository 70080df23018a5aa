// Opening the file that a decoded "zenno:" path names, when it is served.
#pragma once

#include <cstdio>
#include <string>

// The file `decodedPath` names under `pluginDirectory`, open for reading, or
// null. Null unless the path is a served one (scheme/served_folders.h) and,
// with every link resolved, still lies inside the same served folder and
// outside its settings: a link cannot lead out to the store or anywhere
// else. Only a regular file opens, and the open never waits (a FIFO would
// block the resource thread until a writer came).
FILE* openServedFile(const std::string& pluginDirectory, const std::string& decodedPath);
