#include "ui/QCTools.h"

#include "ui_QCTools.h"

QCTools::QCTools(QWidget* parent) : QDialog(parent), owner(nullptr), ui(new Ui::QCTools) {
    ui->setupUi(this);
    UpdatePage();
}

QCTools::~QCTools() {
    delete ui;
}

// Not built yet.
void QCTools::UpdatePage() {}

void QCTools::on_btnBIOS_clicked() {}

void QCTools::on_btnFormat_clicked() {}

void QCTools::on_btnUpdate_clicked() {}
