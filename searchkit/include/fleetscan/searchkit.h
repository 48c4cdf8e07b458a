/* The Fleetscan search kit's C interface: scans of demo data files for the
 * records whose window holds up to four strings, usable from C and from any
 * language with a C foreign-function interface. No call throws; every
 * failure is a negative code and a one-line message. The kit checks of a
 * file only the layout it scans (a slot length and a data offset in range),
 * not that a file is whole or was made by this kit's own writer, so that
 * files of the layout that other writers make scan too.
 *
 * Strings. The file's texts are ISO-8859-1 (Latin-1) bytes, and the kit
 * compares bytes: pass search strings in that encoding, each at most 30
 * bytes (FSK_ERR_ARGUMENT beyond). A UTF-8 "CAF\xc3\x89" is five other
 * bytes and does not find the Latin-1 "CAF\xc9". File names are the
 * system's, as for open(2).
 *
 * Record windows. The file's header gives a slot length R (at least 69)
 * and where record 1 begins; record k's window is the R bytes from the
 * start of its field data: its 69 bytes of fields, then the R - 69 bytes
 * the file's writer keeps after them, as far as the file goes. A record
 * matches when the first string begins in its window and every other one
 * also begins in that window; a string may run on into the next window.
 * Folded comparison takes bytes as equal when they differ at most in bit
 * 0x20: letters in either case, and also, for example, a blank and a zero
 * byte.
 *
 * Versions. The calls of release 1.0 are under the symbol version FSK_1.0;
 * fsk_scan_next_records, fsk_scan_open_fd, fsk_scan_record_count and
 * fsk_strerror came in 1.1 (FSK_1.1): a program that uses them needs the
 * library of 1.1 or later.
 *
 * Returned strings. fsk_version's and fsk_strerror's are static.
 * fsk_last_open_error's belongs to the calling thread and stays valid
 * until that thread's next fsk_scan_open or fsk_scan_open_fd.
 * fsk_scan_message's belongs to the scan and stays valid until the next
 * failing call on that scan or its close.
 *
 * Threads. A scan begins on the thread that calls fsk_scan_next (or
 * fsk_scan_count); past its first few megabytes, when more than one thread
 * is to scan (fsk_scan_set_threads, or the automatic choice for 16 MB or
 * more after the start record), it shares the rest with the kit's worker
 * threads. These start when a scan first needs them, one process-wide set
 * grown to the most any scan has used (at most 31), and stay for the life
 * of the process. Between a scan's slices they wait on a condition
 * variable, taking no processor time; once no scan is open (every one
 * closed) they also let go of their read buffers (some 512 KiB each),
 * and hold nothing but their stacks until the next scan. A scan's close
 * waits until no worker touches it any more. Scans on different threads
 * may run at once, and so may calls of fsk_scanfile.
 *
 * Fork. A child made by fork() may use the kit afresh: open, run and close
 * scans of its own and call fsk_scanfile; the kit's workers are not copied
 * by fork, and the child starts its own when it needs them. A scan that
 * was open in the parent at the fork must not be used in the child, not
 * even closed: leave it to the child's exit or exec. The kit's descriptors
 * are close-on-exec. */
#ifndef FLEETSCAN_SEARCHKIT_H_
#define FLEETSCAN_SEARCHKIT_H_

#include <stddef.h>
#include <stdint.h>

#include "fleetscan/searchkit_version.h"

#if defined(__GNUC__)
#define FSK_API __attribute__((visibility("default")))
#else
#define FSK_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* What the calls return besides 0 and 1; fsk_strerror names each. */
#define FSK_CANCELLED (-1)     /* fsk_scan_cancel was called */
#define FSK_ERR_ARGUMENT (-2)  /* a null pointer, no string or more than four,
                                  an empty first string, a string over 30
                                  bytes, threads set after the first next,
                                  a record the file does not have */
#define FSK_ERR_OPEN (-3)      /* cannot open the file, or not a regular file
                                  (for fsk_scan_open_fd: nor a pipe) */
