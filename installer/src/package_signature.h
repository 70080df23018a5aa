// Minisign signatures of Core packages: Ed25519 over the BLAKE2b-512 hash of
// the file (minisign's default, prehashed form), plus the global signature
// that binds the trusted comment.
#pragma once

#include <cstdint>
#include <string>

namespace installer {

struct MinisignPublicKey {
  uint8_t keyId[8];
  uint8_t key[32];
};

// Reads a public key in minisign's format: the base64 line ("RW..."), alone
// or after its "untrusted comment:" line, as in a ".pub" file. On false
// `error` says why.
bool parsePublicKey(const std::string& text, MinisignPublicKey& key, std::string& error);

// Whether `signature` (the text of a ".minisig" file) is a valid signature of
// the file at `path` by `key`. The file is hashed as a stream, never read
// whole. On false `error` says why.
bool verifyFileSignature(const std::string& path, const std::string& signature,
                         const MinisignPublicKey& key, std::string& error);

}  // namespace installer
