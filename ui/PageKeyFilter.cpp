/*
 * Swallows key presses that match the platform's Cancel shortcut; returning true stops the event
 * before the watched object sees it.
 */
#include "ui/PageKeyFilter.h"

#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>

bool PageKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel))
        return true;
    return QObject::eventFilter(watched, event);
}
