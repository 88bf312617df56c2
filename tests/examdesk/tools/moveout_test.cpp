#include "moveout_fixture.h"

#include "common/foundation/Funktionen_Low_Datei.h"
#include "platform/xbase/fault.h"
#include "support/run_context.h"

#include "../../platform/xbase/table_test_util.h"

#include <QDir>
#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace edk::tools;
using toolstest::kandidat;
using toolstest::Satz;

namespace
{

class MoveOut : public toolstest::MoveOutTest
{
};

// Tables written with the former separator (the character 127) are the candidate's as well:
// they move out under the names they carry, another contract number's stay.
TEST_F(MoveOut, TablesUnderTheFormerNameMoveOutToo)
{
    makeCandidates(standard());
    const auto alt = [this](const QString& part, const QString& name, const QString& avnr) {
        QString n = tab(part, name, avnr);
        return n.replace(QLatin1Char('@'), QChar(127));
    };
    const QString annaT1 = alt("1", "Anna", "123");
    const QString annaT2 = tab("2", "Anna", "123");
    const QString other = alt("2", "Anna", "1234");
    for (const QString& f : {annaT1, annaT2, other})
        makeTab(f);
    ASSERT_TRUE(run());

    const QString rel = QStringLiteral("2021WI/Tabellen/1_EnGeb/");
    for (const QString& f : {annaT1, annaT2}) {
        EXPECT_EQ(importstest::readAll(ziel() + rel + f), "Tabelle " + f.toUtf8());
        EXPECT_FALSE(QFile::exists(tabDir + f));
    }
    EXPECT_TRUE(QFile::exists(tabDir + other));
    EXPECT_FALSE(QFile::exists(ziel() + rel + other));
    const QString protokoll =
        edk::fromAnsi(importstest::readAll(ziel() + "Prot_TorvexAuslagern_Bestanden.txt"));
    EXPECT_TRUE(protokoll.contains("Es wurden 1 zugehörige Teil1-Tabellen ausgelagert."));
    EXPECT_TRUE(protokoll.contains("Es wurden 1 zugehörige Teil2-Tabellen ausgelagert."));
}

TEST_F(MoveOut, LinkedGroupsMoveWithTheirTablesAndMemo)
{
    makeCandidates(standard());
    const QString annaT1 =
        QStringLiteral("21WI1GP1_") + edk::groups::TABELLENSCHLUESSEL("Anna", "123") + ".TAB";
    const QString annaT2 = tab("2", "Anna", "123");
    const QString other = tab("2", "Anna", "1234"); // a longer contract number: not Anna/123's
    const QString empty = QStringLiteral("21WI1GP2_LEER.TAB");
    for (const QString& f : {annaT1, annaT2, other, empty})
        makeTab(f);
    ASSERT_TRUE(run());

    // The time-index rebuild packed the deleted record first: Fritz is record 6 from then on.
    EXPECT_EQ(column("PNR"), QStringList({"003", "004", "006"}));
    const QString neu = ziel() + "PRUEFUNG.DBF";
    EXPECT_EQ(column("PNR", neu), QStringList({"001", "002", "007"}));
    EXPECT_EQ(column("NOTIZ", neu), QStringList({"Notiz von Anna", "", ""}));
    EXPECT_EQ(column("WH", neu), QStringList({"21", "", ""}));
    EXPECT_EQ(importstest::readAll(neu).at(29), '\x02'); // OEM mark like the candidate table

    const QString rel = QStringLiteral("2021WI/Tabellen/1_EnGeb/");
    EXPECT_TRUE(QFile::exists(ziel() + rel + annaT2));
    EXPECT_FALSE(QFile::exists(tabDir + annaT2));
    EXPECT_TRUE(QFile::exists(tabDir + other));
    EXPECT_TRUE(QFile::exists(tabDir + empty));
    EXPECT_FALSE(QFile::exists(ziel() + rel + other));

    const QString protokoll =
        edk::fromAnsi(importstest::readAll(ziel() + "Prot_TorvexAuslagern_Bestanden.txt"));
    const QString expected =
        "Protokoll zur Auslagerung bestandenen Datensätze der Prüflingsdatenbank\r\n"
        "02.05.2024 Zeit:10:15:30\r\nZielordner: " +
        ziel() +
        "\r\nZiel-Datei:PRUEFUNG.DBF\r\n\r\n"
        "\r\nV**************V\r\n"
        "\r\nDer Datensatz >1< vom Prüfling Anna mit AVNr. 123(2021WI)(2021WI) WH >12 OK TInd > T-A"
        "                      < wurde kopiert, suche Tabellen\r\n"
        "Tabelle " +
        tabDir + annaT1 +
        " wurde kopiert und im Stammordner gelöscht\r\n"
        "Tabelle " +
        tabDir + annaT2 +
        " wurde kopiert und im Stammordner gelöscht\r\n"
        "2 Tabellen gefunden.\r\n"
        "\r\nDer Datensatz >2< vom Prüfling Anna mit AVNr. 123(2020SO)(2020SO)   TInd > T-A"
        "                      < wurde kopiert, suche Tabellen\r\n"
        "keine Tabellen gefunden.\r\n"
        "\r\n=**************=\r\n"
        "\r\nDer Datensatz >6< vom Prüfling Fritz mit AVNr. 77(      )(2021WI)  OK TInd > T-G"
        "                      < wurde kopiert, suche Tabellen\r\n"
        "keine Tabellen gefunden.\r\n"
        "\r\nEs wurden 3 Prüflings-Datensätze ausgelagert.\r\n"
        "Es wurden 1 zugehörige Teil1-Tabellen ausgelagert.\r\n"
        "Es wurden 1 zugehörige Teil2-Tabellen ausgelagert.\r\n";
    EXPECT_EQ(protokoll, expected);
    EXPECT_TRUE(ui->shown(QStringLiteral("Fertig"),
                          QStringLiteral("Es wurden 3 Prüflings-Datensätze ausgelagert.")));
    EXPECT_EQ(testsupport::context().settings().ImExportPath, basis + "/");
}

TEST_F(MoveOut, FailedCopyKeepsTheGroupAndTakesCopiesBack)
{
    makeCandidates(standard());
    const QString annaT2 = tab("2", "Anna", "123");
    makeTab(annaT2);
    toolstest::FaultEngine engine;
    engine.faults.failPutField = QStringLiteral("NOTIZ");
    ASSERT_TRUE(run());
    // Every group failed on its memo: everything is where it was, nothing in the new table.
    EXPECT_EQ(column("PNR"), QStringList({"001", "002", "003", "004", "006", "007"}));
    EXPECT_TRUE(column("PNR", ziel() + "PRUEFUNG.DBF").isEmpty());
    EXPECT_TRUE(QFile::exists(tabDir + annaT2));
    EXPECT_FALSE(QFile::exists(ziel() + "2021WI/Tabellen/1_EnGeb/" + annaT2));
    const QString protokoll =
        edk::fromAnsi(importstest::readAll(ziel() + "Prot_TorvexAuslagern_Bestanden.txt"));
    EXPECT_TRUE(protokoll.contains("bleiben in der Prüflingsdatenbank."))
        << protokoll.toStdString();
    EXPECT_TRUE(protokoll.contains("Es wurden 0 Prüflings-Datensätze ausgelagert."));
}

// Keeps a task table from leaving its folder for the object's life, as the file system does it:
// the immutable attribute for root (whom folder permissions do not stop), a read-only folder for
// anyone else (which keeps every table of the folder). `blocked` names the first table a
// move-out meets that cannot leave; empty when the file system refused the lock.
class Festgesetzt
{
  public:
    Festgesetzt(const QString& folder, const QString& file, const QString& firstInFolder)
    {
        if (::geteuid() == 0) {
            if (immutable(folder + file, true)) {
                file_ = folder + file;
                blocked = file;
            }
        } else if (::chmod(QFile::encodeName(folder).constData(), 0555) == 0) {
            folder_ = folder;
            blocked = firstInFolder;
        }
    }
    ~Festgesetzt()
    {
        if (!file_.isEmpty())
            immutable(file_, false);
        if (!folder_.isEmpty())
            ::chmod(QFile::encodeName(folder_).constData(), 0755);
    }
    Festgesetzt(const Festgesetzt&) = delete;
    Festgesetzt& operator=(const Festgesetzt&) = delete;
    QString blocked;

