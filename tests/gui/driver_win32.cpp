/* driver_win32.cpp: a console program that runs in the same Wine prefix as packwright.exe
   and works its windows as a person would, one command line on stdin, one answer line on
   stdout (flushed), for tests/support/harness.py. It only finds, reads and pokes windows; the
   tests decide what is right.

   Numbers: window handles in hex, without 0x, as answered; control ids and indices in
   decimal or 0x-hex. A control id of "." means the window itself. Texts in answers are
   escaped so that one answer is one line: \r \n \t \\ become two-character sequences.

     wait <timeout_ms> <id> <caption...>  visible top-level window with that exact caption
                                          and a child of that id -> <hwnd> | timeout
     owned <timeout_ms> <owner_hwnd>      visible #32770 window owned by owner
                                          -> <hwnd> <caption> | timeout
     gone <timeout_ms> <hwnd>             -> gone | timeout, once the window is destroyed
     text <hwnd> <id>                     -> the text (WM_GETTEXT)
     wtext <hwnd> <id>                    -> the text as the control holds it (WM_GETTEXT in
                                             UTF-16), each character above 127 as \uXXXX
     class <hwnd> <id>                    -> the window class name
     visible <hwnd> <id>                  -> 1 | 0
     rect <hwnd> <id>                     -> left top right bottom, in <hwnd>'s client
                                             coordinates (the outer rectangle of the control)
     geom <hwnd>                          -> outer rectangle (screen: l t r b), client origin
                                             on the screen (x y) and client size (w h)
     focus <hwnd>                         -> id of the control with the keyboard focus in
                                             <hwnd>'s thread, or none
     shown <hwnd> <id> <line>             -> how many characters of line <line> (from 0) of a
                                             multiline edit control end within its client
                                             area less its right margin, and the line's length
     click <hwnd> <id>                    -> ok (posted BM_CLICK: a modal dialog it opens
                                             must not block the driver)
     settext <hwnd> <id> <text...>        -> ok (WM_SETTEXT; a combo box gets it in its edit)
     close <hwnd>                         -> ok (posted WM_SYSCOMMAND SC_CLOSE: the close box)
     key <hwnd> escape|enter|tab          -> ok (key down and up posted to the focused control
                                             of <hwnd>'s thread, as the keyboard queue would)
     items <hwnd> <id>                    -> the items of a list box or combo box,
                                             tab-separated
     selected <hwnd> <id>                 -> indices of the selected list-box items
     select <hwnd> <id> <index...>        -> ok (LB_SETSEL for multiple selection, else
                                             LB_SETCURSEL)
     dblclick <hwnd> <id> <index>         -> ok (LB_SETCURSEL, then LBN_DBLCLK to the parent)
     cwd <hwnd>                           -> the current folder of the process that owns the
                                             window, as that process keeps it
     hold <path>                          -> ok: opens the file for reading, sharing
                                             reading only, and keeps it open (a program that
                                             denies others writing)
     release                              -> ok: closes every held file
     clock                                -> the driver's clock: microseconds since
                                             1970-01-01 UTC (the host's real-time clock,
                                             the one Python's time.time() reads)
     appear <timeout_ms> <id> <caption...> as wait, polled every millisecond, for timing
                                          -> <hwnd> <clock when seen> | timeout
     press <timeout_ms> <hwnd> <id> <report_id> <caption...>
                                          posts BM_CLICK to control <id> of <hwnd>, then
                                          polls as appear for the window <caption> with
                                          child <report_id>
                                          -> <found hwnd> <clock at the click>
                                             <clock when seen> | timeout
     run <timeout_ms> <command line...>   starts the command line (its current folder the
                                          driver's) and lists every top-level window the
                                          process owns, polled every millisecond, until it
                                          ends (or is ended after timeout_ms)
                                          -> <exit code> none
                                             | <exit code> windows <hwnd> <visible 0|1> <caption>;...
     quit                                 -> bye, and the driver ends
   Any fault answers "error <reason>". */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { LINE_SIZE = 4096, TEXT_SIZE = 20000, POLL_MS = 25, HUNG_MS = 5000, TIMING_POLL_MS = 1 };

