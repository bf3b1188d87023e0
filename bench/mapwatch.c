/* Times a program's start to its windows on the X screen, from outside the
 * process: the X server's MapNotify of new top-level windows, watched on the
 * root window. Starts the command itself (after the watch is in place),
 * prints "map_ms=<ms> size=<w>x<h>" for every window mapped until one at
 * least MINW pixels wide and tall is, then ends the command (SIGKILL) and
 * waits for it.
 *   mapwatch MINW TIMEOUT_MS command [args...]
 * Exit status 1 when no such window came up within TIMEOUT_MS. */
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

/* A window that went before its geometry was asked for is no error. */
static int ignore_error(Display* dpy, XErrorEvent* e) {
  (void)dpy;
  (void)e;
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: mapwatch MINW TIMEOUT_MS command [args...]\n");
    return 2;
  }
  const int minw = atoi(argv[1]);
  const double timeout = atof(argv[2]);
  Display* dpy = XOpenDisplay(NULL);
  if (!dpy) {
    fprintf(stderr, "mapwatch: no display\n");
    return 2;
  }
  XSetErrorHandler(ignore_error);
  XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
  XSync(dpy, False);
  const double t0 = now_ms();
  const pid_t pid = fork();
  if (pid == 0) {
    /* Only this program's lines on the output: the command's go nowhere. */
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    execvp(argv[3], argv + 3);
    _exit(127);
  }
  int found = 0;
  struct pollfd pfd = {ConnectionNumber(dpy), POLLIN, 0};
  while (!found) {
    while (!found && XPending(dpy)) {
      XEvent ev;
      XNextEvent(dpy, &ev);
      if (ev.type != MapNotify) continue;
      const double t = now_ms() - t0;
      Window root;
      int x, y;
      unsigned w = 0, h = 0, border, depth;
      /* Gone again already: not a window anyone saw. */
      if (!XGetGeometry(dpy, ev.xmap.window, &root, &x, &y, &w, &h, &border, &depth)) continue;
      printf("map_ms=%.1f size=%ux%u\n", t, w, h);
      found = (int)w >= minw && (int)h >= minw;
    }
    if (found) break;
    const double left = timeout - (now_ms() - t0);
    if (left <= 0) break;
    pfd.revents = 0;
    poll(&pfd, 1, (int)left + 1);
  }
  fflush(stdout);
  kill(pid, SIGKILL);
  waitpid(pid, NULL, 0);
  XCloseDisplay(dpy);
  return found ? 0 : 1;
}
