// The About box: the product name, its author and version, the MPQ library it uses and the project's
// home page when the build names one.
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
    QLabel* HomePage = nullptr;    // the project's home page as a link; null when none is configured
    QPushButton* OKButton = nullptr;
};
