// The CSV import window driven offscreen: file choice, the offered mapping file, linking by
// double-click, the run through the preview, the last protocol, closing, the menu command and a
// screenshot for review.
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/RunContext.h"
#include "csv_fixture.h"
#include "examdesk/imports/Window_IN_CSV.h"

#include <QImage>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <map>

#include "ui_CSVIn_wnd.h"
#include "ui_Import_wnd.h"

using namespace edk::imports;
using namespace importstest;

namespace
{

class ImportsCsvWindow : public ImportsTest
{
  protected:
    void SetUp() override
    {
        ImportsTest::SetUp();
        makePruefung({{{"AVNR", "1"}, {"NAME", "Alt"}}});
        zeitraumOrdner(dp);
    }

    // Sets the window up, shows it and reads `csv`.
    void zeigenUndLesen(CSVIN_WND& w, const QString& csv)
    {
        w.modell().pruefVerzoegerung = 0;
        ASSERT_TRUE(w.SETUP());
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        ui->paths = {csv};
        w.PSHDATEI();
    }

    // Sets the window up and reads `csv`, declining the offered mapping file.
    void lesen(CSVIN_WND& w, const QString& csv)
    {
        w.modell().pruefVerzoegerung = 0;
        ASSERT_TRUE(w.SETUP());
        ui->paths = {csv, QString()};
        w.PSHDATEI();
    }

    // What the run's preview showed: its notes and whether "Ausführen" was open.
    struct Vorschau {
        QString hinweise;
        bool ausfuehrbar = false;
    };
    // The run's preview is read into `v` after `markieren` marked its rows (none given: as the
    // preview opens); it runs when "Ausführen" is open, else it is cancelled.
    void vorschauLesen(Vorschau& v, std::function<void(IMPORT_WND&)> markieren = {})
    {
        ui->dialogHandlers.push_back([&v, markieren = std::move(markieren)](QDialog& d) {
            auto& p = static_cast<IMPORT_WND&>(d);
            p.timerTick();
            v.hinweise = p.form().MLE1->toPlainText();
            if (markieren)
                markieren(p);
            v.ausfuehrbar = p.form().PSHOK->isEnabled();
            if (!v.ausfuehrbar) {
                p.PSHCANCEL();
                return p.result();
            }
            p.PSHOK();
            return p.result();
        });
    }

    // The run's preview keeps every row.
    void vorschauBehaeltAlle()
    {
        ui->dialogHandlers.push_back([](QDialog& d) {
            auto& p = static_cast<IMPORT_WND&>(d);
            p.timerTick();
            p.form().LISTVIEW1->selectAll();
            p.PSHOK();
            return p.result();
        });
    }

