// The IDENTIFY report: builds the word-by-word text of a drive's IDENTIFY
// DEVICE data, shows it in a read-only text edit, and copies every line to
// the device log while one is set and switched on.
#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>
#include <memory>

class DeviceLog;
class QResizeEvent;
class QTextEdit;
struct QCIdentityDataForm;

class QCIdentityData : public QDialog {
    Q_OBJECT

public:
    explicit QCIdentityData(QWidget* parent = nullptr);
    ~QCIdentityData() override;

    // words: the 256 words of the IDENTIFY DEVICE data. Replaces report.
    void BuildIdentifyReport(const uint16_t* words);
    // Sets the report as the text; the dialog then widens to its longest
    // line as far as its screen allows (ui/reports/ReportWindow.h).
    void ShowReport();

    void AppendLine(const char* line);
    void ClearReport();

private:
    // Held by the dialog; the text edit itself is the dialog's child.
    std::unique_ptr<QCIdentityDataForm> form;

public:
    // Set by the engine before each build of its own instance; null otherwise.
    DeviceLog* log = nullptr;
    // The text of the last build.
    QString report;

protected:
    void resizeEvent(QResizeEvent* event) override;
};
