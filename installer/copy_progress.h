/* copy_progress.h: when the extraction's window shows, how often it is brought up to date
   and how often the program's messages are handled meanwhile. The timing is decided here;
   the window is ui/'s, the clock the caller's. */
#ifndef PACKWRIGHT_COPY_PROGRESS_H
#define PACKWRIGHT_COPY_PROGRESS_H

// An install done within PROGRESS_DELAY_MS never shows the window. Windows calls a window
// "Not responding" after 5 s without its messages read; a tenth of a second stays well
// below that and costs the copy nothing that can be measured.
enum { PROGRESS_DELAY_MS = 500, PROGRESS_UPDATE_MS = 250, MESSAGE_PUMP_MS = 100 };

// One extraction's progress. The bytes written fit an int, since only records that lie
// within a setup of at most 2^31 - 1 bytes are written; the picked files' lengths as listed
// need not.
struct CopyProgress {
    int enabled;          // 0: the window never shows (a run that shows no window)
    int shown;
    unsigned start;       // when the copying began, on the caller's clock in milliseconds
    unsigned lastUpdate;
    unsigned lastPump;
    int done;             // bytes of the picked files written so far
    long long total;      // bytes of all picked files
    const char *name;     // the file being written, the caller's
};

// Starts the clock at `now` for a copy of `total` bytes.
void StartCopyProgress(CopyProgress *progress, int enabled, long long total, unsigned now);

// Counts `bytes` more written (0 at the start of a file) and, at `now`, shows or updates
// the window and handles the waiting messages when their time has come.
void NoteCopyProgress(CopyProgress *progress, int bytes, unsigned now);

// After a dialog the user answered: the time it was open does not count toward the delay.
void ResumeCopyProgress(CopyProgress *progress, unsigned now);

// Closes the window, when it is shown.
void EndCopyProgress(CopyProgress *progress);

#endif