    static void doppelklick(QTreeWidget* lv, int zeile)
    {
        QTreeWidgetItem* it = lv->topLevelItem(zeile);
        lv->setCurrentItem(it);
        lv->scrollToItem(it);
        const QRect r = lv->visualItemRect(it);
        QTest::mouseDClick(lv->viewport(), Qt::LeftButton, {}, r.center());
    }
};

TEST_F(ImportsCsvWindow, ReadLinkRunAndClose)
{
    const QString csv = aus + "Pruefung_2024WI_T1.csv";
    pyCsv(csv, {{"AVNR", "X", "NAME", "STRASSE", "PLZ", "ORT"},
                {"2", "-", "Neu", "Weg", "12345", "Stadt"},
                {"3", "-", "Dritt", "Weg", "12345", "Stadt"}});
    CSVIN_WND w(context, nullptr);
    w.modell().pruefVerzoegerung = 0;
    ASSERT_TRUE(w.SETUP());
    Ui::CSVIn_wnd& f = w.form();
    EXPECT_EQ(w.windowTitle(), "CSV-Datei einlesen");
    EXPECT_EQ(f.LISTVIEW2->topLevelItemCount(), 38);
    EXPECT_FALSE(f.LISTVIEW2->isEnabled());
    EXPECT_FALSE(f.PSHOK->isEnabled());

    // The file, then the offered mapping file is declined.
    ui->paths = {csv, QString()};
    w.PSHDATEI();
    EXPECT_EQ(f.MLE1->toPlainText(), csv);
    EXPECT_EQ(f.TXT102->text(), "6");
    EXPECT_EQ(f.TXT103->text(), "2");
    EXPECT_EQ(f.LISTVIEW1->topLevelItemCount(), 6);
    EXPECT_TRUE(f.LISTVIEW2->isEnabled());
    EXPECT_EQ(f.DTP3->date().year(), 2024);
    EXPECT_EQ(f.CHK3->text(), "WINTER [S]");
    EXPECT_EQ(f.DTP4->date().year(), 2026);
    EXPECT_EQ(f.CHK4->text(), "SOMMER [W]");
    EXPECT_TRUE(f.PSHFELDER->isEnabled()); // five equal names
    EXPECT_TRUE(ui->shown("Gleichnamige Spalten", "sind 5 Spalten gleichnamig."));
    // The hint names the button by the label the window shows.
    EXPECT_TRUE(ui->shown(QStringLiteral("Gleichnamige Spalten"),
                          QLatin1Char('\'') + f.PSHFELDER->text() + QLatin1Char('\'')))
        << ui->log().join("\n").toStdString();

    // Link AVNR by double-clicks: first the field on the right, then the column on the left.
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    f.LISTVIEW2->setCurrentItem(f.LISTVIEW2->topLevelItem(1)); // 02 AVNR
    doppelklick(f.LISTVIEW1, 0);
    EXPECT_EQ(f.LISTVIEW1->topLevelItem(0)->text(3), "AVNR") << ui->log().join("\n").toStdString();
    EXPECT_EQ(f.TXT105->text(), "1");
    EXPECT_TRUE(f.PSHOK->isEnabled());
    EXPECT_TRUE(f.PSHSAVESTRUC->isEnabled());

    // The other links automatically (the hand link is not kept in a file first), then the run:
    // the preview keeps both rows.
    ui->replies.push_back(ui::Reply::No);
    w.PSHFELDER();
    EXPECT_EQ(f.TXT105->text(), "5");
    vorschauBehaeltAlle();
    w.PSHOK();
    const QJsonArray recs = dbfread(dp + "PRUEFUNG.DBF");
    ASSERT_EQ(recs.size(), 3);
    EXPECT_EQ(recs[2].toObject()["NAME"].toString(), "Dritt");
    EXPECT_EQ(recs[2].toObject()["JAHR"].toString(), "2024WI");
    EXPECT_EQ(geoeffnet, QStringList{w.modell().cdatei}); // the protocol is opened
    EXPECT_TRUE(f.PSHOK->isEnabled());
    EXPECT_TRUE(f.PSHDATEI->isEnabled());

    // Closing after a link made by hand asks to save; No closes without a file.
    ui->replies.push_back(ui::Reply::No);
    w.PSHCANCEL();
    EXPECT_TRUE(ui->shown("Anfrage", "Sie haben die Verknüpfungsstruktur geändert aber noch nicht "
                                     "gespeichert."));
    EXPECT_FALSE(QDir(dp + "Struktur/").exists());
}

// A UTF-8 file without its mark arrives as written; a file with a character the candidate table
// cannot hold is held in the preview with a finding that names row, field and value, one with a
// byte that is no character of its encoding at reading with a finding that names row and
// encoding; nothing of either is stored.
TEST_F(ImportsCsvWindow, NamesArriveAsWrittenOrTheFileIsHeldWithAFinding)
{
    const QByteArray kopf = "AVNR;NAME;STRASSE;PLZ;ORT\r\n";
    struct Fall {
        const char* name;
        QByteArray bytes;
        const char* befund;     // nullptr: imported
        bool beimLesen = false; // held back at reading
    };
    const Fall faelle[] = {
        {"utf8", kopf + QStringLiteral("2001;Jürgen Weiß-Öl;Straße 1;12345;Köln\r\n").toUtf8(),
         nullptr},
        {"polnisch", kopf + QStringLiteral("3001;Łukasz Nowak;Weg 2;12345;Köln\r\n").toUtf8(),
         "Zeile >2< Spalte >NAME< Zeichen >Ł< nicht im Zeichensatz der Tabelle >Łukasz Nowak<"},
        {"undefiniert", kopf + "4001;Bad\x81\x8D\xFF Name;Weg 3;12345;Ort\r\n",
         "Zeile >2<: Zeichen >[0x81]< kommt in keinem Namen vor in der als ANSI (CP1252) "
         "gelesenen Datei (ist sie in einem anderen Zeichensatz geschrieben?) >4001;Bad[0x81]"
         "[0x8D]\xC3\xBF Name;Weg 3;12345;Ort<",
         true},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        const QString csv = aus + "Pruefung_2024WI_T1_" + QString::fromLatin1(f.name) + ".csv";
        writeAll(csv, f.bytes);
        const QJsonArray vorher = dbfread(dp + "PRUEFUNG.DBF");
        CSVIN_WND w(context, nullptr);
        ASSERT_NO_FATAL_FAILURE(lesen(w, csv));
        if (f.beimLesen) {
            EXPECT_TRUE(ui->shown("CSV-Datei", QString::fromUtf8(f.befund)))
                << ui->log().join('\n').toStdString();
            EXPECT_EQ(dbfread(dp + "PRUEFUNG.DBF"), vorher);
            continue;
        }
        ui->replies.push_back(ui::Reply::Yes);
        w.PSHFELDER();
        Vorschau vorschau;
        vorschauLesen(vorschau);
        w.PSHOK();
        const QJsonArray nachher = dbfread(dp + "PRUEFUNG.DBF");
        if (!f.befund) {
            EXPECT_TRUE(vorschau.ausfuehrbar) << vorschau.hinweise.toStdString();
            ASSERT_EQ(nachher.size(), vorher.size() + 1);
            const QJsonObject neu = nachher.last().toObject();
            EXPECT_EQ(neu["NAME"].toString(), "Jürgen Weiß-Öl");
            EXPECT_EQ(neu["STRASSE"].toString(), "Straße 1");
            EXPECT_EQ(neu["ORT"].toString(), "Köln");
            continue;
        }
        EXPECT_FALSE(vorschau.ausfuehrbar);
        EXPECT_TRUE(vorschau.hinweise.contains(QString::fromUtf8(f.befund)))
            << vorschau.hinweise.toStdString();
        EXPECT_EQ(nachher, vorher);
        w.PSHCANCEL();
    }
}

// A birth date with a letter among its digits, or a character after its day, is no date: its row
// is held back in the preview with the value named, never stored with the date its leading
// digits make or with an empty date. Its neighbours, the forms the program writes and an empty
// date, go in. The table is read back with python3-dbfread.
TEST_F(ImportsCsvWindow, ADateWithALetterAmongItsDigitsHoldsItsRowBack)
{
    const struct {
        const char* text;
        const char* gespeichert; // GEBDATUM as dbfread gives it; nullptr: held back
    } faelle[] = {
        {"2004-06-1O", nullptr},      {"2004-06-3l", nullptr}, {"20O4-06-10", nullptr},
        {"2004-06-10x", nullptr},     {"1O.06.2004", nullptr}, {"2004-06-10", "2004-06-10"},
        {"10.06.2004", "2004-06-10"},
    };
    int n = 0;
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.text);
        const QString avnr = QString::number(8001 + n++);
        const QString csv = aus + "Pruefung_2024WI_T1_" + avnr + ".csv";
        writeAll(csv, "AVNR;NAME;STRASSE;PLZ;ORT;GEBDATUM\r\n" + avnr.toLatin1() +
                          ";Dora Datum;Weg 1;12345;Ort;" + f.text + "\r\n");
        const QJsonArray vorher = dbfread(dp + "PRUEFUNG.DBF");
        CSVIN_WND w(context, nullptr);
        ASSERT_NO_FATAL_FAILURE(lesen(w, csv));
        ui->replies.push_back(ui::Reply::Yes);
        w.PSHFELDER();
        Vorschau vorschau;
        vorschauLesen(vorschau, [](IMPORT_WND& p) { p.form().LISTVIEW1->selectAll(); });
        w.PSHOK();
        const QJsonArray nachher = dbfread(dp + "PRUEFUNG.DBF");
        if (!f.gespeichert) {
            EXPECT_FALSE(vorschau.ausfuehrbar) << vorschau.hinweise.toStdString();
            EXPECT_TRUE(vorschau.hinweise.contains(
                QStringLiteral("Zeile >2< Spalte >GEBDATUM< Wert >") + QString::fromLatin1(f.text) +
                QStringLiteral("< ist kein gültiges Datum")))
                << vorschau.hinweise.toStdString();
            EXPECT_EQ(nachher, vorher);
        } else {
            EXPECT_TRUE(vorschau.ausfuehrbar) << vorschau.hinweise.toStdString();
            ASSERT_EQ(nachher.size(), vorher.size() + 1);
            EXPECT_EQ(nachher.last().toObject()["AVNR"].toString(), avnr);
            EXPECT_EQ(nachher.last().toObject()["GEBDATUM"].toString(),
                      QString::fromLatin1(f.gespeichert));
        }
        w.PSHCANCEL();
    }
}

