// The public key that Core packages must be signed with, built in.
#pragma once

namespace installer {

// In minisign's format (the base64 line of a ".pub" file); set at build time.
const char* trustedPublicKey();

}  // namespace installer
