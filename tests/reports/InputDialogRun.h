// Runs an input dialog modally with one user action, the way its callers run
// it, and checks a form against its table of widgets.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMetaMethod>
#include <QRect>
#include <QStringList>
#include <QTimer>
#include <QTranslator>
#include <QWindow>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace inputdialog {

// exec()'s result when the action left the dialog open; the run is ended so
// that a broken action fails the test instead of hanging it.
constexpr int kStillOpen = -7;

inline int RunModal(QDialog& dialog, const std::function<void()>& action) {
    QTimer::singleShot(0, &dialog, [&dialog, &action] {
        action();
        if (dialog.isVisible())
            dialog.done(kStillOpen);
    });
    return dialog.exec();
}

// The ways a user ends a dialog besides typing.
enum class Ending { OkButton, CancelButton, Escape, CloseButton };

inline const char* EndingName(Ending ending) {
    switch (ending) {
    case Ending::OkButton:
        return "OK button";
    case Ending::CancelButton:
        return "Cancel button";
    case Ending::Escape:
        return "Escape";
    case Ending::CloseButton:
        return "window close button";
    }
    return "?";
}

inline void ClickButton(QDialog& dialog, const char* objectName) {
    auto* button = dialog.findChild<QAbstractButton*>(QString::fromLatin1(objectName));
    ASSERT_NE(button, nullptr) << objectName;
    QTest::mouseClick(button, Qt::LeftButton);
}

// Acts as the user would on a shown dialog: a click on a button, Escape at the
// widget with the focus (which passes it on to the dialog), or the window
// system's close request, which is what the title bar's button sends.
inline void End(QDialog& dialog, Ending ending, const char* okName, const char* cancelName) {
    switch (ending) {
    case Ending::OkButton:
        ClickButton(dialog, okName);
        break;
    case Ending::CancelButton:
        ClickButton(dialog, cancelName);
        break;
    case Ending::Escape: {
        QWidget* target = dialog.focusWidget() ? dialog.focusWidget() : &dialog;
        QTest::keyClick(target, Qt::Key_Escape);
        break;
    }
    case Ending::CloseButton:
        ASSERT_NE(dialog.windowHandle(), nullptr);
        dialog.windowHandle()->close();
        break;
    }
}

struct WidgetSpec {
    const char* name;
    const char* className;
    const char* text; // nullptr: the widget has no text of its own
    QRect geometry;
};

inline void ExpectForm(QDialog& dialog, const char* objectName, QSize size, const char* title,
                       const std::vector<WidgetSpec>& widgets) {
    EXPECT_EQ(dialog.objectName(), QString::fromLatin1(objectName));
    EXPECT_EQ(dialog.parent(), nullptr);
    EXPECT_EQ(dialog.size(), size);
    EXPECT_EQ(dialog.windowTitle(), QString::fromLatin1(title));
    for (const WidgetSpec& spec : widgets) {
        SCOPED_TRACE(spec.name);
        auto* widget = dialog.findChild<QWidget*>(QString::fromLatin1(spec.name));
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->parent(), &dialog);
        EXPECT_STREQ(widget->metaObject()->className(), spec.className);
        EXPECT_EQ(widget->geometry(), spec.geometry);
        if (spec.text) {
            EXPECT_EQ(widget->property("text").toString(), QString::fromLatin1(spec.text));
        }
    }
}

// The dialog's own slots in meta-object order, as "bool on_x_clicked()".
inline QStringList OwnSlots(const QMetaObject& meta) {
    QStringList found;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        if (method.methodType() == QMetaMethod::Slot)
            found << QString::fromLatin1(method.typeName()) + ' ' +
                         QString::fromLatin1(method.methodSignature());
    }
    return found;
}

// Marks every text with the context it was asked for in, so a test sees which
// texts go through translation and under which class name.
class TaggingTranslator : public QTranslator {
public:
    TaggingTranslator() { QCoreApplication::installTranslator(this); }
    ~TaggingTranslator() override { QCoreApplication::removeTranslator(this); }
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* = nullptr,
                      int = -1) const override {
        return QStringLiteral("[%1]%2").arg(QString::fromLatin1(context),
                                            QString::fromUtf8(sourceText));
    }
};

} // namespace inputdialog