// A file with rows that would not arrive as written: a UTF-8 file with one stray byte of
// another code page has every row beyond ASCII held back at reading, named with both readings in
// a box; a row with a character the table cannot hold stands beside good
// rows, and the preview names it (never "keine Fehler"). "Ausführen" is open with only the good
// rows marked, the good rows arrive as written (read back with python3-dbfread) and the protocol
// names the row held back.
TEST_F(ImportsCsvWindow, HeldBackRowsAreNamedAndTheMarkedGoodRowsGoIn)
{
    const QByteArray kopf = "AVNR;NAME;STRASSE;PLZ;ORT;FIRMA\r\n";
    struct Fall {
        const char* name;
        QByteArray bytes;
        int gut;                    // the good row (0-based)
        const char* gutAvnr;        // its AVNR
        const char* gutName;        // its NAME as stored
        const char* gutOrt;         // its ORT as stored
        const char* gutFirma;       // its FIRMA as stored
        const char* zurueckAvnr;    // the row held back
        const char* befund;         // its finding in the preview, or in the reading's box
        const char* protokollZeile; // the start of its line in the protocol
        bool beimLesen = false;     // held back at reading
    };
    const Fall faelle[] = {
        // UTF-8 beside a stray byte of another code page: the file holds no reading for its
        // rows beyond ASCII, the UTF-8 row is held back as well and only the ASCII row goes in.
        {"utf8 with a stray byte",
         kopf + "5001;Gerd Gut;Weg 1;12345;Ort;Firma\r\n" +
             QStringLiteral("5003;Jürgen Kühn;Weg 1;12345;Köln;Bäckerei Möller\r\n").toUtf8() +
             "5002;Ren\xE9"
             "e Roth;Weg 2;12345;Ort;Firma\r\n",
         0, "5001", "Gerd Gut", "Ort", "Firma", "5002",
         "Zeile >4<: Die Datei mischt Zeichensätze (UTF-8-Zeichen und Bytes, die kein UTF-8 "
         "sind), als ANSI (CP1252) gelesen >5002;Renée Roth;Weg 2;12345;Ort;Firma<, als UTF-8 "
         "gelesen >5002;Ren[U+FFFD]e Roth;Weg 2;12345;Ort;Firma<",
         "Zeile >3<: Die Datei mischt Zeichensätze", true},
        {"a character the table cannot hold",
         kopf + QStringLiteral("6001;Anna Łódź;Weg 1;12345;Ort;F\r\n"
                               "6002;Bernd Bär;Weg 2;12345;Münster;Möbel Groß\r\n")
                    .toUtf8(),
         1, "6002", "Bernd Bär", "Münster", "Möbel Groß", "6001",
         "Zeile >2< Spalte >NAME< Zeichen >Ł< nicht im Zeichensatz der Tabelle >Anna Łódź<",
         "Zeile >2< Spalte >NAME< Zeichen >"},
        // Rows are named by their line in the file, as the blank line skipped before them is.
        {"a blank line before the row held back",
         kopf + QStringLiteral("7001;Gerd Gut;Weg 1;12345;Ort;F\r\n\r\n"
                               "7002;Anna Łódź;Weg 2;12345;Ort;F\r\n")
                    .toUtf8(),
         0, "7001", "Gerd Gut", "Ort", "F", "7002",
         "Zeile >4< Spalte >NAME< Zeichen >Ł< nicht im Zeichensatz der Tabelle >Anna Łódź<",
         "Zeile >4< Spalte >NAME< Zeichen >"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        const QString csv =
            aus + "Pruefung_2024WI_T1_" + QString::fromLatin1(f.zurueckAvnr) + ".csv";
        writeAll(csv, f.bytes);
        CSVIN_WND w(context, nullptr);
        ASSERT_NO_FATAL_FAILURE(lesen(w, csv));
        ui->replies.push_back(ui::Reply::Yes);
        w.PSHFELDER();
        Vorschau vorschau;
        vorschauLesen(vorschau, [&f](IMPORT_WND& p) {
            p.show();
            QTreeWidget* lv = p.form().LISTVIEW1;
            const QRect r = lv->visualItemRect(lv->topLevelItem(f.gut));
            QTest::mouseClick(lv->viewport(), Qt::LeftButton, {}, r.center());
            QCoreApplication::processEvents();
        });
        w.PSHOK();
        if (f.beimLesen) {
            EXPECT_TRUE(ui->shown("CSV-Datei", QString::fromUtf8(f.befund)))
                << ui->log().join('\n').toStdString();
        } else {
            EXPECT_TRUE(vorschau.hinweise.contains(QString::fromUtf8(f.befund)))
                << vorschau.hinweise.toStdString();
            EXPECT_FALSE(vorschau.hinweise.contains("keine Fehler erkannt"))
                << vorschau.hinweise.toStdString();
        }
        EXPECT_TRUE(vorschau.ausfuehrbar) << vorschau.hinweise.toStdString();
        std::map<QString, QJsonObject> neu;
        for (const QJsonValue& v : dbfread(dp + "PRUEFUNG.DBF"))
            neu[v.toObject()["AVNR"].toString()] = v.toObject();
        EXPECT_EQ(neu.count(QString::fromLatin1(f.zurueckAvnr)), 0u);
        EXPECT_EQ(neu.count(QStringLiteral("5003")), 0u);
        const QString gut = QString::fromLatin1(f.gutAvnr);
        ASSERT_EQ(neu.count(gut), 1u);
        EXPECT_EQ(neu[gut]["NAME"].toString(), QString::fromUtf8(f.gutName));
        EXPECT_EQ(neu[gut]["ORT"].toString(), QString::fromUtf8(f.gutOrt));
        EXPECT_EQ(neu[gut]["FIRMA"].toString(), QString::fromUtf8(f.gutFirma));
        const QString protokoll = edk::fromAnsi(readAll(w.modell().cdatei));
        EXPECT_TRUE(protokoll.contains(QString::fromUtf8(f.protokollZeile)))
            << protokoll.toStdString();
        EXPECT_TRUE(protokoll.contains(
            f.beimLesen ? "Nicht eingelesen, der Text passt nicht zum Zeichensatz der Datei "
                          "(Zeilen der Datei):"
                        : "Zurückgehalten, nicht eingelesen (Zeilen der Datei):"));
        w.PSHCANCEL();
    }
}

// A row with the name, postcode and date of birth of a stored candidate under another AVNR: the
// chain repair after the import changes the stored candidate only on "Ja" to one question that
// lists what it writes (record, field, old -> new) and answers "Nein" by default; the protocol
// keeps the list. The table is read back with python3-dbfread.
TEST_F(ImportsCsvWindow, TheChainRepairAfterTheImportAsksFirstAndTheProtocolKeepsTheList)
{
    struct Fall {
        const char* was;
        std::deque<ui::Reply> antworten; // after the automatic links
        bool geschrieben;
    };
    const Fall faelle[] = {{"the default", {}, false}, {"Ja", {ui::Reply::Yes}, true}};
    int n = 0;
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        makePruefung({{{"AVNR", "1001"},
                       {"NAME", "Weber"},
                       {"STRASSE", "Weg 1"},
                       {"PLZ", "12345"},
                       {"ORT", "Stadt"},
                       {"GEBDATUM", "20040201"},
                       {"JAHR", "2024SO"},
                       {"PNR", "007"}}});
        const QString csv = aus + "Pruefung_2024WI_T1_kette" + QString::number(++n) + ".csv";
        pyCsv(csv, {{"AVNR", "NAME", "STRASSE", "PLZ", "ORT", "GEBDATUM"},
                    {"2002", "Weber", "Weg 1", "12345", "Stadt", "01.02.2004"}});
        const QJsonObject vorher = dbfread(dp + "PRUEFUNG.DBF")[0].toObject();
        CSVIN_WND w(context, nullptr);
        ASSERT_NO_FATAL_FAILURE(lesen(w, csv));
        ui->replies = {ui::Reply::Yes};
        w.PSHFELDER();
        ui->boxes.clear();
        ui->replies = f.antworten;
        vorschauBehaeltAlle();
        w.PSHOK();
        ASSERT_TRUE(ui->shown("FERTIG !")) << ui->log().join("\n").toStdString();
        const auto frage = std::find_if(ui->boxes.begin(), ui->boxes.end(), [](const auto& b) {
            return b.caption == QStringLiteral("Satzfolge korrigieren");
        });
        ASSERT_NE(frage, ui->boxes.end()) << ui->log().join("\n").toStdString();
        EXPECT_EQ(frage->reply, f.geschrieben ? ui::Reply::Yes : ui::Reply::No);
        EXPECT_TRUE(frage->text.contains("Satz >1<  PERSNR >")) << frage->text.toStdString();
        EXPECT_TRUE(frage->text.contains("ZU1 >F< -> >T<")) << frage->text.toStdString();
        // The report of the chains shown after the question says whether its lines were
        // written: after "Nein" they name what the repair would have changed.
        const auto bericht = std::find_if(frage, ui->boxes.end(), [](const auto& b) {
            return b.caption == QStringLiteral("Information") &&
                   b.text.contains(QStringLiteral("Prüfung der Satzfolge bei Wiederholern"));
        });
        ASSERT_NE(bericht, ui->boxes.end()) << ui->log().join("\n").toStdString();
        EXPECT_EQ(bericht->text.contains("Die Satzfolge wurde NICHT korrigiert"), !f.geschrieben)
            << bericht->text.toStdString();

        const QJsonArray nachher = dbfread(dp + "PRUEFUNG.DBF");
        ASSERT_EQ(nachher.size(), 2);
        const QJsonObject alt = nachher[0].toObject();
        if (f.geschrieben) {
            EXPECT_EQ(alt["ZU1"].toString(), "T");
            EXPECT_NE(alt["PERSNR"], vorher["PERSNR"]);
        } else {
            EXPECT_EQ(alt, vorher);
        }
        const QString protokoll = edk::fromAnsi(readAll(w.modell().cdatei));
        EXPECT_TRUE(protokoll.contains(f.geschrieben ? "Die Satzfolge wurde korrigiert"
                                                     : "Die Satzfolge wurde NICHT korrigiert"))
            << protokoll.toStdString();
        EXPECT_TRUE(protokoll.contains("Satz >1<  PERSNR >")) << protokoll.toStdString();
        w.PSHCANCEL();
    }
}

