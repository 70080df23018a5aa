#include "links/link_settings.h"

#ifndef ZENNO_INTERNAL_LINK_MARKER
#error "ZENNO_INTERNAL_LINK_MARKER is a build setting"
#endif
#ifndef ZENNO_MAP_HOST
#error "ZENNO_MAP_HOST is a build setting"
#endif

const char kInternalLinkMarker[] = ZENNO_INTERNAL_LINK_MARKER;
const char kMapImageSubstring[] = ZENNO_MAP_HOST "/mapfiles/";
