/* The engine's own vector print-to-PDF, the peer of PenRook's Save as PDF in
 * bench/pdf_export_bench.mjs: loads an HTML file into a WebKitWebView and prints it
 * without a dialog to GTK's "Print to File" printer on A4 portrait with margins of
 * 12, 12, 14 and 12 mm (top, left, bottom, right).
 *
 *   print_to_pdf IN.html OUT.pdf
 *
 * Prints one line: "load_ms=<n> print_ms=<n>", the time from the start of the load
 * to its end, and from the print request to the operation's "finished" signal.
 * The bench script builds it:
 *   cc -O2 -o print_to_pdf bench/print_to_pdf.c $(pkg-config --cflags --libs webkit2gtk-4.1)
 */
#include <gtk/gtk.h>
#include <stdio.h>
#include <webkit2/webkit2.h>

typedef struct {
  const char *out_uri;
  gint64 started, loaded, print_requested, printed;
  int status;
} Run;

static void on_print_finished(WebKitPrintOperation *op, gpointer data) {
  Run *run = data;
  (void)op;
  run->printed = g_get_monotonic_time();
  gtk_main_quit();
}

static void on_print_failed(WebKitPrintOperation *op, GError *error, gpointer data) {
  Run *run = data;
  (void)op;
  fprintf(stderr, "print failed: %s\n", error ? error->message : "unknown error");
  run->status = 1;
}

static void on_load_changed(WebKitWebView *view, WebKitLoadEvent event, gpointer data) {
  Run *run = data;
  if (event != WEBKIT_LOAD_FINISHED) return;
  run->loaded = g_get_monotonic_time();

  GtkPrintSettings *settings = gtk_print_settings_new();
  gtk_print_settings_set_printer(settings, "Print to File");
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, run->out_uri);

  GtkPageSetup *setup = gtk_page_setup_new();
  GtkPaperSize *a4 = gtk_paper_size_new(GTK_PAPER_NAME_A4);
  gtk_page_setup_set_paper_size(setup, a4);
  gtk_page_setup_set_orientation(setup, GTK_PAGE_ORIENTATION_PORTRAIT);
  gtk_page_setup_set_top_margin(setup, 12, GTK_UNIT_MM);
  gtk_page_setup_set_left_margin(setup, 12, GTK_UNIT_MM);
  gtk_page_setup_set_bottom_margin(setup, 14, GTK_UNIT_MM);
  gtk_page_setup_set_right_margin(setup, 12, GTK_UNIT_MM);

  WebKitPrintOperation *op = webkit_print_operation_new(view);
  webkit_print_operation_set_print_settings(op, settings);
  webkit_print_operation_set_page_setup(op, setup);
  g_signal_connect(op, "finished", G_CALLBACK(on_print_finished), run);
  g_signal_connect(op, "failed", G_CALLBACK(on_print_failed), run);
  run->print_requested = g_get_monotonic_time();
  webkit_print_operation_print(op);

  gtk_paper_size_free(a4);
  g_object_unref(setup);
  g_object_unref(settings);
}

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s IN.html OUT.pdf\n", argv[0]);
    return 2;
  }
  gtk_init(&argc, &argv);

  GError *error = NULL;
  char *in_uri = g_filename_to_uri(argv[1], NULL, &error);
  char *out_uri = in_uri ? g_filename_to_uri(argv[2], NULL, &error) : NULL;
  if (!out_uri) {
    fprintf(stderr, "%s\n", error->message);
    return 2;
  }

  Run run = {out_uri, 0, 0, 0, 0, 0};
  GtkWidget *window = gtk_offscreen_window_new();
  gtk_window_set_default_size(GTK_WINDOW(window), 1100, 800);
  GtkWidget *view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &run);

  run.started = g_get_monotonic_time();
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), in_uri);
  gtk_main();

  if (!run.status)
    printf("load_ms=%.1f print_ms=%.1f\n", (run.loaded - run.started) / 1000.0,
           (run.printed - run.print_requested) / 1000.0);
  gtk_widget_destroy(window);
  g_free(in_uri);
  g_free(out_uri);
  return run.status;
}
