"""test_scale.py: the dialogs at 100, 150 and 200 % (96, 144 and 192 dpi, as the display
settings set them). At every scale each dialog keeps its controls inside itself, the banner
(the program's own and an author's) fills the same share of its white frame and is a smooth
copy of the stored picture, and the footer's small line grows with the dialog and shows
whole. Read back from the screen; the pictures at 150 % are saved with the others."""
import os
import time

from tests.gui import test_branding, test_progress
from tests.support.checks import Failure, REPO, check, check_equal, fixture_bytes, write_bytes
from tests.support.dialogs import (LICENCE, LICENCE_SHOWN, check_installed, check_licence_dialog,
                                   check_report_buttons, compile_run, copy_fixtures, fixture_record,
                                   install_palm_desktop, open_file_choice, open_users, pick_files,
                                   start_setup, text_record, wait_text)
from tests.support.resource_ids import (IDCANCEL, IDC_BANNER, IDC_BUTTON_BUILDER, IDC_FILE_LIST,
                                        IDC_MESSAGE_TEXT, IDC_NOTICE_LINE, IDC_PROGRESS_BAR,
                                        IDC_PROGRESS_NAME, IDC_UPDATES_LINE, IDC_USER_LIST, IDOK)
from tests.support.setup_format import REC_FILE, REC_INFORMATION, REC_LICENSE, record

session = None

SCALES = (96, 144, 192)
PICTURE_DPI = 144
# The banner's white frame and the progress bar's black one have no id of their own: -1 in a
# template, kept as 0xFFFF.
FRAME = 0xFFFF
MESSAGE_CONTROLS = (IDOK, IDCANCEL, IDC_BUTTON_BUILDER, IDC_MESSAGE_TEXT, IDC_BANNER,
                    IDC_NOTICE_LINE, IDC_UPDATES_LINE, FRAME)
CHOICE_CONTROLS = (IDOK, IDCANCEL, IDC_FILE_LIST, IDC_BANNER, IDC_NOTICE_LINE, IDC_UPDATES_LINE,
                   FRAME)
USERS_CONTROLS = (IDOK, IDCANCEL, IDC_USER_LIST)
PROGRESS_CONTROLS = (IDC_PROGRESS_NAME, IDC_PROGRESS_BAR, FRAME)
# The most a resampled banner may differ, per channel on average, from the stored pixel under
# each of its centres: about 4 for the program's banner, 6 for the author's noisy test picture,
# 12 for a copy of whole pixels taken a little off their places.
MAX_ERROR = 8
# A pixel counts as the ink of a text when it is this much darker than the dialog's face.
INK_STEP = 96


def at_scale(dpi, run):
    """Runs `run()` with programs started at `dpi`, and sets 96 dpi again afterwards."""
    session.set_dpi(dpi)
    try:
        run()
    finally:
        session.end_test()
        session.set_dpi(96)


def pixels(data):
    return [data[i:i + 3] for i in range(0, len(data), 3)]


def shown(window, control):
    """(width, height, rows of (r, g, b) bytes) of `control` as the screen shows it now."""
    _, origin, _ = session.geometry(window)
    left, top, right, bottom = session.rect(window, control)
    width, height = right - left, bottom - top
    data = pixels(session.screen_rgb(origin[0] + left, origin[1] + top, width, height))
    return width, height, [data[y * width:(y + 1) * width] for y in range(height)]


def check_inside(window, controls, what):
    """Every control of `controls` lies within the window's client area."""
    _, _, (width, height) = session.geometry(window)
    for control in controls:
        left, top, right, bottom = session.rect(window, control)
        # A bar may be empty: inside, at no width.
        check(0 <= left <= right <= width and 0 <= top < bottom <= height,
              "%s: control %d at %s leaves the client area of %d x %d"
              % (what, control, (left, top, right, bottom), width, height))