// Set when a sent message got no answer; the commands that read answer an error then.
static int g_unanswered;

// Sent messages give up on a hung program, so a hung program fails its test instead of
// stopping the driver.
static LRESULT Ask(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(window, message, wParam, lParam, SMTO_ABORTIFHUNG, HUNG_MS, &result))
        g_unanswered = 1;
    return (LRESULT)result;
}

static LRESULT AskWide(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, HUNG_MS, &result))
        g_unanswered = 1;
    return (LRESULT)result;
}

static void Answer(const char *text)
{
    fputs(text, stdout);
    fputs("\n", stdout);
    fflush(stdout);
}

// Answers `raw` with the escapes of the file header, so embedded line ends stay one line.
static void AnswerEscaped(const char *raw)
{
    static char escaped[TEXT_SIZE * 2 + 1];
    int out = 0;
    for (const char *p = raw; *p && out < TEXT_SIZE * 2 - 2; ++p) {
        char code = 0;
        switch (*p) {
        case '\r': code = 'r'; break;
        case '\n': code = 'n'; break;
        case '\t': code = 't'; break;
        case '\\': code = '\\'; break;
        }
        if (code) {
            escaped[out++] = '\\';
            escaped[out++] = code;
        } else {
            escaped[out++] = *p;
        }
    }
    escaped[out] = 0;
    Answer(escaped);
}

static void AnswerHandle(HWND window)
{
    char line[32];
    wsprintfA(line, "%lx", (unsigned long)(UINT_PTR)window);
    Answer(line);
}

// Splits off the next blank-separated word of *cursor; empty at the end of the line.
static char *NextWord(char **cursor)
{
    char *p = *cursor;
    while (*p == ' ' || *p == '\t')
        ++p;
    char *word = p;
    while (*p && *p != ' ' && *p != '\t')
        ++p;
    if (*p)
        *p++ = 0;
    *cursor = p;
    return word;
}

// The rest of the line, kept as typed (NextWord has taken the one separating blank).
static char *RestOfLine(char **cursor)
{
    return *cursor;
}

static HWND ParseHandle(const char *word)
{
    return (HWND)(UINT_PTR)strtoul(word, NULL, 16);
}

// The control `idWord` of `window`, or the window itself for ".". Null when there is none.
static HWND ParseControl(HWND window, const char *idWord)
{
    if (!IsWindow(window))
        return NULL;
    if (strcmp(idWord, ".") == 0)
        return window;
    return GetDlgItem(window, (int)strtol(idWord, NULL, 0));
}

struct CaptionSearch {
    const char *caption;
    int controlId;
    HWND found;
};

static BOOL CALLBACK MatchCaption(HWND window, LPARAM lParam)
{
    CaptionSearch *search = (CaptionSearch *)lParam;
    char caption[512];
    if (!IsWindowVisible(window))
        return TRUE;
    GetWindowTextA(window, caption, sizeof caption);
    if (strcmp(caption, search->caption) != 0 || !GetDlgItem(window, search->controlId))
        return TRUE;
    search->found = window;
    return FALSE;
}

struct OwnerSearch {
    HWND owner;
    HWND found;
};

static BOOL CALLBACK MatchOwned(HWND window, LPARAM lParam)
{
    OwnerSearch *search = (OwnerSearch *)lParam;
    char className[64];
    if (!IsWindowVisible(window) || GetWindow(window, GW_OWNER) != search->owner)
        return TRUE;
    GetClassNameA(window, className, sizeof className);
    if (strcmp(className, "#32770") != 0)
        return TRUE;
    search->found = window;
    return FALSE;
}

