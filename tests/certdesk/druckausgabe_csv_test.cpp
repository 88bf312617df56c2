// The CSV tables of the print run, read back with Python's csv module in Windows-1252.
#include "certdesk/Druckausgabe_CSV.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "druckausgabe_fixture.h"
#include "platform/wordproc/docx_peers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cerrno>
#include <sys/stat.h>

using namespace docs;
using edk::certdesk::FormularArt;

namespace
{
// Rows of a CSV file as Python's csv module reads it (";" separated, cp1252).
QJsonArray pythonRows(const QString& file)
{
    const QString script =
        QStringLiteral("import csv,json,sys\n"
                       "raw=open(sys.argv[1],'rb').read()\n"
                       "assert b'\\n' not in raw.replace(b'\\r\\n', b''), 'bare LF'\n"
                       "rows=list(csv.reader(raw.decode('cp1252').splitlines(), delimiter=';'))\n"
                       "print(json.dumps(rows))\n");
    return peers::pythonJson(script, {file}).array();
}

std::vector<edk::Matrixzeile> matrix(int rows)
{
    std::vector<edk::Matrixzeile> m(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 16; ++c)
            m[static_cast<size_t>(r)][static_cast<size_t>(c)] =
                QStringLiteral("r%1c%2").arg(r + 1).arg(c + 1);
    m[0][0] = QStringLiteral("Prüfung \"A\"; Teil");
    m[0][13] = QStringLiteral(" ");
    m[1][0] = QStringLiteral("Teil 2 ");    // a matrix title with its trailing blank
    m[1][1] = QStringLiteral("43,7142861"); // a number with more than two decimals
    return m;
}
} // namespace

class DocsCsv : public DocsFixture
{
  public:
    Fenster w;
    uint32_t pruefling(const QString& name, const QString& wh)
    {
        return kandidat({{"NAME", name},
                         {"PP_G", "50"},
                         {"PP", "50"},
                         {"JAHR_G", "2024SO"},
                         {"JAHR", "2023SO"},
                         {"AVNR", "4711"},
                         {"WH", wh},
                         {"PGRP_G", "1"}});
    }
};

// The result table is a result of the board: it is written into the data path's folder of the
// period (made when missing), not the temp path that the end of the program clears, and the
// "Fertig" box says where it lies before it is opened.
TEST_F(DocsCsv, TheTableIsKeptInThePeriodFolderAndTheBoxSaysWhere)
{
    w.art = FormularArt::TabelleCsv;
    w.matrix = matrix(13);
    w.liste_aus({pruefling(QStringLiteral("Anna"), QString())});
    edk::certdesk::Laufeinstellungen e = einstellungen();
    ASSERT_FALSE(QFileInfo::exists(dp + QStringLiteral("2024SO")));
    edk::certdesk::FORMULARDRUCK(w, e);
    ASSERT_EQ(w.geoeffnet.size(), 1) << ui->log().join("\n").toStdString();
    const QString tabelle = w.geoeffnet.first();
    EXPECT_EQ(QFileInfo(tabelle).absolutePath(), QDir::cleanPath(dp + QStringLiteral("2024SO")));
    EXPECT_TRUE(QDir(e.tempPfad).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(ui->shown(QStringLiteral("Fertig"), QStringLiteral("Gespeichert unter:\r\n") +
                                                        QDir::toNativeSeparators(tabelle)))
        << ui->log().join("\n").toStdString();
    for (const ui::ShownBox& b : ui->boxes)
        EXPECT_FALSE(b.text.contains(QStringLiteral("öffnet sich"))) << b.text.toStdString();
    EXPECT_EQ(edk::certdesk::ergebnisOrdner(QStringLiteral("/d/"), QStringLiteral("2024WI")),
              QStringLiteral("/d/2024WI/"));
    EXPECT_EQ(edk::certdesk::ergebnisOrdner(QStringLiteral("/d"), QStringLiteral("../x")),
              QStringLiteral("/d/"));
}

// A result table that cannot be laid down (a plain file holds the period folder's name) or whose
// rows cannot be written (the full device takes the place of the table's working file) is told
// once, by one box naming the place and why; no "Fertig", nothing opened, nothing half-written
// left, and the device is as it was.
TEST_F(DocsCsv, ATableThatCannotBeWrittenIsToldOnce)
{
    enum class Bruch { OrdnerIstDatei, ZeileOhnePlatz };
    struct Case {
        FormularArt art;
        Bruch bruch;
    };
    const Case cases[] = {{FormularArt::TabelleCsv, Bruch::OrdnerIstDatei},
                          {FormularArt::TabelleEscape, Bruch::OrdnerIstDatei},
                          {FormularArt::TabelleCsv, Bruch::ZeileOhnePlatz},
                          {FormularArt::TabelleEscape, Bruch::ZeileOhnePlatz}};
    struct stat voll {
    };
    ASSERT_EQ(::stat("/dev/full", &voll), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.art) * 10 + static_cast<int>(c.bruch));
        bereite();
        w.geoeffnet.clear();
        w.art = c.art;
        w.matrix = matrix(13);
        w.liste_aus({pruefling(QStringLiteral("Anna"), QString()),
                     pruefling(QStringLiteral("Bert"), QString())});
        edk::certdesk::Laufeinstellungen e = einstellungen();
        const QString ordner = dp + QStringLiteral("2024SO");
        QDir(ordner).removeRecursively();
        QString grund;
        w.vorDerMatrix = nullptr;
        if (c.bruch == Bruch::OrdnerIstDatei) {
            QFile sperre(ordner);
            ASSERT_TRUE(sperre.open(QIODevice::WriteOnly));
        } else {
            // The disk fills up once the table is made: the full device takes its place.
            w.vorDerMatrix = [&] {
                const QFileInfoList da = QDir(ordner).entryInfoList(QDir::Files);
                ASSERT_EQ(da.size(), 1);
                if (da.first().isSymLink())
                    return;
                ASSERT_TRUE(QFile::remove(da.first().filePath()));
                ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), da.first().filePath()));
            };
            grund = edk::dosFehlerText(edk::dosFehlerAusErrno(ENOSPC));
        }
        ui->boxes.clear();
        edk::certdesk::FORMULARDRUCK(w, e);
        QStringList fehler;
        for (const ui::ShownBox& b : ui->boxes)
            if (b.kind == ui::Kind::Error || b.caption.contains(QStringLiteral("Fehler")))
                fehler << b.text;
        ASSERT_EQ(fehler.size(), 1) << ui->log().join("\n").toStdString();
        EXPECT_TRUE(fehler[0].contains(QDir::toNativeSeparators(ordner)))
            << fehler[0].toStdString();
        EXPECT_TRUE(fehler[0].contains(grund)) << fehler[0].toStdString();
        EXPECT_FALSE(ui->shown(QStringLiteral("Fertig"))) << ui->log().join("\n").toStdString();
        EXPECT_TRUE(w.geoeffnet.isEmpty());
        if (c.bruch == Bruch::OrdnerIstDatei) {
            EXPECT_TRUE(QFileInfo(ordner).isFile()); // nothing was made in its place
            QFile::remove(ordner);
        } else {
            EXPECT_EQ(QDir(ordner).entryList(QDir::AllEntries | QDir::System | QDir::Hidden |
                                             QDir::NoDotAndDotDot),
                      QStringList());
            QDir(ordner).removeRecursively();
        }
        struct stat danach {
        };
        ASSERT_EQ(::stat("/dev/full", &danach), 0);
        EXPECT_EQ(danach.st_mode, voll.st_mode);
        EXPECT_EQ(danach.st_uid, voll.st_uid);
        EXPECT_EQ(danach.st_rdev, voll.st_rdev);
    }
    w.vorDerMatrix = nullptr;
}

