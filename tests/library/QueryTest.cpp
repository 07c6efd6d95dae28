// The query language over the small library: a table of queries and the files each returns; the
// duplicate key of copies of one game and of different games.
#include "Query.h"
#include "LibraryTestUtil.h"
#include "Wc3Info.h"
#include "fixtures/ReplayWriter.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using librarytest::Library;

namespace {

// Short names of the small library's files.
const QHash<QString, QString>& shortNames() {
    static const QHash<QString, QString> names = {
        {"w3gjs__twistedmeadows.w3g", "TM"},     {"w3gjs__buildingwin_anxietyperspective.w3g", "AX"},
        {"w3gjs__standard_1304.2on2.w3g", "22"}, {"w3gjs__observers.w3g", "OB"},
        {"deerchao__1.18-ladder.w3g", "DL"},     {"w3gjs__ced_vs_lyn.w3g", "CL"},
        {"w3gjs__standard_130.w3g", "S130"},     {"w3bigdata__test.w3g", "BT"},
        {"w3bigdata__08_59_25_760.nwg", "BN"},   {"broken.w3g", "BAD"},
    };
    return names;
}

bool setTime(const QString& path, const QDateTime& t) {
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.setFileTime(t, QFileDevice::FileModificationTime);
}

class QueryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        lib = new Library;
        // Two games with known dates; the rest keep the time of the copy.
        ASSERT_TRUE(
            setTime(lib->path("w3gjs__twistedmeadows.w3g"), QDateTime(QDate(2019, 6, 1), QTime(12, 0))));
        ASSERT_TRUE(
            setTime(lib->path("w3gjs__standard_130.w3g"), QDateTime(QDate(2021, 3, 15), QTime(20, 30))));
        library::Catalogue catalogue(lib->database);
        lib->scan(catalogue);
        rows = new QVector<library::ReplayFacts>(catalogue.all());
    }
    static void TearDownTestSuite() {
        delete rows;
        delete lib;
    }
    static QStringList found(const QString& query, bool hideDuplicates = false) {
        QStringList names;
        for (const int i : library::search(*rows, query, hideDuplicates)) {
            names << shortNames().value(QFileInfo((*rows)[i].path).fileName(), "?");
        }
        names.sort();
        return names;
    }
    static Library* lib;
    static QVector<library::ReplayFacts>* rows;
};
Library* QueryTest::lib = nullptr;
QVector<library::ReplayFacts>* QueryTest::rows = nullptr;

QStringList sorted(QStringList l) {
    l.sort();
    return l;
}

} // namespace

