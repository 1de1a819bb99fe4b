#pragma once
// The program's pictures and icon, drawn at start (the panel's background,
// its second picture, the exercise dialog's illustration).
#include <QIcon>
#include <QPixmap>

namespace tkr {

QPixmap panelBackground(int width, int height);
QPixmap panelPicture(int width, int height);
QPixmap exerciseIllustration(int width, int height);
QIcon programIcon();

}  // namespace tkr
