/* The floor of the whole-run benchmark: the dialogue of the program on the
 * workloads of gen_workload.py, making exactly the system calls that the
 * program's job requires and nothing more, with the cheapest code around
 * them. It is not the program: it reads only well-formed workloads (one label
 * and three plain decimal numbers per atom line, index lists of numbers and
 * ranges, the shortcut) and has no error reports beyond a message and status 1.
 *
 * The system calls, in order:
 *   - one write per console record (the banner, prompts, messages);
 *   - the existence test of template.gjf and of the typed path: the current
 *     folder (getcwd) and the attributes of the absolute path (stat);
 *   - console lines read without consuming anything past their LF: from a
 *     regular file one read of a chunk and one relative seek back to just
 *     past the LF; from a pipe a look-ahead copy with tee(2) into a pipe of
 *     our own, one read of the copy, then one read of exactly the line's
 *     bytes; from anything else one byte per read;
 *   - the whole-system file opened for reading only and looked at once (a
 *     folder opens for reading and must be refused), read in 64 KiB chunks
 *     to count its lines, set back to its start, read again for the atoms,
 *     closed;
 *   - per fragment: the template opened for reading only, looked at, read to
 *     its end and closed; the fragment file created by its open, or, when it
 *     exists, opened without following a symbolic link, looked at (it must
 *     be none of the inputs before it is emptied) and emptied; one write per
 *     record; closed. Both names are resolved against the current folder.
 *
 * Conversions are exact: a coordinate whose digits make an integer of at most 2^53 and whose
 * decimal scale is at most 10^22 is one exact division of two exactly
 * representable numbers (correctly rounded by the hardware), everything else
 * goes to strtod; a fixed-point field is the value's exact binary fraction
 * times 10^8 rounded half to even in 128-bit integer arithmetic.
 *
 *   cc -O2 -o floor bench/floor.c      (run_presets.sh does this)
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#define CHUNK 65536

static void die(const char *what) {
  static const char prefix[] = "floor: ";
  (void)!write(2, prefix, sizeof prefix - 1);
  (void)!write(2, what, strlen(what));
  (void)!write(2, "\n", 1);
  _exit(1);
}

/* ---- records out: one write each ---- */

static void put_all(int fd, const char *p, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) die("write failed");
    p += w;
    n -= (size_t)w;
  }
}

static void record(int fd, const char *text, size_t n) {
  char buf[2304];
  memcpy(buf, text, n);
  buf[n] = '\r';
  buf[n + 1] = '\n';
  put_all(fd, buf, n + 2);
}

static void say(const char *text) { record(1, text, strlen(text)); }

/* ---- console lines in, never past the LF ---- */

static int console_kind = -1; /* 0 regular file, 1 pipe with tee, 2 bytes */
static int private_pipe[2];
static char line[1 << 21];
static size_t line_length;

/* Reads one console line into `line` (without LF and one CR). 0 at the end. */
static int console_line(void) {
  if (console_kind < 0) {
    struct stat st;
    console_kind = 2;
    if (fstat(0, &st) == 0 && S_ISREG(st.st_mode)) console_kind = 0;
    else if (fstat(0, &st) == 0 && S_ISFIFO(st.st_mode) && pipe(private_pipe) == 0)
      console_kind = 1;
  }
  size_t n = 0;
  int any = 0;
  for (;;) {
    if (n + CHUNK > sizeof line) die("line too long");
    if (console_kind == 0) {
      ssize_t got = read(0, line + n, 4096);
      if (got < 0) die("read failed");
      if (got == 0) break;
      any = 1;
      char *lf = memchr(line + n, '\n', (size_t)got);
      if (lf) {
        off_t back = (off_t)((line + n + got) - (lf + 1));
        if (back > 0 && lseek(0, -back, SEEK_CUR) < 0) die("seek failed");
        n = (size_t)(lf - line);
        line_length = n && line[n - 1] == '\r' ? n - 1 : n;
        return 1;
      }
      n += (size_t)got;
    } else if (console_kind == 1) {
      ssize_t copied = tee(0, private_pipe[1], CHUNK, 0);
      if (copied < 0 && errno == EINVAL) { console_kind = 2; continue; }
      if (copied < 0) die("tee failed");
      if (copied == 0) break;
      ssize_t got = read(private_pipe[0], line + n, (size_t)copied);
      if (got != copied) die("short read of the copy");
      any = 1;
      char *lf = memchr(line + n, '\n', (size_t)got);
      size_t take = lf ? (size_t)(lf + 1 - (line + n)) : (size_t)got;
      ssize_t taken = read(0, line + n, take);
      if (taken != (ssize_t)take) die("short read");
      if (lf) {
        n = (size_t)(lf - line);
        line_length = n && line[n - 1] == '\r' ? n - 1 : n;
        return 1;
      }
      n += take;
    } else {
      ssize_t got = read(0, line + n, 1);
      if (got < 0) die("read failed");
      if (got == 0) break;
      any = 1;
      if (line[n] == '\n') {
        line_length = n && line[n - 1] == '\r' ? n - 1 : n;
        return 1;
      }
      n++;
    }
  }
  line_length = n;
  return any;
}