// Every step of the window that drops or replaces links not yet saved asks one question
// first: "Abbrechen", Escape and "Ja" with the save dialog cancelled keep the links and the
// window as they were; "Ja" with a file saves them, then the step goes on; "Nein" goes on
// without a file. A dropping step leaves nothing to ask about at the end; the Teil switch
// keeps the links and asks nothing.
TEST_F(ImportsCsvWindow, EveryStepThatDropsUnsavedLinksAsksFirst)
{
    const QString csv = aus + "Liste.csv";
    writeAll(csv, "AVNR;NAME;STRASSE;PLZ;ORT\r\n1;Neu;Weg;12345;Stadt\r\n");
    const QString andere = aus + "Andere.csv";
    writeAll(andere, "AVNR;X\r\n2;y\r\n");
    const QString nurAvnr = dp + "Struktur/Nur_AVNR.STU";
    writeAll(nurAvnr, "01;02\r\n");
    const QString gesichert = dp + "Struktur/Gesichert.STU";

    struct Schritt {
        const char* name;
        const char* knopf;    // the button clicked; "Esc": the Escape key; "": the close box
        const char* frage;    // the step's part of the question; nullptr: no question
        QString dialog;       // what the step's own file dialog picks
        const char* weiter;   // the link count shown once the step went on; nullptr: closed
        bool nochUngesichert; // closing afterwards asks again
    };
    const Schritt schritte[] = {
        {"Dateiauswahl", "PSHDATEI", "bevor eine andere CSV-Datei gewählt wird", andere, "", false},
        {"Strukturdatei öffnen", "PSHOPENSTRUC",
         "bevor die Verknüpfungen einer Strukturdatei übernommen werden", nurAvnr, "1", false},
        {"automatische Verknüpfung",
         "PSHFELDER",
         "bevor die gleichnamigen Spalten automatisch verknüpft werden",
         {},
         "5",
         true},
        {"Reset Verknüpfungen",
         "PSHDELETE",
         "bevor alle Verknüpfungen zurückgesetzt werden",
         {},
         "",
         false},
        {"Abbrechen", "PSHCANCEL", "Bei Abbrechen bleibt das Fenster offen.", {}, nullptr, false},
        {"Escape", "Esc", "Bei Abbrechen bleibt das Fenster offen.", {}, nullptr, false},
        {"Schließfeld", "", "Bei Abbrechen bleibt das Fenster offen.", {}, nullptr, false},
        {"Teil 2", "CHK6", nullptr, {}, "2", true},
    };
    struct Antwort {
        const char* name;
        ui::Reply reply;
        QString speichern; // the save dialog's pick after "Ja"
        bool weiter;       // the step goes on
    };
    const Antwort antworten[] = {
        {"Abbrechen", ui::Reply::Cancel, {}, false},
        {"Escape", ui::kEscape, {}, false},
        {"Ja, Speichern abgebrochen", ui::Reply::Yes, QString(), false},
        {"Ja", ui::Reply::Yes, gesichert, true},
        {"Nein", ui::Reply::No, {}, true},
    };
    for (const Schritt& s : schritte)
        for (const Antwort& a : antworten) {
            if (!s.frage && a.reply != ui::Reply::No)
                continue; // nothing is asked: one answer is enough
            SCOPED_TRACE(std::string(s.name) + " / " + a.name);
            QFile::remove(gesichert);
            CSVIN_WND w(context, nullptr);
            ASSERT_NO_FATAL_FAILURE(zeigenUndLesen(w, csv));
            Ui::CSVIn_wnd& f = w.form();
            // Two links by hand: AVNR and NAME.
            for (const auto& [spalte, feld] : {std::pair{0, 1}, std::pair{1, 3}}) {
                f.LISTVIEW2->setCurrentItem(f.LISTVIEW2->topLevelItem(feld));
                doppelklick(f.LISTVIEW1, spalte);
            }
            ASSERT_EQ(f.TXT105->text(), "2");
            ui->boxes.clear();
            ui->replies = {a.reply};
            ui->paths.clear();
            if (a.reply == ui::Reply::Yes)
                ui->paths.push_back(a.speichern);
            if (!s.dialog.isEmpty())
                ui->paths.push_back(s.dialog);

            if (QString::fromLatin1(s.knopf) == "Esc")
                QTest::keyClick(&w, Qt::Key_Escape);
            else if (*s.knopf)
                QTest::mouseClick(w.findChild<QAbstractButton*>(s.knopf), Qt::LeftButton);
            else
                w.close();

            QStringList fragen;
            for (const ui::ShownBox& b : ui->boxes)
                if (b.caption == "Anfrage")
                    fragen << b.text;
            if (!s.frage) {
                EXPECT_TRUE(fragen.isEmpty()) << fragen.join("\n").toStdString();
            } else {
                // One question, the same for every step, naming what follows.
                ASSERT_EQ(fragen.size(), 1) << ui->log().join("\n").toStdString();
                EXPECT_TRUE(fragen[0].startsWith("Sie haben die Verknüpfungsstruktur geändert "
                                                 "aber noch nicht gespeichert.\r\nMöchten Sie "
                                                 "diese jetzt abspeichern"));
                EXPECT_TRUE(fragen[0].contains(QString::fromUtf8(s.frage)))
                    << fragen[0].toStdString();
            }
            EXPECT_EQ(QFileInfo::exists(gesichert), a.reply == ui::Reply::Yes && a.weiter);
            if (QFileInfo::exists(gesichert)) {
                EXPECT_EQ(readAll(gesichert), "01;02\r\n02;04\r\n");
            }

            const bool weiter = a.weiter || !s.frage;
            if (!weiter) {
                // Kept: the window, both links and the step's own dialog unopened.
                EXPECT_TRUE(w.isVisible());
                EXPECT_EQ(f.TXT105->text(), "2");
                EXPECT_EQ(f.LISTVIEW1->topLevelItem(0)->text(3), "AVNR");
                EXPECT_EQ(f.LISTVIEW1->topLevelItem(1)->text(3), "NAME");
                EXPECT_EQ(f.MLE1->toPlainText(), csv);
                EXPECT_EQ(ui->paths.size(), s.dialog.isEmpty() ? 0u : 1u);
            } else if (!s.weiter) {
                EXPECT_FALSE(w.isVisible());
                continue;
            } else {
                EXPECT_TRUE(w.isVisible());
                EXPECT_EQ(f.TXT105->text(), QString::fromUtf8(s.weiter));
                EXPECT_TRUE(ui->paths.empty());
            }
            // Closing asks only while links are unsaved.
            ui->boxes.clear();
            ui->replies = {ui::Reply::No};
            w.close();
            EXPECT_FALSE(w.isVisible());
            EXPECT_EQ(ui->shown("Anfrage"), !weiter || s.nochUngesichert);
        }
}

