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
 *               output falls into the windows. For each step the least that
 *               can repaint the rows it changed is computed from the screen
 *               (step_least_bytes): per changed row one cursor move to its
 *               first changed cell, the UTF-8 bytes of every cell from there
 *               to its last changed one, and per run of cells of one colour
 *               one SGR naming only what differs from the run before (the
 *               first run names all; blanks need no foreground).
 *               step_ratio_max is the largest bytes/least of the steps,
 *               step_worst_least_bytes the least of that step.
 *
 *   -b          back: after the keys of -k, the screen is read until it no
 *               longer shows every TEXT of -f and then shows them all again
 *               (the program left its screen and came back to it, as the
 *               menu does around a launch); back_at_ns is that moment on
 *               CLOCK_MONOTONIC, in nanoseconds.
 *   -P FILE     paste: the bytes of FILE written to the program as fast as it
 *               reads them (after -k, and a second to settle), the output
 *               read meanwhile; then the reading goes on until the
 *               process's CPU time stands still for a second. Prints the
 *               process's CPU time (paste_cpu_ms) and the time to its last
 *               output (paste_wall_ms) over the paste, and its VmHWM before
 *               it (paste_vmhwm_before_kb; vmhwm_kb at the end is after).
 *               FILE holds the bytes as the terminal would send them
 *               (bracketed or not).
 *
 *   -o FILE     a copy of everything the program writes goes to FILE.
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
static int copy_fd = -1;

static long long now_ns(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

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
  if (copy_fd >= 0 && write(copy_fd, buf, (size_t)n) != n) die("cannot write the copy of the output");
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

/* Every cell of the screen, for comparing before and after a key. */
static VTermScreenCell *snapshot(void) {
  VTermScreenCell *cells = calloc((size_t)rows * (size_t)cols, sizeof *cells);
  if (!cells) die("out of memory");
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      VTermPos pos = {r, c};
      vterm_screen_get_cell(vts, pos, &cells[r * cols + c]);
    }
  return cells;
}

static int same_cell(const VTermScreenCell *a, const VTermScreenCell *b) {
  return memcmp(a->chars, b->chars, sizeof a->chars) == 0 && a->width == b->width &&
         a->attrs.bold == b->attrs.bold && a->attrs.reverse == b->attrs.reverse &&
         a->attrs.underline == b->attrs.underline && vterm_color_is_equal(&a->fg, &b->fg) &&
         vterm_color_is_equal(&a->bg, &b->bg);
}

static int is_blank(const VTermScreenCell *c) { return c->chars[0] == 0 || (c->chars[0] == ' ' && !c->chars[1]); }

/* The SGR parameter for colour c as foreground (base 30) or background (40). */
static int colour_param(char *out, size_t size, const VTermColor *c, int base) {
  if (VTERM_COLOR_IS_DEFAULT_FG(c) && base == 30) return snprintf(out, size, "39");
  if (VTERM_COLOR_IS_DEFAULT_BG(c) && base == 40) return snprintf(out, size, "49");
  if (VTERM_COLOR_IS_INDEXED(c)) {
    const int i = c->indexed.idx;
    if (i < 8) return snprintf(out, size, "%d", base + i);
    if (i < 16) return snprintf(out, size, "%d", base + 60 + i - 8);
    return snprintf(out, size, "%d;5;%d", base + 8, i);
  }
  return snprintf(out, size, "%d;2;%d;%d;%d", base + 8, c->rgb.red, c->rgb.green, c->rgb.blue);
}

static size_t utf8_length(uint32_t cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; }

