// The main dialog's drive actions under test: a script of answers for the
// modal boxes and dialogs the actions open, a record of what each showed,
// and drives listed in the engine as a finished scan would list them.
#pragma once

#include "UiHarness.h"

#include "settings/Settings.h"
#include "ui/QCDetails.h"
#include "ui/QCSecurity.h"
#include "ui/QCTools.h"
#include "ui/ToolboxState.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace uitest {

// What one modal window showed.
struct Modal {
    QString className; // "QMessageBox", "QCIdentityData", ...
    QString title;
    QString text; // a message box's text
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QWidget* parent = nullptr;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QMessageBox::StandardButton escapeButton = QMessageBox::NoButton;
};

// While alive, answers every modal window that opens: message boxes with
// the next scripted answer (then the fallback), any other dialog through
// the dialog handler (which must close it; by default it is rejected).
class ModalScript {
public:
    explicit ModalScript(QMessageBox::StandardButton fallback = QMessageBox::Ok)
        : fallback_(fallback) {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start();
    }
    void Answers(std::initializer_list<QMessageBox::StandardButton> answers) {
        answers_.insert(answers_.end(), answers.begin(), answers.end());
    }
    void OnDialog(std::function<void(QDialog*)> handler) { dialogHandler_ = std::move(handler); }
    // Runs while each message box is open, before it is answered.
    void OnBox(std::function<void(const Modal&)> hook) { boxHook_ = std::move(hook); }
    const std::vector<Modal>& Seen() const { return seen_; }
    std::vector<QString> Titles() const {
        std::vector<QString> titles;
        for (const Modal& m : seen_)
            titles.push_back(m.title);
        return titles;
    }
    std::vector<QString> ClassNames() const {
        std::vector<QString> names;
        for (const Modal& m : seen_)
            names.push_back(m.className);
        return names;
    }

private:
    void Poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == answered_.data() || !modal->isVisible())
            return;
        answered_ = modal;
        Modal m;
        m.className = QString::fromLatin1(modal->metaObject()->className());
        m.title = modal->windowTitle();
        m.parent = modal->parentWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            m.text = box->text();
            m.icon = box->icon();
            m.buttons = box->standardButtons();
            if (box->defaultButton())
                m.defaultButton = box->standardButton(box->defaultButton());
            if (auto* escape = qobject_cast<QAbstractButton*>(box->escapeButton()))
                m.escapeButton = box->standardButton(escape);
            seen_.push_back(m);
            if (boxHook_)
                boxHook_(m);
            QMessageBox::StandardButton answer = fallback_;
            if (!answers_.empty()) {
                answer = answers_.front();
                answers_.pop_front();
            }
            if (QAbstractButton* button = box->button(answer))
                button->click();
            else
                box->reject();
            return;
        }
        seen_.push_back(m);
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            if (dialogHandler_)
                dialogHandler_(dialog);
            else
                dialog->reject();
        }
    }

    QMessageBox::StandardButton fallback_;
    std::deque<QMessageBox::StandardButton> answers_;
    std::function<void(QDialog*)> dialogHandler_;
    std::function<void(const Modal&)> boxHook_;
    QTimer timer_;
    QPointer<QWidget> answered_;
    std::vector<Modal> seen_;
};

// A record of the maker's drive with the given platform facts.
inline DriveRecord MakerDrive(int n, const QString& model, const QString& firmware,
                              const char* configId, int platform) {
    DriveRecord record = MakeDrive(n, model, firmware, platform);
    record.oui = QString::fromLatin1(settings::kMakerOui);
    std::memset(record.configId, 0, sizeof record.configId);
    std::memcpy(record.configId, configId, std::min<size_t>(8, std::strlen(configId)));
    return record;
}

class ActionTest : public DialogTest {
protected:
    // Lists the records and selects one, as the user does on the Drives page.
    void ListAndSelect(const std::vector<DriveRecord>& records, int row = 0) {
        ListDrives(records);
        dialog->OnDriveSelected(row);
    }
    QCTools* Tools() const { return dialog->findChild<QCTools*>(); }
    QCSecurity* Security() const { return dialog->findChild<QCSecurity*>(); }
    QCDetails* Details() const { return dialog->findChild<QCDetails*>(); }

    // Runs the GUI thread's events a little, so that a box that would open
    // has opened (the script answers within one pass).
    static void Settle() {
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }

    // Until the engine is idle again.
    bool WaitIdle() {
        return PumpUntil([&] { return !engine->busy; });
    }
};

} // namespace uitest
