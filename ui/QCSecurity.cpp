#include "ui/QCSecurity.h"

#include "ui_QCSecurity.h"

QCSecurity::QCSecurity(QWidget* parent) : QDialog(parent), owner(nullptr), ui(new Ui::QCSecurity) {
    ui->setupUi(this);
    UpdatePage();
}

QCSecurity::~QCSecurity() {
    delete ui;
}

// Not built yet.
void QCSecurity::UpdatePage() {}

void QCSecurity::on_btn_Security_clicked() {}
