// Keeps Escape from rejecting (and so hiding) a page: the pages are dialogs
// shown as panels of the main window, which itself ignores Escape.
#pragma once

#include <QObject>

class PageKeyFilter : public QObject {
    Q_OBJECT

public:
    explicit PageKeyFilter(QObject* parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