static void WaitCaption(char *args)
{
    DWORD timeout = strtoul(NextWord(&args), NULL, 0);
    CaptionSearch search = { NULL, (int)strtol(NextWord(&args), NULL, 0), NULL };
    search.caption = RestOfLine(&args);
    DWORD start = GetTickCount();
    for (;;) {
        EnumWindows(MatchCaption, (LPARAM)&search);
        if (search.found)
            return AnswerHandle(search.found);
        if (GetTickCount() - start >= timeout)
            return Answer("timeout");
        Sleep(POLL_MS);
    }
}

// Microseconds since 1970 by the precise system clock, which Wine takes from the host's
// real-time clock: the same clock a test on the host side reads, so the two can be subtracted.
static unsigned long long ClockMicroseconds(void)
{
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    unsigned long long ticks = ((unsigned long long)now.dwHighDateTime << 32) | now.dwLowDateTime;
    const unsigned long long ticksFrom1601To1970 = 116444736000000000ULL;
    return (ticks - ticksFrom1601To1970) / 10;
}

// Polls every millisecond for the window of `search` and returns the clock of the poll that
// saw it, or 0 after `timeout` ms. The figure is late by at most one poll.
static unsigned long long TimeAppearance(CaptionSearch *search, DWORD timeout)
{
    DWORD start = GetTickCount();
    for (;;) {
        EnumWindows(MatchCaption, (LPARAM)search);
        if (search->found)
            return ClockMicroseconds();
        if (GetTickCount() - start >= timeout)
            return 0;
        Sleep(TIMING_POLL_MS);
    }
}

static void AnswerClock(void)
{
    char line[32];
    wsprintfA(line, "%I64u", ClockMicroseconds());
    Answer(line);
}

static void TimeWindow(char *args)
{
    DWORD timeout = strtoul(NextWord(&args), NULL, 0);
    CaptionSearch search = { NULL, (int)strtol(NextWord(&args), NULL, 0), NULL };
    search.caption = RestOfLine(&args);
    unsigned long long seen = TimeAppearance(&search, timeout);
    if (!seen)
        return Answer("timeout");
    char line[64];
    wsprintfA(line, "%lx %I64u", (unsigned long)(UINT_PTR)search.found, seen);
    Answer(line);
}

// The click is posted, not sent: the program answers it with work and a new window, and the
// clock runs from the moment the click is queued until that window shows.
static void TimePress(char *args)
{
    DWORD timeout = strtoul(NextWord(&args), NULL, 0);
    HWND window = ParseHandle(NextWord(&args));
    HWND button = ParseControl(window, NextWord(&args));
    CaptionSearch search = { NULL, (int)strtol(NextWord(&args), NULL, 0), NULL };
    search.caption = RestOfLine(&args);
    if (!button)
        return Answer("error no such control");
    unsigned long long pressed = ClockMicroseconds();
    PostMessageA(button, BM_CLICK, 0, 0);
    unsigned long long seen = TimeAppearance(&search, timeout);
    if (!seen)
        return Answer("timeout");
    char line[96];
    wsprintfA(line, "%lx %I64u %I64u", (unsigned long)(UINT_PTR)search.found, pressed, seen);
    Answer(line);
}

static void WaitOwned(char *args)
{
    DWORD timeout = strtoul(NextWord(&args), NULL, 0);
    OwnerSearch search = { ParseHandle(NextWord(&args)), NULL };
    DWORD start = GetTickCount();
    for (;;) {
        EnumWindows(MatchOwned, (LPARAM)&search);
        if (search.found) {
            char caption[512];
            char line[600];
            GetWindowTextA(search.found, caption, sizeof caption);
            wsprintfA(line, "%lx ", (unsigned long)(UINT_PTR)search.found);
            fputs(line, stdout);
            return AnswerEscaped(caption);
        }
        if (GetTickCount() - start >= timeout)
            return Answer("timeout");
        Sleep(POLL_MS);
    }
}

enum { WATCHED_WINDOWS = 32 };

struct WindowWatch {
    DWORD processId;
    HWND seen[WATCHED_WINDOWS];
    int visible[WATCHED_WINDOWS];
    char captions[WATCHED_WINDOWS][128];
    int count;
};