#define FSK_ERR_FORMAT (-4)    /* not a file of the layout, or header out of range */
#define FSK_ERR_READ (-5)      /* a read failed; the message has the system's reason */
#define FSK_ERR_CHANGED (-6)   /* the file was replaced, truncated, resized or
                                  rewritten in place */
#define FSK_ERR_MEMORY (-7)    /* no memory for the scan */

/* A record's four fields as the file holds them: ISO-8859-1 bytes, each
 * field padded with blanks to its width, no terminators. */
#define FSK_CODE_WIDTH 4
#define FSK_NAME_WIDTH 15
#define FSK_NUMBER_WIDTH 20
#define FSK_PURCH_WIDTH 30
#define FSK_RECORD_LENGTH 69
typedef struct fsk_record {
  char code[FSK_CODE_WIDTH];
  char name[FSK_NAME_WIDTH];
  char number[FSK_NUMBER_WIDTH];
  char purch[FSK_PURCH_WIDTH];
} fsk_record;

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

/* The scan of the file open as `fd`, otherwise as fsk_scan_open. A regular
 * file is scanned as by name, from its start whatever its offset. A pipe
 * (or a socket) is read once, from where it stands, as the command line's
 * `fleetscan scan -` reads standard input: on one thread, without a size
 * known before its end; fsk_scan_record reads only the record the last
 * fsk_scan_next gave, and fsk_scan_record_count counts the records read so
 * far. Any other descriptor gives FSK_ERR_OPEN. The scan reads through a
 * duplicate of `fd`, closed with the scan: the caller keeps `fd`, and may
 * close it at once. A refused open names `fd` ("descriptor 5: ..."); the
 * open scan's messages name the file /dev/fd/N, N that duplicate. */
FSK_API int fsk_scan_open_fd(fsk_scan **scan, int fd, const char *const *strings,
                             size_t string_count, int folded, uint32_t start_record);

/* The message of this thread's last failed fsk_scan_open or
 * fsk_scan_open_fd, or "". */
FSK_API const char *fsk_last_open_error(void);

/* Before the first fsk_scan_next: the threads to scan with, 0 chosen from
 * the cores available and the file's size (the default), 1 the calling
 * thread alone. 0 on success, FSK_ERR_ARGUMENT after the first next. */
FSK_API int fsk_scan_set_threads(fsk_scan *scan, unsigned threads);

/* The next matching record in file order: returns 1 with *record set, 0 at
 * the end of the file, or a negative code, the same again on later calls. */
FSK_API int fsk_scan_next(fsk_scan *scan, uint32_t *record);

/* Up to `capacity` next matches at once, into records[0 .. *count - 1]:
 * returns 1 with *count at least 1, 0 at the end of the file with *count
 * 0, or a negative code with *count 0. A failure after some matches gives
 * those first and the code on the next call. For callers that pay for
 * each call, as foreign-function interfaces do. */
FSK_API int fsk_scan_next_many(fsk_scan *scan, uint32_t *records, size_t capacity,
                               size_t *count);

/* As fsk_scan_next_many, and fields[i] holds the four fields of match
 * records[i]: the bytes in which the scan found it, from the read that
 * found it, with no further read (since 1.1, under the version node
 * FSK_1.1); but a scan first asked for fields after it began sharing the
 * file with the kit's threads (past its first few megabytes) reads again
 * those of the matches the threads find. A last record the file cuts
 * short is padded with blanks. A changed file ends the scan with
 * FSK_ERR_CHANGED, as for the other calls, and no field comes from
 * another file. `fields` has room for `capacity` records. For callers
 * that show each match, as a listing of records does; fsk_scan_record
 * stays for a record by its number. */
FSK_API int fsk_scan_next_records(fsk_scan *scan, uint32_t *records, fsk_record *fields,
                                  size_t capacity, size_t *count);