def ink_box(window, control, what, left_aligned=False):
    """(left, top, right, bottom) of the dark pixels of a text control, in its own
    coordinates; fails when the text touches the bottom or a side of the control, as a cut
    one does (its top is where the letters start; one aligned to the left may start at its
    left edge)."""
    width, height, rows = shown(window, control)
    face = sum(rows[0][0]) // 3
    dark = [(x, y) for y, row in enumerate(rows) for x, pixel in enumerate(row)
            if sum(pixel) // 3 < face - INK_STEP]
    check(dark, "%s: control %d shows no text" % (what, control))
    box = (min(x for x, _ in dark), min(y for _, y in dark), max(x for x, _ in dark) + 1,
           max(y for _, y in dark) + 1)
    check((left_aligned or box[0] > 0) and box[2] < width and box[3] < height,
          "%s: the text of control %d reaches its edge (ink %s in %d x %d)"
          % (what, control, box, width, height))
    return box


def resample_error(stored, picture):
    """The mean difference, per channel, between each stored pixel and the pixel of
    `picture` (rows of pixels) under its centre."""
    height, width = len(stored), len(stored[0])
    total = 0
    for y in range(height):
        row = picture[min(len(picture) - 1, (2 * y + 1) * len(picture) // (2 * height))]
        for x in range(width):
            seen = row[min(len(row) - 1, (2 * x + 1) * len(row) // (2 * width))]
            total += sum(abs(a - b) for a, b in zip(stored[y][x], seen))
    return total / (3.0 * width * height)


class Scaled:
    """What the dialogs showed at each scale, to compare the scales with each other."""

    def __init__(self):
        self.frame_widths = {}
        self.footer_widths = {}
        self.shares = {}


def check_banner(window, stored, dpi, seen, what):
    """The banner within its frame, at the share of it that it has at 100 %, showing the
    stored picture (rows of pixels) whole: as it is at 100 %, smoothly resampled otherwise."""
    frame = session.rect(window, FRAME)
    banner = session.rect(window, IDC_BANNER)
    check(frame[0] <= banner[0] and frame[1] <= banner[1] and banner[2] <= frame[2]
          and banner[3] <= frame[3], "%s: the banner %s leaves its frame %s" % (what, banner, frame))
    share = ((banner[2] - banner[0]) / float(frame[2] - frame[0]),
             (banner[3] - banner[1]) / float(frame[3] - frame[1]))
    seen.frame_widths[dpi, what] = frame[2] - frame[0]
    seen.shares[dpi, what] = share
    if dpi != 96:
        first = seen.shares[96, what]
        check(abs(share[0] - first[0]) < 0.01 and abs(share[1] - first[1]) < 0.05,
              "%s at %d dpi: the banner takes %.0f %% x %.0f %% of its frame, at 96 dpi %.0f %% x %.0f %%"
              % (what, dpi, 100 * share[0], 100 * share[1], 100 * first[0], 100 * first[1]))
    def looks_right(image):
        return image == stored if dpi == 96 else resample_error(stored, image) < MAX_ERROR
    for _ in range(20):  # the painting may follow the showing a little
        _, _, image = shown(window, IDC_BANNER)
        if looks_right(image):
            break
        time.sleep(0.1)
    if dpi == 96:
        check(image == stored, "%s at 96 dpi: the banner is not the stored picture as it is" % what)
        return
    error = resample_error(stored, image)
    check(error < MAX_ERROR, "%s at %d dpi: the banner differs from the stored picture by %.1f a "
          "channel" % (what, dpi, error))
    # A copy of whole pixels shows only the stored picture's colours; a smooth one blends
    # neighbours into colours of their own along every edge (a fifth of the program's
    # banner at 150 %, nearly all of the author's).
    colours = set(pixel for row in stored for pixel in row)
    blended = sum(pixel not in colours for row in image for pixel in row)
    check(blended > len(image) * len(image[0]) // 20,
          "%s at %d dpi: the banner is a copy of whole pixels (%d blended of %d)"
          % (what, dpi, blended, len(image) * len(image[0])))


def check_dialog(window, controls, stored, dpi, seen, what):
    """Controls inside, banner as check_banner says, the footer's lines whole, and the small
    one grown as much as the dialog."""
    check_inside(window, controls, "%s at %d dpi" % (what, dpi))
    check_banner(window, stored, dpi, seen, what)
    ink_box(window, IDC_UPDATES_LINE, "%s at %d dpi" % (what, dpi))
    box = ink_box(window, IDC_NOTICE_LINE, "%s at %d dpi" % (what, dpi))
    seen.footer_widths[dpi, what] = box[2] - box[0]
    if dpi != 96:
        grown = seen.frame_widths[dpi, what] / float(seen.frame_widths[96, what])
        footer = seen.footer_widths[dpi, what] / float(seen.footer_widths[96, what])
        check(abs(footer - grown) < 0.1 * grown,
              "%s at %d dpi: the small footer line grew %.2f times, the dialog %.2f times"
              % (what, dpi, footer, grown))


def picture(window, dpi, name):
    if dpi == PICTURE_DPI:
        session.window_picture(window, name)


def stored_banner():
    rows = test_branding.rows_of_bitmap(os.path.join(REPO, "resources", "banner.bmp"))
    return [pixels(row) for row in rows]


def test_installer_and_builder_dialogs_follow_the_scale():
    stored = stored_banner()
    seen = Scaled()
    records = [text_record(REC_LICENSE, LICENCE), text_record(REC_INFORMATION, "Read me.\n"),
               fixture_record("hello-v1.prc")]

    def install(dpi):
        _, (directory,) = install_palm_desktop(["Ann"])
        program, _, _ = start_setup(records)
        licence = session.wait_dialog()
        check_licence_dialog(licence, LICENCE_SHOWN)
        check_dialog(licence, MESSAGE_CONTROLS, stored, dpi, seen, "licence")
        picture(licence, dpi, "licence-150")
        session.click(licence, IDOK)
        choice = open_file_choice(["hello-v1.prc"])
        check_dialog(choice, CHOICE_CONTROLS, stored, dpi, seen, "file choice")
        picture(choice, dpi, "file-choice-150")
        pick_files(choice, [0])
        users = open_users(["Ann"])
        check_inside(users, USERS_CONTROLS, "users at %d dpi" % dpi)
        picture(users, dpi, "users-150")
        session.click(users, IDOK)
        information = session.wait_dialog()
        check_equal(session.text(information, IDC_MESSAGE_TEXT), "Read me.\r\n", "information")
        check_dialog(information, MESSAGE_CONTROLS, stored, dpi, seen, "information")
        session.click(information, IDOK)
        check(session.gone(information), "information still open after OK")
        report = session.wait_dialog()
        check_equal(session.text(report, IDC_MESSAGE_TEXT), "hello-v1.prc (installed)\r\r\n", "report")
        check_report_buttons(report)
        check_dialog(report, MESSAGE_CONTROLS, stored, dpi, seen, "report")
        picture(report, dpi, "installer-report-150")
        session.click(report, IDOK)
        check_equal(program.exit_code(), 1, "exit code after the report")
        check_installed(directory, {"hello-v1.prc": fixture_bytes("hello-v1.prc")}, "installed")

    def build(dpi):
        folder = session.temp_dir("builder")
        program = session.start_program(session.copy_program(folder), cwd=folder)
        builder = session.wait_dialog()
        check_equal(session.text(builder, IDC_BUTTON_BUILDER), "&New Setup", "button 3")
        check_dialog(builder, MESSAGE_CONTROLS, stored, dpi, seen, "builder")
        picture(builder, dpi, "builder-150")
        session.click(builder, IDOK)
        check_equal(program.exit_code(), 0, "exit code of the builder")

    for dpi in SCALES:
        at_scale(dpi, lambda: install(dpi))
        at_scale(dpi, lambda: build(dpi))


def test_authors_banner_follows_the_scale():
    folder = session.temp_dir("branded")
    session.copy_program(folder)
    setup = session.copy_program(folder, "setup.exe")
    copy_fixtures(folder)
    write_bytes(os.path.join(folder, "banner.bmp"), test_branding.bitmap_file(test_branding.author_rows()))
    with open(os.path.join(folder, "commands.txt"), "w") as f:
        f.write("~LICENSE\nBranded licence\n~NOTICE\n%s\n%s\n~BANNER banner.bmp\n~ADD\nhello-v1.prc\n"
                % test_branding.AUTHOR_LINES)
    check_equal(compile_run(["-c", "setup.exe", "commands.txt"], folder)[1], 1, "compile exit code")
    stored = [pixels(row) for row in test_branding.author_rows()]
    seen = Scaled()

    def install(dpi):
        install_palm_desktop(["Ann"])
        program = session.start_program(setup, cwd=folder)
        licence = session.wait_dialog()
        check_equal(session.text(licence, IDC_NOTICE_LINE), test_branding.AUTHOR_LINES[0], "notice line")
        check_dialog(licence, MESSAGE_CONTROLS, stored, dpi, seen, "licence")
        session.click(licence, IDOK)
        choice = open_file_choice(["hello-v1.prc"])
        check_dialog(choice, CHOICE_CONTROLS, stored, dpi, seen, "file choice")
        picture(choice, dpi, "branded-file-choice-150")
        session.click(choice, IDCANCEL)
        check_equal(program.exit_code(), 0, "exit code after the file choice is cancelled")

    for dpi in SCALES:
        at_scale(dpi, lambda: install(dpi))


def test_progress_window_follows_the_scale():
    # A quarter of the other test's file: played slowly, it still takes seconds.
    records = [record(REC_FILE, test_progress.BIG_NAME, test_progress.BIG_BYTES[:64 << 20])]
    widths = {}

    def check_window(window, dpi):
        what = "progress at %d dpi" % dpi
        check_inside(window, PROGRESS_CONTROLS, what)
        frame = session.rect(window, FRAME)
        bar = session.rect(window, IDC_PROGRESS_BAR)
        check(frame[0] < bar[0] and frame[1] < bar[1] and bar[2] < frame[2] and bar[3] < frame[3],
              "%s: the bar %s leaves its frame %s" % (what, bar, frame))
        widths[dpi] = (frame[2] - frame[0], frame[3] - frame[1])
        ink_box(window, IDC_PROGRESS_NAME, what, left_aligned=True)
        picture(window, dpi, "progress-150")

    def install(dpi):
        program, _, disk = test_progress.start_install(records, [test_progress.BIG_NAME], slow=True)
        try:
            window = session.wait_window("Packwright", IDC_PROGRESS_BAR, 60000)
            # Looked at while the installer is stopped, once the name is drawn.
            # (a stopped window answers no message: its text is asked while it runs).
            wait_text(window, IDC_PROGRESS_NAME, test_progress.BIG_NAME)
            for attempt in range(50):
                disk.hold()
                try:
                    check_window(window, dpi)
                    break
                except Failure:
                    if attempt == 49:
                        raise
                finally:
                    disk.go_on()
                time.sleep(0.15)
        finally:
            disk.end()
        session.click(session.wait_dialog(60000), IDOK)
        check_equal(program.exit_code(), 1, "exit code after the report")

    for dpi in SCALES:
        at_scale(dpi, lambda: install(dpi))
    # The bar's frame grows with the window as the dialogs do, in both directions.
    for dpi in SCALES[1:]:
        check(widths[dpi][0] > widths[96][0] * (dpi / 96.0) * 0.85
              and widths[dpi][1] > widths[96][1] * (dpi / 96.0) * 0.85,
              "the progress bar's frame at %d dpi is %s, at 96 dpi %s" % (dpi, widths[dpi], widths[96]))
