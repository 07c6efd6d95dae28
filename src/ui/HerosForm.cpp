/*
 * Draws a portrait for each hero and runs the hero usage dialog. The constructor draws every
 * portrait once into ImageList1, and setHeroes then only picks from that list. setHeroDetails
 * fills the tree with a row for each hero and a child row for each skill. showHeros builds the
 * details from the replay and feeds both setters; the two player-list hooks call it on Space or on
 * a change of selection, and Escape hides the dialog.
 */
#include "HerosForm.h"

#include "ReplayText.h"
#include "TAZLocationStore.h"

#include <QFont>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <QTreeWidget>

namespace {

struct RaceLook {
    // Upper-case race word drawn along the top of the portrait.
    const char* word;
    QColor dark;
    QColor light;
    // Colour of the race word, the shield's border and the initials.
    QColor trim;
};

// The race is the first letter of the hero id: Human, Orc, Undead, night Elf, or Neutral.
RaceLook raceLook(char race) {
    switch (race) {
    case 'H':
        return {"HUMAN", QColor(20, 40, 110), QColor(70, 120, 210), QColor(235, 200, 80)};
    case 'O':
        return {"ORC", QColor(90, 15, 10), QColor(190, 50, 30), QColor(245, 190, 70)};
    case 'U':
        return {"UNDEAD", QColor(35, 10, 55), QColor(110, 60, 150), QColor(120, 220, 90)};
    case 'E':
        return {"NIGHT ELF", QColor(10, 50, 55), QColor(60, 140, 150), QColor(200, 170, 240)};
    default:
        return {"NEUTRAL", QColor(60, 45, 25), QColor(140, 110, 65), QColor(220, 220, 210)};
    }
}

// Initials of a hero name: the first letter of up to two words ("Blood Mage" -> "BM").
QString initials(const QString& name) {
    // Example: "Keeper of the Grove" gives "KO", since the loop stops after two initials. A single
    // word such as "Archmage" gives "Ar": its second letter is added as written.
    const QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString result;
    for (const QString& word : words) {
        result += word.at(0).toUpper();
        if (result.size() == 2) {
            break;
        }
    }
    if (result.size() == 1 && words.first().size() > 1) {
        result += words.first().at(1);
    }
    return result;
}

} // namespace

QPixmap heroPortrait(int index) {
    if (index < 0 || index >= replay::kHeroCount) {
        return QPixmap();
    }
    const char* id = replay::heroId(index);
    const QString name = QString::fromLatin1(replay::heroName(index));
    // A null or empty id falls back to the neutral look.
    const RaceLook look = raceLook(id && id[0] ? id[0] : 'N');

    const int w = TFormHeros::kPortraitWidth;
    const int h = TFormHeros::kPortraitHeight;
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);

    QLinearGradient background(0, 0, 0, h);
    background.setColorAt(0.0, look.light);
    background.setColorAt(1.0, look.dark);
    p.fillRect(0, 0, w, h, background);

    // The race word along the top.
    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPixelSize(12);
    small.setBold(true);
    p.setFont(small);
    p.setPen(look.trim);
    p.drawText(QRect(0, 4, w, 16), Qt::AlignHCenter | Qt::AlignVCenter, QString::fromLatin1(look.word));

    // The emblem: a shield in the race's colours with the hero's initials.
    QPainterPath shield;
    const double cx = w / 2.0;
    // The shield is 84 pixels wide, centred, with straight sides from y 24 to 70 and curves to a
    // point at y 118. The initials box below is the same width, so the letters sit inside it.
    shield.moveTo(cx - 42, 24);
    shield.lineTo(cx + 42, 24);
    shield.lineTo(cx + 42, 70);
    shield.quadTo(cx + 42, 100, cx, 118);
    shield.quadTo(cx - 42, 100, cx - 42, 70);
    shield.closeSubpath();
    p.setPen(QPen(look.trim, 4));
    p.setBrush(look.dark);
    p.drawPath(shield);

    QFont big(QStringLiteral("DejaVu Sans"));
    big.setPixelSize(38);
    big.setBold(true);
    p.setFont(big);
    p.setPen(look.trim);
    p.drawText(QRect(int(cx) - 42, 30, 84, 70), Qt::AlignCenter, initials(name));

    // The hero's name on a banner at the bottom, shrunk until it fits.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 170));
    // The banner runs from y 124 to 163, the bottom edge of the 163-pixel portrait.
    p.drawRect(0, 124, w, 39);
    QFont label(QStringLiteral("DejaVu Sans"));
    label.setBold(true);
    int size = 17;
    // Tries pixel sizes 17 down to 9 and keeps the first at which the name fits in w-8 pixels. If
    // no size fits, 9 stays set, because the loop ends when size reaches 8 without setting it.
    for (; size > 8; --size) {
        label.setPixelSize(size);
        if (QFontMetrics(label).horizontalAdvance(name) <= w - 8) {
            break;
        }
    }
    p.setFont(label);
    p.setPen(Qt::white);
    p.drawText(QRect(4, 124, w - 8, 39), Qt::AlignCenter, name);
    // The painter is ended before the image is converted to a pixmap.
    p.end();
    return QPixmap::fromImage(image);
}