static BOOL CALLBACK NoteWindow(HWND window, LPARAM lParam)
{
    WindowWatch *watch = (WindowWatch *)lParam;
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != watch->processId)
        return TRUE;
    int i = 0;
    while (i < watch->count && watch->seen[i] != window)
        ++i;
    if (i == watch->count) {
        if (i == WATCHED_WINDOWS)
            return TRUE;
        watch->seen[i] = window;
        watch->visible[i] = 0;
        GetWindowTextA(window, watch->captions[i], sizeof watch->captions[i]);
        ++watch->count;
    }
    watch->visible[i] |= IsWindowVisible(window) != 0;
    return TRUE;
}

// Runs a program and lists the windows it makes in its life, so that a test can tell that
// none came. Started here, it is watched from its first instruction.
static void RunWatched(char *args)
{
    DWORD timeout = strtoul(NextWord(&args), NULL, 0);
    static char commandLine[LINE_SIZE];
    lstrcpynA(commandLine, RestOfLine(&args), sizeof commandLine);
    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started;
    if (!CreateProcessA(NULL, commandLine, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &started))
        return Answer("error cannot start the program");
    CloseHandle(started.hThread);
    static WindowWatch watch;
    watch.count = 0;
    watch.processId = started.dwProcessId;
    DWORD start = GetTickCount();
    do
        EnumWindows(NoteWindow, (LPARAM)&watch);
    while (WaitForSingleObject(started.hProcess, TIMING_POLL_MS) == WAIT_TIMEOUT &&
           GetTickCount() - start < timeout);
    DWORD exitCode = 0;
    if (WaitForSingleObject(started.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(started.hProcess, 255);
        WaitForSingleObject(started.hProcess, 5000);
    }
    GetExitCodeProcess(started.hProcess, &exitCode);
    CloseHandle(started.hProcess);
    char line[200];
    wsprintfA(line, "%lu %s", exitCode, watch.count ? "windows" : "none");
    fputs(line, stdout);
    for (int i = 0; i < watch.count; ++i) {
        wsprintfA(line, " %lx %d %s;", (unsigned long)(UINT_PTR)watch.seen[i], watch.visible[i], watch.captions[i]);
        fputs(line, stdout);
    }
    Answer("");
}

static void WaitGone(char *args)
{
    DWORD timeout = strtoul(NextWord(&args), NULL, 0);
    HWND window = ParseHandle(NextWord(&args));
    DWORD start = GetTickCount();
    while (IsWindow(window)) {
        if (GetTickCount() - start >= timeout)
            return Answer("timeout");
        Sleep(POLL_MS);
    }
    Answer("gone");
}

static void ReadText(HWND control)
{
    static char text[TEXT_SIZE];
    text[0] = 0;
    // WM_GETTEXT crosses the process boundary; Wine copies the ANSI text back unchanged.
    Ask(control, WM_GETTEXT, sizeof text, (LPARAM)text);
    if (g_unanswered)
        return Answer("error the window does not answer");
    AnswerEscaped(text);
}

// The wide text shows the characters themselves, whatever code page the bytes were set in.
static void ReadWideText(HWND control)
{
    static WCHAR wide[TEXT_SIZE];
    static char text[TEXT_SIZE * 6 + 1];
    wide[0] = 0;
    AskWide(control, WM_GETTEXT, TEXT_SIZE, (LPARAM)wide);
    if (g_unanswered)
        return Answer("error the window does not answer");
    int used = 0;
    for (const WCHAR *p = wide; *p; ++p)
        used += *p < 0x80 ? wsprintfA(text + used, "%c", (char)*p) : wsprintfA(text + used, "\\u%04x", *p);
    AnswerEscaped(text);
}

static void ReadRect(HWND window, HWND control)
{
    RECT box;
    char line[96];
    GetWindowRect(control, &box);
    MapWindowPoints(HWND_DESKTOP, window, (POINT *)&box, 2);
    wsprintfA(line, "%ld %ld %ld %ld", box.left, box.top, box.right, box.bottom);
    Answer(line);
}

// What of a line an edit control that does not wrap shows: the characters whose right
// edge, the position of the character after them, lies within the area it draws in.
static void ReadShownCharacters(HWND edit, const char *lineWord)
{
    RECT client;
    GetClientRect(edit, &client);
    long right = client.right - HIWORD(Ask(edit, EM_GETMARGINS, 0, 0));
    LRESULT start = Ask(edit, EM_LINEINDEX, (WPARAM)strtol(lineWord, NULL, 0), 0);
    LRESULT length = Ask(edit, EM_LINELENGTH, (WPARAM)start, 0);
    if (g_unanswered || start < 0)
        return Answer("error no such line");
    int shown = 0;
    for (LRESULT i = 1; i <= length; ++i) {
        LRESULT position = Ask(edit, EM_POSFROMCHAR, (WPARAM)(start + i), 0);
        if (position == -1 || (short)LOWORD(position) > right)
            break;
        shown = (int)i;
    }
    char line[64];
    wsprintfA(line, "%d %d", shown, (int)length);
    Answer(line);
}

static void ReadGeometry(HWND window)
{
    RECT outer;
    RECT client;
    POINT origin = { 0, 0 };
    char line[128];
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    ClientToScreen(window, &origin);
    wsprintfA(line, "%ld %ld %ld %ld %ld %ld %ld %ld", outer.left, outer.top, outer.right,
              outer.bottom, origin.x, origin.y, client.right, client.bottom);
    Answer(line);
}

static HWND FocusOf(HWND window)
{
    GUITHREADINFO info;
    memset(&info, 0, sizeof info);
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, NULL), &info))
        return NULL;
    return info.hwndFocus;
}

