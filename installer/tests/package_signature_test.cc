// Minisign signatures made by the minisign tool itself, and the ways a
// signature can fail to vouch for a package.
#include "package_signature.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/scratch.h"

namespace {

using scratch::readFile;
using scratch::writeFile;

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream s(text);
  for (std::string line; std::getline(s, line);) out.push_back(line);
  return out;
}

std::string joinLines(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& p : parts) text += p + "\n";
  return text;
}

class PackageSignatureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* keys = std::getenv("ZENNO_INSTALLER_TEST_KEYS");
    ASSERT_NE(keys, nullptr);
    keys_ = keys;
    ASSERT_FALSE(dir_.path().empty());
    package_ = dir_ / "corepkg-osx.zip";
    // 100003 bytes are more than the 65536-byte buffer hashFile reads with, so the hash has to be
    // carried over from one read to the next.
    writeFile(package_, std::string(100000, 'z') + "end");
    std::string error;
    ASSERT_TRUE(installer::parsePublicKey(readFile(keys_ + "/minisign.pub"), key_, error)) << error;
  }

  // Signs the package with the minisign tool; `extra` adds options.
  std::string sign(const std::string& extra = "") {
    // The tool writes its signature to the package's path plus ".minisig", so a later call
    // replaces an earlier one's file and callers keep the returned text. Input from /dev/null
    // gives a prompt nothing to wait for.
    std::string command = "minisign -S -s '" + keys_ + "/minisign.key' -m '" + package_ + "' " +
                          extra + " </dev/null >/dev/null 2>&1";
    // EXPECT rather than ASSERT, since gtest's fatal checks work only in functions that return
    // void.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return readFile(package_ + ".minisig");
  }

  bool verify(const std::string& signature, std::string& error) {
    return installer::verifyFileSignature(package_, signature, key_, error);
  }

  scratch::TempDir dir_;
  std::string keys_, package_;
  installer::MinisignPublicKey key_;
};

TEST_F(PackageSignatureTest, AcceptsTheToolsSignatureAndPublicKeyForms) {
  std::string error;
  EXPECT_TRUE(verify(sign(), error)) << error;
  EXPECT_TRUE(verify(sign("-t 'release 2.0'"), error)) << error;
  // The key as minisign's -P takes it: the base64 line alone.
  installer::MinisignPublicKey bare;
  ASSERT_TRUE(installer::parsePublicKey(lines(readFile(keys_ + "/minisign.pub"))[1], bare, error));
  EXPECT_EQ(0, sodium_memcmp(bare.key, key_.key, sizeof bare.key));
  // CRLF line ends, as a signature file edited elsewhere may have.
  std::string crlf;
  // lines() drops the "\n" and this puts "\r\n" in its place. The "\r" has to be dropped again by
  // the verifier, or it would count as part of the base64 and of the signed comment.
  for (const std::string& line : lines(sign())) crlf += line + "\r\n";
  EXPECT_TRUE(verify(crlf, error)) << error;
}

TEST_F(PackageSignatureTest, RefusesWhatDoesNotVouchForThePackage) {
  const std::vector<std::string> good = lines(sign());
  ASSERT_EQ(good.size(), 4u);
  std::vector<std::string> forged_comment = good;
  // Still a well-formed trusted comment line, so the file's signature passes and the global
  // signature is what refuses it.
  forged_comment[2] = "trusted comment: timestamp:0\tfile:other.zip\thashed";
  std::vector<std::string> flipped = good;
  // Character 20 of the base64 follows 20 * 6 = 120 bits, so it falls in byte 15, inside the
  // signature that starts at byte 10; algorithm and key id stay intact. The A/B choice guarantees
  // a change that still decodes.
  flipped[1][20] = flipped[1][20] == 'A' ? 'B' : 'A';
  const std::vector<std::string> legacy = lines(sign("-l"));
  // The expected texts pin down which check refuses each signature, not merely that one does.
  struct Case {
    const char* what;
    std::string signature;
    const char* error;
  } cases[] = {
      {"empty", "", "the signature is not in minisign's format"},
      {"three lines", joinLines({good[0], good[1], good[2]}),
       "the signature is not in minisign's format"},
      {"not base64", joinLines({good[0], "@@@", good[2], good[3]}),
       "the signature is not in minisign's format"},
      {"no trusted comment line", joinLines({good[0], good[1], "comment", good[3]}),
       "the signature is not in minisign's format"},
      {"legacy (unhashed) form", joinLines(legacy),
       "the signature is not of minisign's hashed Ed25519 kind"},
      {"signature bytes changed", joinLines(flipped), "the signature does not match the package"},
      {"trusted comment changed", joinLines(forged_comment),
       "the trusted comment does not match its signature"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(verify(c.signature, error)) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
  }
}

TEST_F(PackageSignatureTest, RefusesAChangedPackageAndAnotherKey) {
  std::string signature = sign();
  std::string error;
  // Same length, one letter changed at the very end, past the first 65536-byte read.
  writeFile(package_, std::string(100000, 'z') + "enD");
  EXPECT_FALSE(verify(signature, error));
  EXPECT_EQ(error, "the signature does not match the package");

  std::string other = dir_ / "other";
  ASSERT_EQ(std::system(("minisign -G -W -p '" + other + ".pub' -s '" + other +
                         ".key' </dev/null >/dev/null 2>&1")
                            .c_str()),
            0);
  installer::MinisignPublicKey otherKey;
  ASSERT_TRUE(installer::parsePublicKey(readFile(other + ".pub"), otherKey, error));
  // sign() runs again on the changed package, so the signature is good for its own key and the key
  // id is what differs.
  EXPECT_FALSE(installer::verifyFileSignature(package_, sign(), otherKey, error));
  EXPECT_EQ(error, "the signature was made with another key");
}

TEST(PublicKeyTest, RefusesMalformedKeys) {
  installer::MinisignPublicKey key;
  std::string error;
  // In turn: no line at all, too few bytes, a comment with no key line after it, and characters
  // outside base64.
  for (const char* text : {"", "RWQ", "untrusted comment: x\n", "not base64 at all!"}) {
    EXPECT_FALSE(installer::parsePublicKey(text, key, error)) << text;
    EXPECT_EQ(error, "the public key is not in minisign's format");
  }
}

}  // namespace
