/* The anchor of the WebKit engine's benchmarks: the least a WebKitGTK
 * program does to show a page. A window with a WebKitWebView that loads
 * argv[1]; every text the page posts to the script message handler "bench"
 * is printed on a line of its own, and "loaded" when the main frame has
 * loaded. A text starting with "done" ends the program. Views composite as
 * the runtime's do: through OpenGL with a GPU render node, else on the
 * processor, so that the two are compared on the same kind of painting. */
#include <dirent.h>
#include <stdio.h>
#include <string.h>
#include <webkit2/webkit2.h>

static gboolean has_render_node(void) {
  DIR *directory = opendir("/dev/dri");
  gboolean found = FALSE;
  struct dirent *entry;
  if (!directory) return FALSE;
  while (!found && (entry = readdir(directory)) != NULL)
    found = strncmp(entry->d_name, "renderD", 7) == 0;
  closedir(directory);
  return found;
}

static void on_message(WebKitUserContentManager *manager, WebKitJavascriptResult *result,
                       gpointer loop) {
  (void)manager;
  char *text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
  printf("%s\n", text);
  fflush(stdout);
  if (g_str_has_prefix(text, "done")) g_main_loop_quit(loop);
  g_free(text);
}

static void on_load(WebKitWebView *view, WebKitLoadEvent event, gpointer data) {
  (void)view;
  (void)data;
  if (event != WEBKIT_LOAD_FINISHED) return;
  printf("loaded\n");
  fflush(stdout);
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: minimal_view URL\n");
    return 1;
  }
  gtk_init(&argc, &argv);
  GMainLoop *loop = g_main_loop_new(NULL, FALSE);
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1024, 768);
  WebKitUserContentManager *content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-received::bench", G_CALLBACK(on_message), loop);
  webkit_user_content_manager_register_script_message_handler(content, "bench");
  WebKitWebView *view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(content));
  webkit_settings_set_hardware_acceleration_policy(
      webkit_web_view_get_settings(view), has_render_node()
                                              ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS
                                              : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load), NULL);
  webkit_web_view_load_uri(view, argv[1]);
  gtk_widget_show_all(window);
  g_main_loop_run(loop);
  return 0;
}
