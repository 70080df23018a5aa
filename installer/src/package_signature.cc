/*
 * Parses minisign's public key and signature texts and checks a file against them with libsodium.
 * Both entry points cut their text into lines and decode base64 into blobs laid out as two
 * algorithm bytes, an eight-byte key id and the payload. The verifier needs a key already filled
 * by parsePublicKey, and goes from format to algorithm to key id before it hashes the file, so a
 * mismatch there costs no file reading. Two Ed25519 checks follow, and a refusal on the way sets
 * the error text and returns false.
 */
#include "package_signature.h"

#include <sodium.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace installer {

namespace {

const char kUntrustedPrefix[] = "untrusted comment: ";
const char kTrustedPrefix[] = "trusted comment: ";
// With Ed25519's sizes these come to 2 + 8 + 64 = 74 and 2 + 8 + 32 = 42 bytes, so the payload
// starts at offset 10 in both.
const size_t kSignatureBlobSize = 2 + 8 + crypto_sign_BYTES;
const size_t kPublicKeyBlobSize = 2 + 8 + crypto_sign_PUBLICKEYBYTES;

bool startsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The lines of `text` without their "\n" or "\r\n" ends.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t begin = 0;
  // A final line end adds no empty line: "a\n" yields one line, as begin is then 2, the text's
  // size. Empty lines inside the text are kept and count.
  while (begin < text.size()) {
    size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(begin, end - begin);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    begin = end + 1;
  }
  return lines;
}

// Decodes standard base64 that must come to exactly `size` bytes.
bool decodeBase64(const std::string& text, unsigned char* out, size_t size) {
  size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(out, size, text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0)
    return false;
  // With an end pointer given, libsodium stops at a character outside the alphabet and still
  // returns success, so trailing text shows only in `end`, and a short payload only in `length`.
  return length == size && end == text.data() + text.size();
}

bool ensureSodium(std::string& error) {
  if (sodium_init() < 0) {
    error = "the cryptography library did not start";
    return false;
  }
  return true;
}

bool hashFile(const std::string& path, unsigned char (&digest)[crypto_generichash_BYTES_MAX],
              std::string& error) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    error = "cannot open the package: " + std::string(std::strerror(errno));
    return false;
  }
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, sizeof digest);
  std::vector<unsigned char> buffer(1 << 16);
  size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), file)) > 0)
    crypto_generichash_update(&state, buffer.data(), n);
  // fread returns 0 both at the end and on an error; ferror tells them apart and must be asked
  // before fclose.
  bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    error = "cannot read the package";
    return false;
  }
  crypto_generichash_final(&state, digest, sizeof digest);
  return true;
}

}  // namespace

bool parsePublicKey(const std::string& text, MinisignPublicKey& key, std::string& error) {
  std::vector<std::string> lines = splitLines(text);
  if (!lines.empty() && startsWith(lines[0], kUntrustedPrefix)) lines.erase(lines.begin());
  unsigned char blob[kPublicKeyBlobSize];
  if (lines.size() != 1 || !decodeBase64(lines[0], blob, sizeof blob)) {
    error = "the public key is not in minisign's format";
    return false;
  }
  if (blob[0] != 'E' || blob[1] != 'd') {
    error = "the public key is not an Ed25519 key";
    return false;
  }
  std::memcpy(key.keyId, blob + 2, sizeof key.keyId);
  std::memcpy(key.key, blob + 10, sizeof key.key);
  return true;
}

bool verifyFileSignature(const std::string& path, const std::string& signature,
                         const MinisignPublicKey& key, std::string& error) {
  if (!ensureSodium(error)) return false;
  std::vector<std::string> lines = splitLines(signature);
  unsigned char blob[kSignatureBlobSize];
  unsigned char global[crypto_sign_BYTES];
  // The line count is tested first because || stops there, which keeps the indexes 0 to 3 in
  // range.
  if (lines.size() != 4 || !startsWith(lines[0], kUntrustedPrefix) ||
      !decodeBase64(lines[1], blob, sizeof blob) || !startsWith(lines[2], kTrustedPrefix) ||
      !decodeBase64(lines[3], global, sizeof global)) {
    error = "the signature is not in minisign's format";
    return false;
  }
  // "Ed" signs the file itself, which would have to be held in memory whole;
  // only the hashed form ("ED", minisign's default) is accepted.
  if (blob[0] != 'E' || blob[1] != 'D') {
    error = "the signature is not of minisign's hashed Ed25519 kind";
    return false;
  }
  if (std::memcmp(blob + 2, key.keyId, sizeof key.keyId) != 0) {
    error = "the signature was made with another key";
    return false;
  }
  const unsigned char* fileSignature = blob + 10;
  unsigned char digest[crypto_generichash_BYTES_MAX];
  if (!hashFile(path, digest, error)) return false;
  if (crypto_sign_verify_detached(fileSignature, digest, sizeof digest, key.key) != 0) {
    error = "the signature does not match the package";
    return false;
  }
  // The trusted comment is signed together with the file's signature.
  std::string comment = lines[2].substr(std::strlen(kTrustedPrefix));
  // The signed message is the 64 signature bytes followed by the comment without its prefix:
  // "trusted comment: release 2.0" makes 64 + 11 = 75 bytes.
  std::vector<unsigned char> signedComment(fileSignature, fileSignature + crypto_sign_BYTES);
  signedComment.insert(signedComment.end(), comment.begin(), comment.end());
  if (crypto_sign_verify_detached(global, signedComment.data(), signedComment.size(), key.key) !=
      0) {
    error = "the trusted comment does not match its signature";
    return false;
  }
  return true;
}

}  // namespace installer
