/*
 * Builds the fixed-size About dialog as a column of centred labels above a single OK button. The
 * home-page link, and the 20 extra pixels of height it needs, appear only when the build supplies
 * a non-empty home page.
 */
#include "AboutForm.h"

#include "TAZLocationStore.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Each label gets an object name so that it can be found by name later.
QLabel* centredLabel(QWidget* parent, const char* name, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

TFormAbout::TFormAbout(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormAbout"));
    setWindowTitle(QStringLiteral("About KESTA"));
    setFixedSize(248, 203);

    ProductName = centredLabel(this, "ProductName", QStringLiteral("KESTA"));
    QFont big = ProductName->font();
    // The product name is drawn at 2.2 times the default point size.
    big.setPointSizeF(big.pointSizeF() * 2.2);
    big.setBold(true);
    ProductName->setFont(big);
    ByLabel = centredLabel(this, "ByLabel", QStringLiteral("By"));
    Author = centredLabel(this, "Author", QStringLiteral("Marvek"));
    Version = centredLabel(this, "Version", QStringLiteral("version 5.96"));
    Credits = centredLabel(this, "Credits", QStringLiteral("MPQ archives are read with StormLib"));
    Credits->setWordWrap(true);
    // The project's home page, when the build names one (KESTA_HOMEPAGE); no line at all otherwise.
    const QString homePage = QStringLiteral(KESTA_HOMEPAGE);
    if (!homePage.isEmpty()) {
        HomePage = centredLabel(this, "HomePage",
                                QStringLiteral("<a href=\"%1\">%1</a>").arg(homePage.toHtmlEscaped()));
        HomePage->setTextFormat(Qt::RichText);
        HomePage->setOpenExternalLinks(true);
        setFixedSize(248, 223);
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    // The dialog keeps a pointer to the button box's own OK button rather than creating one.
    OKButton = buttons->button(QDialogButtonBox::Ok);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(2);
    layout->addWidget(ProductName);
    layout->addWidget(ByLabel);
    layout->addWidget(Author);
    layout->addSpacing(6);
    layout->addWidget(Version);
    layout->addWidget(Credits);
    // HomePage is still null when the build names no home page.
    if (HomePage != nullptr) {
        layout->addWidget(HomePage);
    }
    layout->addStretch(1);
    layout->addWidget(buttons, 0, Qt::AlignHCenter);

    new TAZLocationStore(this); // placement of group "FormAbout"
}
