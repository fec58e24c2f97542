/* sixelbench: runs the menu on a pseudo-terminal that answers as a sixel
 * terminal and measures the picture it is sent (bench/terminal_picture.sh
 * reports it).
 *
 *   sixelbench [-S SNAPSHOT.png] [-k BYTES] [-s STEPS] [-i SECONDS]
 *              [-c SECONDS] [-p NAME] [-o FILE] -- COMMAND [ARGS...]
 *
 * The terminal is 80 x 25 cells of 8 x 16 pixels (640 x 400, the picture at
 * scale 1 in its corner). It answers the start-up query as a VT340-like
 * terminal that is not xterm: the device attributes with 4 (sixel), 256
 * colour registers, the largest image 1000 x 1000, the cell size; nothing to
 * the kitty graphics query. Every sixel image the program writes is decoded
 * onto a canvas of the terminal's pixels as the terminal draws it: at the
 * text cursor's cell, or from the corner in sixel display mode (DECSDM);
 * pixels not set are left as they are.
 *
 * An update is a burst of output: reads less than 5 ms apart. For each
 * update the canvas before and after it give the pixels that changed; the
 * least that repaints them is taken as libsixel encodes just the bands that
 * changed: for each text row (16 pixel rows) with a changed pixel, the
 * smallest image a terminal can draw over its changes, from the corner of
 * the cell that holds the first changed pixel (a terminal places an image at
 * a cell) to the last changed pixel row and column, in its own exact colours
 * as libsixel encodes it (its envelope included, no placement: ours pays for
 * its placement on top).
 *
 *   first frame  frame_ms: the time from just before fork to the read that
 *                completed the first frame (every pixel of the 640 x 400
 *                painted); frame_bytes the bytes until then. With -S the
 *                canvas is compared with the snapshot's pixels, outside the
 *                clock's box (snapshot_diff: the pixels that differ by more
 *                than 2 levels, sixel keeping colours as percentages).
 *   -i SECONDS   idle: the updates in that time without a key (the clock's
 *                ticks): tick_bytes, tick_least, tick_ratio_max.
 *   -s STEPS     STEPS presses of Down, each sent 250 ms past a full second
 *                (no clock tick in the same burst): step_bytes,
 *                step_least, step_ratio_max.
 *   -k BYTES     keys (C escapes \e \r \n \\) sent after that, followed by 1 s
 *                of reading (e.g. "/" starts the screen saver), then
 *   -c SECONDS   the saver measured for that long: saver_frames,
 *                saver_bytes_per_s, saver_least_per_s, saver_ratio (all
 *                bytes over all least), saver_ratio_max (the worst update),
 *                saver_cpu_pct (utime+stime of the process named by -p).
 *   -p NAME      the process measured for CPU: the first descendant of
 *                COMMAND whose name (comm) is NAME; default COMMAND itself.
 *   -o FILE      a copy of everything the program writes goes to FILE.
 *   -v           each update's bytes and least on standard error.
 *
 * Results are key=value lines on standard output; errors go to standard
 * error with exit status 1 (2: bad usage). At the end the program's group
 * gets SIGTERM (SIGKILL after 3 s).
 */
#define _GNU_SOURCE
#include <ctype.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sixel.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#define COLS 80
#define ROWS 25
#define CELL_W 8
#define CELL_H 16
#define W (COLS * CELL_W)
#define H (ROWS * CELL_H)
#define BURST_GAP_MS 5.0

static int master_fd = -1;
static pid_t child_pid = -1;