TEST_F(DocsCsv, BothTablesForBothParts)
{
    struct Case {
        FormularArt art;
        bool teil2;
        int zeilenProKandidat; // matrix lines in the file per candidate
    };
    const Case cases[] = {{FormularArt::TabelleCsv, false, 11},
                          {FormularArt::TabelleCsv, true, 13},
                          {FormularArt::TabelleEscape, false, 11},
                          {FormularArt::TabelleEscape, true, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.art) * 10 + c.teil2);
        bereite();
        w.geoeffnet.clear();
        w.art = c.art;
        w.teil2 = c.teil2;
        w.matrix = matrix(c.teil2 ? 13 : 11);
        w.liste_aus({pruefling(QStringLiteral("Müller; Jörg"), QString()),
                     pruefling(QStringLiteral("=SUMME(1)"), QStringLiteral("21"))});
        edk::certdesk::Laufeinstellungen e = einstellungen();
        testsupport::context().setTempFolder(e.tempPfad);
        edk::certdesk::FORMULARDRUCK(w, e);
        ASSERT_EQ(w.geoeffnet.size(), 1) << ui->log().join("\n").toStdString();
        const QString file = w.geoeffnet.first();
        EXPECT_TRUE(QFileInfo(file).fileName().startsWith(QLatin1String("Prot_AusgabeMatrix_")));
        // kept beside the period's data of the data path
        EXPECT_EQ(QFileInfo(file).absolutePath(), QDir::cleanPath(dp + w.zeit));
        const QJsonArray rows = pythonRows(file);
        const QString period = c.teil2 ? QStringLiteral("2024SO") : QStringLiteral("2023SO");
        if (c.art == FormularArt::TabelleCsv) {
            // 2 heading lines, 2 column-number lines, the rows, 1 empty line.
            ASSERT_EQ(rows.size(), 2 * (c.zeilenProKandidat + 5));
            EXPECT_EQ(rows[0].toArray(),
                      QJsonArray({"", "4711", "Müller; Jörg", period, "VO2021", ""}));
            // Headings, column numbers and rows have the same fields; each cell stands under
            // its heading.
            const QJsonArray kopf = rows[1].toArray();
            ASSERT_EQ(kopf.size(), 18);
            for (int r = 2; r < c.zeilenProKandidat + 4; ++r)
                EXPECT_EQ(rows[r].toArray().size(), 18) << r;
            EXPECT_EQ(kopf[1].toString(), "Anforderung");
            EXPECT_EQ(kopf[16].toString(), "Wicht");
            EXPECT_EQ(rows[2].toArray()[16].toString(), "16");
            EXPECT_EQ(rows[5].toArray()[16].toString(), "r3c16");
            const QJsonArray first = rows[3].toArray();
            EXPECT_EQ(first[0].toString(), "1");
            EXPECT_EQ(first[1].toString(), "Prüfung \"A\"; Teil");
            // The field rule of both programs: trimmed, two decimals at most, formulas defused.
            EXPECT_EQ(first[14].toString(), "");
            EXPECT_EQ(first[17].toString(), "1");
            EXPECT_EQ(rows[4].toArray()[1].toString(), "Teil 2");
            EXPECT_EQ(rows[4].toArray()[2].toString(), "43,71");
            const int second = c.zeilenProKandidat + 5;
            EXPECT_EQ(rows[second].toArray()[2].toString(), "'=SUMME(1)");
            EXPECT_EQ(rows[second].toArray()[5].toString(), "1.Wiederholung T2");
        } else {
            ASSERT_EQ(rows.size(), 2 * (c.zeilenProKandidat + 2));
            // A name holding the separator stays one field.
            EXPECT_EQ(rows[0].toArray(),
                      QJsonArray({"Müller; Jörg", period, "VO2021", "", "AV-NR. 4711"}));
            EXPECT_EQ(rows[1].toArray(),
                      QJsonArray({"Anforderung", "Prüfer1", "Prüfer2", "Prüfer3", ""}));
            for (int r = 2; r < c.zeilenProKandidat + 2; ++r)
                EXPECT_EQ(rows[r].toArray().size(), 5) << r;
            EXPECT_EQ(rows[3].toArray()[0].toString(), "Teil 2");
            EXPECT_EQ(rows[3].toArray()[1].toString(), "43,71");
            const int second = c.zeilenProKandidat + 2;
            EXPECT_EQ(rows[second].toArray()[0].toString(), "'=SUMME(1)");
            EXPECT_EQ(rows[second].toArray()[3].toString(), "1.Wdhlg T2");
            // Teil 2 leaves rows 9 to 13 out.
            EXPECT_EQ(rows[second - 1].toArray()[0].toString(),
                      QStringLiteral("r%1c1").arg(c.zeilenProKandidat));
        }
    }
}

