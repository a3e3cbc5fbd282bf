// The engine against a real HTTP server on 127.0.0.1 that the test starts:
// started, online, pointed at the server, its device log in a temporary
// folder, its messages recorded. The event loop runs only while a test spins
// it, as the GUI thread's would.
#pragma once

#include "EngineHarness.h"

#include "engine/ImageNames.h"
#include "settings/Settings.h"
#include "tests/support/LocalHttpServer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QtTest/QTest>

#include <algorithm>
#include <cstring>
#include <optional>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toLatin1().toStdString() << '"';
}

namespace downloadtest {

using testhttp::Answer;
using testhttp::SpinUntil;

struct Message {
    QString title;
    QString text;
    bool operator==(const Message& other) const {
        return title == other.title && text == other.text;
    }
};

inline void PrintTo(const Message& m, std::ostream* os) {
    *os << '{' << m.title.toStdString() << ": " << m.text.toStdString() << '}';
}

// The texts of the messages.
inline const Message kNetworkError{"Network Error", "Internet connection not available!"};
inline const Message kOuidError{"OUID Error",
                                "Firmware update is not supported on a non KYT drive!"};
inline const Message kFirmwareError{
    "Firmware Error", "Firmware update is not supported on firmware previous to 2.02!"};
inline const Message kNotice206{
    "Update Firmware", "Current firmware version needs to be updated to 2.06 first.\r\nAfter "
                       "this update, please update firmware again to get latest version."};
inline const Message kDoesNotExist{"HTTP", "Download failed: Firmware file does not exist."};
inline const Message kNotFound{"HTTP", "Download failed: Firmware file not found!"};
inline const Message kNoFirmwarePackage{
    "Update Firmware", "Restart this operation and select a proper firmware package."};
inline const Message kNoBiosPackage{"Update BIOS",
                                    "Restart this operation and select a proper BIOS package."};

constexpr char kNotice206Line[] = "Current firmware version should be updated to 2.06 first\r\n";

// The server path of an image: "/support/firmware/<token>/" + folder + name.
inline QString ImagePath(const QString& folder, const QString& name) {
    return QStringLiteral("/support/firmware/") + QLatin1String(settings::kFirmwareToken) + '/' +
           folder + name;
}

inline void SetConfigId(DriveRecord& record, const char* configId) {
    std::memset(record.configId, 0, sizeof record.configId);
    std::memcpy(record.configId, configId, std::min(std::strlen(configId), sizeof record.configId));
}

// One of the maker's drives.
inline DriveRecord KytDrive(int number, const QString& model, const QString& firmware,
                            const char* configId, const QString& biosVersion = QString()) {
    DriveRecord record = enginetest::MakeRecord(number, QString("KYTSER%1").arg(number),
                                                QString("5-a1-b2-c3 00000000%1").arg(number));
    record.oui = QLatin1String(settings::kMakerOui);
    record.model = model;
    record.firmware = firmware;
    record.biosVersion = biosVersion;
    record.hasBios = !biosVersion.isEmpty();
    SetConfigId(record, configId);
    return record;
}

// Marks every translated text with its context, so a test sees which texts
// pass through translation and under which class name.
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

// What a test mode folder dialog was shown and how the test answered it.
struct FolderDialogSeen {
    QString className;
    QString presetText;
};

class DownloadTest : public enginetest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_TRUE(server.IsListening());
        ASSERT_TRUE(dir.isValid());
        MakeEngine();
        engine->log.SetFileName(dir.filePath("KYTTechnology.log"));
        engine->log.enabled = 1;
        ASSERT_EQ(engine->Start(), 0);
        engine->internetAvailable = true;
        engine->SetFirmwareServer("127.0.0.1", server.Port());
        QObject::connect(engine.get(), &QCDevice::infoMessage, [this](QString title, QString text) {
            messages.push_back({title, text});
        });
        engine->SetPackageFilePicker([this](const QString& caption, const QString& start) {
            pickerCalls.push_back({caption, start});
            return pickerAnswer;
        });
    }

    QString LogText() {
        engine->log.Close();
        QFile file(dir.filePath("KYTTechnology.log"));
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromLatin1(file.readAll());
    }

    // Spins until the engine is idle again: a download given up, or the step
    // it woke has ended.
    bool SpinUntilIdle() {
        return SpinUntil([this] { return !engine->busy; });
    }
    bool SpinUntilRequests(int count) {
        return SpinUntil([this, count] { return server.Requests().size() >= count; });
    }

    // Answers the next modal folder dialog as a user would: typed text and
    // OK, or (nullopt) CANCEL.
    void AnswerNextFolderDialog(std::optional<QString> typed) {
        AnswerWhenShown(std::move(typed), 0);
    }

    testhttp::LocalHttpServer server;
    QTemporaryDir dir;
    std::vector<Message> messages;
    std::vector<std::pair<QString, QString>> pickerCalls;
    QString pickerAnswer;
    std::vector<FolderDialogSeen> dialogsSeen;

private:
    // Owns the pending answers: one no dialog took (a refused request) dies
    // with the test instead of firing in the next one's dialog.
    QObject answers_;

    void AnswerWhenShown(std::optional<QString> typed, int attempt) {
        QTimer::singleShot(0, &answers_, [this, typed, attempt] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                if (attempt < 100)
                    AnswerWhenShown(typed, attempt + 1);
                return;
            }
            const QString className = QLatin1String(dialog->metaObject()->className());
            const bool bios = className == "QCBiosFolderDlg";
            auto* edit = dialog->findChild<QLineEdit*>(bios ? "bfolder" : "lfolder");
            dialogsSeen.push_back({className, edit ? edit->text() : QString()});
            if (typed && edit)
                edit->setText(*typed);
            auto* button = dialog->findChild<QAbstractButton*>(
                typed ? (bios ? "OK" : "pushButton") : (bios ? "CANCEL" : "pushButton_2"));
            if (button)
                QTest::mouseClick(button, Qt::LeftButton);
            if (dialog->isVisible())
                dialog->reject(); // a broken form must not hang the test
        });
    }
};

} // namespace downloadtest