TFormHeros::TFormHeros(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("FormHeros"));
    setWindowTitle(QStringLiteral("Hero Usage"));
    setFixedSize(kWidth, kHeight);
    setModal(false);

    // Pointers to the member pointers let one loop create the three panels and store them in
    // Panel1..3 and Image1..3.
    QFrame** panels[3] = {&Panel1, &Panel2, &Panel3};
    QLabel** images[3] = {&Image1, &Image2, &Image3};
    for (int i = 0; i < 3; ++i) {
        auto* panel = new QFrame(this);
        panel->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        // Panels start at x 10, 110 and 210. Each 80 by 81 label has scaled contents, so a 160 by
        // 163 portrait is shown at about half size.
        panel->setGeometry(10 + 100 * i, 10, 85, 85);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setLineWidth(3);
        auto* image = new QLabel(panel);
        image->setObjectName(QStringLiteral("Image%1").arg(i + 1));
        image->setGeometry(2, 2, 80, 81);
        image->setScaledContents(true);
        *panels[i] = panel;
        *images[i] = image;
    }

    HeroList = new QTreeWidget(this);
    HeroList->setObjectName(QStringLiteral("HeroList"));
    // The list starts 5 pixels above the 110-pixel strip's bottom, at y 105, and is 175 tall, so
    // it ends 10 pixels above the window's 290-pixel bottom.
    HeroList->setGeometry(10, kPortraitsHeight - 5, kWidth - 20, kHeight - kPortraitsHeight - 5);
    HeroList->setColumnCount(3);
    HeroList->setHeaderLabels(
        {QStringLiteral("Hero / skill"), QStringLiteral("Level"), QStringLiteral("Learnt at")});
    HeroList->setRootIsDecorated(false);
    HeroList->setIndentation(12);
    // No selection and no focus make the list display-only.
    HeroList->setSelectionMode(QAbstractItemView::NoSelection);
    HeroList->setFocusPolicy(Qt::NoFocus);
    HeroList->header()->setStretchLastSection(true);
    HeroList->setColumnWidth(0, 168);
    HeroList->setColumnWidth(1, 40);

    ImageList1.reserve(replay::kHeroCount);
    // Every portrait is drawn here, so setHeroes never has to paint.
    for (int i = 0; i < replay::kHeroCount; ++i) {
        ImageList1.append(heroPortrait(i));
    }

    AZLocationStore1 = new TAZLocationStore(this);
    // 230/255 opacity makes the window about 90 percent opaque.
    setWindowOpacity(230.0 / 255.0);
}

int TFormHeros::setHeroes(int first, int second, int third) {
    const int heroes[3] = {first, second, third};
    QLabel* images[3] = {Image1, Image2, Image3};
    for (int i = 0; i < 3; ++i) {
        // Any index outside the drawn portraits, -1 included, clears the panel and is recorded as
        // -1 for shownHero.
        if (heroes[i] >= 0 && heroes[i] < ImageList1.size()) {
            images[i]->setPixmap(ImageList1.at(heroes[i]));
            m_shown[i] = heroes[i];
        } else {
            images[i]->clear();
            m_shown[i] = -1;
        }
    }
    for (QLabel* image : images) {
        // repaint paints the labels at once instead of waiting for the event loop.
        image->repaint();
    }
    return 0;
}