  private:
    static bool immutable(const QString& path, bool on)
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }
    QString file_, folder_;
};

// A task table that cannot be taken out of its folder keeps its whole group where it was: the
// records stay in the candidate table, every table of the group stays in its folder and none is
// left in the move-out folder; the box and the protocol name the table. Other groups move. The
// table is held once by the file system and once by a refused rename.
TEST_F(MoveOut, UndeletableTableKeepsItsGroupAndIsNamed)
{
    const QString annaT1 = tab("1", "Anna", "123");
    const QString annaT2 = tab("2", "Anna", "123");
    for (const bool dateisystem : {true, false}) {
        SCOPED_TRACE(dateisystem ? "file system" : "refused rename");
        makeCandidates(standard());
        for (const QString& f : {annaT1, annaT2})
            makeTab(f);
        QDir(basis).removeRecursively();
        QDir().mkpath(basis);
        ui->boxes.clear();
        QString blocked = annaT2;
        std::optional<Festgesetzt> lock;
        if (dateisystem) {
            lock.emplace(tabDir, annaT2, annaT1);
            blocked = lock->blocked;
            if (blocked.isEmpty())
                continue; // the file system keeps no file; the refused rename shows the rest
        } else {
            testsupport::context().renameFile = [this, annaT2](const QString& from,
                                                               const QString& to) {
                return from != tabDir + annaT2 && QFile::rename(from, to);
            };
        }
        ASSERT_TRUE(run());
        lock.reset();

        EXPECT_EQ(column("PNR"), QStringList({"001", "002", "003", "004", "006"}));
        EXPECT_EQ(column("PNR", ziel() + "PRUEFUNG.DBF"), QStringList({"007"}));
        const QString rel = QStringLiteral("2021WI/Tabellen/1_EnGeb/");
        for (const QString& f : {annaT1, annaT2}) {
            EXPECT_EQ(importstest::readAll(tabDir + f), "Tabelle " + f.toUtf8()) << f.toStdString();
            EXPECT_FALSE(QFile::exists(ziel() + rel + f)) << f.toStdString();
        }
        EXPECT_EQ(QDir(tabDir).entryList(QDir::Files).size(), 3); // nothing set aside is left
        const QString meldung = "Die Tabelle\r\n" + tabDir + blocked +
                                "\r\nvom Prüfling Anna\r\nkonnte im Stammordner nicht gelöscht "
                                "werden!";
        EXPECT_TRUE(ui->shown(QStringLiteral("Problem"), meldung))
            << ui->log().join("\n").toStdString();
        const QString protokoll =
            edk::fromAnsi(importstest::readAll(ziel() + "Prot_TorvexAuslagern_Bestanden.txt"));
        EXPECT_TRUE(protokoll.contains(meldung + "\r\nDie verbundenen Datensätze mit TInd > T-A"))
            << protokoll.toStdString();
        EXPECT_TRUE(protokoll.endsWith("Es wurden 1 Prüflings-Datensätze ausgelagert.\r\n"
                                       "Es wurden 0 zugehörige Teil1-Tabellen ausgelagert.\r\n"
                                       "Es wurden 0 zugehörige Teil2-Tabellen ausgelagert.\r\n"))
            << protokoll.toStdString();
    }
}

