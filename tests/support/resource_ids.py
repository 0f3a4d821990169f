"""resource_ids.py: the program's dialog and control ids, read from
resources/resource_ids.h, where the .rc and the code take them from too, so that a test
names a control as the program does (IDC_MESSAGE_TEXT, not 1003). Also the standard ids
of Windows' own dialogs and message boxes, which the program does not define."""
import os
import re

from tests.support.checks import REPO

_DEFINE = re.compile(r"^#define\s+(ID[A-Z_]*)\s+(\d+|0x[0-9A-Fa-f]+)\s*$")


def _read_ids(path):
    ids = {}
    with open(path) as f:
        for line in f:
            found = _DEFINE.match(line.strip())
            if found:
                ids[found.group(1)] = int(found.group(2), 0)
    return ids


globals().update(_read_ids(os.path.join(REPO, "resources", "resource_ids.h")))

# Windows' standard button ids (the program's IDC_BUTTON_OK and IDC_BUTTON_CANCEL are these).
IDOK, IDCANCEL, IDYES = 1, 2, 6
# A message box keeps its text in a static of this id, and its icon in one of this id
# (present even without an icon).
MESSAGE_BOX_TEXT_ID = 0xFFFF
MESSAGE_BOX_ICON_ID = 0x440
# The common file dialogs' file name field, file type list and read-only box.
FILE_NAME_FIELD = 0x47C
FILE_TYPE_COMBO = 0x470
READ_ONLY_CHECK = 0x410