// Ticking Teil 2 leaves the Teil-1 period open ("----") with a note what to choose; the run
// refuses it with the same note before anything is written. The period the user then picks,
// or picked before the tick, is the one the records get.
TEST_F(ImportsCsvWindow, TeilTwoLeavesTheTeilOnePeriodToTheUser)
{
    const QString csv = aus + "Liste.csv";
    const QString hinweis = "Bitte wählen Sie unter \"Jahr der Gesellenprüfung 1\" das Jahr und "
                            "mit dem Kästchen daneben SOMMER oder WINTER des Prüfzeitraums, in "
                            "dem die Prüflinge Teil 1 abgelegt haben.";
    struct Fall {
        const char* name;
        int vorherHoch;    // Up presses on the Teil-1 year before the tick (0: none)
        const char* offen; // what the year shows after the tick
        int nachherHoch;   // Up presses after the tick
        bool winter;       // the season box clicked after the tick
        const char* jahr;  // JAHR written; nullptr: refused
    };
    const Fall faelle[] = {
        {"nichts gewählt", 0, "----", 0, false, nullptr},
        {"nach dem Haken gewählt", 0, "----", 1, true, "2022WI"},
        {"vor dem Haken gewählt", -1, "2023", 0, false, "2023SO"},
    };
    int avnr = 7000;
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        writeAll(csv, "AVNR;NAME;STRASSE;PLZ;ORT\r\n" + QByteArray::number(++avnr) +
                          ";Neu;Weg;12345;Stadt\r\n");
        const QByteArray vorher = readAll(dp + "PRUEFUNG.DBF");
        CSVIN_WND w(context, nullptr);
        ASSERT_NO_FATAL_FAILURE(zeigenUndLesen(w, csv));
        Ui::CSVIn_wnd& f = w.form();
        ui->replies = {ui::Reply::Yes};
        QTest::mouseClick(f.PSHFELDER, Qt::LeftButton);
        EXPECT_EQ(f.DTP3->text(), "2024"); // Teil 1: the current period
        for (int i = 0; i > fall.vorherHoch; --i)
            QTest::keyClick(f.DTP3, Qt::Key_Down);
        ui->boxes.clear();

        QTest::mouseClick(f.CHK6, Qt::LeftButton);
        ASSERT_TRUE(f.CHK6->isChecked());
        EXPECT_EQ(f.DTP3->text(), fall.offen);
        EXPECT_EQ(f.DTP4->text(), "2024");
        EXPECT_EQ(ui->shown("Prüfzeitraum Teil 1", hinweis), fall.vorherHoch == 0)
            << ui->log().join("\n").toStdString();
        for (int i = 0; i < fall.nachherHoch; ++i)
            QTest::keyClick(f.DTP3, Qt::Key_Up);
        if (fall.winter)
            QTest::mouseClick(f.CHK3, Qt::LeftButton);
        // A step elsewhere in the window keeps what the user picked.
        QTest::mouseClick(f.CHK1, Qt::LeftButton);
        QTest::mouseClick(f.CHK1, Qt::LeftButton);
        if (fall.jahr) {
            EXPECT_EQ(f.DTP3->text() + (f.CHK3->isChecked() ? "WI" : "SO"),
                      QString::fromUtf8(fall.jahr));
        }

        ui->boxes.clear();
        vorschauBehaeltAlle();
        QTest::mouseClick(f.PSHOK, Qt::LeftButton);
        if (!fall.jahr) {
            EXPECT_TRUE(
                ui->shown("Fehler !", "Der Prüfzeitraum Teil 1 ist nicht gewählt !\r\n" + hinweis))
                << ui->log().join("\n").toStdString();
            EXPECT_EQ(ui->dialogHandlers.size(), 1u); // the preview never opened
            EXPECT_EQ(readAll(dp + "PRUEFUNG.DBF"), vorher);
            ui->dialogHandlers.clear();
        } else {
            const QJsonObject neu = dbfread(dp + "PRUEFUNG.DBF").last().toObject();
            EXPECT_EQ(neu["AVNR"].toString().trimmed(), QString::number(avnr))
                << ui->log().join("\n").toStdString();
            EXPECT_EQ(neu["JAHR"].toString(), QString::fromUtf8(fall.jahr));
            EXPECT_EQ(neu["JAHR_G"].toString(), "2024SO");
        }
        ui->replies = {ui::Reply::No};
        w.close();
    }
}

