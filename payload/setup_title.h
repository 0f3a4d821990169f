/* setup_title.h: the setup's title (the REC_TITLE record): written by the compiler, read
   by the installer for its windows' caption, judged for the native tool and the page. */
#ifndef PACKWRIGHT_SETUP_TITLE_H
#define PACKWRIGHT_SETUP_TITLE_H

#include "payload/record_writer.h"
#include "payload/scan.h"

// What the installer makes of a REC_TITLE record: it shows the first one when that record is
// whole and well formed, and passes over every other.
enum TitleUse {
    TITLE_USED = 0,
    TITLE_NOT_FIRST = 1,     // only the first title record counts
    TITLE_WRONG_LENGTH = 2,  // no bytes, or TITLE_SIZE or more
    TITLE_WRONG_BYTES = 3,   // it holds a NUL or a control character
    TITLE_DAMAGED = 4        // cut short, its checksum fails, or it could not be read
};

// 0 when `title[0..length)` may be stored as a title; else the TitleUse that says why not.
int JudgeTitleText(const char *title, int length);

// Writes `title` (NUL-terminated, judged by the caller) as one REC_TITLE record into a begun
// append. 0, or -1 when a write failed.
int AppendTitleRecord(SetupAppend *append, const char *title);

// 1 when the payload holds a REC_TITLE record already.
int HasTitleRecord(const SetupPayload *payload);

// The TitleUse of the REC_TITLE record whose header, read as stored, is at `offset`; with
// TITLE_USED the title is copied into `title` (TITLE_SIZE bytes, NUL-terminated), else
// `title` is empty. A null `title` only judges.
int JudgeTitleRecord(const SetupPayload *payload, long long offset, const SetupRecordHeader *header, char *title);

// Fills `title` (TITLE_SIZE bytes) from the payload's first REC_TITLE record. 0; -1 with
// `title` empty when there is none or the installer would not use it.
int LoadTitle(const SetupPayload *payload, char *title);

#endif