TEST_F(QueryTest, TableOfQueries) {
    const QStringList all = sorted(shortNames().values());
    const struct {
        const char* query;
        QStringList files;
    } cases[] = {
        {"", all},
        {"   ", all},
        // Free words: map, player names, game name, heroes, chat; all words must match.
        {"twistedmeadows", {"OB", "S130", "TM"}},
        {"TWISTEDMEADOWS sheik", {"S130"}},
        {"\"need to pee\"", {"22"}},
        {"romndom", {"DL"}},
        {"rbtv", {"AX"}},
        {"Blademaster", {"OB"}},
        {"nobody-has-this-name", {}},
        // Players and opponents.
        {"player:anxiety", {"AX"}},
        {"player:PhxSimon", {}}, // an observer is no player
        {"PhxSimon", {"OB"}},    // but a free word finds him in the chat
        {"vs:sheik", {"S130"}},
        {"player:Happy vs:Thorzain", {"22"}},
        {"player:Happy vs:mTwCash", {}}, // teammates
        {"player:Happy vs:Starshaped", {"22"}},
        {"player:Jeef vs:Computer", {"TM"}},
        // Races, heroes, the matchup.
        {"race:ne", {"22", "BN", "BT", "DL", "S130"}},
        {"race:random", {"DL", "TM"}},
        {"race:martian", {}},
        {"hero:\"far seer\"", {"22", "CL", "DL"}},
        {"hero:lich race:ne", {"22", "S130"}},
        {"matchup:UDvNE", {"S130"}},
        {"matchup:nevud", {"S130"}},
        {"matchup:ORUDvHUNE", {"22"}},
        {"matchup:ORvOR", {"OB"}},
        // Filing's matchup and category, the ladder.
        {"type:2v2", {"22"}},
        {"type:1v1", {"AX", "BN", "BT", "CL", "DL", "OB", "S130", "TM"}},
        {"type:custom", {"BN", "BT", "TM"}},
        {"type:ladder map:lastrefuge", {"AX"}},
        // Versions, lengths, dates.
        {"version:1.32", {"AX", "CL", "TM"}},
        {"version:1.2", {"BN", "BT", "OB"}},
        {"version:6051", {"DL"}},
        {"length:>30m", {"DL", "S130"}},
        {"length:<1m", {"AX", "TM"}},
        {"length:>=10m length:<20m", {"22", "CL", "OB"}},
        {"length:40", {"DL"}},
        {"length:soon", {}},
        {"before:2020", {"TM"}},
        {"after:2021-03 before:2021-04", {"S130"}},
        {"after:2021-03-16 twistedmeadows", {"OB"}},
        {"after:yesterday", {}},
        // An unknown field is a free word.
        {"foo:bar", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(found(c.query), sorted(c.files)) << c.query;
    }
}

TEST_F(QueryTest, ColumnTexts) {
    for (const library::ReplayFacts& f : *rows) {
        if (f.path.endsWith("standard_1304.2on2.w3g")) {
            EXPECT_EQ(f.raceMatchup(), "ORUDvHUNE"); // team by team
            EXPECT_EQ(f.matchup, "2v2");
            EXPECT_EQ(f.lengthText(), "18:51");
            EXPECT_TRUE(f.playersText().contains(" vs ")) << f.playersText().toStdString();
        }
        if (f.path.endsWith("deerchao__1.18-ladder.w3g")) {
            EXPECT_TRUE(f.playersText().contains("MKpowa (RN/OR)")) << f.playersText().toStdString();
            EXPECT_EQ(f.versionText(), "1.18");
        }
        if (f.path.endsWith("broken.w3g")) {
            EXPECT_FALSE(f.valid);
            EXPECT_FALSE(f.reason.isEmpty());
        }
    }
}

TEST_F(QueryTest, HideDuplicatesKeepsOneCopyOfAGame) {
    EXPECT_EQ(found("Lanyue"), (QStringList{"BN", "BT"}));
    EXPECT_EQ(found("Lanyue", true).size(), 1);
    EXPECT_EQ(found("", true).size(), shortNames().size() - 1);
    // Copies of one game share the key; different games do not.
    QHash<QByteArray, QStringList> byKey;
    for (const library::ReplayFacts& f : *rows) {
        if (!f.duplicateKey.isEmpty()) {
            byKey[f.duplicateKey] << shortNames().value(QFileInfo(f.path).fileName());
        }
    }
    EXPECT_EQ(byKey.size(), shortNames().size() - 2); // one pair, and the broken file has no key
    for (const QStringList& names : byKey) {
        if (names.size() > 1) {
            EXPECT_EQ(sorted(names), (QStringList{"BN", "BT"}));
        }
    }
}

TEST(Duplicates, OneGameSavedByTwoPlayers) {
    // Bob's and Alice's copies of one game: each is the host of its own file, and Alice left earlier.
    fixtures::ReplaySpec bobs = fixtures::oneVersusOne();
    fixtures::ReplaySpec alices = fixtures::oneVersusOne();
    alices.host = {2, "Alice", {0}};
    alices.others = {{1, "Bob", {0}}};
    alices.lengthMs = bobs.lengthMs - 60000;
    fixtures::ReplaySpec otherMap = fixtures::oneVersusOne();
    otherMap.mapPath = "Maps\\FrozenThrone\\(4)TwistedMeadows.w3x";
    fixtures::ReplaySpec otherPlayer = fixtures::oneVersusOne();
    otherPlayer.others = {{2, "Carol", {0}}};

    QVector<library::ReplayFacts> facts;
    for (const fixtures::ReplaySpec* game : {&bobs, &alices, &otherMap, &otherPlayer}) {
        const fixtures::Bytes bytes = fixtures::buildReplay(*game);
        Wc3Info info(bytes.data(), bytes.size());
        ASSERT_TRUE(info.valid);
        library::ReplayFacts f;
        library::fillFacts(f, info, Settings{});
        facts.append(f);
    }
    EXPECT_FALSE(facts[0].duplicateKey.isEmpty());
    EXPECT_EQ(facts[0].duplicateKey, facts[1].duplicateKey);
    EXPECT_NE(facts[0].duplicateKey, facts[2].duplicateKey);
    EXPECT_NE(facts[0].duplicateKey, facts[3].duplicateKey);
    // The longest copy stays, whichever comes first.
    EXPECT_EQ(library::withoutDuplicates(facts, {1, 0, 2, 3}), (QVector<int>{0, 2, 3}));
    EXPECT_EQ(library::withoutDuplicates(facts, {0, 1}), (QVector<int>{0}));
}

TEST(SearchText, LowerCaseOfEveryFreeWordFieldWhateverTheScript) {
    library::ReplayFacts f;
    f.mapName = "Twisted Meadows";
    f.gameName = "GG NO RE";
    library::PlayerFacts p;
    p.name = "Ärger";
    p.heroes = {"Far Seer", "Tauren Chieftain"};
    f.players = {p};
    for (const QStringList& chat :
         {QStringList{"Hello WORLD", "need to PEE"}, QStringList{"Привет МИР", "Ok"}}) {
        f.chat = chat;
        f.updateSearchText();
        const QString joined = f.searchText;
        for (const char* word : {"twisted meadows", "gg no re", "ärger", "far seer", "tauren chieftain"}) {
            EXPECT_TRUE(joined.contains(QString::fromUtf8(word))) << word;
        }
        for (const QString& line : chat) {
            EXPECT_TRUE(joined.contains(line.toLower())) << line.toStdString();
        }
        EXPECT_EQ(joined, joined.toLower());
        // A row loaded from the catalogue gives its chat joined by another separator: the same text.
        const QChar separator(0x1E);
        f.searchText.clear();
        f.updateSearchText(chat.join(separator), separator);
        EXPECT_EQ(f.searchText, joined);
        EXPECT_FALSE(f.searchText.contains(separator));
    }
}