TEST_F(DocsCsv, NamesAreNeverReusedAndAnEmptyRunStillOpensTheFile)
{
    const QDateTime t(QDate(2024, 7, 1), QTime(9, 5, 7));
    const QString tmp = einstellungen().tempPfad;
    const QString a = edk::certdesk::csvDateiname(tmp, t);
    EXPECT_EQ(QFileInfo(a).fileName(), "Prot_AusgabeMatrix_20240701_09_05_07.csv");
    QFile f(a);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("erster Lauf");
    f.close();
    EXPECT_EQ(QFileInfo(edk::certdesk::csvDateiname(tmp, t)).fileName(),
              "Prot_AusgabeMatrix_20240701_09_05_07_2.csv");

    w.art = FormularArt::TabelleCsv;
    w.nurAuswahl = true;
    w.auswahl = {false};
    w.liste_aus({pruefling(QStringLiteral("X"), QString())});
    edk::certdesk::FORMULARDRUCK(w, einstellungen());
    ASSERT_EQ(w.geoeffnet.size(), 1);
    EXPECT_EQ(QFileInfo(w.geoeffnet.first()).size(), 0);
    EXPECT_FALSE(ui->shown(QStringLiteral("Fertig")));
}

// A stored name with a control character never goes into the table another program reads: the
// candidate is named in a box with the character's code; the others are written.
TEST_F(DocsCsv, AStoredControlCharacterIsNamedNotWritten)
{
    w.art = FormularArt::TabelleCsv;
    w.matrix = matrix(13);
    w.liste_aus({pruefling(QStringLiteral("Anna"), QString()),
                 pruefling(QStringLiteral("Stella") + QChar(0x01), QString())});
    edk::certdesk::Laufeinstellungen e = einstellungen();
    edk::certdesk::FORMULARDRUCK(w, e);
    ASSERT_EQ(w.geoeffnet.size(), 1) << ui->log().join("\n").toStdString();
    EXPECT_TRUE(ui->shown(QStringLiteral("Formulardruck"),
                          QStringLiteral("Stella[0x01]: Feld NAME: Steuerzeichen (Zeichen 0x01) im "
                                         "gespeicherten Wert >Stella[0x01]<")))
        << ui->log().join("\n").toStdString();
    QFile f(w.geoeffnet.first());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.contains("Anna"));
    EXPECT_FALSE(bytes.contains("Stella"));
}