static void ReadFocus(HWND window)
{
    HWND focus = FocusOf(window);
    char line[32];
    if (!focus)
        return Answer("none");
    wsprintfA(line, "%d", GetDlgCtrlID(focus));
    Answer(line);
}

// A combo box keeps its typed text in the edit inside it (the file dialogs' name field).
static void SetText(HWND control, const char *text)
{
    HWND edit = FindWindowExA(control, NULL, "Edit", NULL);
    Ask(edit ? edit : control, WM_SETTEXT, 0, (LPARAM)text);
    Answer(g_unanswered ? "error the window does not answer" : "ok");
}

// Posts the pair a keyboard press queues, to the control that has the focus, so the modal
// loop's dialog-message handling sees it the way it sees a typed key (Escape -> IDCANCEL).
static void PressKey(HWND window, const char *keyName)
{
    static const struct { const char *name; UINT key; } keys[] = {
        { "escape", VK_ESCAPE }, { "enter", VK_RETURN }, { "tab", VK_TAB } };
    UINT key = 0;
    for (const auto &row : keys)
        if (strcmp(row.name, keyName) == 0)
            key = row.key;
    if (!key)
        return Answer("error unknown key");
    HWND target = FocusOf(window);
    if (!target)
        target = window;
    LPARAM scan = (LPARAM)MapVirtualKeyA(key, MAPVK_VK_TO_VSC) << 16;
    PostMessageA(target, WM_KEYDOWN, key, scan | 1);
    PostMessageA(target, WM_KEYUP, key, scan | 1 | (1UL << 30) | (1UL << 31));
    Answer("ok");
}

struct ItemMessages {
    UINT count;
    UINT length;
    UINT text;
};

