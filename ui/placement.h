/* placement.h: where the dialogs put themselves and the lone OK button, as arithmetic
   the Win32 side applies. */
#ifndef PACKWRIGHT_PLACEMENT_H
#define PACKWRIGHT_PLACEMENT_H

struct PlacementRect {
    int left, top, right, bottom;
};

// Origin for a window of width x height centred against the work area's right and bottom
// edges (its left and top do not enter); division truncates toward zero.
void CentredOrigin(int width, int height, int areaRight, int areaBottom, int *x, int *y);

// Client position for the notice dialog's OK button, from the dialog's and the button's
// outer rectangles in screen coordinates, used unchanged as client coordinates.
void CentredButtonOrigin(const PlacementRect *dialog, const PlacementRect *button, int *x,
                         int *y);

#endif
