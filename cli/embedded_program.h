/* embedded_program.h: the padded packwright.exe, byte for byte, built into the tool so that
   it makes setups on its own. The build generates the definitions from the Windows build's
   packwright.exe. */
#ifndef PACKWRIGHT_EMBEDDED_PROGRAM_H
#define PACKWRIGHT_EMBEDDED_PROGRAM_H

#include "payload/setup_format.h"

extern const unsigned char g_embeddedProgram[STUB_LENGTH];

// Its SHA-256 in lower-case hexadecimal, as packwright.exe.sha256 gives it.
extern const char g_embeddedProgramSha256[65];

#endif
