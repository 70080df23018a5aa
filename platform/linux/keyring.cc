#include "platform/keyring.h"

#include <libsecret/secret.h>

namespace platform {

namespace {

// Generic passwords: the item is found by service and account alone.
const SecretSchema* passwordSchema() {
  static const SecretSchema schema = {
      "com.zenno.GenericPassword",
      SECRET_SCHEMA_NONE,
      {
          {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

}  // namespace

bool keyringRead(const std::string& service, const std::string& account, std::string* password) {
  password->clear();
  if (service.empty() || account.empty()) return false;
  GError* error = nullptr;
  gchar* secret = secret_password_lookup_sync(passwordSchema(), nullptr, &error, "service",
                                              service.c_str(), "account", account.c_str(),
                                              nullptr);
  if (error) g_error_free(error);
  if (!secret) return false;
  password->assign(secret);
  // The secret is wiped before its memory goes back.
  secret_password_free(secret);
  return true;
}

bool keyringStore(const std::string& service, const std::string& account,
                  const std::string& password) {
  if (service.empty() || account.empty()) return false;
  std::string label = service + " password for " + account;
  GError* error = nullptr;
  // An item with the same attributes in the collection is replaced.
  gboolean stored = secret_password_store_sync(
      passwordSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(), password.c_str(), nullptr,
      &error, "service", service.c_str(), "account", account.c_str(), nullptr);
  if (error) g_error_free(error);
  return stored;
}

bool keyringDelete(const std::string& service, const std::string& account) {
  if (service.empty() || account.empty()) return false;
  GError* error = nullptr;
  gboolean removed = secret_password_clear_sync(passwordSchema(), nullptr, &error, "service",
                                                service.c_str(), "account", account.c_str(),
                                                nullptr);
  if (error) g_error_free(error);
  return removed;
}

}  // namespace platform
