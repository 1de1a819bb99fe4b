#pragma once
// The program's pictures and icon, drawn at start (the panel's background,
// its second picture, the exercise dialog's illustrations of the exam
// ground and of the city).
#include <QIcon>
#include <QPixmap>

namespace tkr {

QPixmap panelBackground(int width, int height);
QPixmap panelPicture(int width, int height);
QPixmap exerciseIllustration(int width, int height);
QPixmap cityIllustration(int width, int height);
QIcon programIcon();

}  // namespace tkr
