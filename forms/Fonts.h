#pragma once

class QWidget;

namespace forms {

// Gives `widget` a font of its own: the default face with a character height of
// `pixels` (pixels, not points, so it is the same on every screen).
void applyFontHeight(QWidget *widget, int pixels);

} // namespace forms
