/* A host that loads the library by file name at run time, finds TORVEK by its plain name and checks
 * a golden spectrum bit for bit. Usage: dlopen_host LIBRARY RECORD GOLDEN NSUB DAMPING DUCTILITY */
#include <dlfcn.h>
#include <inttypes.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* dlsym returns an untyped pointer, so this signature must be kept in step with the exported
   routine by hand; the compiler cannot notice a mismatch. */
typedef void (*torvek_fn)(const double*, const double*, double*, double*, int32_t, int32_t, double,
                          double);

static uint64_t bits_of(double x) {
  uint64_t b;
  memcpy(&b, &x, sizeof b);
  return b;
}

int main(int argc, char** argv) {
  if (argc != 7) {
    fprintf(stderr, "usage: %s LIBRARY RECORD GOLDEN NSUB DAMPING DUCTILITY\n", argv[0]);
    return 2;
  }
  /* RTLD_NOW makes an unresolved symbol fail here rather than at a later call, and RTLD_LOCAL
     keeps the library's symbols out of the global scope. */
  void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    fprintf(stderr, "dlopen: %s\n", dlerror());
    return 1;
  }
  torvek_fn torvek = (torvek_fn)dlsym(lib, "TORVEK");
  if (!torvek) {
    fprintf(stderr, "dlsym TORVEK: %s\n", dlerror());
    return 1;
  }

  FILE* rec = fopen(argv[2], "r");
  if (!rec) {
    perror(argv[2]);
    return 1;
  }
  size_t n = 0, cap = 4096;
  double* t = malloc(cap * sizeof *t);
  double* a = malloc(cap * sizeof *a);
  while (fscanf(rec, "%lf %lf", &t[n], &a[n]) == 2) {
    /* Growing as soon as the arrays are full keeps index n valid for the next fscanf, which writes
       before its result is known. */
    if (++n == cap) {
      cap *= 2;
      t = realloc(t, cap * sizeof *t);
      a = realloc(a, cap * sizeof *a);
    }
  }
  fclose(rec);

  /* Entries 1 to 400 hold the periods; 0 and 401 are guards that must keep the fill value. */
  double period[402], strength[402];
  for (int i = 0; i < 402; ++i) period[i] = strength[i] = -7.0;
  torvek(t, a, period, strength, (int32_t)n, atoi(argv[4]), atof(argv[5]), atof(argv[6]));

  FILE* gold = fopen(argv[3], "r");
  if (!gold) {
    perror(argv[3]);
    return 1;
  }
  int k, found, integrations, bad = 0, rows = 0;
  uint64_t p, s;
  while (fscanf(gold, "%d %" SCNx64 " %" SCNx64 " %d %d", &k, &p, &s, &found, &integrations) == 5) {
    ++rows;
    /* A found period must match in every bit; one not found must have left both entries at the
       fill value. */
    if (found ? (bits_of(period[k]) != p || bits_of(strength[k]) != s)
              : (period[k] != -7.0 || strength[k] != -7.0)) {
      fprintf(stderr, "period %d differs\n", k);
      ++bad;
    }
  }
  fclose(gold);
  if (period[0] != -7.0 || strength[0] != -7.0 || period[401] != -7.0 || strength[401] != -7.0) {
    fprintf(stderr, "an entry outside 2..401 was written\n");
    ++bad;
  }
  /* The reading loop stops at the first malformed line, so without this count a truncated or empty
     golden file would pass. */
  if (rows != 400) {
    fprintf(stderr, "golden file has %d rows\n", rows);
    ++bad;
  }
  printf("%d of %d periods differ\n", bad, rows);
  free(t);
  free(a);
  dlclose(lib);
  return bad == 0 ? 0 : 1;
}
