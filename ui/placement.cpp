/* placement.cpp: the arithmetic behind centring a dialog and its lone OK button.
   Portable so that it is tested natively; dialog_furniture_win32.cpp measures the
   rectangles and moves the windows. */
#include "ui/placement.h"

void CentredOrigin(int width, int height, int areaRight, int areaBottom, int *x, int *y)
{
    // C++ division truncates toward zero: a window 5 pixels wider than the area gets -2.
    *x = (areaRight - width) / 2;
    *y = (areaBottom - height) / 2;
}

void CentredButtonOrigin(const PlacementRect *dialog, const PlacementRect *button, int *x,
                         int *y)
{
    // Outer rectangles stand in for client coordinates on purpose: the caption and frame
    // are not subtracted, which lifts the button by about their height.
    *x = ((dialog->right - dialog->left) - (button->right - button->left)) / 2;
    *y = (button->top - dialog->top) - (button->bottom - button->top);
}
