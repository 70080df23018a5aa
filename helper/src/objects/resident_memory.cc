/*
 * Converts the resident page count that Linux reports for this process into KiB.
 */
#include "objects/resident_memory.h"

#include <unistd.h>

#include <cstdio>

unsigned int residentMemoryKiB() {
  FILE* file = std::fopen("/proc/self/statm", "r");
  if (!file) return 0;
  unsigned long long size = 0, resident = 0;
  int fields = std::fscanf(file, "%llu %llu", &size, &resident);
  std::fclose(file);
  long page = sysconf(_SC_PAGESIZE);
  if (fields != 2 || page <= 0) return 0;
  // For example, 2,560 pages of 4,096 bytes are 10,485,760 bytes; shifting by 10 divides by 1,024
  // and gives 10,240.
  unsigned long long kib = (resident * static_cast<unsigned long long>(page)) >> 10;
  // Caps a larger value instead of letting the cast wrap it.
  return kib > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<unsigned int>(kib);
}
