// The user's and the installation's standard directories.
#pragma once

#include <string>

namespace platform {

// The directory where the application keeps its per-user data; an attempt is
// made to create it (0700) when missing. On Linux $XDG_DATA_HOME when it is an
// absolute path, else $HOME/.local/share; "" when neither is known.
std::string userDataDirectory();

// The user's desktop. On Linux XDG_DESKTOP_DIR from user-dirs.dirs in
// $XDG_CONFIG_HOME (else $HOME/.config), else $HOME/Desktop. "" without a home.
std::string userDesktopDirectory();

// The user's downloads folder: XDG_DOWNLOAD_DIR from user-dirs.dirs as above,
// else $HOME/Downloads. "" without a home. Not created.
std::string userDownloadDirectory();

// Names the program that the installation's directories are found from, in
// place of the running executable: for code loaded into another program's
// process (a web extension in WebKit's web process), the path it would have
// as a program of the installation.
void setProgramPath(const std::string& path);

// The installation's resources directory: $ZENNO_RESOURCES_DIR when it is an
// absolute path (tests and the demo point programs at resources of their
// own), else found from the running executable with resourcesDirectoryFor.
std::string resourcesDirectory();

// The included Core of the installation, which holds compiled modules and so
// lives beside the programs' libraries: $ZENNO_RESOURCES_DIR/Core when that
// variable is an absolute path, else found from the running executable with
// includedCoreDirectoryFor.
std::string includedCoreDirectory();

// The included Core of an installation holding `executable`:
// "<prefix>/lib/zenno/Core" for "<prefix>/bin/x" and "<prefix>/lib/zenno/x";
// "" for an executable in any other place.
std::string includedCoreDirectoryFor(const std::string& executable);

// The resources directory of an installation holding `executable`:
// "<prefix>/share/zenno" for "<prefix>/bin/x" and "<prefix>/lib/zenno/x";
// "" for an executable in any other place.
std::string resourcesDirectoryFor(const std::string& executable);

}  // namespace platform
