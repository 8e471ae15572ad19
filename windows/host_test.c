/*
 * A Windows host of torvek.dll, written the way a host program uses it: LoadLibrary, then
 * GetProcAddress(module, "TORVEK"), then calls through a pointer declared from the documented
 * prototype (it does not include torvek.h, so the documented declaration is what is tested).
 *
 *   host_test <torvek.dll> <cases file>       runs every case and compares the result arrays, bit
 *                                             for bit, with the Linux library's (see cases_file.h)
 *   host_test <torvek.dll> --fatal overflow   a prepared record too large for 32-bit sizes: the
 *                                             process must end with status 179
 *   host_test <torvek.dll> --fatal memory     2 GiB per prepared array, more than a 32-bit process
 *                                             can map: the process must end with status 41
 *   host_test <torvek.dll> --fatal-gui ...    the same, after giving up the console and the
 * standard error handle, as a program with a graphical interface runs: the diagnostic must come as
 * a message window
 *
 * Prints one line per case and "N passed, N failed"; exits 1 on any failure.
 */
#include <windows.h>

#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cases_file.h"

/* The routine as a host declares it: four arrays by address, two 32-bit integers and two doubles
   by value, no result, __stdcall (the callee removes its 40 bytes of arguments on 32-bit Windows;
   the x64 convention ignores the keyword). */
typedef void(__stdcall* TorvekRoutine)(const double* time, const double* accel, double* period_out,
                                       double* strength_out, int32_t npts, int32_t nsub,
                                       double damping_ratio, double target_ductility);

static TorvekRoutine torvek;

/* Calls TORVEK and returns how far the stack pointer moved across the call. A DLL built with the
   wrong convention leaves the 32-bit host's stack 40 bytes off; a frame pointer would hide that
   until some later return went astray, so it is measured here. */
static __attribute__((noinline)) long call_torvek(const double* time, const double* accel,
                                                  double* period, double* strength, int32_t npts,
                                                  int32_t nsub, double damping, double ductility) {
#if defined(__i386__)
  uintptr_t before, after;
  __asm__ volatile("movl %%esp, %0" : "=r"(before)::"memory");
  torvek(time, accel, period, strength, npts, nsub, damping, ductility);
  __asm__ volatile("movl %%esp, %0" : "=r"(after)::"memory");
  return (long)(after - before);
#else
  torvek(time, accel, period, strength, npts, nsub, damping, ductility);
  return 0;
#endif
}

static void fail_setup(const char* what, const char* detail) {
  fprintf(stderr, "host_test: %s%s%s\n", what, detail ? ": " : "", detail ? detail : "");
  exit(2);
}

static uint64_t read_hex(FILE* in) {
  char word[32];
  if (fscanf(in, "%31s", word) != 1) fail_setup("cases file ends early", NULL);
  char* end;
  const uint64_t value = strtoull(word, &end, 16);
  if (*end != '\0') fail_setup("not a hexadecimal bit pattern", word);
  return value;
}

static int run_fatal(const char* which, int as_gui_program) {
  static double period[kResultEntries], strength[kResultEntries];
  if (as_gui_program) {
    /* What a GUI-subsystem program started from Explorer has: no console, no stderr handle. */
    FreeConsole();
    SetStdHandle(STD_ERROR_HANDLE, NULL);
  }
  const double time[2] = {0.0, 0.02};
  const double accel[2] = {0.0, 0.1};
  if (strcmp(which, "overflow") == 0) {
    /* 600 000 001 prepared points of 8 bytes: more than 2^32 - 1 bytes per array. */
    call_torvek(time, accel, period, strength, 2, 600000000, 0.05, 2.0);
  } else if (strcmp(which, "memory") == 0) {
    /* 2^28 + 1 points: 2 GiB per array, a valid size that no 32-bit address space holds twice. */
    call_torvek(time, accel, period, strength, 2, 1 << 28, 0.05, 2.0);
  } else {
    fail_setup("unknown fatal case", which);
  }
  puts("TORVEK returned instead of ending the process");
  return 3;
}

