/*
 * Runs the cases of the Windows host test through the Linux libtorvek.so and writes what it got as
 * a cases file (see cases_file.h) for host_test.exe to compare against, bit for bit.
 *
 *   torvek_make_expected <record.txt> <golden dir> <cases file out>
 *
 * The record is a two-column text file (time, acceleration). The El Centro cases are the ones whose
 * spectra are stored in the golden directory; before anything is written, the Linux results are
 * checked against those files, so the Windows DLLs end up compared with the stored spectra and not
 * merely with whatever this build computes. The other cases cover what the golden files do not:
 * a negative sub-division factor, and the calls that must leave the result arrays alone.
 */
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "torvek/torvek.h"
#include "windows/cases_file.h"

#define kWholeRecord INT32_MIN

typedef struct {
  const char* label; /* also the golden file's stem after the record name, or NULL */
  int32_t npts;      /* samples passed as npts; kWholeRecord: all of them */
  int32_t nsub;
  double damping;
  double ductility;
  int untouched; /* the call must leave both arrays as they were */
  int golden;    /* a stored spectrum exists for this case */
} Case;

static const Case kCases[] = {
    /* The stored El Centro spectra: damped and undamped, elastic and strongly inelastic, the
       record as sampled and sub-divided. */
    {"nsub1_xi0.05_mu1", kWholeRecord, 1, 0.05, 1.0, 0, 1},
    {"nsub1_xi0_mu2", kWholeRecord, 1, 0.0, 2.0, 0, 1},
    {"nsub1_xi0.05_mu4", kWholeRecord, 1, 0.05, 4.0, 0, 1},
    {"nsub2_xi0.02_mu8", kWholeRecord, 2, 0.02, 8.0, 0, 1},
    {"nsub5_xi0.05_mu1.5", kWholeRecord, 5, 0.05, 1.5, 0, 1},
    {"nsub10_xi0.05_mu4", kWholeRecord, 10, 0.05, 4.0, 0, 1},
    /* A negative factor sub-divides by 10; the first 6 s of the record keep it quick. */
    {"head300_nsub-3_xi0.05_mu2", 300, -3, 0.05, 2.0, 0, 0},
    /* Empty or one-point prepared records: the oscillator never moves, every search is abandoned
       and nothing is written. */
    {"nsub0", kWholeRecord, 0, 0.05, 2.0, 1, 0},
    {"one_point_nsub1", 1, 1, 0.05, 2.0, 1, 0},
    {"one_point_nsub3", 1, 3, 0.05, 2.0, 1, 0},
    {"no_points", 0, 1, 0.05, 2.0, 1, 0},
    {"negative_npts", -7, 1, 0.05, 2.0, 1, 0},
};

static void die(const char* what, const char* detail) {
  fprintf(stderr, "torvek_make_expected: %s%s%s\n", what, detail ? ": " : "", detail ? detail : "");
  exit(2);
}

static int read_record(const char* path, double** time, double** accel) {
  FILE* in = fopen(path, "rb");
  if (!in) die("cannot open", path);
  size_t capacity = 4096, n = 0;
  *time = malloc(capacity * sizeof(double));
  *accel = malloc(capacity * sizeof(double));
  double t, a;
  while (fscanf(in, "%lf %lf", &t, &a) == 2) {
    if (n == capacity) {
      capacity *= 2;
      *time = realloc(*time, capacity * sizeof(double));
      *accel = realloc(*accel, capacity * sizeof(double));
    }
    if (!*time || !*accel) die("out of memory", NULL);
    (*time)[n] = t;
    (*accel)[n] = a;
    ++n;
  }
  fclose(in);
  if (n < 2) die("no record in", path);
  return (int)n;
}

/* Compares the Linux result with a stored spectrum: "k period strength found integrations" per
   line; a period that was not found must have left its entries at the markers. */
