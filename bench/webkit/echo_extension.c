/* The anchor's web process extension: every user message a page receives is
 * answered at once with a reply of the same name and parameters. */
#include <webkit2/webkit-web-extension.h>

static gboolean on_message(WebKitWebPage *page, WebKitUserMessage *message, gpointer data) {
  (void)page;
  (void)data;
  GVariant *parameters = webkit_user_message_get_parameters(message);
  webkit_user_message_send_reply(
      message, webkit_user_message_new(webkit_user_message_get_name(message),
                                       parameters ? g_variant_ref(parameters) : NULL));
  return TRUE;
}

static void on_page(WebKitWebExtension *extension, WebKitWebPage *page, gpointer data) {
  (void)extension;
  (void)data;
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_message), NULL);
}

G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension *extension) {
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page), NULL);
}
