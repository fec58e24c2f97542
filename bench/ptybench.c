/* ptybench: runs one full-screen program on a pseudo-terminal of its own and
 * measures what bench/menu_vs_dialog.sh reports about it.
 *
 *   ptybench [-W COLS] [-H ROWS] [-f TEXT]... [-T MS] [-p NAME] [-i SECONDS]
 *            [-s STEPS] -- COMMAND [ARGS...]
 *
 * The program's output goes into a libvterm screen, which also answers the
 * program's terminal queries and encodes the keys, as a terminal would.
 *
 *   -f TEXT     the first complete frame is the first moment at which every
 *               TEXT (UTF-8) stands on the screen, where a cell that holds a
 *               drawing character (box drawing, block elements, Braille: the
 *               marks by which a terminal shows lines and coloured blanks)
 *               counts as a blank; frame_ms is the time from
 *               just before fork to the read that completed it, settle_ms
 *               the time of the last byte of that burst of output (the first
 *               pause of 100 ms ends it). Without -f nothing is timed.
 *   -p NAME     the process measured for CPU and memory: the first
 *               descendant of COMMAND whose name (comm, 15 bytes) is NAME;
 *               default COMMAND itself.
 *   -k BYTES    BYTES (C escapes \e, \r, \n, \\ understood) written to the
 *               program as typed keys once the first frame is complete (or
 *               at once without -f), followed by 500 ms of reading; then the
 *               measurements below (e.g. "/" starts the menu's screen saver
 *               before -i measures it).
 *   -i SECONDS  idle: no key for SECONDS while the output is read; prints the
 *               utime+stime of the process over that time, the bytes the
 *               program wrote and how often the screen changed.
 *   -s STEPS    STEPS presses of the Down key, each sent 250 ms past a full
 *               second of the wall clock (so that a clock redrawn on the
 *               second does not fall into the window); the bytes until a
 *               pause of 150 ms (at the latest 900 ms past the second) count
 *               for that step. A window of the same length without a key is
 *               measured first (step_idle_bytes), which shows whether other
 *               output falls into the windows.
 *
 * At the end VmHWM of the process is read, and the program's process group
 * gets SIGTERM (SIGKILL after 3 s); so it does when ptybench itself gets
 * SIGTERM, SIGINT or SIGHUP. Results are key=value lines on standard
 * output; errors go to standard error with exit status 1 (2: bad usage).
 */
#define _GNU_SOURCE
#include <ctype.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <vterm.h>

#define MAX_TEXTS 64

static int master_fd = -1;
static pid_t child_pid = -1;
static VTerm *vt;
static VTermScreen *vts;
static int cols = 80, rows = 25;
static long long total_bytes;