/* Counts the matches fsk_scan_next would still give, without giving them:
 * the scan reads on to the end. Returns 0 with *count set, or a negative
 * code with *count the matches counted before it: for FSK_CANCELLED those
 * counted before the cancel was seen, none if it came before this call.
 * Either way the scan is over: fsk_scan_next then returns 0 or that code. */
FSK_API int fsk_scan_count(fsk_scan *scan, uint64_t *count);

/* Reads the fields of record `record` (1 for the first) into *fields,
 * through the scan's own descriptor: from the very file the scan reads,
 * whatever its name has come to name since. Any record of the file, at
 * any time while the scan is open, before or after its end; a last record
 * the file cuts short is padded with blanks. Returns 0, FSK_ERR_ARGUMENT
 * for a record the file does not have, FSK_ERR_CHANGED when the file's
 * size or identity is no longer what it was when opened (a rewrite in
 * place included, told by its change time), or FSK_ERR_READ; the scan
 * itself goes on either way. */
FSK_API int fsk_scan_record(fsk_scan *scan, uint32_t record, fsk_record *fields);

/* One line naming the file for the last failure of a call on this scan
 * (fsk_scan_next, fsk_scan_next_many, fsk_scan_next_records, fsk_scan_count,
 * fsk_scan_record), "NAME: the scan was cancelled" once one of them has
 * returned FSK_CANCELLED, or "" when none has failed. */
FSK_API const char *fsk_scan_message(const fsk_scan *scan);

/* The records the file holds: every record whose fields begin before its
 * end, a last one cut short included (the numbers fsk_scan_record takes),
 * as the file was when opened; at most UINT32_MAX. For a pipe, the records
 * read so far: all of them once fsk_scan_next has returned 0. */
FSK_API uint32_t fsk_scan_record_count(const fsk_scan *scan);

/* Bytes read from the file so far, and the seconds the scan has taken. */
FSK_API uint64_t fsk_scan_bytes_read(const fsk_scan *scan);
FSK_API double fsk_scan_seconds(const fsk_scan *scan);

/* Stops the scan, from any thread while it is open: a running
 * fsk_scan_next or fsk_scan_count returns FSK_CANCELLED soon (within one
 * read of at most 512 KiB; for a pipe, once its read returns), and so does
 * every later one.
 *
 * Not from a signal handler: it takes a lock that the interrupted thread
 * may hold, and wakes the kit's threads, neither of which is
 * async-signal-safe. To stop a scan on a signal, let the handler write a
 * byte to a pipe (or post a semaphore) that another thread waits on, and
 * have that thread call fsk_scan_cancel. */
FSK_API void fsk_scan_cancel(fsk_scan *scan);

/* Closes the scan; NULL is allowed. Not while another thread is inside a
 * call on it. */
FSK_API void fsk_scan_close(fsk_scan *scan);

/* SCANFILE: the number of the first record after `start_record` whose
 * window holds all four strings, or 0. The 0 means "none" and also every
 * failure alike: a file that cannot be opened or read, a file not of the
 * layout, a string over 30 bytes, an empty first string. A caller that
 * must tell them apart uses fsk_scan_open. A mode text beginning with "A"
 * or "a" compares folded, any other exactly. Empty strings 2 to 4 are
 * always met; pass the previous result as the next start record to get
 * every match in file order. */
FSK_API uint32_t fsk_scanfile(const char *file_name, const char *s1, const char *s2,
                              const char *s3, const char *s4, const char *mode_text,
                              uint32_t start_record);

/* The kit's version, "MAJOR.MINOR.PATCH": that of the library in use,
 * where FSK_VERSION and FSK_VERSION_* give that of the header compiled
 * against. */
FSK_API const char *fsk_version(void);

/* A static text for every code the calls return: 1, 0, FSK_CANCELLED and
 * each FSK_ERR_*; "unknown code" for any other. The messages of
 * fsk_last_open_error and fsk_scan_message say more: which file, and why. */
FSK_API const char *fsk_strerror(int code);

#ifdef __cplusplus
}
#endif

#endif /* FLEETSCAN_SEARCHKIT_H_ */