/* ---- names ---- */

static char folder[4096];

static const char *absolute(const char *name, size_t n) {
  static char path[8192];
  if (name[0] == '/') {
    memcpy(path, name, n);
    path[n] = 0;
    return path;
  }
  if (!getcwd(folder, sizeof folder)) die("getcwd failed");
  size_t f = strlen(folder);
  memcpy(path, folder, f);
  if (f > 1) path[f++] = '/';
  memcpy(path + f, name, n);
  path[f + n] = 0;
  return path;
}

static int exists(const char *name, size_t n) {
  while (n && *name == ' ') name++, n--;
  while (n && name[n - 1] == ' ') n--;
  if (n == 0) return 0;
  struct stat st;
  return stat(absolute(name, n), &st) == 0 && !S_ISDIR(st.st_mode);
}

/* ---- numbers ---- */

static const double exact_powers[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

/* A plain decimal [-+]digits[.digits]: mantissa below 2^53 and a scale of
 * at most 10^22 give one exactly rounded division; anything else is strtod. */
static double to_double(const char *p, const char *end) {
  const char *s = p;
  int negative = 0;
  if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
  uint64_t m = 0;
  int digits = 0, scale = 0, seen_point = 0;
  for (; p < end; p++) {
    if (*p >= '0' && *p <= '9') {
      m = m * 10 + (uint64_t)(*p - '0');
      if (m) digits++;
      if (seen_point) scale++;
    } else if (*p == '.' && !seen_point) {
      seen_point = 1;
    } else {
      break;
    }
  }
  if (p == end && digits <= 19 && m <= (1ULL << 53) && scale <= 22) {
    double v = (double)m / exact_powers[scale];
    return negative ? -v : v;
  }
  char text[128];
  size_t n = (size_t)(end - s) < sizeof text - 1 ? (size_t)(end - s) : sizeof text - 1;
  memcpy(text, s, n);
  text[n] = 0;
  for (size_t i = 0; i < n; i++)
    if (text[i] == 'D' || text[i] == 'd') text[i] = 'E';
  return strtod(text, NULL);
}

/* The 14-character field with 8 decimals of v, exactly rounded half to even. */
static void fixed_14_8(char *out, double v) {
  uint64_t bits;
  memcpy(&bits, &v, 8);
  int biased = (int)((bits >> 52) & 0x7ff);
  uint64_t mant = bits & ((1ULL << 52) - 1);
  int negative = (bits >> 63) && (bits << 1);
  if (biased == 0x7ff || biased >= 1023 + 17) {
    char text[400];
    snprintf(text, sizeof text, "%14.8f", v);
    if (strlen(text) > 14) memset(out, '*', 14);
    else memcpy(out, text, 14);
    return;
  }
  uint64_t sig = biased ? mant | (1ULL << 52) : mant;
  int shift = biased ? 1075 - biased : 1074;
  uint64_t q = 0;
  if (shift < 100) {
    unsigned __int128 n = (unsigned __int128)sig * 100000000u;
    q = (uint64_t)(n >> shift);
    unsigned __int128 r = n - ((unsigned __int128)q << shift);
    unsigned __int128 half = (unsigned __int128)1 << (shift - 1);
    if (r > half || (r == half && (q & 1))) q++;
  }
  if (q >= (negative ? 1000000000000ULL : 10000000000000ULL)) {
    memset(out, '*', 14);
    return;
  }
  char *p = out + 14;
  for (int i = 0; i < 8; i++, q /= 10) *--p = (char)('0' + q % 10);
  *--p = '.';
  do { *--p = (char)('0' + q % 10); q /= 10; } while (q);
  if (negative) *--p = '-';
  while (p > out) *--p = ' ';
}

/* ---- the whole system ---- */

static dev_t input_device, system_device;
static ino_t input_inode, system_inode;

static char (*labels)[10];
static double *xyz;
static int32_t atoms;

static int blank_text(const char *p, size_t n) {
  for (size_t i = 0; i < n; i++)
    if (p[i] != ' ') return 0;
  return 1;
}

static int separator(char c) { return c == ' ' || c == ',' || c == '\t'; }

static void atom_line(const char *p, size_t n) {
  const char *end = p + n, *t;
  while (p < end && separator(*p)) p++;
  t = p;
  while (p < end && !separator(*p)) p++;
  size_t l = (size_t)(p - t) < 10 ? (size_t)(p - t) : 10;
  memcpy(labels[atoms], t, l);
  memset(labels[atoms] + l, ' ', 10 - l);
  for (int c = 0; c < 3; c++) {
    while (p < end && separator(*p)) p++;
    t = p;
    while (p < end && !separator(*p)) p++;
    if (t == p) die("too few values on an atom line");
    xyz[3 * (size_t)atoms + (size_t)c] = to_double(t, p);
  }
  atoms++;
}

/* Opens an existing file for reading; a folder is refused. */
static int open_input(const char *path) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) die("cannot open an input");
  input_device = st.st_dev;
  input_inode = st.st_ino;
  return fd;
}

