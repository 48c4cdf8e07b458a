/* Lists the records of a Fleetscan demo data file that hold every one of
 * up to four strings, in either case, one record number a line.
 *
 *   list_matches FILE STRING [STRING...]
 *
 * Exit status: 0 when a record matched, 1 when none did, 2 on an error. */
#include <fleetscan/searchkit.h>
#include <stdio.h>

int main(int argc, char **argv) {
  if (argc < 3 || argc > 6) {
    fprintf(stderr, "usage: %s FILE STRING [STRING...] (up to four strings)\n", argv[0]);
    return 2;
  }
  fsk_scan *scan;
  if (fsk_scan_open(&scan, argv[1], (const char *const *)(argv + 2), (size_t)(argc - 2), 1, 0) != 0) {
    fprintf(stderr, "%s\n", fsk_last_open_error());
    return 2;
  }
  uint32_t record;
  int result;
  int found = 0;
  while ((result = fsk_scan_next(scan, &record)) == 1) {
    printf("%u\n", (unsigned)record);
    found = 1;
  }
  if (result < 0) fprintf(stderr, "%s\n", fsk_scan_message(scan));
  fsk_scan_close(scan);
  return result < 0 ? 2 : found ? 0 : 1;
}
