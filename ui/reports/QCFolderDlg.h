// Asks for the server folder of a firmware image (test mode). The caller
// reads cancelled, then folder; the text "local" picks a local package.
#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class QCloseEvent;
class Ui_QCFolderDlg;

class QCFolderDlg : public QDialog {
    Q_OBJECT

public:
    explicit QCFolderDlg(QWidget* parent = nullptr);
    ~QCFolderDlg() override;

    // The line edit's text as OK found it; empty otherwise.
    QString folder;
    // Only OK clears it: Escape rejects without a close event, and must still
    // abandon the request rather than go on with no folder.
    int cancelled = 1;

private:
    std::unique_ptr<Ui_QCFolderDlg> ui;

private slots:
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();

protected slots:
    void closeEvent(QCloseEvent* event) override;
};
