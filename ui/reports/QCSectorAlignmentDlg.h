// Asks for the sector alignment of a reformat. OK hands the chosen index to
// the owner; the caller then reads accepted to learn whether OK was pressed.
#pragma once

#include <QDialog>

#include <memory>

class AlignmentOwner;
class Ui_QCSectorAlignmentDlg;

class QCSectorAlignmentDlg : public QDialog {
    Q_OBJECT

public:
    explicit QCSectorAlignmentDlg(QWidget* parent = nullptr);
    ~QCSectorAlignmentDlg() override;

    // Called before exec(); OK reaches the owner's SetAlignmentOption.
    void SetToolbox(AlignmentOwner* toolbox);

    AlignmentOwner* owner = nullptr;
    // 1 after OK only: Cancel, Escape and the window's close button leave 0.
    int accepted = 0;

private:
    std::unique_ptr<Ui_QCSectorAlignmentDlg> ui;

private slots:
    bool on_pushButton_clicked();
    void on_Ok_clicked();
};
