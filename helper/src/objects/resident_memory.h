// The resident memory of this process.
#pragma once

// Resident size in KiB (rounded down), from /proc/self/statm; 0 when it cannot
// be read.
unsigned int residentMemoryKiB();
