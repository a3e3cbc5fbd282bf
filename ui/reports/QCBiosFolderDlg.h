// Asks for the server folder of a BIOS image (test mode). The caller reads
// cancelled, then folder; the text "local" picks a local package.
#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class QCloseEvent;
class Ui_QCBiosFolderDlg;

class QCBiosFolderDlg : public QDialog {
    Q_OBJECT

public:
    explicit QCBiosFolderDlg(QWidget* parent = nullptr);
    ~QCBiosFolderDlg() override;

    // Only OK clears it: Escape rejects without a close event, and must still
    // abandon the request rather than go on with no folder.
    int cancelled = 1;
    // The line edit's text as OK found it; empty otherwise.
    QString folder;

private:
    std::unique_ptr<Ui_QCBiosFolderDlg> ui;

private slots:
    bool on_CANCEL_clicked();
    void on_OK_clicked();

protected slots:
    void closeEvent(QCloseEvent* event) override;
};
