// Account passwords in the user's keyring, one item per (service, account).
// A service, account or password holding a zero byte is refused: every
// function then fails without touching the keyring.
#pragma once

#include <string>

namespace platform {

// The password stored for (service, account). False when there is no item,
// either key is empty, or the keyring cannot be reached; `password` is then
// left empty. An item whose secret is empty reads as found and empty.
bool keyringRead(const std::string& service, const std::string& account, std::string* password);

// Stores `password` for (service, account) in the default collection,
// replacing the item of the pair if there is one. False on failure or when
// either key is empty.
bool keyringStore(const std::string& service, const std::string& account,
                  const std::string& password);

// Removes the item of (service, account). False when nothing was removed.
bool keyringDelete(const std::string& service, const std::string& account);

}  // namespace platform