/* The SGR bytes that set the pen for cell (0 when the pen already fits). */
struct pen {
  int known, bold, reverse, underline;
  VTermColor fg, bg;
};
static long long pen_bytes(struct pen *pen, const VTermScreenCell *cell) {
  const int blank = is_blank(cell);
  char params[96] = "";
  size_t used = 0;
  if (!pen->known || cell->attrs.bold != pen->bold || cell->attrs.reverse != pen->reverse ||
      (!blank && cell->attrs.underline != pen->underline)) {
    /* a reset, then the attributes that are on */
    if (pen->known || cell->attrs.bold || cell->attrs.reverse || cell->attrs.underline) {
      used += (size_t)snprintf(params + used, sizeof params - used, "0");
      if (cell->attrs.bold) used += (size_t)snprintf(params + used, sizeof params - used, ";1");
      if (cell->attrs.underline) used += (size_t)snprintf(params + used, sizeof params - used, ";4");
      if (cell->attrs.reverse) used += (size_t)snprintf(params + used, sizeof params - used, ";7");
    }
    pen->bold = cell->attrs.bold;
    pen->reverse = cell->attrs.reverse;
    pen->underline = cell->attrs.underline;
  }
  if (!pen->known || (!blank && !vterm_color_is_equal(&cell->fg, &pen->fg))) {
    if (used) params[used++] = ';';
    used += (size_t)colour_param(params + used, sizeof params - used, &cell->fg, 30);
    pen->fg = cell->fg;
  }
  if (!pen->known || !vterm_color_is_equal(&cell->bg, &pen->bg)) {
    if (used) params[used++] = ';';
    used += (size_t)colour_param(params + used, sizeof params - used, &cell->bg, 40);
    pen->bg = cell->bg;
  }
  pen->known = 1;
  return used ? 3 + (long long)used : 0; /* ESC [ ... m */
}

static long long cell_text_bytes(const VTermScreenCell *cell) {
  if (is_blank(cell)) return 1;
  long long n = 0;
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell->chars[i]; ++i) n += (long long)utf8_length(cell->chars[i]);
  return n;
}

static int digits(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }

/* The least bytes that repaint what changed from before to after (see -s):
 * each changed character written, with the SGR its colours need; the first
 * of a row reached by a cursor move (CUP), a stretch of unchanged cells
 * after it either skipped by a move to the column (CHA) or written, only
 * their text counted, whichever is less. *rows_changed gets the number of
 * rows that changed. */
static long long least_repaint(const VTermScreenCell *before, const VTermScreenCell *after, int *rows_changed) {
  long long bytes = 0;
  struct pen pen = {0};
  *rows_changed = 0;
  for (int r = 0; r < rows; ++r) {
    const VTermScreenCell *b = before + r * cols, *a = after + r * cols;
    int placed = 0;            /* a character of this row written */
    long long gap_text = 0;    /* text bytes of the unchanged cells since */
    for (int c = 0; c < cols; ++c) {
      if (a[c].chars[0] == (uint32_t)-1) continue;   /* right half of a wide character */
      int changed = !same_cell(&a[c], &b[c]);
      if (a[c].width == 2 && c + 1 < cols) changed = changed || !same_cell(&a[c + 1], &b[c + 1]);
      if (!changed) {
        gap_text += cell_text_bytes(&a[c]);
        continue;
      }
      if (!placed) {
        bytes += c == 0 ? 3 + digits(r + 1) : 4 + digits(r + 1) + digits(c + 1);   /* ESC [ r ; c H */
        ++*rows_changed;
        placed = 1;
      } else if (gap_text > 0) {
        const long long move = 3 + digits(c + 1);   /* ESC [ c G */
        bytes += gap_text < move ? gap_text : move;
      }
      gap_text = 0;
      bytes += pen_bytes(&pen, &a[c]) + cell_text_bytes(&a[c]);
    }
  }
  return bytes;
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
          " [-k BYTES] [-P FILE] [-o FILE] -- COMMAND [ARGS...]\n");
  exit(2);
}

