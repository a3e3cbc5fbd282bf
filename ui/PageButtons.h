// What the three action pages share: the look of their row buttons and row
// titles.
#pragma once

#include <QFont>

class QPushButton;

namespace pagebuttons {

// The compiled-in picture of every row button.
inline constexpr char kButtonPicture[] = ":/images/button.bmp";
inline constexpr int kButtonIconSide = 35;

// The bold title of an action row.
QFont RowTitleFont();

// The row button's icon and icon size.
void DressRowButton(QPushButton* button);

} // namespace pagebuttons
