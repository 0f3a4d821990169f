/* builder_button.h: the builder dialog's third button, "&New Setup" then "&Add File". */
#ifndef PACKWRIGHT_BUILDER_BUTTON_H
#define PACKWRIGHT_BUILDER_BUTTON_H

#include "ui/dialogs.h"

enum { SETUP_PATH_SIZE = 260 };

// The builder's message when "&Add File" could not append the chosen file.
static const char ADD_FILE_FAILED[] = "Error in adding the file.";

// The setup being built; empty until "&New Setup" has succeeded.
extern char g_setupPath[SETUP_PATH_SIZE];

// The builder dialog's BuilderPress: 1 when a setup was created or a file added, 0 otherwise
// (cancelled or failed).
int BuilderButton(WindowRef dialog);

#endif