static double now_ms(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static int wall_ms_in_second(void) {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return (int)(ts.tv_nsec / 1000000);
}

static void die(const char *what) {
  fprintf(stderr, "sixelbench: %s%s%s\n", what, errno ? ": " : "", errno ? strerror(errno) : "");
  if (child_pid > 0) {
    kill(-child_pid, SIGKILL);
    waitpid(child_pid, NULL, 0);
  }
  exit(1);
}

static void to_program(const char *bytes, size_t len) {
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

/* -- the terminal's pixels -------------------------------------------------- */

struct canvas {
  uint8_t rgb[H][W][3];
  uint8_t painted[H][W];
};
static struct canvas screen, before;

/* -- the terminal: answers, and sixel images drawn as in display mode ------ */

enum { TEXT, ESC, CSI, DCS, DCS_ESC, STRING, STRING_ESC };
static int state = TEXT;
static char seq[256];
static size_t seq_len;
static char *dcs;
static size_t dcs_len, dcs_cap;

/* Where the next image goes: at the text cursor (sixel scrolling mode, the
 * default), or from the corner in display mode (DECSDM, CSI ? 80 h). */
static int cursor_row = 1, cursor_col = 1, display_mode = 0;

static void answer_csi(const char *s) {
  const size_t n = strlen(s);
  int r = 1, c = 1;
  if (n > 0 && s[n - 1] == 'H') {
    if (sscanf(s, "%d;%d", &r, &c) < 1) r = 1;
    cursor_row = r;
    cursor_col = c;
  }
  if (strcmp(s, "?80h") == 0) display_mode = 1;
  if (strcmp(s, "?80l") == 0) display_mode = 0;
  if (strcmp(s, "c") == 0) to_program("\x1b[?62;4;22c", 11);                  /* DA1: sixel */
  else if (strcmp(s, "16t") == 0) to_program("\x1b[6;16;8t", 9);              /* the cell */
  else if (strcmp(s, "14t") == 0) to_program("\x1b[4;400;640t", 12);          /* the text area */
  else if (strcmp(s, "?1;1;0S") == 0) to_program("\x1b[?1;0;256S", 11);       /* colour registers */
  else if (strcmp(s, "?2;1;0S") == 0) to_program("\x1b[?2;0;1000;1000S", 17); /* the largest image */
}

static int pct_to_255(int p) { return (p * 255 + 50) / 100; }

static void draw_sixel(const char *s, size_t n) {
  /* The parameters up to 'q' (the menu's P2 = 1: pixels not set stay as
   * they are, which is all this draws). */
  size_t i = 0;
  while (i < n && s[i] != 'q') ++i;
  if (i == n) return;
  ++i;
  static uint8_t reg[1024][3];
  const int x0 = display_mode ? 0 : (cursor_col - 1) * CELL_W, y0 = display_mode ? 0 : (cursor_row - 1) * CELL_H;
  int colour = 0, x = x0, y = y0, repeat = 1;
  while (i < n) {
    const char c = s[i];
    if (c == '"') { /* raster attributes: skipped */
      ++i;
      while (i < n && (isdigit((unsigned char)s[i]) || s[i] == ';')) ++i;
      continue;
    }
    if (c == '#') {
      int v[5] = {0, 0, 0, 0, 0}, k = 0;
      ++i;
      while (i < n && (isdigit((unsigned char)s[i]) || s[i] == ';')) {
        if (s[i] == ';') ++k;
        else if (k < 5) v[k] = v[k] * 10 + (s[i] - '0');
        ++i;
      }
      const int r = v[0] & 1023;
      if (k >= 4 && v[1] == 2) {
        reg[r][0] = (uint8_t)pct_to_255(v[2]);
        reg[r][1] = (uint8_t)pct_to_255(v[3]);
        reg[r][2] = (uint8_t)pct_to_255(v[4]);
      }
      colour = r;
      continue;
    }
    if (c == '!') {
      repeat = 0;
      ++i;
      while (i < n && isdigit((unsigned char)s[i])) repeat = repeat * 10 + (s[i++] - '0');
      continue;
    }
    if (c == '$') x = x0;
    else if (c == '-') { x = x0; y += 6; }
    else if (c >= '?' && c <= '~') {
      const int bits = c - '?';
      for (int k = 0; k < repeat; ++k, ++x) {
        if (x >= W) continue;
        for (int b = 0; b < 6; ++b) {
          if (!(bits >> b & 1) || y + b >= H) continue;
          memcpy(screen.rgb[y + b][x], reg[colour], 3);
          screen.painted[y + b][x] = 1;
        }
      }
      repeat = 1;
    }
    ++i;
  }
}

/* Feeds what the program wrote through the terminal. */
static void feed(const char *buf, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const char c = buf[i];
    switch (state) {
      case TEXT:
        if (c == '\x1b') state = ESC;
        break;
      case ESC:
        if (c == '[') { state = CSI; seq_len = 0; }
        else if (c == 'P') { state = DCS; dcs_len = 0; }
        else if (c == '_' || c == ']') state = STRING;
        else state = TEXT;
        break;
      case CSI:
        if (seq_len + 1 < sizeof seq) seq[seq_len++] = c;
        if (c >= 0x40 && c <= 0x7e) {
          seq[seq_len] = 0;
          answer_csi(seq);
          state = TEXT;
        }
        break;
      case DCS:
      case DCS_ESC:
        if (state == DCS_ESC) {
          if (c == '\\') {
            draw_sixel(dcs, dcs_len);
            state = TEXT;
            break;
          }
          state = DCS;
        }
        if (c == '\x1b') { state = DCS_ESC; break; }
        if (dcs_len == dcs_cap) {
          dcs_cap = dcs_cap ? dcs_cap * 2 : 65536;
          dcs = realloc(dcs, dcs_cap);
          if (!dcs) die("out of memory");
        }
        dcs[dcs_len++] = c;
        break;
      case STRING:
        if (c == '\x1b') state = STRING_ESC;
        else if (c == '\a') state = TEXT;
        break;
      case STRING_ESC:
        state = c == '\\' ? TEXT : STRING;
        break;
    }
  }
}

/* -- reading, in updates ---------------------------------------------------- */

static long long total_bytes;
static int copy_fd = -1;

/* Reads what comes within timeout_ms; bytes read, -1 when the program is gone. */
static long pump(int timeout_ms) {
  struct pollfd p = {master_fd, POLLIN, 0};
  int r = poll(&p, 1, timeout_ms < 0 ? 0 : timeout_ms);
  if (r < 0) return errno == EINTR ? 0 : -1;
  if (r == 0) return 0;
  static char buf[1 << 16];
  ssize_t n = read(master_fd, buf, sizeof buf);
  if (n < 0) return errno == EINTR || errno == EAGAIN ? 0 : -1;
  if (n == 0) return -1;
  feed(buf, (size_t)n);
  total_bytes += n;
  if (copy_fd >= 0 && write(copy_fd, buf, (size_t)n) != n) die("cannot write the copy of the output");
  return n;
}

/* Reads one update: waits up to wait_ms for its first byte, then until the
 * output pauses for BURST_GAP_MS. Its bytes (0: none came). */
static long long read_update(double wait_ms) {
  long long got = 0;
  const double deadline = now_ms() + wait_ms;
  for (;;) {
    const double left = deadline - now_ms();
    if (left <= 0) return 0;
    long n = pump((int)(left + 0.999));
    if (n < 0) die("the program ended early");
    if (n > 0) {
      got = n;
      break;
    }
  }
  double last = now_ms();
  for (;;) {
    long n = pump((int)BURST_GAP_MS);
    if (n < 0) die("the program ended early");
    if (n == 0 && now_ms() - last >= BURST_GAP_MS) return got;
    if (n > 0) {
      got += n;
      last = now_ms();
    }
  }
}

/* -- the least: libsixel's encoding of just the changed bands -------------- */

static int count_out(char *data, int size, void *priv) {
  (void)data;
  *(long long *)priv += size;
  return 0;
}

/* libsixel's bytes for the rectangle of the canvas, in its exact colours. */
static long long encode_rect(int x0, int y0, int w, int h) {
  static uint8_t pixels[H * W];
  uint8_t palette[256 * 3];
  int colours = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t *c = screen.rgb[y0 + y][x0 + x];
      int k = 0;
      while (k < colours && memcmp(palette + 3 * k, c, 3) != 0) ++k;
      if (k == colours) {
        if (colours == 256) die("more than 256 colours in a band");
        memcpy(palette + 3 * colours++, c, 3);
      }
      pixels[y * w + x] = (uint8_t)k;
    }
  long long bytes = 0;
  sixel_output_t *output = NULL;
  sixel_dither_t *dither = NULL;
  if (SIXEL_FAILED(sixel_output_new(&output, count_out, &bytes, NULL))) die("libsixel: no output");
  if (SIXEL_FAILED(sixel_dither_new(&dither, colours, NULL))) die("libsixel: no dither");
  sixel_output_set_gri_arg_limit(output, 0);
  sixel_dither_set_palette(dither, palette);
  sixel_dither_set_pixelformat(dither, SIXEL_PIXELFORMAT_PAL8);
  if (SIXEL_FAILED(sixel_encode(pixels, w, h, 1, dither, output))) die("libsixel: encoding failed");
  sixel_dither_unref(dither);
  sixel_output_unref(output);
  return bytes;
}