// Items are asked for in UTF-16: an ANSI LB_GETTEXT across processes returns wide
// characters under Wine. Converted to the ANSI code page for the answer.
static void ReadItems(HWND list)
{
    static const ItemMessages listBox = { LB_GETCOUNT, LB_GETTEXTLEN, LB_GETTEXT };
    static const ItemMessages comboBox = { CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT };
    static char joined[TEXT_SIZE];
    char className[64];
    GetClassNameA(list, className, sizeof className);
    const ItemMessages &ask = strcmp(className, "ComboBox") == 0 ? comboBox : listBox;
    int count = (int)AskWide(list, ask.count, 0, 0);
    int used = 0;
    joined[0] = 0;
    for (int i = 0; i < count; ++i) {
        WCHAR item[512];
        char ansi[1024];
        int length = (int)AskWide(list, ask.length, i, 0);
        if (length < 0 || length >= 512)
            return Answer("error item too long");
        AskWide(list, ask.text, i, (LPARAM)item);
        int bytes = WideCharToMultiByte(CP_ACP, 0, item, length, ansi, sizeof ansi - 1, NULL, NULL);
        ansi[bytes] = 0;
        if (used + bytes + 2 >= TEXT_SIZE)
            return Answer("error too many items");
        if (i > 0)
            joined[used++] = '\t';
        memcpy(joined + used, ansi, bytes + 1);
        used += bytes;
    }
    if (g_unanswered)
        return Answer("error the window does not answer");
    // Tabs inside an item would be indistinguishable from the separators; names have none.
    Answer(joined);
}

static void ReadSelected(HWND list)
{
    char line[LINE_SIZE];
    int used = 0;
    int count = (int)Ask(list, LB_GETCOUNT, 0, 0);
    line[0] = 0;
    for (int i = 0; i < count && used < LINE_SIZE - 16; ++i)
        if (Ask(list, LB_GETSEL, i, 0) > 0)
            used += wsprintfA(line + used, used ? " %d" : "%d", i);
    Answer(line);
}

static void SelectItems(HWND list, char *args)
{
    LONG style = GetWindowLongA(list, GWL_STYLE);
    if (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) {
        Ask(list, LB_SETSEL, FALSE, -1);
        for (char *word = NextWord(&args); *word; word = NextWord(&args))
            Ask(list, LB_SETSEL, TRUE, strtol(word, NULL, 0));
    } else {
        Ask(list, LB_SETCURSEL, strtol(NextWord(&args), NULL, 0), 0);
    }
    Answer("ok");
}

// Posted, not sent: the parent may open a modal dialog in answer to the double click.
static void DoubleClick(HWND list, char *args)
{
    Ask(list, LB_SETCURSEL, strtol(NextWord(&args), NULL, 0), 0);
    PostMessageA(GetParent(list), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), LBN_DBLCLK),
                 (LPARAM)list);
    Answer("ok");
}

enum { MAX_HELD = 16 };
static HANDLE g_held[MAX_HELD];
static int g_heldCount;

static void HoldFile(const char *path)
{
    if (g_heldCount == MAX_HELD)
        return Answer("error too many held files");
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return Answer("error cannot open file");
    g_held[g_heldCount++] = file;
    Answer("ok");
}

// The current folder of the process that owns `window`. SetCurrentDirectory keeps it in
// the process parameters: in a 32-bit process the PEB holds their address at 0x10, and they
// hold the folder's UNICODE_STRING (length in bytes, capacity, buffer) at 0x24.
static void ReadCurrentFolder(HWND window)
{
    typedef LONG(WINAPI * QueryCall)(HANDLE, int, void *, ULONG, ULONG *);
    struct BasicInformation {
        LONG exitStatus;
        void *peb;
        ULONG_PTR affinity, priority, processId, parentId;
    } basic;
    struct CountedString {
        USHORT length, capacity;
        WCHAR *buffer;
    } folder;
    QueryCall query =
        (QueryCall)(void *)GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationProcess");
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId);
    if (!query || !process)
        return Answer("error cannot open the process");
    static WCHAR wide[MAX_PATH + 1];
    char *parameters = NULL;
    int read = query(process, 0, &basic, sizeof basic, NULL) == 0 &&
               ReadProcessMemory(process, (char *)basic.peb + 0x10, &parameters, sizeof parameters, NULL) &&
               ReadProcessMemory(process, parameters + 0x24, &folder, sizeof folder, NULL) &&
               folder.length < sizeof wide &&
               ReadProcessMemory(process, folder.buffer, wide, folder.length, NULL);
    CloseHandle(process);
    if (!read)
        return Answer("error cannot read the current folder");
    wide[folder.length / sizeof(WCHAR)] = 0;
    static char path[MAX_PATH * 2 + 1];
    WideCharToMultiByte(CP_ACP, 0, wide, -1, path, sizeof path, NULL, NULL);
    AnswerEscaped(path);
}

