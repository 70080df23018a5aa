// The build settings of the external-link rule.
#pragma once

// The query fragment that marks a web link as one of the client's own: two
// 32-digit lower-case hexadecimal strings joined by "=". Pages that mark their
// links use the same value.
extern const char kInternalLinkMarker[];
// The map service's image path ("<map host>/mapfiles/"): its images stay inside.
extern const char kMapImageSubstring[];