int TFormHeros::shownHero(int image) const {
    return image >= 0 && image < 3 ? m_shown[image] : -1;
}

int TFormHeros::setHeroDetails(const replay::PlayerDetails* details) {
    // The list is cleared first, so a null details pointer leaves it empty.
    HeroList->clear();
    if (!details) {
        return 0;
    }
    for (const replay::HeroDetail& hero : details->heroes) {
        auto* row = new QTreeWidgetItem(HeroList);
        row->setText(0, QString::fromLatin1(replay::heroName(hero.hero)));
        row->setText(1, QStringLiteral("%1").arg(hero.level));
        if (hero.retrainings > 0) {
            row->setText(2, hero.retrainings == 1
                                ? QStringLiteral("retrained")
                                : QStringLiteral("retrained %1 times").arg(hero.retrainings));
        }
        QFont bold = row->font(0);
        bold.setBold(true);
        row->setFont(0, bold);
        row->setFont(1, bold);
        // The skills in the order they were first learnt, each with the hero levels it was learnt at.
        const replay::HeroSkills& table = replay::heroSkills(hero.hero);
        QStringList learntAt[4];
        int order[4] = {-1, -1, -1, -1};
        int skills = 0;
        // learned holds one skill index for each level gained. Example: {2,0,2,1,2} gives the
        // order 2, 0, 1, and skill 2's learntAt is "1, 3, 5".
        for (size_t i = 0; i < hero.learned.size(); ++i) {
            const int s = hero.learned[i];
            if (learntAt[s].isEmpty()) {
                order[skills++] = s;
            }
            learntAt[s] << QString::number(i + 1);
        }
        for (int k = 0; k < skills; ++k) {
            const int s = order[k];
            auto* skill = new QTreeWidgetItem(row);
            skill->setText(0, QString::fromLatin1(table.skills[s].name));
            skill->setText(1, QString::number(hero.skillLevels[s]));
            skill->setText(2, learntAt[s].join(QStringLiteral(", ")));
        }
    }
    // The root is not decorated and shows no expand arrows, so the skill rows are expanded here to
    // make them visible.
    HeroList->expandAll();
    return 0;
}

void TFormHeros::keyPressEvent(QKeyEvent* event) {
    // Escape only hides the dialog and is accepted, so it does not go on to QDialog's own
    // handling.
    if (event->key() == Qt::Key_Escape) {
        hide();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void showHeros(TFormHeros& form, const Wc3Info* replay, const SlotEntry* selected) {
    if (!replay || !selected || !selected->record || !selected->player) {
        return;
    }
    // Computers and observers are skipped, and the dialog keeps what it last showed.
    if (!selected->record->isHuman() || selected->record->isObserver(replay->lobbySize)) {
        return;
    }
    const int32_t* heroes = selected->player->heroes;
    form.setHeroes(heroes[0], heroes[1], heroes[2]);
    // The details are worked out from the replay on every call. The tree copies their texts, so
    // nothing refers to them after this function returns.
    const replay::GameDetails details(*replay);
    form.setHeroDetails(&details.player(selected->player->playerId));
    // show is called only when the dialog is hidden, so a visible dialog is just updated.
    if (form.isHidden()) {
        form.show();
    }
}

bool herosPlayerViewKeyPress(TFormHeros& form, const Wc3Info* replay, const SlotEntry* selected, int key) {
    // Space counts as handled even when showHeros returns without showing anything.
    if (key == ' ') {
        showHeros(form, replay, selected);
        return true;
    }
    // 27 is Escape's character code.
    if (key == 27) {
        if (form.isVisible()) {
            form.hide();
        }
        return true;
    }
    return false;
}

void herosPlayerViewSelectItem(TFormHeros& form, const Wc3Info* replay, const SlotEntry* selected) {
    // A hidden dialog ignores changes of selection until Space shows it again.
    if (form.isVisible()) {
        showHeros(form, replay, selected);
    }
}
