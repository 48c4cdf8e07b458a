/* The Fleetscan search kit's C interface: scans of demo data files for the
 * records whose window holds up to four strings, usable from C and from any
 * language with a C foreign-function interface. No call throws; every
 * failure is a negative code and a one-line message. The kit checks of a
 * file only the layout it scans (a slot length and a data offset in range),
 * not that a file is whole or was made by this kit's own writer, so that
 * files of the layout that other writers make scan too. */
#ifndef FLEETSCAN_SEARCHKIT_H_
#define FLEETSCAN_SEARCHKIT_H_

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define FSK_API __attribute__((visibility("default")))
#else
#define FSK_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* What fsk_scan_open and fsk_scan_next return besides 0 and 1. */
#define FSK_CANCELLED (-1)     /* fsk_scan_cancel was called */
#define FSK_ERR_ARGUMENT (-2)  /* a null pointer, no string or more than four,
                                  an empty first string, a string over 30
                                  bytes, threads set after the first next */
#define FSK_ERR_OPEN (-3)      /* cannot open the file, or not a regular file */
#define FSK_ERR_FORMAT (-4)    /* not a file of the layout, or header out of range */
#define FSK_ERR_READ (-5)      /* a read failed; the message has the system's reason */
#define FSK_ERR_CHANGED (-6)   /* the file was replaced, truncated or resized */
#define FSK_ERR_MEMORY (-7)    /* no memory for the scan */

/* One scan of one file. Use it from one thread at a time, except for
 * fsk_scan_cancel. */
typedef struct fsk_scan fsk_scan;

/* Opens `file_name` for a scan of `string_count` (1 to 4) strings, from
 * record `start_record` + 1 on; `folded` nonzero compares bytes as equal
 * when they differ at most in bit 0x20, zero compares exactly. Empty
 * strings after the first are always met. Returns 0 and sets *scan, or
 * returns a negative code, sets *scan to NULL and leaves the message in
 * fsk_last_open_error() for this thread. */
FSK_API int fsk_scan_open(fsk_scan **scan, const char *file_name,
                          const char *const *strings, size_t string_count,
                          int folded, uint32_t start_record);

/* The message of this thread's last failed fsk_scan_open, or "". */
FSK_API const char *fsk_last_open_error(void);

/* Before the first fsk_scan_next: the threads to scan with, 0 chosen from
 * the cores available and the file's size (the default), 1 the calling
 * thread alone. 0 on success, FSK_ERR_ARGUMENT after the first next. */
FSK_API int fsk_scan_set_threads(fsk_scan *scan, unsigned threads);

/* The next matching record in file order: returns 1 with *record set, 0 at
 * the end of the file, or a negative code, the same again on later calls. */
FSK_API int fsk_scan_next(fsk_scan *scan, uint32_t *record);

/* One line naming the file for the last error, or "" when there is none. */
FSK_API const char *fsk_scan_message(const fsk_scan *scan);

/* Bytes read from the file so far, and the seconds the scan has taken. */
FSK_API uint64_t fsk_scan_bytes_read(const fsk_scan *scan);
FSK_API double fsk_scan_seconds(const fsk_scan *scan);

/* Stops the scan, from any thread while it is open: a running
 * fsk_scan_next returns FSK_CANCELLED soon, and so does every later one. */
FSK_API void fsk_scan_cancel(fsk_scan *scan);

/* Closes the scan; NULL is allowed. */
FSK_API void fsk_scan_close(fsk_scan *scan);

/* SCANFILE: the number of the first record after `start_record` whose
 * window holds all four strings, or 0 when there is none, when the file
 * cannot be scanned, or when an argument is out of range. A mode text
 * beginning with "A" or "a" compares folded, any other exactly. */
FSK_API uint32_t fsk_scanfile(const char *file_name, const char *s1, const char *s2,
                              const char *s3, const char *s4, const char *mode_text,
                              uint32_t start_record);

/* The kit's version, "MAJOR.MINOR.PATCH". */
FSK_API const char *fsk_version(void);

#ifdef __cplusplus
}
#endif

#endif /* FLEETSCAN_SEARCHKIT_H_ */