/* The least for the change from before to screen (see the top). */
static long long least_repaint(void) {
  long long bytes = 0;
  for (int row = 0; row < ROWS; ++row) {
    int x0 = W, x1 = -1, y0 = H, y1 = -1;
    for (int y = row * CELL_H; y < (row + 1) * CELL_H; ++y)
      for (int x = 0; x < W; ++x)
        if (memcmp(screen.rgb[y][x], before.rgb[y][x], 3) != 0) {
          if (x < x0) x0 = x;
          if (x > x1) x1 = x;
          if (y < y0) y0 = y;
          if (y > y1) y1 = y;
        }
    if (x1 < 0) continue;
    x0 -= x0 % CELL_W;   /* from the corner of the cell */
    y0 = row * CELL_H;
    bytes += encode_rect(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
  }
  return bytes;
}

/* -- the process measured --------------------------------------------------- */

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
  char *field = close + 2;
  long long values[16] = {0};
  for (int i = 3; i <= 15 && *field; ++i) {
    values[i] = strtoll(field, NULL, 10);
    char *space = strchr(field, ' ');
    if (!space) break;
    field = space + 1;
  }
  if (ppid) *ppid = (pid_t)values[4];
  if (ticks) *ticks = values[14] + values[15];
  return 1;
}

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

