// The list model over the small library's rows: scope, query, duplicates, the columns and sorting.
#include "ReplayListModel.h"
#include "LibraryTestUtil.h"

#include <QFileInfo>
#include <QPersistentModelIndex>
#include <gtest/gtest.h>

using library::ReplayListModel;

namespace {

QStringList column(const ReplayListModel& m, int c) {
    QStringList texts;
    for (int r = 0; r < m.rowCount(); ++r) {
        texts << m.data(m.index(r, c)).toString();
    }
    return texts;
}

} // namespace

TEST(ReplayListModel, ScopeQueryDuplicatesColumnsAndSorting) {
    librarytest::Library lib;
    library::Catalogue catalogue(lib.database);
    lib.scan(catalogue);
    ReplayListModel m;
    m.setRows(catalogue.all());
    const int all = static_cast<int>(librarytest::smallLibrary().size()) + 1;

    // The scope: the files directly in a folder, or the whole library.
    m.setScope(lib.folder, false);
    EXPECT_EQ(m.rowCount(), 6); // five of the library and the broken file; four are in games/
    m.setScope(lib.folder + "/games", false);
    EXPECT_EQ(m.rowCount(), 4);
    m.setScope(lib.folder + "/games", true);
    EXPECT_EQ(m.rowCount(), all);

    EXPECT_EQ(m.columnCount(), 10);
    QStringList headers;
    for (int c = 0; c < m.columnCount(); ++c) {
        headers << m.headerData(c, Qt::Horizontal).toString();
    }
    EXPECT_EQ(headers, (QStringList{"Name", "Date", "Length", "Map", "Type", "Players", "Matchup", "Winner",
                                    "Version", "Size"}));

    // The cells of one replay, and the reason of the invalid file.
    m.setQuery("player:sheik");
    ASSERT_EQ(m.rowCount(), 1);
    EXPECT_EQ(m.filePath(0), lib.path("w3gjs__standard_130.w3g"));
    EXPECT_EQ(m.data(m.index(0, ReplayListModel::Name)).toString(), "w3gjs__standard_130.w3g");
    EXPECT_EQ(m.data(m.index(0, ReplayListModel::Length)).toString(), "32:56");
    EXPECT_EQ(m.data(m.index(0, ReplayListModel::Map)).toString(), "TwistedMeadows");
    EXPECT_EQ(m.data(m.index(0, ReplayListModel::Type)).toString(), "1v1 bnet");
    EXPECT_EQ(m.data(m.index(0, ReplayListModel::Players)).toString(), "sheik (UD) vs 123456789012345 (NE)");
    EXPECT_EQ(m.data(m.index(0, ReplayListModel::Matchup)).toString(), "UDvNE");
    EXPECT_EQ(m.data(m.index(0, ReplayListModel::Winner)).toString(), "123456789012345");
    EXPECT_EQ(m.data(m.index(0, ReplayListModel::Version)).toString(), "1.30");
    EXPECT_EQ(m.data(m.index(0, 0), ReplayListModel::PathRole).toString(), m.filePath(0));
    m.setQuery("");
    const int broken = m.rowOf(lib.folder + "/broken.w3g");
    ASSERT_GE(broken, 0);
    EXPECT_FALSE(m.data(m.index(broken, ReplayListModel::Players)).toString().isEmpty());
    EXPECT_TRUE(m.data(m.index(broken, ReplayListModel::Map)).toString().isEmpty());

    // Sorting by a number column orders by the number, both ways; a selection follows its row.
    const QPersistentModelIndex sheik(m.index(m.rowOf(lib.path("w3gjs__standard_130.w3g")), 0));
    m.sort(ReplayListModel::Length, Qt::AscendingOrder);
    uint32_t previous = 0;
    for (int r = 0; r < m.rowCount(); ++r) {
        const QString path = m.filePath(r);
        const uint32_t length = catalogue.find(path).length;
        EXPECT_GE(length, previous) << path.toStdString();
        previous = length;
    }
    EXPECT_EQ(m.filePath(sheik.row()), lib.path("w3gjs__standard_130.w3g"));
    m.sort(ReplayListModel::Size, Qt::DescendingOrder);
    EXPECT_GE(catalogue.find(m.filePath(0)).size, catalogue.find(m.filePath(m.rowCount() - 1)).size);
    EXPECT_EQ(m.filePath(sheik.row()), lib.path("w3gjs__standard_130.w3g"));
    m.sort(ReplayListModel::Name, Qt::AscendingOrder);
    QStringList names = column(m, ReplayListModel::Name);
    QStringList sortedNames = names;
    std::sort(sortedNames.begin(), sortedNames.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    EXPECT_EQ(names, sortedNames);
    // The sort order stays when the query changes.
    m.setQuery("race:ne");
    const QStringList neNames = column(m, ReplayListModel::Name);
    EXPECT_EQ(neNames.size(), 5);
    EXPECT_TRUE(std::is_sorted(neNames.begin(), neNames.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    }));

    // Hide duplicates keeps one copy of Lanyue's game.
    m.setQuery("Lanyue");
    EXPECT_EQ(m.rowCount(), 2);
    m.setHideDuplicates(true);
    EXPECT_EQ(m.rowCount(), 1);
}