// A repeat in the same period names its first record's task table again: the table moves once,
// with the group, and is not lost.
TEST_F(MoveOut, TableOfTwoLinkedRecordsMovesOnce)
{
    makeCandidates(ginaMitWiederholung());
    const QString gina = tab("1", "Gina", "55");
    makeTab(gina);
    ASSERT_TRUE(run());
    EXPECT_TRUE(column("PNR").isEmpty());
    EXPECT_EQ(column("PNR", ziel() + "PRUEFUNG.DBF"), QStringList({"010", "011"}));
    EXPECT_FALSE(QFile::exists(tabDir + gina));
    EXPECT_EQ(importstest::readAll(ziel() + "2021WI/Tabellen/1_EnGeb/" + gina),
              "Tabelle " + gina.toUtf8());
    EXPECT_TRUE(ui->shown(QStringLiteral("Fertig"),
                          QStringLiteral("Es wurden 2 Prüflings-Datensätze ausgelagert.\r\n"
                                         "Es wurden 1 zugehörige Teil1-Tabellen ausgelagert.")))
        << ui->log().join("\n").toStdString();
}

// A protocol that cannot be written is told once, by the write's own box naming it; the move-out
// itself is done and says so.
TEST_F(MoveOut, AProtocolThatCannotBeWrittenIsToldOnce)
{
    makeCandidates(ginaMitWiederholung());
    const QString protokoll = ziel() + "Prot_TorvexAuslagern_Bestanden.txt";
    ASSERT_TRUE(QDir().mkpath(protokoll)); // a folder holds its name
    ASSERT_TRUE(run());
    QStringList fehler;
    for (const ui::ShownBox& b : ui->boxes)
        if (b.caption == "Fehler" || b.caption == "Problem")
            fehler << b.text;
    ASSERT_EQ(fehler.size(), 1) << ui->log().join("\n").toStdString();
    EXPECT_TRUE(fehler[0].contains(protokoll)) << fehler[0].toStdString();
    EXPECT_TRUE(ui->shown("Fertig", "Es wurden 2 Prüflings-Datensätze ausgelagert."))
        << ui->log().join("\n").toStdString();
    EXPECT_EQ(column("PNR", ziel() + "PRUEFUNG.DBF"), QStringList({"010", "011"}));
}