/* Creates the fragment file, or empties it once it is known to be no input. */
static int open_output(const char *path) {
  int fd = open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd >= 0) return fd;
  if (errno != EEXIST) die("cannot create a fragment file");
  fd = open(path, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) die("cannot open a fragment file");
  if ((st.st_dev == input_device && st.st_ino == input_inode) ||
      (st.st_dev == system_device && st.st_ino == system_inode))
    die("a fragment file is an input");
  if (ftruncate(fd, 0) != 0) die("cannot empty a fragment file");
  return fd;
}

static void read_system(const char *name, size_t n) {
  int fd = open_input(absolute(name, n));
  system_device = input_device;
  system_inode = input_inode;
  static char buf[CHUNK];
  int64_t lines = 0;
  ssize_t got;
  char last = '\n';
  while ((got = read(fd, buf, CHUNK)) > 0) {
    for (char *q = buf; (q = memchr(q, '\n', (size_t)(buf + got - q))); q++) lines++;
    last = buf[got - 1];
  }
  if (last != '\n') lines++;
  if (lseek(fd, 0, SEEK_SET) < 0) die("seek failed");
  labels = malloc((size_t)lines * 10 + 10);
  xyz = malloc((size_t)lines * 24 + 24);
  int stage = 0; /* blank lines seen; 2: charge line next; 3: atoms */
  static char carry[CHUNK + 256];
  size_t carried = 0;
  int done = 0;
  while (!done && (got = read(fd, buf, CHUNK)) > 0) {
    const char *p = buf, *end = buf + got;
    while (!done) {
      const char *lf = memchr(p, '\n', (size_t)(end - p));
      if (!lf) {
        memcpy(carry + carried, p, (size_t)(end - p));
        carried += (size_t)(end - p);
        break;
      }
      const char *text = p;
      size_t len = (size_t)(lf - p);
      if (carried) {
        memcpy(carry + carried, p, len);
        text = carry;
        len += carried;
        carried = 0;
      }
      if (len && text[len - 1] == '\r') len--;
      if (len > 200) len = 200;
      if (stage < 2) {
        if (blank_text(text, len)) stage++;
      } else if (stage == 2) {
        stage = 3;
      } else if (blank_text(text, len)) {
        done = 1;
      } else {
        atom_line(text, len);
      }
      p = lf + 1;
    }
  }
  if (!done) die("the whole-system file ended early");
  close(fd);
  char text[64];
  int k = atoms > 999999 ? snprintf(text, sizeof text, " There are****** atoms in the whole system")
                         : snprintf(text, sizeof text, " There are%6d atoms in the whole system", atoms);
  record(1, text, (size_t)k);
}

/* ---- fragments: runs of (first atom, count) in the order typed ---- */

struct run { int32_t first, count; };
static struct run *runs;
static size_t run_count, run_room;
static size_t *fragment_start; /* runs of fragment k: fragment_start[k-1] .. [k] */
static int32_t shortcut;

static void add_run(int32_t first, int32_t count) {
  if (run_count == run_room) {
    run_room = run_room ? 2 * run_room : 1024;
    runs = realloc(runs, run_room * sizeof *runs);
  }
  runs[run_count++] = (struct run){first, count};
}

static int32_t to_int(const char *p, const char *end) {
  while (p < end && *p == ' ') p++;
  int negative = p < end && *p == '-';
  if (p < end && (*p == '-' || *p == '+')) p++;
  int64_t v = 0;
  while (p < end && *p >= '0' && *p <= '9') v = v * 10 + (*p++ - '0');
  return (int32_t)(negative ? -v : v);
}

static void index_list(const char *p, size_t n) {
  if (n > 2000) n = 2000;
  while (n && p[n - 1] == ' ') n--;
  const char *end = p + n;
  while (p < end) {
    const char *comma = memchr(p, ',', (size_t)(end - p));
    const char *item_end = comma ? comma : end;
    const char *dash = memchr(p, '-', (size_t)(item_end - p));
    if (dash && dash > p) {
      int32_t low = to_int(p, dash), high = to_int(dash + 1, item_end);
      if (high >= low) add_run(low, high - low + 1);
    } else {
      add_run(to_int(p, item_end), 1);
    }
    p = comma ? comma + 1 : end;
  }
}

