/* resource_ids.h: every resource and control number, named once for packwright.rc and the code. */
#ifndef PACKWRIGHT_RESOURCE_IDS_H
#define PACKWRIGHT_RESOURCE_IDS_H

#define IDD_MESSAGE 101
#define IDD_CHOSE 102
#define IDB_BANNER 103
#define IDD_USERS 104
#define IDI_PACKWRIGHT 105
#define IDD_PROGRESS 106

// Buttons: 1 and 2 are IDOK and IDCANCEL.
#define IDC_BUTTON_OK 1
#define IDC_BUTTON_CANCEL 2
#define IDC_BUTTON_BUILDER 3

#define IDC_USER_LIST 1001
#define IDC_FILE_LIST 1002
#define IDC_MESSAGE_TEXT 1003
#define IDC_BANNER 1004
#define IDC_PROGRESS_NAME 1005
#define IDC_PROGRESS_BAR 1006
#define IDC_NOTICE_LINE 1007
#define IDC_UPDATES_LINE 1008

#endif
