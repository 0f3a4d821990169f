/* plain_file_name.h: whether Windows takes a record's name for a plain file inside a
   folder, and where a path's final name starts. Below the writers and the installer, which
   both ask it. */
#ifndef PACKWRIGHT_PLAIN_FILE_NAME_H
#define PACKWRIGHT_PLAIN_FILE_NAME_H

// 1 when Windows would treat `name` as a plain file inside a folder: not empty, "." or "..";
// no separator, ":", "<", ">", '"', "|", "?", "*" or control character; not ending in a dot
// or a space; and no device name (CON, PRN, AUX, NUL, COM0-9, LPT0-9, CONIN$, CONOUT$, in
// any case, with or without an extension; the port digits 1-3 as superscripts too).
int IsPlainFileName(const char *name);

// The part of `path` after its last separator, as the platform separates: the name of the
// file it leads to.
const char *FinalComponent(const char *path);

// 1 when the installer writes file records named `first` and `second` (as stored, in
// Windows-1252) to one file: Windows matches file names whatever the case of their letters.
// The installer writes the records in their order, so of such records the later one stays.
int NamesOneFile(const char *first, const char *second);

#endif