TEST_F(MoveOut, RefusalsChangeNothing)
{
    makeCandidates(standard());
    EXPECT_FALSE(auslagern(testsupport::context(), groups, nullptr, {2022, false, false, false, ""},
                           abbruch));
    EXPECT_TRUE(ui->shown(QStringLiteral("Das geht nicht !"),
                          QStringLiteral("Die letzten 2 Jahre können hier nicht ausgelagert werden!"
                                         "Wählen Sie einen Zeitraum unter >2022")));
    ui->replies = {ui::Reply::No};
    EXPECT_FALSE(auslagern(testsupport::context(), groups, nullptr, {2021, true, false, false, ""},
                           abbruch));
    ui->replies = {ui::Reply::Yes};
    EXPECT_FALSE(auslagern(testsupport::context(), groups, nullptr, {2021, true, false, false, ""},
                           abbruch)); // no folder chosen
    EXPECT_TRUE(ui->shown(QStringLiteral("Problem"),
                          QStringLiteral("kein gültiges Unterverzeichnis gewählt, Abbruch")));
    toolstest::FaultEngine engine;
    engine.faults.failCreate = true;
    EXPECT_FALSE(run());
    EXPECT_TRUE(ui->shown(QStringLiteral("Problem"),
                          QStringLiteral("Die Datei konnte nicht erzeugt werden !")));
    EXPECT_EQ(column("PNR").size(),
              6); // the deleted record was packed by the index rebuild only
}

} // namespace

namespace
{

using Haken = table_test::ScopedFaultHook;

std::string lokal(const QString& p)
{
    return QFile::encodeName(p).toStdString();
}

} // namespace

// The move-out's order on the disk: each copy (its bytes, its name, the folders made for it up
// to the move-out folder) and the run's record that it is to be finished (written once the new
// table is closed) are on the disk before the original of a moved table goes.
TEST_F(MoveOut, CopiesFoldersAndTheNewTableAreOnTheDiskBeforeAnOriginalGoes)
{
    makeCandidates(standard());
    const QString annaT1 = tab("1", "Anna", "123");
    const QString annaT2 = tab("2", "Anna", "123");
    for (const QString& f : {annaT1, annaT2})
        makeTab(f);
    std::vector<std::string> steps;
    {
        Haken h([&](std::string_view s) {
            steps.emplace_back(s);
            return false;
        });
        ASSERT_TRUE(run());
    }
    const auto at = [&](const QString& step) {
        const auto it = std::find(steps.begin(), steps.end(), lokal(step));
        return it == steps.end() ? -1 : int(it - steps.begin());
    };
    const QString rel = QStringLiteral("2021WI/Tabellen/1_EnGeb/");
    // The record is written twice: when the run begins and when it is to be finished.
    const std::string journal = lokal("replace.rename:" + dp + "AUSLAGERUNG.LAUF");
    ASSERT_EQ(std::count(steps.begin(), steps.end(), journal), 2);
    const int neueTabelle =
        int(std::find(steps.rbegin(), steps.rend(), journal).base() - steps.begin() - 1);
    for (const QString& f : {annaT1, annaT2}) {
        SCOPED_TRACE(f.toStdString());
        const int weg = at("moveout.remove:" + tabDir + f + ".AUS~");
        ASSERT_GE(weg, 0);
        const int kopie = at("copy.sync:" + ziel() + rel + "~" + f + ".tmp");
        const int name = at("copy.rename:" + ziel() + rel + f);
        ASSERT_GE(kopie, 0);
        ASSERT_GT(name, kopie);
        EXPECT_EQ(steps.at(size_t(name) + 1), lokal("swap.sync:" + ziel() + rel.chopped(1)));
        EXPECT_LT(name + 1, weg);
        EXPECT_LT(neueTabelle, weg);
        // Each folder made for the copy is a name in the folder above it, on the disk first.
        for (const QString& ordner :
             {basis, ziel().chopped(1), ziel() + "2021WI", ziel() + "2021WI/Tabellen"}) {
            const int sync = at("swap.sync:" + ordner);
            EXPECT_GE(sync, 0) << ordner.toStdString();
            EXPECT_LT(sync, weg) << ordner.toStdString();
        }
    }
    EXPECT_EQ(QDir(tabDir).entryList({"*.AUS~"}, QDir::Files).size(), 0);
}

