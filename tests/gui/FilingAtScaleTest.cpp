// The rename command on a large selection and the catalogue behind the window: the question comes
// before any replay is parsed on the window's thread, filing runs behind a progress dialog whose
// Cancel leaves each file filed or untouched, and the catalogue follows filing and the auto-save.
#include "Catalogue.h"
#include "Naming.h"
#include "Scan.h"
#include "UiTestEnv.h"
#include "Wc3Main.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <unistd.h>

namespace {

constexpr int kSelection = 200;

// kSelection hard links of the corpus replays in folder (copies where links cannot be made).
QStringList linkCorpus(const QString& folder) {
    const QDir corpus(uitest::corpusDir() + QStringLiteral("/replays"));
    const QStringList names = corpus.entryList({QStringLiteral("*.w3g")}, QDir::Files, QDir::Name);
    QStringList paths;
    for (int i = 0; i < kSelection && !names.isEmpty(); ++i) {
        const QString from = corpus.filePath(names[i % names.size()]);
        const QString to =
            folder + QStringLiteral("/%1_%2").arg(i, 3, 10, QLatin1Char('0')).arg(names[i % names.size()]);
        if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0 &&
            !QFile::copy(from, to)) {
            return {};
        }
        paths << to;
    }
    return paths;
}

QSet<QString> everyFile(const QString& folder) {
    QSet<QString> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files.insert(it.next());
    }
    return files;
}

QSet<QString> cataloguePaths() {
    QSet<QString> paths;
    library::Catalogue catalogue;
    for (const library::ReplayFacts& f : catalogue.all()) {
        paths.insert(f.path);
    }
    return paths;
}

QSet<QString> replayFilesBelow(const QString& folder) {
    const QStringList files = library::listLibraryFiles({folder});
    return QSet<QString>(files.begin(), files.end());
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class FilingAtScaleTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void largeSelectionIsAskedAtOnceAndCancelledHalfway();
    void catalogueFollowsTheAutoSave();
};