/* -- the snapshot ----------------------------------------------------------- */

/* The pixels (outside the clock's box) that differ from the PNG by more than
 * 2 levels; -1 when it cannot be read. */
static long snapshot_diff(const char *path) {
  png_image image;
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) return -1;
  image.format = PNG_FORMAT_RGB;
  if (image.width != W || image.height != H) return -1;
  uint8_t *rgb = malloc(PNG_IMAGE_SIZE(image));
  if (!rgb || !png_image_finish_read(&image, NULL, rgb, 0, NULL)) return -1;
  long diff = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      if (x >= 440 && y >= 40 && y < 72) continue; /* the clock shows the time of each start */
      for (int k = 0; k < 3; ++k)
        if (abs(rgb[(y * W + x) * 3 + k] - screen.rgb[y][x][k]) > 2) {
          ++diff;
          break;
        }
    }
  free(rgb);
  return diff;
}

static void on_stop_signal(int sig) {
  if (child_pid > 0) kill(-child_pid, SIGTERM);
  _exit(128 + sig);
}

static void usage(void) {
  fprintf(stderr, "usage: sixelbench [-S SNAPSHOT.png] [-k BYTES] [-s STEPS] [-i SECONDS] [-c SECONDS] [-p NAME]"
                  " -- COMMAND [ARGS...]\n");
  exit(2);
}

struct tally {
  long long bytes, least;
  double ratio_max;
  int count;
};
static int verbose;
static void count_update(struct tally *t, long long bytes) {
  const long long least = least_repaint();
  if (verbose) fprintf(stderr, "update: %lld bytes, least %lld\n", bytes, least);
  t->bytes += bytes;
  t->least += least;
  ++t->count;
  if (least > 0 && (double)bytes / (double)least > t->ratio_max) t->ratio_max = (double)bytes / (double)least;
}
static void print_tally(const char *name, const struct tally *t) {
  printf("%s_updates=%d\n", name, t->count);
  printf("%s_bytes=%lld\n", name, t->bytes);
  printf("%s_least=%lld\n", name, t->least);
  printf("%s_ratio=%.4f\n", name, t->least > 0 ? (double)t->bytes / (double)t->least : 0);
  printf("%s_ratio_max=%.4f\n", name, t->ratio_max);
}

