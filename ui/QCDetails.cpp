#include "ui/QCDetails.h"

#include "ui_QCDetails.h"

QCDetails::QCDetails(QWidget* parent) : QDialog(parent), owner(nullptr), ui(new Ui::QCDetails) {
    ui->setupUi(this);
    UpdatePage();
}

QCDetails::~QCDetails() {
    delete ui;
}

// Not built yet.
void QCDetails::UpdatePage() {}

void QCDetails::on_btndiesize_clicked() {}

void QCDetails::on_btn_Smart_clicked() {}

void QCDetails::on_btn_Identity_clicked() {}
