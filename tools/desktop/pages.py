"""Where a user clicks on the installer's pages and dialogs: each widget's
rectangle (left, top, right, bottom) in the window's client area at 96 dpi,
as tests/pages/PageRects_test.cpp holds the installer to them. At another DPI
every coordinate scales with the display (scaled).
"""

import math

TITLE = "Tarvel"

# The 600 x 400 pages.
BEGIN_INSTALL = (217, 255, 383, 303)
BEGIN_CLOSE = (562, 24, 578, 40)
BEGIN_AGREE = (20, 362, 149, 376)
BEGIN_CUSTOM = (472, 362, 580, 376)
CUSTOM_BACK = (20, 24, 120, 40)
CUSTOM_EDIT = (126, 132, 515, 164)
CUSTOM_OPT_IN = (126, 224, 556, 240)
CUSTOM_INSTALL = (217, 286, 383, 334)
PROGRESS_HIDE = (487, 24, 580, 49)
FINISHED_START = (217, 300, 383, 348)
FINISHED_CLOSE = (562, 24, 579, 41)

# The 400 x 200 reminder page and dialogs: the two buttons of the button row
# and the title bar's close button.
FIRST_BUTTON = (213, 150, 288, 179)
SECOND_BUTTON = (301, 150, 376, 179)
DIALOG_CLOSE = (376, 8, 390, 22)
REMINDER_OPEN = FIRST_BUTTON
REMINDER_INSTALL = SECOND_BUTTON
REMINDER_CLOSE = DIALOG_CLOSE

PAGE_WIDTH = 600
PAGE_HEIGHT = 400
DIALOG_WIDTH = 400


def scaled(rect, dpi):
    """rect as it lies on a display of this DPI, its edges rounded half up as
    the installer's layouts round them (Python's round() would round half to
    even)."""
    return tuple(math.floor(v * dpi / 96 + 0.5) for v in rect)
