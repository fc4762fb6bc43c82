/* The floor of the write benchmark (mbe_floor_bench.py): the job files of
 * quindrelax-mbe write made with nothing but the system calls they need and
 * the cheapest code around them. Per job file: one exclusive open (the
 * folder is new), one write of the whole file, one close.
 *
 *   mbe_write_floor JOBS FOLDER < ANSWERS
 *
 * It is not the program: it reads only the benchmark's inputs (system.gjf in
 * the form gen_waters.py writes, template.gjf with one %chk= line, its charge
 * line just before the "[GEOMETRY]" line, the answers as ranges A-B) and is
 * given the jobs (JOBS, in the columns of jobs.tsv: job, file, fragments,
 * basis, atoms, charge, multiplicity, ...), so the enumeration, every check
 * and jobs.tsv itself cost it nothing. Each monomer's atom lines, real and
 * ghost, are formatted once (printf is exact, as the program's fields are).
 *
 *   cc -O2 -o mbe_write_floor bench/mbe_write_floor.c   (the benchmark does this)
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static void die(const char *what) {
  fprintf(stderr, "mbe_write_floor: %s\n", what);
  exit(1);
}

static char *slurp(const char *path, size_t *size) {
  FILE *f = fopen(path, "rb");
  if (!f) die(path);
  size_t cap = 1 << 16, n = 0;
  char *p = malloc(cap + 1);
  for (;;) {
    if (n == cap) p = realloc(p, (cap *= 2) + 1);
    size_t r = fread(p + n, 1, cap - n, f);
    if (r == 0) break;
    n += r;
  }
  fclose(f);
  p[n] = 0;
  *size = n;
  return p;
}

struct text {
  char *p;
  size_t n, cap;
};

static void put(struct text *t, const char *s, size_t n) {
  if (t->n + n > t->cap) {
    t->cap = (t->n + n) * 2 + 256;
    t->p = realloc(t->p, t->cap);
  }
  memcpy(t->p + t->n, s, n);
  t->n += n;
}

static char *next_line(char **at) {
  char *s = *at;
  if (!*s) return NULL;
  char *e = strchr(s, '\n');
  if (e) {
    *e = 0;
    *at = e + 1;
  } else {
    *at = s + strlen(s);
  }
  return s;
}

int main(int argc, char **argv) {
  if (argc != 3) die("usage: mbe_write_floor JOBS FOLDER < ANSWERS");

  /* The atoms: the lines after the charge line (the second blank line). */
  size_t size;
  char *system = slurp("system.gjf", &size);
  char *at = system, *line;
  int blanks = 0;
  while (blanks < 2 && (line = next_line(&at)))
    if (line[strspn(line, " ")] == 0) ++blanks;
  next_line(&at);
  size_t atom_cap = 1024, atoms = 0;
  char(*label)[11] = malloc(atom_cap * sizeof *label);
  double(*xyz)[3] = malloc(atom_cap * sizeof *xyz);
  while ((line = next_line(&at)) && line[strspn(line, " ")] != 0) {
    if (atoms == atom_cap) {
      atom_cap *= 2;
      label = realloc(label, atom_cap * sizeof *label);
      xyz = realloc(xyz, atom_cap * sizeof *xyz);
    }
    char *end;
    char *s = line + strspn(line, " ");
    size_t len = strcspn(s, " ");
    if (len > 10) len = 10;
    memcpy(label[atoms], s, len);
    label[atoms][len] = 0;
    s += strcspn(s, " ");
    for (int d = 0; d < 3; ++d) {
      xyz[atoms][d] = strtod(s, &end);
      s = end;
    }
    ++atoms;
  }

  /* The monomers from the answers: the path, the count, one range each. */
  char buf[256];
  if (!fgets(buf, sizeof buf, stdin) || !fgets(buf, sizeof buf, stdin)) die("answers");
  long monomers = strtol(buf, NULL, 10);
  struct text *real = calloc((size_t)monomers + 1, sizeof *real);
  struct text *ghost = calloc((size_t)monomers + 1, sizeof *ghost);
  for (long m = 1; m <= monomers; ++m) {
    if (!fgets(buf, sizeof buf, stdin)) die("answers");
    char *end;
    long first = strtol(buf, &end, 10), last = first;
    if (*end == '-') last = strtol(end + 1, NULL, 10);
    for (long a = first; a <= last; ++a) {
      char l[128];
      const double *c = xyz[a - 1];
      int n = snprintf(l, sizeof l, "%-10s%14.8f%14.8f%14.8f\n", label[a - 1], c[0], c[1], c[2]);
      put(&real[m], l, (size_t)n);
      char g[16];
      snprintf(g, sizeof g, "%s-Bq", label[a - 1]);
      n = snprintf(l, sizeof l, "%-10.10s%14.8f%14.8f%14.8f\n", g, c[0], c[1], c[2]);
      put(&ghost[m], l, (size_t)n);
    }
  }

  /* The template in pieces: before the %chk= value, from after it to the
   * charge line, from after the marker line to the end. */
  char *tpl = slurp("template.gjf", &size);
  char *chk = strstr(tpl, "%chk=");
  char *marker = strstr(tpl, "[GEOMETRY]\n");
  if (!chk || !marker) die("template.gjf");
  chk += 5;
  char *after_chk = strchr(chk, '\n');
  char *charge = marker - 1;
  while (charge > tpl && charge[-1] != '\n') --charge;
  char *rest = marker + strlen("[GEOMETRY]\n");

  if (mkdir(argv[2], 0777) != 0) die(argv[2]);
  char *jobs = slurp(argv[1], &size);
  at = jobs;
  char path[4096];
  size_t folder_length = strlen(argv[2]);
  memcpy(path, argv[2], folder_length);
  path[folder_length++] = '/';
  struct text out = {0};
  while ((line = next_line(&at))) {
    if (line[0] == '#' || strncmp(line, "job\t", 4) == 0) continue;
    char *field[8];
    int k = 0;
    for (char *s = line; k < 8; ++k) {
      field[k] = s;
      s += strcspn(s, "\t");
      if (*s) *s++ = 0;
    }
    const char *file = field[1];
    size_t stem = strlen(file) - 4; /* without ".gjf" */
    out.n = 0;
    put(&out, tpl, (size_t)(chk - tpl));
    put(&out, file, stem);
    put(&out, ".chk", 4);
    put(&out, after_chk, (size_t)(charge - after_chk));
    put(&out, field[5], strlen(field[5]));
    put(&out, " ", 1);
    put(&out, field[6], strlen(field[6]));
    put(&out, "\n", 1);
    /* The basis in order, each monomer real when the fragments hold it. */
    char *reals = field[2];
    for (char *s = field[3]; *s;) {
      long m = strtol(s, &s, 10);
      if (*s == ',') ++s;
      long r = strtol(reals, NULL, 10);
      if (r == m) {
        put(&out, real[m].p, real[m].n);
        reals += strcspn(reals, ",");
        if (*reals == ',') ++reals;
      } else {
        put(&out, ghost[m].p, ghost[m].n);
      }
    }
    put(&out, rest, strlen(rest));

    size_t name = strlen(file);
    memcpy(path + folder_length, file, name + 1);
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) die(path);
    for (size_t done = 0; done < out.n;) {
      ssize_t w = write(fd, out.p + done, out.n - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) die("write failed");
      done += (size_t)w;
    }
    if (close(fd) != 0) die("close failed");
  }
  return 0;
}