int main(int argc, char** argv) {
  const int fatal = argc == 4 && strcmp(argv[2], "--fatal") == 0;
  const int fatal_gui = argc == 4 && strcmp(argv[2], "--fatal-gui") == 0;
  if (argc != 3 && !fatal && !fatal_gui) {
    fprintf(
        stderr,
        "usage: %s <torvek.dll> <cases file> | <torvek.dll> --fatal|--fatal-gui overflow|memory\n",
        argv[0]);
    return 2;
  }
  const HMODULE module = LoadLibraryA(argv[1]);
  if (module == NULL) {
    fprintf(stderr, "host_test: LoadLibrary(%s) failed, error %lu\n", argv[1], GetLastError());
    return 2;
  }
  torvek = (TorvekRoutine)(void*)GetProcAddress(module, "TORVEK");
  if (torvek == NULL) {
    fprintf(stderr, "host_test: %s has no export named TORVEK\n", argv[1]);
    return 2;
  }
  if (fatal || fatal_gui) return run_fatal(argv[3], fatal_gui);

  FILE* in = fopen(argv[2], "r");
  if (in == NULL) fail_setup("cannot open", argv[2]);
  char word[64];
  int version = 0, npts = 0;
  if (fscanf(in, "%63s %d", word, &version) != 2 || strcmp(word, "torvek-cases") != 0 ||
      version != 1)
    fail_setup("not a cases file", argv[2]);
  if (fscanf(in, "%63s", word) != 1 || strcmp(word, "markers") != 0)
    fail_setup("no markers line", NULL);
  if (read_hex(in) != kPeriodMarker || read_hex(in) != kStrengthMarker)
    fail_setup("the cases file was written with other markers", NULL);
  if (fscanf(in, "%63s %d", word, &npts) != 2 || strcmp(word, "record") != 0 || npts < 2)
    fail_setup("no record", NULL);

  double* time = malloc((size_t)npts * sizeof(double));
  double* accel = malloc((size_t)npts * sizeof(double));
  double* time_copy = malloc((size_t)npts * sizeof(double));
  double* accel_copy = malloc((size_t)npts * sizeof(double));
  if (!time || !accel || !time_copy || !accel_copy) fail_setup("out of memory", NULL);
  for (int i = 0; i < npts; ++i) {
    time[i] = double_of(read_hex(in));
    accel[i] = double_of(read_hex(in));
  }
  memcpy(time_copy, time, (size_t)npts * sizeof(double));
  memcpy(accel_copy, accel, (size_t)npts * sizeof(double));

  int passed = 0, failed = 0;
  for (;;) {
    char label[128];
    int used, nsub, untouched;
    if (fscanf(in, "%63s", word) != 1) fail_setup("cases file has no end line", NULL);
    if (strcmp(word, "end") == 0) break;
    if (strcmp(word, "case") != 0 || fscanf(in, "%127s %d %d", label, &used, &nsub) != 3)
      fail_setup("bad case line", word);
    const double damping = double_of(read_hex(in));
    const double ductility = double_of(read_hex(in));
    if (fscanf(in, "%d", &untouched) != 1) fail_setup("bad case line", label);
    if (used > npts) fail_setup("case uses more samples than the record has", label);

    double period[kResultEntries], strength[kResultEntries];
    for (int j = 0; j < kResultEntries; ++j) {
      period[j] = double_of(kPeriodMarker);
      strength[j] = double_of(kStrengthMarker);
    }
    const long stack_moved =
        call_torvek(time, accel, period, strength, used, nsub, damping, ductility);

    int mismatches = 0, first = -1, written = 0;
    for (int j = 0; j < kResultEntries; ++j) {
      const uint64_t want_p = read_hex(in), want_s = read_hex(in);
      if (bits_of(period[j]) != want_p || bits_of(strength[j]) != want_s) {
        if (first < 0) {
          first = j;
          printf("  %s: entry %d: period %016" PRIx64 " strength %016" PRIx64 ", Linux %016" PRIx64
                 " %016" PRIx64 "\n",
                 label, j + 1, bits_of(period[j]), bits_of(strength[j]), want_p, want_s);
        }
        ++mismatches;
      }
      written += bits_of(period[j]) != kPeriodMarker || bits_of(strength[j]) != kStrengthMarker;
    }

    /* Checks that do not lean on the Linux results. */
    const int kept_edges = bits_of(period[0]) == kPeriodMarker &&
                           bits_of(strength[0]) == kStrengthMarker &&
                           bits_of(period[kResultEntries - 1]) == kPeriodMarker &&
                           bits_of(strength[kResultEntries - 1]) == kStrengthMarker;
    const int input_kept = memcmp(time, time_copy, (size_t)npts * sizeof(double)) == 0 &&
                           memcmp(accel, accel_copy, (size_t)npts * sizeof(double)) == 0;
    const int ok = mismatches == 0 && kept_edges && input_kept && stack_moved == 0 &&
                   (untouched ? written == 0 : written > 0);
    printf("%s %s: %d entries written, %d differ from Linux%s%s%s\n", ok ? "ok  " : "FAIL", label,
           written, mismatches, kept_edges ? "" : ", entry 1 or 402 was written",
           input_kept ? "" : ", the record was modified",
           stack_moved == 0 ? "" : ", the call moved the stack pointer (calling convention)");
    if (ok)
      ++passed;
    else
      ++failed;
  }
  fclose(in);
  free(time);
  free(accel);
  free(time_copy);
  free(accel_copy);
  FreeLibrary(module);
  printf("host_test: %d passed, %d failed\n", passed, failed);
  return failed == 0 && passed > 0 ? 0 : 1;
}
