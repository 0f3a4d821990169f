/* copy_progress.cpp: paces the extraction's window by the caller's clock. Differences of
   two readings are taken unsigned, so a clock that wraps still gives the right spans. */
#include "installer/copy_progress.h"

#include <stdint.h>
#include <string.h>

#include "ui/dialogs.h"

void StartCopyProgress(CopyProgress *progress, int enabled, long long total, unsigned now)
{
    memset(progress, 0, sizeof *progress);
    progress->enabled = enabled;
    progress->total = total;
    progress->start = now;
    progress->name = "";
}

// The window's bar takes ints: a total beyond them is shown halved as often as it takes,
// the bytes written with it, which keeps their share.
static void ShowProgress(const CopyProgress *progress)
{
    long long total = progress->total;
    int done = progress->done;
    while (total > INT32_MAX) {
        total >>= 1;
        done >>= 1;
    }
    ShowCopyProgress(progress->name, done, (int)total);
}

void NoteCopyProgress(CopyProgress *progress, int bytes, unsigned now)
{
    progress->done += bytes;
    if (!progress->enabled)
        return;
    int due = progress->shown ? now - progress->lastUpdate >= PROGRESS_UPDATE_MS
                              : now - progress->start >= PROGRESS_DELAY_MS;
    if (due) {
        ShowProgress(progress);
        progress->shown = 1;
        progress->lastUpdate = now;
    }
    // Until the window shows there is no window to answer for.
    if (progress->shown && (due || now - progress->lastPump >= MESSAGE_PUMP_MS)) {
        HandlePendingMessages();
        progress->lastPump = now;
    }
}

void ResumeCopyProgress(CopyProgress *progress, unsigned now)
{
    if (!progress->shown)
        progress->start = now;
}

void EndCopyProgress(CopyProgress *progress)
{
    if (progress->shown)
        CloseCopyProgress();
    progress->shown = 0;
}