static double now_ms(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

/* Milliseconds past the current full second of the wall clock. */
static int wall_ms_in_second(void) {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return (int)(ts.tv_nsec / 1000000);
}

static void die(const char *what) {
  fprintf(stderr, "ptybench: %s%s%s\n", what, errno ? ": " : "", errno ? strerror(errno) : "");
  if (child_pid > 0) {
    kill(-child_pid, SIGKILL);
    waitpid(child_pid, NULL, 0);
  }
  exit(1);
}

/* What libvterm sends back (query answers, keys) goes to the program. */
static void to_program(const char *bytes, size_t len, void *user) {
  (void)user;
  while (len > 0) {
    ssize_t n = write(master_fd, bytes, len);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes += n;
    len -= (size_t)n;
  }
}

/* Reads what is there within timeout_ms into the screen; returns the bytes
 * read, 0 on timeout, -1 when the program's side of the terminal is gone. */
static long pump(int timeout_ms) {
  struct pollfd p = {master_fd, POLLIN, 0};
  int r = poll(&p, 1, timeout_ms < 0 ? 0 : timeout_ms);
  if (r < 0) return errno == EINTR ? 0 : -1;
  if (r == 0) return 0;
  char buf[65536];
  ssize_t n = read(master_fd, buf, sizeof buf);
  if (n < 0) return errno == EINTR || errno == EAGAIN ? 0 : -1;
  if (n == 0) return -1;
  vterm_input_write(vt, buf, (size_t)n);
  total_bytes += n;
  return n;
}

/* Keeps reading until deadline (monotonic ms). Returns bytes read. */
static long long pump_until(double deadline) {
  long long got = 0;
  for (;;) {
    double left = deadline - now_ms();
    if (left <= 0) return got;
    long n = pump((int)(left + 0.999));
    if (n < 0) die("the program ended early");
    got += n;
  }
}

/* Reads until the output pauses for quiet_ms (or deadline); returns the time
 * of the last byte read (or start when nothing came) through *last. */
static long long pump_until_quiet(double quiet_ms, double deadline, double start, double *last) {
  long long got = 0;
  *last = start;
  for (;;) {
    double t = now_ms();
    double until = *last + quiet_ms < deadline ? *last + quiet_ms : deadline;
    if (t >= until) return got;
    long n = pump((int)(until - t + 0.999));
    if (n < 0) die("the program ended early");
    if (n > 0) {
      got += n;
      *last = now_ms();
    }
  }
}

/* Row r of the screen as UTF-8, trailing blanks removed. */
static void screen_row(int r, char *out, size_t size) {
  VTermRect rect = {r, r + 1, 0, cols};
  size_t n = vterm_screen_get_text(vts, out, size - 1, rect);
  out[n] = 0;
  while (n > 0 && out[n - 1] == ' ') out[--n] = 0;
}

/* Whether the UTF-8 character at s (of n bytes) is a drawing character:
 * U+2500-259F (box drawing, block elements) or U+2800-28FF (Braille). */
static int is_drawing(const unsigned char *s, size_t n) {
  if (n != 3 || (s[0] & 0xF0) != 0xE0) return 0;
  const unsigned cp = (s[0] & 0x0Fu) << 12 | (s[1] & 0x3Fu) << 6 | (s[2] & 0x3Fu);
  return (cp >= 0x2500 && cp <= 0x259F) || (cp >= 0x2800 && cp <= 0x28FF);
}

/* Row text with each drawing character replaced by one blank (one cell). */
static size_t blank_drawing(char *text) {
  unsigned char *in = (unsigned char *)text, *out = in;
  while (*in) {
    size_t n = *in < 0x80 ? 1 : *in < 0xE0 ? 2 : *in < 0xF0 ? 3 : 4;
    for (size_t i = 1; i < n; ++i)
      if (!in[i]) n = i;
    if (is_drawing(in, n)) {
      *out++ = ' ';
    } else {
      memmove(out, in, n);
      out += n;
    }
    in += n;
  }
  *out = 0;
  return (size_t)(out - (unsigned char *)text);
}

static int screen_shows_all(char **texts, int count) {
  static char screen[64 * 1024];
  size_t used = 0;
  for (int r = 0; r < rows && used + 4096 < sizeof screen; ++r) {
    screen_row(r, screen + used, 4096);
    used += blank_drawing(screen + used);
    screen[used++] = '\n';
    screen[used] = 0;
  }
  for (int i = 0; i < count; ++i)
    if (!strstr(screen, texts[i])) return 0;
  return 1;
}

/* A fingerprint of every cell: characters and attributes. */
static uint64_t screen_hash(void) {
  uint64_t h = 1469598103934665603ULL;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      VTermScreenCell cell;
      VTermPos pos = {r, c};
      if (!vterm_screen_get_cell(vts, pos, &cell)) continue;
      unsigned char bytes[sizeof cell.chars + 16];
      memcpy(bytes, cell.chars, sizeof cell.chars);
      size_t n = sizeof cell.chars;
      bytes[n++] = (unsigned char)cell.width;
      bytes[n++] = (unsigned char)(cell.attrs.bold | cell.attrs.reverse << 1 | cell.attrs.underline << 2);
      memcpy(bytes + n, &cell.fg, sizeof cell.fg < 4 ? sizeof cell.fg : 4);
      n += 4;
      memcpy(bytes + n, &cell.bg, sizeof cell.bg < 4 ? sizeof cell.bg : 4);
      n += 4;
      for (size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * 1099511628211ULL;
    }
  return h;
}

/* /proc/PID/stat: parent, name and utime+stime in clock ticks. */
static int read_stat(pid_t pid, pid_t *ppid, char *name, size_t name_size, long long *ticks) {
  char path[64], buf[4096];
  snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
  FILE *f = fopen(path, "r");
  if (!f) return 0;
  size_t n = fread(buf, 1, sizeof buf - 1, f);
  fclose(f);
  buf[n] = 0;
  char *open = strchr(buf, '('), *close = strrchr(buf, ')');
  if (!open || !close || close < open) return 0;
  if (name) {
    size_t len = (size_t)(close - open - 1);
    if (len >= name_size) len = name_size - 1;
    memcpy(name, open + 1, len);
    name[len] = 0;
  }
  /* after ") ": state(3) ppid(4) ... utime(14) stime(15) */
  char *field = close + 2;
  long long values[16] = {0};
  for (int i = 3; i <= 15 && *field; ++i) {
    values[i] = strtoll(field, NULL, 10);
    if (i == 3) values[i] = *field;
    char *space = strchr(field, ' ');
    if (!space) break;
    field = space + 1;
  }
  if (ppid) *ppid = (pid_t)values[4];
  if (ticks) *ticks = values[14] + values[15];
  return 1;
}

/* The descendant of root named name (0 when there is none yet). */
static pid_t find_descendant(pid_t root, const char *name) {
  pid_t found = 0;
  DIR *d = opendir("/proc");
  if (!d) return 0;
  struct dirent *e;
  while (!found && (e = readdir(d))) {
    if (!isdigit((unsigned char)e->d_name[0])) continue;
    pid_t pid = (pid_t)atoi(e->d_name), parent = pid;
    char comm[64];
    if (!read_stat(pid, NULL, comm, sizeof comm, NULL) || strcmp(comm, name) != 0) continue;
    for (int up = 0; up < 16 && parent > 1 && !found; ++up) {
      pid_t next;
      if (!read_stat(parent, &next, NULL, 0, NULL)) break;
      if (next == root) found = pid;
      parent = next;
    }
  }
  closedir(d);
  return found;
}

static long status_kb(pid_t pid, const char *key) {
  char path[64], line[256];
  snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
  FILE *f = fopen(path, "r");
  if (!f) return -1;
  long kb = -1;
  size_t klen = strlen(key);
  while (fgets(line, sizeof line, f))
    if (strncmp(line, key, klen) == 0 && line[klen] == ':') {
      kb = strtol(line + klen + 1, NULL, 10);
      break;
    }
  fclose(f);
  return kb;
}

/* Stopped from outside: the program's group goes with it. */
static void on_stop_signal(int sig) {
  if (child_pid > 0) kill(-child_pid, SIGTERM);
  _exit(128 + sig);
}

static void usage(void) {
  fprintf(stderr,
          "usage: ptybench [-W COLS] [-H ROWS] [-f TEXT]... [-T MS] [-p NAME] [-i SECONDS] [-s STEPS]"
          " [-k BYTES] -- COMMAND [ARGS...]\n");
  exit(2);
}

int main(int argc, char **argv) {
  char *texts[MAX_TEXTS];
  int text_count = 0, timeout_ms = 10000, steps = 0;
  double idle_s = 0;
  const char *proc_name = NULL;
  const char *keys = NULL;
  int opt;
  while ((opt = getopt(argc, argv, "+W:H:f:T:p:i:s:k:")) != -1) {
    switch (opt) {
      case 'W': cols = atoi(optarg); break;
      case 'H': rows = atoi(optarg); break;
      case 'f':
        if (text_count == MAX_TEXTS) usage();
        texts[text_count++] = optarg;
        break;
      case 'T': timeout_ms = atoi(optarg); break;
      case 'p': proc_name = optarg; break;
      case 'i': idle_s = atof(optarg); break;
      case 's': steps = atoi(optarg); break;
      case 'k': keys = optarg; break;
      default: usage();
    }
  }
  if (optind >= argc || cols < 2 || rows < 2) usage();
  setvbuf(stdout, NULL, _IOLBF, 0);

  vt = vterm_new(rows, cols);
  vterm_set_utf8(vt, 1);
  vterm_output_set_callback(vt, to_program, NULL);
  vts = vterm_obtain_screen(vt);
  vterm_screen_enable_altscreen(vts, 1);
  vterm_screen_reset(vts, 1);

  struct winsize ws = {(unsigned short)rows, (unsigned short)cols, 0, 0};
  struct termios tio;
  memset(&tio, 0, sizeof tio);
  /* a terminal in its usual cooked state, as a shell leaves it */
  tio.c_iflag = ICRNL | IXON | IUTF8;
  tio.c_oflag = OPOST | ONLCR;
  tio.c_cflag = CS8 | CREAD | B38400;
  tio.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN | ECHOCTL | ECHOKE;
  const cc_t defaults[] = {[VINTR] = 3, [VQUIT] = 28, [VERASE] = 127, [VKILL] = 21,
                           [VEOF] = 4, [VSTART] = 17, [VSTOP] = 19, [VSUSP] = 26, [VMIN] = 1};
  memcpy(tio.c_cc, defaults, sizeof defaults);
  cfsetispeed(&tio, B38400);
  cfsetospeed(&tio, B38400);

  const int error_fd = fcntl(2, F_DUPFD_CLOEXEC, 3); /* ours, not the pty */
  const double start = now_ms();
  child_pid = forkpty(&master_fd, NULL, &tio, &ws);
  if (child_pid < 0) die("forkpty");
  if (child_pid == 0) {
    execvp(argv[optind], argv + optind);
    dprintf(error_fd, "ptybench: cannot run %s: %s\n", argv[optind], strerror(errno));
    _exit(127);
  }
  fcntl(master_fd, F_SETFL, fcntl(master_fd, F_GETFL) | O_NONBLOCK);
  signal(SIGTERM, on_stop_signal);
  signal(SIGINT, on_stop_signal);
  signal(SIGHUP, on_stop_signal);

  if (text_count > 0) {
    double frame_at = -1, last = 0;
    const double deadline = start + timeout_ms;
    while (frame_at < 0) {
      double left = deadline - now_ms();
      if (left <= 0) {
        errno = 0;
        fprintf(stderr, "ptybench: no complete frame within %d ms; the screen:\n", timeout_ms);
        for (int r = 0; r < rows; ++r) {
          char row[4096];
          screen_row(r, row, sizeof row);
          fprintf(stderr, "|%s\n", row);
        }
        die("timeout");
      }
      long n = pump((int)(left + 0.999));
      if (n < 0) die("the program ended before its first complete frame");
      if (n > 0 && screen_shows_all(texts, text_count)) frame_at = now_ms();
    }
    pump_until_quiet(100, frame_at + 5000, frame_at, &last);
    printf("frame_ms=%.3f\n", frame_at - start);
    printf("settle_ms=%.3f\n", last - start);
    printf("frame_bytes=%lld\n", total_bytes);
  }

  if (keys) {
    char bytes[1024];
    size_t n = 0;
    for (const char *k = keys; *k && n < sizeof bytes; ++k) {
      char c = *k;
      if (c == '\\' && k[1]) {
        ++k;
        c = *k == 'e' ? '\x1b' : *k == 'r' ? '\r' : *k == 'n' ? '\n' : *k;
      }
      bytes[n++] = c;
    }
    to_program(bytes, n, NULL);
    pump_until(now_ms() + 500);
  }

  pid_t measured = child_pid;
  if (proc_name) {
    measured = 0;
    for (double until = now_ms() + 5000; !measured && now_ms() < until;) {
      measured = find_descendant(child_pid, proc_name);
      if (!measured) pump(20);
    }
    if (!measured) {
      errno = 0;
      die("the process to measure did not appear");
    }
  }
  printf("pid=%d\n", (int)measured);

  if (idle_s > 0) {
    pump_until(now_ms() + 1000); /* let the first second pass */
    long long before, after;
    if (!read_stat(measured, NULL, NULL, 0, &before)) die("cannot read /proc/PID/stat");
    const long long bytes_before = total_bytes;
    const double t0 = now_ms();
    uint64_t shown = screen_hash();
    int changes = 0;
    while (now_ms() - t0 < idle_s * 1000) {
      pump_until(now_ms() + 50);
      uint64_t h = screen_hash();
      if (h != shown) {
        ++changes;
        shown = h;
      }
    }
    const double t1 = now_ms();
    if (!read_stat(measured, NULL, NULL, 0, &after)) die("cannot read /proc/PID/stat");
    const double seconds = (t1 - t0) / 1000;
    const long hz = sysconf(_SC_CLK_TCK);
    printf("idle_seconds=%.3f\n", seconds);
    printf("idle_ticks=%lld\n", after - before);
    printf("idle_cpu_pct=%.4f\n", 100.0 * (double)(after - before) / (double)hz / seconds);
    printf("idle_bytes=%lld\n", total_bytes - bytes_before);
    printf("idle_screen_changes=%d\n", changes);
  }

  if (steps > 0) {
    long long max = 0, idle_window = 0;
    char list[1024] = "";
    for (int i = -1; i < steps; ++i) {
      /* to 250 ms past the next full second */
      int in_second = wall_ms_in_second();
      int wait = in_second < 250 ? 250 - in_second : 1250 - in_second;
      pump_until(now_ms() + wait);
      const uint64_t before = screen_hash();
      const double sent = now_ms();
      if (i >= 0) {
        vterm_keyboard_key(vt, VTERM_KEY_DOWN, VTERM_MOD_NONE);
      }
      double last;
      long long got = pump_until_quiet(150, sent + 650, sent, &last);
      if (i < 0) {
        idle_window = got;
        continue;
      }
      if (screen_hash() == before) {
        errno = 0;
        die("the Down key changed nothing on the screen");
      }
      if (got > max) max = got;
      snprintf(list + strlen(list), sizeof list - strlen(list), "%s%lld", i ? "," : "", got);
    }
    printf("step_idle_bytes=%lld\n", idle_window);
    printf("step_bytes_max=%lld\n", max);
    printf("step_bytes=%s\n", list);
  }

  printf("vmhwm_kb=%ld\n", status_kb(measured, "VmHWM"));
  printf("vmrss_kb=%ld\n", status_kb(measured, "VmRSS"));

  /* the end: SIGTERM to the whole group, SIGKILL if it lingers */
  kill(-child_pid, SIGTERM);
  for (double until = now_ms() + 3000; now_ms() < until;) {
    if (waitpid(child_pid, NULL, WNOHANG) == child_pid) {
      child_pid = -1;
      break;
    }
    if (pump(20) < 0) {
      waitpid(child_pid, NULL, 0);
      child_pid = -1;
      break;
    }
  }
  if (child_pid > 0) {
    kill(-child_pid, SIGKILL);
    waitpid(child_pid, NULL, 0);
  }
  close(master_fd);
  vterm_free(vt);
  return 0;
}