int main(int argc, char **argv) {
  char *texts[MAX_TEXTS];
  int text_count = 0, timeout_ms = 10000, steps = 0;
  double idle_s = 0;
  const char *proc_name = NULL;
  const char *keys = NULL;
  const char *paste_file = NULL;
  int back = 0;
  int opt;
  while ((opt = getopt(argc, argv, "+W:H:f:T:p:i:s:k:o:P:b")) != -1) {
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
      case 'b': back = 1; break;
      case 'P': paste_file = optarg; break;
      case 'o':
        copy_fd = open(optarg, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (copy_fd < 0) die(optarg);
        break;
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
    if (back && text_count > 0) {
      int away = 0;
      long long back_at = -1;
      const double deadline = now_ms() + timeout_ms;
      while (back_at < 0) {
        const double left = deadline - now_ms();
        if (left <= 0) {
          errno = 0;
          die("the screen did not come back");
        }
        const long got = pump((int)(left + 0.999));
        if (got < 0) die("the program ended before its screen came back");
        if (got == 0) continue;
        if (!screen_shows_all(texts, text_count)) {
          away = 1;
        } else if (away) {
          back_at = now_ns();
        }
      }
      printf("back_at_ns=%lld\n", back_at);
    }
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

  if (paste_file) {
    FILE *f = fopen(paste_file, "rb");
    if (!f) die(paste_file);
    fseek(f, 0, SEEK_END);
    const long size = ftell(f);
    fseek(f, 0, SEEK_SET);
    char *paste = malloc(size > 0 ? (size_t)size : 1);
    if (!paste || fread(paste, 1, (size_t)size, f) != (size_t)size) die("cannot read the paste");
    fclose(f);
    pump_until(now_ms() + 1000);
    const long hwm_before = status_kb(measured, "VmHWM");
    long long ticks_before, ticks;
    if (!read_stat(measured, NULL, NULL, 0, &ticks_before)) die("cannot read /proc/PID/stat");
    const double t0 = now_ms();
    double last_output = t0;
    long written = 0;
    while (written < size) {
      struct pollfd p = {master_fd, POLLIN | POLLOUT, 0};
      if (poll(&p, 1, 1000) < 0 && errno != EINTR) die("poll");
      if (p.revents & POLLIN) {
        long n = pump(0);
        if (n < 0) die("the program ended during the paste");
        if (n > 0) last_output = now_ms();
      }
      if (p.revents & POLLOUT) {
        ssize_t n = write(master_fd, paste + written, (size_t)(size - written));
        if (n > 0) written += n;
        else if (n < 0 && errno != EAGAIN && errno != EINTR) die("cannot write the paste");
      }
    }
    /* the rest that waits in the terminal: until the CPU time stands still */
    long long still = -1;
    for (;;) {
      double last;
      pump_until_quiet(200, now_ms() + 1000, now_ms(), &last);
      if (last > last_output) last_output = last;
      if (!read_stat(measured, NULL, NULL, 0, &ticks)) die("cannot read /proc/PID/stat");
      if (ticks == still) break;
      still = ticks;
      pump_until(now_ms() + 800);
    }
    const long hz = sysconf(_SC_CLK_TCK);
    printf("paste_bytes=%ld\n", size);
    printf("paste_cpu_ms=%.0f\n", 1000.0 * (double)(ticks - ticks_before) / (double)hz);
    printf("paste_wall_ms=%.0f\n", last_output - t0);
    printf("paste_vmhwm_before_kb=%ld\n", hwm_before);
    free(paste);
  }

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
    long long max = 0, idle_window = 0, least_of_max = 0;
    double ratio_max = 0;
    int rows_max = 0;
    char list[1024] = "", least_list[1024] = "";
    for (int i = -1; i < steps; ++i) {
      /* to 250 ms past the next full second */
      int in_second = wall_ms_in_second();
      int wait = in_second < 250 ? 250 - in_second : 1250 - in_second;
      pump_until(now_ms() + wait);
      const uint64_t before = screen_hash();
      VTermScreenCell *cells_before = snapshot();
      const double sent = now_ms();
      if (i >= 0) {
        vterm_keyboard_key(vt, VTERM_KEY_DOWN, VTERM_MOD_NONE);
      }
      double last;
      long long got = pump_until_quiet(150, sent + 650, sent, &last);
      if (i < 0) {
        idle_window = got;
        free(cells_before);
        continue;
      }
      if (screen_hash() == before) {
        errno = 0;
        die("the Down key changed nothing on the screen");
      }
      VTermScreenCell *cells_after = snapshot();
      int changed_rows = 0;
      const long long least = least_repaint(cells_before, cells_after, &changed_rows);
      free(cells_before);
      free(cells_after);
      if (got > max) max = got;
      const double ratio = least > 0 ? (double)got / (double)least : 0;
      if (ratio >= ratio_max) {
        ratio_max = ratio;
        least_of_max = least;
      }
      if (changed_rows > rows_max) rows_max = changed_rows;
      snprintf(list + strlen(list), sizeof list - strlen(list), "%s%lld", i ? "," : "", got);
      snprintf(least_list + strlen(least_list), sizeof least_list - strlen(least_list), "%s%lld", i ? "," : "",
               least);
    }
    printf("step_idle_bytes=%lld\n", idle_window);
    printf("step_bytes_max=%lld\n", max);
    printf("step_bytes=%s\n", list);
    printf("step_least_bytes=%s\n", least_list);
    printf("step_worst_least_bytes=%lld\n", least_of_max);
    printf("step_ratio_max=%.4f\n", ratio_max);
    printf("step_rows_changed_max=%d\n", rows_max);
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
