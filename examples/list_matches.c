/* Lists the records of a Fleetscan demo data file that hold every one of
 * up to four strings, in either case: each record's number and its four
 * fields, tab-separated, without their trailing blanks.
 *
 *   list_matches FILE STRING [STRING...]
 *
 * The strings are compared as ISO-8859-1 bytes, as the file holds its
 * texts; the fields are written as those bytes.
 *
 * Exit status: 0 when a record matched, 1 when none did, 2 on an error. */
#include <fleetscan/searchkit.h>
#include <stdio.h>

/* A field's length without the blanks that pad it. */
static int trimmed(const char *field, int width) {
  while (width > 0 && field[width - 1] == ' ') --width;
  return width;
}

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
  fsk_record r;
  int result;
  int found = 0;
  while ((result = fsk_scan_next(scan, &record)) == 1) {
    if ((result = fsk_scan_record(scan, record, &r)) != 0) break;
    printf("%u\t%.*s\t%.*s\t%.*s\t%.*s\n", (unsigned)record,
           trimmed(r.code, FSK_CODE_WIDTH), r.code, trimmed(r.name, FSK_NAME_WIDTH), r.name,
           trimmed(r.number, FSK_NUMBER_WIDTH), r.number, trimmed(r.purch, FSK_PURCH_WIDTH), r.purch);
    found = 1;
  }
  if (result < 0) fprintf(stderr, "%s\n", fsk_scan_message(scan));
  fsk_scan_close(scan);
  return result < 0 ? 2 : found ? 0 : 1;
}