// The mapping file offered after reading is taken over; its name presets the Teil.
TEST_F(ImportsCsvWindow, OfferedMappingFileIsApplied)
{
    const QString csv = aus + "Pruefung_2024WI_T2.csv";
    writeAll(csv, "A;B;C\r\n1;2;3\r\n");
    const QString stu = dp + "Struktur/StrukturCSV_Pruefung_T2.STU";
    writeAll(stu, "01;02\r\n03;04\r\n");
    CSVIN_WND w(context, nullptr);
    w.modell().pruefVerzoegerung = 0;
    w.SETUP();
    ui->paths = {csv, stu};
    w.PSHDATEI();
    Ui::CSVIn_wnd& f = w.form();
    EXPECT_EQ(f.TXT104->text(), "StrukturCSV_Pruefung_T2.STU");
    EXPECT_EQ(f.TXT105->text(), "2");
    EXPECT_TRUE(f.CHK6->isChecked());
    EXPECT_EQ(f.LISTVIEW1->topLevelItem(2)->text(3), "NAME");
    EXPECT_TRUE(f.PSHDELETE->isEnabled());
    EXPECT_FALSE(f.PSHFELDER->isEnabled());
    // Closing without a change made by hand asks nothing.
    w.PSHCANCEL();
    EXPECT_FALSE(ui->shown("Anfrage"));
}

TEST_F(ImportsCsvWindow, Screenshot)
{
    const QString csv = aus + "Liste_2024SO_T1.csv";
    pyCsv(csv, {{"AVNR", "Name", "Vorname", "Strasse", "PLZ", "Ort"},
                {"2", "Neu", "Nina", "Weg", "12345", "Stadt"}});
    CSVIN_WND w(context, nullptr);
    ASSERT_NO_FATAL_FAILURE(lesen(w, csv));
    ui->replies.push_back(ui::Reply::Yes);
    w.PSHFELDER();
    bildSpeichern(w, "csv_import_window.png");
    EXPECT_TRUE(w.form().CHK5->isEnabled()); // VORNAME follows NAME
}

} // namespace
