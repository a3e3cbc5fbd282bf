#include "ui/reports/QCSectorAlignmentDlg.h"

#include "ui/reports/AlignmentOwner.h"
#include "ui_QCSectorAlignmentDlg.h"

namespace {
// Indexes of the alignment box are the options handed to the owner.
constexpr const char* kAlignmentChoices[] = {"All Other OS", "Win XP OS"};
} // namespace

QCSectorAlignmentDlg::QCSectorAlignmentDlg(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui_QCSectorAlignmentDlg>()) {
    ui->setupUi(this);
    accepted = 0;
    int index = 0;
    for (const char* choice : kAlignmentChoices)
        ui->combooffset->insertItem(index++, QString::fromLatin1(choice));
}

QCSectorAlignmentDlg::~QCSectorAlignmentDlg() = default;

void QCSectorAlignmentDlg::SetToolbox(AlignmentOwner* toolbox) {
    owner = toolbox;
}

// Cancel: close() ends exec() as rejected through the dialog's close event.
bool QCSectorAlignmentDlg::on_pushButton_clicked() {
    accepted = 0;
    close();
    return false;
}

void QCSectorAlignmentDlg::on_Ok_clicked() {
    accepted = 1;
    // A dialog run without an owner still ends as accepted; there is just
    // nobody to tell the option to.
    if (owner)
        owner->SetAlignmentOption(ui->combooffset->currentIndex());
    accept();
}