// A step that fails before an original goes keeps the group with its tables and takes the
// copies back; a copy that cannot be taken back, or an original that cannot go after its copy
// is on the disk, is named in the protocol.
TEST_F(MoveOut, EachFailingStepKeepsEveryTableAtLeastOnceAndIsNamed)
{
    const QString annaT1 = tab("1", "Anna", "123");
    const QString rel = QStringLiteral("2021WI/Tabellen/1_EnGeb/");
    struct Fall {
        const char* name;
        std::vector<QString> fails;
        bool neueScheitert; // the new table's close cannot write what waited for it
        bool moved;         // Anna's group left the candidate table
        bool originalBleibt, kopieBleibt;
        QString meldung; // in the protocol
    };
    const Fall faelle[] = {
        {"the copy cannot be brought to the disk",
         {"copy.sync:{ziel}{rel}~{t1}.tmp"},
         false,
         false,
         true,
         false,
         "konnte nicht kopiert werden!"},
        {"the new table cannot be brought to the disk",
         {},
         true,
         false,
         true,
         false,
         "ist zurückgenommen"},
        {"the new table cannot be brought to the disk, nor the copy taken back",
         {"moveout.remove:{ziel}{rel}{t1}"},
         true,
         false,
         true,
         true,
         "Die Kopie "},
        {"the record that the run is to be finished cannot be written",
         {"replace.sync:{dp}~AUSLAGERUNG.LAUF.tmp#2"},
         false,
         false,
         true,
         false,
         "ist zurückgenommen"},
        {"the set-aside original cannot go",
         {"moveout.remove:{tab}{t1}.AUS~"},
         false,
         true,
         true,
         true,
         "konnte im Stammordner nicht gelöscht werden: "},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        makeCandidates(standard());
        for (const QString& n : QDir(tabDir).entryList({"*.TAB", "*.AUS~"}, QDir::Files))
            QFile::remove(tabDir + n);
        makeTab(annaT1);
        QDir(basis).removeRecursively();
        QDir().mkpath(basis);
        QFile::remove(dp + "AUSLAGERUNG.LAUF"); // left for the next start by the case before
        ui->boxes.clear();
        // A step named with "#n" fails the n-th time it comes.
        std::map<std::string, int> fails;
        for (QString s : f.fails) {
            s.replace("{ziel}", ziel())
                .replace("{rel}", rel)
                .replace("{t1}", annaT1)
                .replace("{tab}", tabDir)
                .replace("{dp}", dp);
            const qsizetype mal = s.indexOf('#');
            fails[lokal(s.left(mal))] = mal < 0 ? 1 : s.mid(mal + 1).toInt();
        }
        std::optional<toolstest::FaultEngine> engine;
        if (f.neueScheitert) {
            engine.emplace();
            engine->faults.failExclusiveClose = ziel() + "PRUEFUNG.DBF";
        }
        {
            std::map<std::string, int> gesehen;
            Haken h([&](std::string_view s) {
                const auto it = fails.find(std::string(s));
                return it != fails.end() && ++gesehen[it->first] == it->second;
            });
            (void)run();
        }
        engine.reset();
        EXPECT_EQ(column("PNR").contains("001"), !f.moved);
        const QByteArray inhalt = "Tabelle " + annaT1.toUtf8();
        const bool original = importstest::readAll(tabDir + annaT1) == inhalt ||
                              importstest::readAll(tabDir + annaT1 + ".AUS~") == inhalt;
        const bool kopie = importstest::readAll(ziel() + rel + annaT1) == inhalt;
        EXPECT_EQ(original, f.originalBleibt);
        EXPECT_EQ(kopie, f.kopieBleibt);
        EXPECT_TRUE(original || kopie) << "the table is lost";
        const QString protokoll =
            edk::fromAnsi(importstest::readAll(ziel() + "Prot_TorvexAuslagern_Bestanden.txt"));
        EXPECT_TRUE(protokoll.contains(f.meldung)) << protokoll.toStdString();
    }
}

// A table a move-out cut off by a power cut left set aside goes back under its own name at the
// next move-out, and moves out with its record.
TEST_F(MoveOut, ATableLeftSetAsideByACutOffRunIsPutBackAndMovesWithItsRecord)
{
    makeCandidates(standard());
    const QString annaT1 = tab("1", "Anna", "123");
    importstest::writeAll(tabDir + annaT1 + ".AUS~", "Tabelle " + annaT1.toUtf8());
    ASSERT_TRUE(run());
    const QString rel = QStringLiteral("2021WI/Tabellen/1_EnGeb/");
    EXPECT_EQ(importstest::readAll(ziel() + rel + annaT1), "Tabelle " + annaT1.toUtf8());
    EXPECT_FALSE(QFile::exists(tabDir + annaT1));
    EXPECT_FALSE(QFile::exists(tabDir + annaT1 + ".AUS~"));
}