void FilingAtScaleTest::largeSelectionIsAskedAtOnceAndCancelledHalfway() {
    uitest::Env env;
    QVERIFY(env.ok());
    const QStringList paths = linkCorpus(env.replayFolder());
    QCOMPARE(paths.size(), kSelection);
    QHash<QString, QByteArray> bytes;
    for (const QString& p : paths) {
        bytes.insert(p, readAll(p));
    }
    {
        // The library as a scan left it: a row for each replay.
        library::Catalogue catalogue;
        library::ScanOptions o;
        o.folders = {env.replayFolder()};
        o.threads = 2;
        o.quickFirst = false;
        library::scan(catalogue, o);
        QCOMPARE(catalogue.count(), kSelection);
    }
    TFormMain w;
    w.show();
    QVERIFY(uitest::waitForFiles(w, kSelection));
    QVERIFY(uitest::selectFiles(w, paths));
    QSignalSpy catalogueChanged(&w, &TFormMain::catalogueChanged);

    // The question is up before the window's thread parsed a single replay; its details fill in
    // behind it.
    const int parsesBefore = naming::parsesOnThisThread();
    int parsesAtQuestion = -1;
    QString question;
    QString detailsAtQuestion;
    uitest::ModalAnswerer answer([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        parsesAtQuestion = naming::parsesOnThisThread() - parsesBefore;
        question = box->text();
        detailsAtQuestion = box->detailedText();
        box->button(QMessageBox::Ok)->click();
    });
    w.ToolButton1Click();
    QVERIFY(answer.answered());
    QCOMPARE(parsesAtQuestion, 0);
    QCOMPARE(question, QStringLiteral("Rename %1 selected replay(s) ?").arg(kSelection));
    QVERIFY(!detailsAtQuestion.isEmpty());

    // Filing runs behind a progress dialog; the window's thread is free, so the dialog counts and
    // its Cancel is heard halfway.
    QVERIFY(TFormMainTest::RenameBusy(w));
    auto* progress = w.findChild<QProgressDialog*>(QStringLiteral("RenameProgress"));
    QVERIFY(progress);
    QCOMPARE(progress->maximum(), kSelection);
    QTRY_VERIFY_WITH_TIMEOUT(progress->isVisible() && progress->value() >= 20, 60000);
    QVERIFY(progress->labelText().contains(QStringLiteral(" of %1").arg(kSelection)));
    auto* cancel = progress->findChild<QPushButton*>();
    QVERIFY(cancel);
    cancel->click();
    QTRY_VERIFY_WITH_TIMEOUT(!TFormMainTest::RenameBusy(w), 60000);
    QVERIFY(!w.findChild<QProgressDialog*>(QStringLiteral("RenameProgress")) || !progress->isVisible());

    // Each file stands where it stood, untouched, or was filed whole below the replay folder.
    int stayed = 0;
    QSet<QString> filed;
    const QSet<QString> onDisk = everyFile(env.replayFolder());
    for (const QString& f : onDisk) {
        if (QFileInfo(f).absolutePath() == env.replayFolder()) {
            QVERIFY2(bytes.contains(f), qPrintable(f));
            QCOMPARE(readAll(f), bytes[f]);
            ++stayed;
        } else {
            filed.insert(f);
        }
    }
    QCOMPARE(stayed + filed.size(), kSelection);
    QVERIFY2(!filed.isEmpty() && stayed > 0, qPrintable(QString::number(stayed)));
    QMultiHash<QByteArray, int> contents; // every filed file is one of the originals, whole
    for (const QString& p : paths) {
        contents.insert(bytes[p], 0);
    }
    for (const QString& f : filed) {
        QVERIFY2(contents.contains(readAll(f)), qPrintable(f));
        QVERIFY(f.endsWith(QStringLiteral(".w3g")));
    }
    QCOMPARE(w.statusText(), QStringLiteral(" %1 replays renamed.").arg(filed.size()));

    // The catalogue followed each move: its rows are the files on disk, without a rescan.
    QCOMPARE(cataloguePaths(), replayFilesBelow(env.replayFolder()));
    QVERIFY(catalogueChanged.count() >= 1);
}

void FilingAtScaleTest::catalogueFollowsTheAutoSave() {
    uitest::Env env;
    QVERIFY(env.ok());
    const QString old = env.addCorpusReplay(QStringLiteral("w3gjs__standard_130.w3g"));
    QVERIFY(!old.isEmpty());
    {
        library::Catalogue catalogue;
        library::ScanOptions o;
        o.folders = {env.replayFolder()};
        library::scan(catalogue, o);
        QCOMPARE(catalogue.count(), 1);
    }
    TFormMain w;
    QVERIFY(TFormMainTest::DirChangeThread(w));
    QSignalSpy catalogueChanged(&w, &TFormMain::catalogueChanged);
    const QString staged = env.root() + QStringLiteral("/staged.tmp");
    QVERIFY(QFile::copy(uitest::corpusDir() + QStringLiteral("/replays/w3gjs__twistedmeadows.w3g"), staged));
    QVERIFY(QFile::rename(staged, env.replayFolder() + QStringLiteral("/LastReplay.w3g")));
    QTRY_VERIFY_WITH_TIMEOUT(w.statusText().startsWith(QStringLiteral(" Saved LastReplay.w3g to ")), 10000);
    const QString filed = env.replayFolder() + QLatin1Char('/') +
                          w.statusText().mid(QStringLiteral(" Saved LastReplay.w3g to ").size());
    QVERIFY(QFile::exists(filed));
    QTRY_VERIFY_WITH_TIMEOUT(catalogueChanged.count() >= 1, 10000);
    library::Catalogue catalogue;
    const library::ReplayFacts row = catalogue.find(filed);
    QVERIFY(row.valid);
    QVERIFY(row.fullRead);
    QCOMPARE(row.path, filed);
    // The row the scan wrote and the filed replay's.
    QCOMPARE(cataloguePaths(), QSet<QString>({old, filed}));
}

QTEST_MAIN(FilingAtScaleTest)
#include "FilingAtScaleTest.moc"
