// The About box: the product name, its author and version, and the MPQ library it uses.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

class TFormAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFormAbout(QWidget* parent = nullptr);

    QLabel* ProductName = nullptr; // "KESTA", large and bold
    QLabel* ByLabel = nullptr;     // "By"
    QLabel* Author = nullptr;      // "Marvek"
    QLabel* Version = nullptr;     // "version 5.96"
    QLabel* Credits = nullptr;     // the MPQ library
    QPushButton* OKButton = nullptr;
};
