/* The start-up benchmark's plainest baseline: a GTK 3 window written in C, without an
 * application object, of the client's size with one label in it. With
 * VELMORA_STARTUP_PROBE set it writes "velmora-startup first-frame <CLOCK_MONOTONIC ns>"
 * to standard error when the label is first drawn, like velmora-gui does for its login
 * view. */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <gtk/gtk.h>

static gboolean firstDraw(GtkWidget* label, cairo_t* cr, gpointer data) {
  (void)cr;
  (void)data;
  g_signal_handlers_disconnect_by_func(label, G_CALLBACK(firstDraw), NULL);
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  fprintf(stderr, "velmora-startup first-frame %lld\n",
          (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
  fflush(stderr);
  return FALSE;
}

int main(int argc, char* argv[]) {
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Baseline");
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 940);
  GtkWidget* label = gtk_label_new("Velmora");
  if (getenv("VELMORA_STARTUP_PROBE") != NULL) {
    g_signal_connect(label, "draw", G_CALLBACK(firstDraw), NULL);
  }
  gtk_container_add(GTK_CONTAINER(window), label);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
