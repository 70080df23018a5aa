#include "platform/keyring.h"

#include <libsecret/secret.h>

namespace platform {

namespace {

// Generic passwords: the item is found by service and account alone.
const SecretSchema* passwordSchema() {
  static const SecretSchema schema = {"com.zenno.GenericPassword",
                                      SECRET_SCHEMA_NONE,
                                      {
                                          {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                      },
                                      0,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr};
  return &schema;
}

// The Secret Service API takes C strings: a zero byte would cut a key or a
// password short and make "x\0y" the same account as "x".
bool usableKeys(const std::string& service, const std::string& account) {
  return !service.empty() && !account.empty() && service.find('\0') == std::string::npos &&
         account.find('\0') == std::string::npos;
}

}  // namespace

bool keyringRead(const std::string& service, const std::string& account, std::string* password) {
  password->clear();
  if (!usableKeys(service, account)) return false;
  GError* error = nullptr;
  gchar* secret = secret_password_lookup_sync(passwordSchema(), nullptr, &error, "service",
                                              service.c_str(), "account", account.c_str(), nullptr);
  if (error) g_error_free(error);
  if (!secret) return false;
  password->assign(secret);
  // The secret is wiped before its memory goes back.
  secret_password_free(secret);
  return true;
}

bool keyringStore(const std::string& service, const std::string& account,
                  const std::string& password) {
  if (!usableKeys(service, account) || password.find('\0') != std::string::npos) return false;
  std::string label = service + " password for " + account;
  GError* error = nullptr;
  // An item with the same attributes in the collection is replaced.
  gboolean stored = secret_password_store_sync(
      passwordSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(), password.c_str(), nullptr, &error,
      "service", service.c_str(), "account", account.c_str(), nullptr);
  if (error) g_error_free(error);
  return stored;
}

bool keyringDelete(const std::string& service, const std::string& account) {
  if (!usableKeys(service, account)) return false;
  GError* error = nullptr;
  gboolean removed =
      secret_password_clear_sync(passwordSchema(), nullptr, &error, "service", service.c_str(),
                                 "account", account.c_str(), nullptr);
  if (error) g_error_free(error);
  return removed;
}

}  // namespace platform
