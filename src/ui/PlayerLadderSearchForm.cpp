/*
 * Builds the non-modal, always-on-top ladder lookup dialog and the static address helpers it and
 * the main window use. m_gateway holds the current gateway: FormShow checks its radio button, and
 * FormHide reads the checked one back, stores it and emits gatewayChanged. Lookup and showPlayer
 * both end in OpenLadderPage, which builds the address with ladderPageUrl and hands it to
 * QDesktopServices. showPlayer works without the dialog being shown, using the host from
 * setLadderHost.
 */
#include "PlayerLadderSearchForm.h"

#include "Naming.h"
#include "SettingsStore.h"
#include "TAZLocationStore.h"

#include <QButtonGroup>
#include <QDesktopServices>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

TFormPlayerLadderSearch::TFormPlayerLadderSearch(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("FormPlayerLadderSearch"));
    setWindowTitle(QStringLiteral("Player Ladder Search"));
    resize(559, 186);
    setModal(false);

    const QStringList& gateways = settings::gatewayNames();
    // value(0) gives an empty string when there are no gateways, so m_gateway is empty until
    // setGateway or FormHide sets one.
    m_gateway = gateways.value(0);

    auto* layout = new QVBoxLayout(this);
    auto* nameRow = new QHBoxLayout();
    Label1 = new QLabel(QStringLiteral("Player Name : "), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setFixedWidth(441);
    nameRow->addWidget(Label1);
    nameRow->addWidget(Edit1);
    nameRow->addStretch(1);
    layout->addLayout(nameRow);

    RadioGroup1 = new QGroupBox(QStringLiteral("Gateway"), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup1Buttons = new QButtonGroup(RadioGroup1);
    auto* gatewayGrid = new QGridLayout(RadioGroup1);
    for (int i = 0; i < gateways.size(); ++i) {
        auto* button = new QRadioButton(gateways.at(i), RadioGroup1);
        button->setObjectName(QStringLiteral("RadioGroup1_") + gateways.at(i));
        RadioGroup1Buttons->addButton(button, i);
        // Four buttons per row, with the button id equal to the gateway's index: gateway 5 sits at
        // row 1, column 1.
        gatewayGrid->addWidget(button, i / 4, i % 4);
    }
    // Guarded because an empty gateway list creates no buttons.
    if (auto* first = RadioGroup1Buttons->button(0)) {
        first->setChecked(true);
    }
    layout->addWidget(RadioGroup1);

    auto* bottomRow = new QHBoxLayout();
    TypeGroup = new QGroupBox(QStringLiteral("Type"), this);
    TypeGroup->setObjectName(QStringLiteral("TypeGroup"));
    TypeGroupButtons = new QButtonGroup(TypeGroup);
    auto* typeLayout = new QHBoxLayout(TypeGroup);
    const QString types[2] = {QStringLiteral("W3XP"), QStringLiteral("WAR3")};
    for (int i = 0; i < 2; ++i) {
        auto* button = new QRadioButton(types[i], TypeGroup);
        button->setObjectName(QStringLiteral("TypeGroup_") + types[i]);
        TypeGroupButtons->addButton(button, i);
        typeLayout->addWidget(button);
    }
    // W3XP is checked by default; both type buttons always exist.
    TypeGroupButtons->button(0)->setChecked(true);
    bottomRow->addWidget(TypeGroup);
    bottomRow->addStretch(1);
    Button1 = new QPushButton(QStringLiteral("Lookup"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button1->setAutoDefault(true);
    bottomRow->addWidget(Button1, 0, Qt::AlignBottom);
    layout->addLayout(bottomRow);
    connect(Button1, &QPushButton::clicked, this, &TFormPlayerLadderSearch::Button1Click);

    // Focus given to the dialog goes to the name edit, so the user can type at once.
    setFocusProxy(Edit1);
    Edit1->setFocus();
    AZLocationStore1 = new TAZLocationStore(this);
    AZLocationStore1->setCompanyName(QStringLiteral("Marvek"));
    // 230/255 is about 90% opacity.
    setWindowOpacity(230.0 / 255.0);
}

QUrl TFormPlayerLadderSearch::ladderPageUrl(const QString& name, const QString& type, const QString& gateway,
                                            const QString& host) {
    // An empty or whitespace-only host falls back to kDefaultHost; any other host is trimmed.
    const QString useHost = host.trimmed().isEmpty() ? QString::fromLatin1(kDefaultHost) : host.trimmed();
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    // In StrictMode an invalid host leaves the URL's host empty, which the next check turns into
    // an invalid QUrl.
    url.setHost(useHost, QUrl::StrictMode);
    if (url.host().isEmpty()) {
        return QUrl();
    }
    // Every value is fully percent-encoded, so "&", "#", "+", "/" or "?" stay part of their value.
    const QString path = QStringLiteral("/war3/ladder/") +
                         QString::fromLatin1(QUrl::toPercentEncoding(type)) +
                         QStringLiteral("-player-profile.aspx");
    url.setPath(path, QUrl::StrictMode);
    // A name such as "a&b" becomes "PlayerName=a%26b", so it cannot add a parameter.
    const QString query = QStringLiteral("Gateway=") + QString::fromLatin1(QUrl::toPercentEncoding(gateway)) +
                          QStringLiteral("&PlayerName=") + QString::fromLatin1(QUrl::toPercentEncoding(name));
    url.setQuery(query, QUrl::StrictMode);
    // Any remaining failure also yields an empty, invalid QUrl, which OpenLadderPage checks.
    return url.isValid() ? url : QUrl();
}

bool TFormPlayerLadderSearch::OpenLadderPage(const QString& name, const QString& type, const QString& gateway,
                                             const QString& host) {
    const QUrl url = ladderPageUrl(name, type, gateway, host);
    // Nothing is opened for an invalid address, and false is returned.
    if (!url.isValid()) {
        return false;
    }
    return QDesktopServices::openUrl(url);
}

bool TFormPlayerLadderSearch::OpenLadderPage(const QString& name, const QString& type,
                                             const QString& gateway) const {
    return OpenLadderPage(name, type, gateway, m_host);
}

bool TFormPlayerLadderSearch::showPlayer(const Wc3Info* replay, const SlotEntry* selected,
                                         const QString& gateway) const {
    // Every pointer the lookup reads must be set, or nothing is opened.
    if (!replay || !selected || !selected->record || !selected->player) {
        return false;
    }
    // Computer slots are never looked up.
    if (selected->record->computer != 0) {
        return false;
    }
    // qstrnlen caps the identifier at 4 bytes, so a field with no terminator still yields at most
    // "W3XP"-length text as the type.
    return OpenLadderPage(naming::replayText(selected->player->name),
                          naming::replayText(replay->identifier, qstrnlen(replay->identifier, 4)), gateway);
}

QString TFormPlayerLadderSearch::selectedGateway() const {
    const QAbstractButton* button = RadioGroup1Buttons->checkedButton();
    // Empty when no button is checked.
    return button ? button->text() : QString();
}

QString TFormPlayerLadderSearch::selectedType() const {
    const QAbstractButton* button = TypeGroupButtons->checkedButton();
    return button ? button->text() : QString();
}

void TFormPlayerLadderSearch::setGateway(const QString& gateway) {
    // A name not in the gateway list is ignored and the current gateway is kept.
    if (settings::gatewayNames().contains(gateway)) {
        m_gateway = gateway;
    }
}

void TFormPlayerLadderSearch::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TFormPlayerLadderSearch::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    // A hide coming from outside the program does not commit the selection; only a hide the
    // program performs calls FormHide.
    if (!event->spontaneous()) {
        FormHide();
    }
}

void TFormPlayerLadderSearch::FormShow() {
    // indexOf gives -1 for an unknown gateway; button(-1) is null, so the previous selection
    // stays.
    const int index = static_cast<int>(settings::gatewayNames().indexOf(m_gateway));
    if (QAbstractButton* button = RadioGroup1Buttons->button(index)) {
        button->setChecked(true);
    }
    Edit1->setFocus();
}

void TFormPlayerLadderSearch::FormHide() {
    const QString chosen = selectedGateway();
    // With no gateway checked, the current gateway is kept and no signal is sent.
    if (chosen.isEmpty()) {
        return;
    }
    m_gateway = chosen;
    // Emitted on every program-side hide with a selection, even when the gateway did not change.
    Q_EMIT gatewayChanged(chosen);
}

void TFormPlayerLadderSearch::Button1Click() {
    // Uses the name as typed and the current type and gateway; whether the browser opened is not
    // reported.
    OpenLadderPage(Edit1->text(), selectedType(), selectedGateway());
}
