/* Lists the records of a Fleetscan demo data file that hold every one of
 * up to four strings, in either case: each record's number and its four
 * fields, tab-separated, without their trailing blanks.
 *
 *   list_matches FILE STRING [STRING...]
 *
 * FILE "-" reads standard input, a file or a pipe alike. At the end a line
 * on standard error says how many of the file's records matched.
 *
 * The strings are compared as ISO-8859-1 bytes, as the file holds its
 * texts; the fields are written as those bytes.
 *
 * Exit status: 0 when a record matched, 1 when none did, 2 on an error. */
#include <fleetscan/searchkit.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

/* A field's length without the blanks that pad it. */
static int trimmed(const char *field, int width) {
  while (width > 0 && field[width - 1] == ' ') --width;
  return width;
}

int main(int argc, char **argv) {
  if (argc < 3 || argc > 6) {
    fprintf(stderr, "usage: %s FILE STRING [STRING...] (up to four strings; kit " FSK_VERSION ")\n",
            argv[0]);
    return 2;
  }
  const char *const *strings = (const char *const *)(argv + 2);
  const size_t string_count = (size_t)(argc - 2);
  fsk_scan *scan;
  int opened = strcmp(argv[1], "-") == 0 ? fsk_scan_open_fd(&scan, STDIN_FILENO, strings, string_count, 1, 0)
                                         : fsk_scan_open(&scan, argv[1], strings, string_count, 1, 0);
  if (opened != 0) {
    fprintf(stderr, "%s (%s)\n", fsk_last_open_error(), fsk_strerror(opened));
    return 2;
  }
  uint32_t record;
  fsk_record r;
  int result;
  unsigned found = 0;
  while ((result = fsk_scan_next(scan, &record)) == 1) {
    if ((result = fsk_scan_record(scan, record, &r)) != 0) break;
    printf("%u\t%.*s\t%.*s\t%.*s\t%.*s\n", (unsigned)record,
           trimmed(r.code, FSK_CODE_WIDTH), r.code, trimmed(r.name, FSK_NAME_WIDTH), r.name,
           trimmed(r.number, FSK_NUMBER_WIDTH), r.number, trimmed(r.purch, FSK_PURCH_WIDTH), r.purch);
    ++found;
  }
  if (result < 0) {
    fprintf(stderr, "%s (%s)\n", fsk_scan_message(scan), fsk_strerror(result));
  } else {
    fprintf(stderr, "%u of %u records matched\n", found, (unsigned)fsk_scan_record_count(scan));
  }
  fsk_scan_close(scan);
  return result < 0 ? 2 : found ? 0 : 1;
}