static void fragment_files(int32_t fragments) {
  static char tbuf[CHUNK];
  static char out[64 * 1024];
  for (int32_t k = 1; k <= fragments; k++) {
    char name[32];
    snprintf(name, sizeof name, "frag_%04d.gjf", k);
    int t = open_input(absolute("template.gjf", 12));
    int f = open_output(absolute(name, strlen(name)));
    size_t have = 0;
    ssize_t got;
    while ((got = read(t, tbuf + have, CHUNK - have)) > 0) have += (size_t)got;
    const char *p = tbuf, *end = tbuf + have;
    while (p < end) {
      const char *lf = memchr(p, '\n', (size_t)(end - p));
      const char *next = lf ? lf + 1 : end;
      size_t len = (size_t)((lf ? lf : end) - p);
      if (len && p[len - 1] == '\r' && lf) len--;
      if (len > 200) len = 200;
      while (len && p[len - 1] == ' ') len--;
      if (memmem(p, len, "[GEOMETRY]", 10)) {
        size_t from = shortcut ? 0 : fragment_start[k - 1];
        size_t to = shortcut ? 1 : fragment_start[k];
        for (size_t r = from; r < to; r++) {
          int32_t first = shortcut ? (k - 1) * shortcut + 1 : runs[r].first;
          int32_t count = shortcut ? shortcut : runs[r].count;
          for (int32_t a = first; a < first + count; a++) {
            if (a < 1 || a > atoms) die("atom number out of range");
            memcpy(out, labels[a - 1], 10);
            fixed_14_8(out + 10, xyz[3 * (size_t)(a - 1)]);
            fixed_14_8(out + 24, xyz[3 * (size_t)(a - 1) + 1]);
            fixed_14_8(out + 38, xyz[3 * (size_t)(a - 1) + 2]);
            out[52] = '\r';
            out[53] = '\n';
            put_all(f, out, 54);
          }
        }
      } else {
        record(f, p, len);
      }
      p = next;
    }
    close(t);
    close(f);
  }
}

int main(void) {
  say(" quindrelax: Generate Gaussian input file for every fragment in the whole");
  say(" Version 1.0, release date: 2020-Dec-23");
  say(" Written by the quindrelax developers (contact: see README.md)");
  say(" This code is involved in this article: (not yet published)");
  say(" ");
  if (!exists("template.gjf", 12)) die("no template.gjf");
  say(" Input path of .gjf file containing the whole system, e.g. C:\\tebu\\karosi.gjf");
  char path[201];
  size_t path_length;
  for (;;) {
    if (!console_line()) die("end of input");
    path_length = line_length < 200 ? line_length : 200;
    memcpy(path, line, path_length);
    if (exists(path, path_length)) break;
    say(" Cannot find the file, input again!");
  }
  const char *name = path;
  while (*name == ' ') name++, path_length--;
  while (path_length && name[path_length - 1] == ' ') path_length--;
  read_system(name, path_length);

  say(" ");
  say(" How many fragments? e.g. 8");
  do {
    if (!console_line()) die("end of input");
  } while (blank_text(line, line_length));
  int32_t fragments = to_int(line, line + line_length);
  fragment_start = calloc((size_t)(fragments > 0 ? fragments : 0) + 1, sizeof *fragment_start);
  for (int32_t k = 1; k <= fragments; k++) {
    char prompt[80];
    int n = snprintf(prompt, sizeof prompt, " Input atom indices in fragment%4d, e.g. 1,7-12,1,19", k);
    record(1, "", 0);
    record(1, prompt, (size_t)n);
    if (k == 1)
      say(" If inputting e.g. \"a 20\", then all fragments will have 20 atoms and the atom "
          "indices are contiguous");
    if (!console_line()) die("end of input");
    size_t n2 = line_length < 2000 ? line_length : 2000;
    char *a = memchr(line, 'a', n2);
    if (a) {
      const char *p = line, *end = line + n2;
      while (p < end && separator(*p)) p++;
      while (p < end && !separator(*p)) p++;
      shortcut = to_int(p + 1, end);
      break;
    }
    index_list(line, n2);
    fragment_start[k] = run_count;
  }
  fragment_files(fragments);
  say(" Done! Input files of all fragments have been generated with \"frag_\" prefix in "
      "current folder");
  say(" Press ENTER button to exit");
  if (!console_line()) die("end of input");
  return 0;
}
