/*
 * Returns the key text ZENNO_CORE_PUBLIC_KEY defines, without which the file does not compile.
 */
#include "trusted_key.h"

#ifndef ZENNO_CORE_PUBLIC_KEY
#error "ZENNO_CORE_PUBLIC_KEY must name the key Core packages are signed with"
#endif

namespace installer {

const char* trustedPublicKey() { return ZENNO_CORE_PUBLIC_KEY; }

}  // namespace installer