static void ReleaseFiles(void)
{
    while (g_heldCount > 0)
        CloseHandle(g_held[--g_heldCount]);
    Answer("ok");
}

// Runs one command line; returns 0 after "quit".
static int RunCommand(char *line)
{
    char *args = line;
    const char *command = NextWord(&args);
    g_unanswered = 0;
    if (strcmp(command, "quit") == 0) {
        Answer("bye");
        return 0;
    }
    if (strcmp(command, "wait") == 0)
        return WaitCaption(args), 1;
    if (strcmp(command, "clock") == 0)
        return AnswerClock(), 1;
    if (strcmp(command, "appear") == 0)
        return TimeWindow(args), 1;
    if (strcmp(command, "press") == 0)
        return TimePress(args), 1;
    if (strcmp(command, "owned") == 0)
        return WaitOwned(args), 1;
    if (strcmp(command, "gone") == 0)
        return WaitGone(args), 1;
    if (strcmp(command, "run") == 0)
        return RunWatched(args), 1;
    if (strcmp(command, "hold") == 0)
        return HoldFile(RestOfLine(&args)), 1;
    if (strcmp(command, "release") == 0)
        return ReleaseFiles(), 1;

    HWND window = ParseHandle(NextWord(&args));
    if (!IsWindow(window))
        return Answer("error no such window"), 1;
    if (strcmp(command, "geom") == 0)
        return ReadGeometry(window), 1;
    if (strcmp(command, "focus") == 0)
        return ReadFocus(window), 1;
    if (strcmp(command, "close") == 0) {
        PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        return Answer("ok"), 1;
    }
    if (strcmp(command, "key") == 0)
        return PressKey(window, NextWord(&args)), 1;
    if (strcmp(command, "cwd") == 0)
        return ReadCurrentFolder(window), 1;

    HWND control = ParseControl(window, NextWord(&args));
    if (!control)
        return Answer("error no such control"), 1;
    if (strcmp(command, "text") == 0)
        ReadText(control);
    else if (strcmp(command, "wtext") == 0)
        ReadWideText(control);
    else if (strcmp(command, "class") == 0) {
        char className[128];
        GetClassNameA(control, className, sizeof className);
        Answer(className);
    } else if (strcmp(command, "visible") == 0)
        Answer(IsWindowVisible(control) ? "1" : "0");
    else if (strcmp(command, "rect") == 0)
        ReadRect(window, control);
    else if (strcmp(command, "shown") == 0)
        ReadShownCharacters(control, NextWord(&args));
    else if (strcmp(command, "click") == 0) {
        PostMessageA(control, BM_CLICK, 0, 0);
        Answer("ok");
    } else if (strcmp(command, "settext") == 0)
        SetText(control, RestOfLine(&args));
    else if (strcmp(command, "items") == 0)
        ReadItems(control);
    else if (strcmp(command, "selected") == 0)
        ReadSelected(control);
    else if (strcmp(command, "select") == 0)
        SelectItems(control, args);
    else if (strcmp(command, "dblclick") == 0)
        DoubleClick(control, args);
    else
        Answer("error unknown command");
    return 1;
}

int main(void)
{
    static char line[LINE_SIZE];
    while (fgets(line, sizeof line, stdin)) {
        line[strcspn(line, "\r\n")] = 0;
        if (!RunCommand(line))
            break;
    }
    return 0;
}
