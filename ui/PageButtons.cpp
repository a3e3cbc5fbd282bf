/*
 * Makes a new font object on each call, and a fresh icon from the resource picture for each button
 * it is given.
 */
#include "ui/PageButtons.h"

#include <QIcon>
#include <QPixmap>
#include <QPushButton>
#include <QSize>
#include <QString>

namespace pagebuttons {

QFont RowTitleFont() {
    return QFont(QStringLiteral("Times New Roman"), 9, QFont::Bold);
}

void DressRowButton(QPushButton* button) {
    button->setIconSize(QSize(kButtonIconSide, kButtonIconSide));
    button->setIcon(QIcon(QPixmap(QString::fromLatin1(kButtonPicture))));
}

} // namespace pagebuttons