int main(int argc, char **argv) {
  const char *snapshot = NULL, *keys = NULL, *proc_name = NULL;
  int steps = 0;
  double idle_s = 0, saver_s = 0;
  int opt;
  while ((opt = getopt(argc, argv, "+S:k:s:i:c:p:o:v")) != -1) {
    switch (opt) {
      case 'S': snapshot = optarg; break;
      case 'k': keys = optarg; break;
      case 's': steps = atoi(optarg); break;
      case 'i': idle_s = atof(optarg); break;
      case 'c': saver_s = atof(optarg); break;
      case 'p': proc_name = optarg; break;
      case 'v': verbose = 1; break;
      case 'o':
        copy_fd = open(optarg, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (copy_fd < 0) die(optarg);
        break;
      default: usage();
    }
  }
  if (optind >= argc) usage();
  setvbuf(stdout, NULL, _IOLBF, 0);

  struct winsize ws = {ROWS, COLS, W, H};
  struct termios tio;
  memset(&tio, 0, sizeof tio);
  tio.c_iflag = ICRNL | IXON | IUTF8;
  tio.c_oflag = OPOST | ONLCR;
  tio.c_cflag = CS8 | CREAD | B38400;
  tio.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN | ECHOCTL | ECHOKE;
  const cc_t defaults[] = {[VINTR] = 3, [VQUIT] = 28, [VERASE] = 127, [VKILL] = 21,
                           [VEOF] = 4, [VSTART] = 17, [VSTOP] = 19, [VSUSP] = 26, [VMIN] = 1};
  memcpy(tio.c_cc, defaults, sizeof defaults);
  cfsetispeed(&tio, B38400);
  cfsetospeed(&tio, B38400);

  const int error_fd = fcntl(2, F_DUPFD_CLOEXEC, 3);
  const double start = now_ms();
  child_pid = forkpty(&master_fd, NULL, &tio, &ws);
  if (child_pid < 0) die("forkpty");
  if (child_pid == 0) {
    execvp(argv[optind], argv + optind);
    dprintf(error_fd, "sixelbench: cannot run %s: %s\n", argv[optind], strerror(errno));
    _exit(127);
  }
  fcntl(master_fd, F_SETFL, fcntl(master_fd, F_GETFL) | O_NONBLOCK);
  signal(SIGTERM, on_stop_signal);
  signal(SIGINT, on_stop_signal);
  signal(SIGHUP, on_stop_signal);

  /* The first frame: every pixel painted. */
  long painted = 0;
  double frame_at = -1;
  for (const double deadline = start + 10000; frame_at < 0;) {
    const double left = deadline - now_ms();
    if (left <= 0) {
      errno = 0;
      fprintf(stderr, "sixelbench: %ld of %d pixels painted within 10 s\n", painted, W * H);
      die("no complete sixel frame");
    }
    if (pump((int)(left + 0.999)) < 0) die("the program ended before its first sixel frame");
    painted = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) painted += screen.painted[y][x];
    if (painted == (long)W * H) frame_at = now_ms();
  }
  printf("frame_ms=%.3f\n", frame_at - start);
  printf("frame_bytes=%lld\n", total_bytes);
  while (read_update(300) > 0) {
  }
  if (snapshot) printf("snapshot_diff=%ld\n", snapshot_diff(snapshot));

  if (idle_s > 0) {
    struct tally ticks = {0};
    for (const double until = now_ms() + idle_s * 1000; now_ms() < until;) {
      before = screen;
      const long long bytes = read_update(until - now_ms());
      if (bytes > 0) count_update(&ticks, bytes);
    }
    print_tally("tick", &ticks);
  }

  if (steps > 0) {
    struct tally step = {0};
    for (int i = 0; i < steps; ++i) {
      const int in_second = wall_ms_in_second();
      const double wait = in_second < 250 ? 250 - in_second : 1250 - in_second;
      for (const double until = now_ms() + wait; now_ms() < until;) read_update(until - now_ms());
      before = screen;
      to_program("\x1b[B", 3);
      const long long bytes = read_update(600);
      if (bytes == 0) {
        errno = 0;
        die("the Down key changed nothing");
      }
      count_update(&step, bytes);
    }
    print_tally("step", &step);
  }

  if (keys) {
    char bytes[256];
    size_t n = 0;
    for (const char *k = keys; *k && n < sizeof bytes; ++k) {
      char c = *k;
      if (c == '\\' && k[1]) {
        ++k;
        c = *k == 'e' ? '\x1b' : *k == 'r' ? '\r' : *k == 'n' ? '\n' : *k;
      }
      bytes[n++] = c;
    }
    to_program(bytes, n);
    for (const double until = now_ms() + 1000; now_ms() < until;) read_update(until - now_ms());
  }

  if (saver_s > 0) {
    pid_t measured = child_pid;
    if (proc_name) {
      measured = find_descendant(child_pid, proc_name);
      if (!measured) {
        errno = 0;
        die("the process to measure is not there");
      }
    }
    long long ticks_before, ticks_after;
    if (!read_stat(measured, NULL, NULL, 0, &ticks_before)) die("cannot read /proc/PID/stat");
    struct tally saver = {0};
    const double t0 = now_ms();
    for (const double until = t0 + saver_s * 1000; now_ms() < until;) {
      before = screen;
      const long long bytes = read_update(until - now_ms());
      if (bytes > 0) count_update(&saver, bytes);
    }
    const double seconds = (now_ms() - t0) / 1000;
    if (!read_stat(measured, NULL, NULL, 0, &ticks_after)) die("cannot read /proc/PID/stat");
    print_tally("saver", &saver);
    printf("saver_seconds=%.3f\n", seconds);
    printf("saver_bytes_per_s=%.0f\n", (double)saver.bytes / seconds);
    printf("saver_least_per_s=%.0f\n", (double)saver.least / seconds);
    printf("saver_cpu_pct=%.3f\n",
           100.0 * (double)(ticks_after - ticks_before) / (double)sysconf(_SC_CLK_TCK) / seconds);
  }

  kill(-child_pid, SIGTERM);
  for (const double until = now_ms() + 3000; now_ms() < until;) {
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
  return 0;
}