static int matches_golden(const char* path, const double* period, const double* strength) {
  FILE* in = fopen(path, "r");
  if (!in) die("cannot open golden file", path);
  int rows = 0, ok = 1;
  int k, found, integrations;
  uint64_t p, s;
  while (fscanf(in, "%d %" SCNx64 " %" SCNx64 " %d %d", &k, &p, &s, &found, &integrations) == 5) {
    ++rows;
    if (k < 1 || k > 400) die("bad period number in", path);
    const uint64_t want_p = found ? p : kPeriodMarker;
    const uint64_t want_s = found ? s : kStrengthMarker;
    if (bits_of(period[k]) != want_p || bits_of(strength[k]) != want_s) {
      fprintf(stderr,
              "%s: period %d: libtorvek.so gives %016" PRIx64 " %016" PRIx64 ", stored %016" PRIx64
              " %016" PRIx64 "\n",
              path, k, bits_of(period[k]), bits_of(strength[k]), want_p, want_s);
      ok = 0;
    }
  }
  fclose(in);
  if (rows != 400) die("golden file does not have 400 periods", path);
  return ok;
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: %s <record.txt> <golden dir> <cases file out>\n", argv[0]);
    return 2;
  }
  const char* record_path = argv[1];
  const char* slash = strrchr(record_path, '/');
  char record_name[256];
  snprintf(record_name, sizeof record_name, "%s", slash ? slash + 1 : record_path);
  char* dot = strrchr(record_name, '.');
  if (dot) *dot = '\0';

  double *time, *accel;
  const int npts = read_record(record_path, &time, &accel);

  FILE* out = fopen(argv[3], "w");
  if (!out) die("cannot write", argv[3]);
  fprintf(out, "torvek-cases 1\nmarkers %016" PRIx64 " %016" PRIx64 "\nrecord %d\n", kPeriodMarker,
          kStrengthMarker, npts);
  for (int i = 0; i < npts; ++i) {
    fprintf(out, "%016" PRIx64 " %016" PRIx64 "\n", bits_of(time[i]), bits_of(accel[i]));
  }

  int failures = 0;
  for (size_t c = 0; c < sizeof kCases / sizeof kCases[0]; ++c) {
    const Case* cs = &kCases[c];
    double period[kResultEntries], strength[kResultEntries];
    for (int j = 0; j < kResultEntries; ++j) {
      period[j] = double_of(kPeriodMarker);
      strength[j] = double_of(kStrengthMarker);
    }
    const int32_t used = cs->npts == kWholeRecord ? npts : cs->npts;
    TORVEK(time, accel, period, strength, used, cs->nsub, cs->damping, cs->ductility);

    /* What holds on every platform: entry 1 and entry 402 untouched, and nothing at all written
       where the prepared record cannot move the oscillator. */
    int written = 0;
    for (int j = 0; j < kResultEntries; ++j) {
      written += bits_of(period[j]) != kPeriodMarker || bits_of(strength[j]) != kStrengthMarker;
    }
    if (bits_of(period[0]) != kPeriodMarker || bits_of(strength[0]) != kStrengthMarker ||
        bits_of(period[kResultEntries - 1]) != kPeriodMarker ||
        bits_of(strength[kResultEntries - 1]) != kStrengthMarker || (cs->untouched && written) ||
        (!cs->untouched && !written)) {
      fprintf(stderr, "case %s: libtorvek.so wrote %d entries, or wrote entry 1 or 402\n",
              cs->label, written);
      ++failures;
    }
    if (cs->golden) {
      char path[1024];
      snprintf(path, sizeof path, "%s/%s_%s.txt", argv[2], record_name, cs->label);
      if (!matches_golden(path, period, strength)) ++failures;
    }

    fprintf(out, "case %s %d %d %016" PRIx64 " %016" PRIx64 " %d\n", cs->label, used, cs->nsub,
            bits_of(cs->damping), bits_of(cs->ductility), cs->untouched);
    for (int j = 0; j < kResultEntries; ++j) {
      fprintf(out, "%016" PRIx64 " %016" PRIx64 "\n", bits_of(period[j]), bits_of(strength[j]));
    }
  }
  fprintf(out, "end\n");
  if (fclose(out) != 0) die("cannot write", argv[3]);
  free(time);
  free(accel);
  if (failures) {
    fprintf(stderr, "torvek_make_expected: %d case(s) disagree with the stored spectra\n",
            failures);
    return 1;
  }
  return 0;
}
