/*
 * Converts process message arguments to a GVariant tuple and back, one child per argument in the
 * same order. ArgumentsToVariant picks the GVariant type from the argument's CEF type, and
 * MessageFromVariant reads that type back to choose the setter, so a type added to one needs its
 * match in the other.
 */
#include "webkit/common/user_message.h"

#include <cstring>
#include <string>

namespace runtime::webkit {

const char kConsoleMessage[] = "@console";
const char kLoadURLMessage[] = "@load-url";
const char kBeforeNavigationMessage[] = "@before-navigation";

// A null name counts as not the engine's.
bool IsEngineMessage(const char* name) { return name && name[0] == '@'; }

// Arguments true, 7 and "hi" give a tuple of type (bis). A null list gives the empty tuple.
GVariant* ArgumentsToVariant(CefRefPtr<CefListValue> arguments) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_TUPLE);
  size_t size = arguments ? arguments->GetSize() : 0;
  for (size_t i = 0; i < size; ++i) {
    int k = static_cast<int>(i);
    switch (arguments->GetType(k)) {
      case VTYPE_BOOL: g_variant_builder_add(&builder, "b", arguments->GetBool(k)); break;
      case VTYPE_INT: g_variant_builder_add(&builder, "i", arguments->GetInt(k)); break;
      case VTYPE_DOUBLE: g_variant_builder_add(&builder, "d", arguments->GetDouble(k)); break;
      case VTYPE_STRING: {
        std::string text = arguments->GetString(k).ToString();
        // A GVariant string ends at its first NUL: such a text travels as bytes.
        if (text.find('\0') == std::string::npos)
          g_variant_builder_add(&builder, "s", text.c_str());
        else
          g_variant_builder_add_value(
              &builder,
              g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, text.data(), text.size(), 1));
        break;
      }
      default:
        // Nulls and the types without a case, such as lists and dictionaries, become an empty
        // maybe. The slot is kept so that later arguments do not shift.
        g_variant_builder_add_value(&builder, g_variant_new_maybe(G_VARIANT_TYPE_VARIANT, nullptr));
        break;
    }
  }
  return g_variant_builder_end(&builder);
}

// All or nothing: one child of another type drops the whole message, so a receiver never sees a
// partly filled list.
CefRefPtr<CefProcessMessage> MessageFromVariant(const char* name, GVariant* parameters) {
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(name ? name : "");
  if (!parameters) return message;
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE_TUPLE)) return nullptr;
  CefRefPtr<CefListValue> list = message->GetArgumentList();
  size_t count = g_variant_n_children(parameters);
  for (size_t i = 0; i < count; ++i) {
    GVariant* child = g_variant_get_child_value(parameters, i);
    int k = static_cast<int>(i);
    bool ok = true;
    if (g_variant_is_of_type(child, G_VARIANT_TYPE_BOOLEAN))
      list->SetBool(k, g_variant_get_boolean(child));
    else if (g_variant_is_of_type(child, G_VARIANT_TYPE_INT32))
      list->SetInt(k, g_variant_get_int32(child));
    else if (g_variant_is_of_type(child, G_VARIANT_TYPE_DOUBLE))
      list->SetDouble(k, g_variant_get_double(child));
    else if (g_variant_is_of_type(child, G_VARIANT_TYPE_STRING))
      list->SetString(k, g_variant_get_string(child, nullptr));
    else if (g_variant_is_of_type(child, G_VARIANT_TYPE_BYTESTRING)) {
      gsize size = 0;
      const char* bytes = static_cast<const char*>(g_variant_get_fixed_array(child, &size, 1));
      // The pointer may be null for an empty array. Passing the size keeps embedded NULs, which a
      // plain C string would cut off.
      list->SetString(k, std::string(bytes ? bytes : "", size));
    } else if (g_variant_is_of_type(child, G_VARIANT_TYPE("mv")) &&
               g_variant_n_children(child) == 0)
      list->SetNull(k);
    else
      ok = false;
    // g_variant_get_child_value returned a reference of our own, due back on the failing path too,
    // hence the ok flag instead of an early return.
    g_variant_unref(child);
    if (!ok) return nullptr;
  }
  return message;
}

}  // namespace runtime::webkit
