/* A small host that makes TORVEK fail on memory, for the tests to watch its exit status and
 * message. Usage: failure_host overflow | failure_host nomem LIMIT_MB */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>

#include "torvek/torvek.h"

int main(int argc, char** argv) {
  static double period[401], strength[401];
  const double time[3] = {0.0, 0.01, 0.02};
  const double accel[3] = {0.0, 0.1, 0.0};
  if (argc >= 2 && strcmp(argv[1], "overflow") == 0) {
    /* 2^30 points of 8 bytes: the byte count of one array does not fit in 32 bits. */
    TORVEK(time, accel, period, strength, 2, 1 << 30, 0.05, 2.0);
  } else if (argc >= 3 && strcmp(argv[1], "nomem") == 0) {
    struct rlimit limit;
    limit.rlim_cur = limit.rlim_max = (rlim_t)atol(argv[2]) << 20;
    if (setrlimit(RLIMIT_AS, &limit) != 0) {
      perror("setrlimit");
      return 2;
    }
    /* 2^28 points: 2 GiB per array, within the 32-bit size but beyond the address-space limit. */
    TORVEK(time, accel, period, strength, 2, 1 << 28, 0.05, 2.0);
  } else {
    fprintf(stderr, "usage: %s overflow | nomem LIMIT_MB\n", argv[0]);
    return 2;
  }
  puts("returned");
  return 0;
}
