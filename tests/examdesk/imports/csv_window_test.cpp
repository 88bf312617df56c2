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

    // The other links automatically, then the run: the preview keeps both rows.
    ui->replies.push_back(ui::Reply::Yes);
    w.PSHFELDER();
    EXPECT_EQ(f.TXT105->text(), "5");
    ui->dialogHandlers.push_back([](QDialog& d) {
        auto& p = static_cast<IMPORT_WND&>(d);
        p.timerTick();
        p.form().LISTVIEW1->selectAll();
        p.PSHOK();
        return p.result();
    });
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
// cannot hold, or with a byte that is no character of its encoding, is held in the preview with
// a finding that names row, field and value, and nothing of it is stored.
TEST_F(ImportsCsvWindow, NamesArriveAsWrittenOrTheFileIsHeldWithAFinding)
{
    const QByteArray kopf = "AVNR;NAME;STRASSE;PLZ;ORT\r\n";
    struct Fall {
        const char* name;
        QByteArray bytes;
        const char* befund; // nullptr: imported
    };
    const Fall faelle[] = {
        {"utf8", kopf + QStringLiteral("2001;Jürgen Weiß-Öl;Straße 1;12345;Köln\r\n").toUtf8(),
         nullptr},
        {"polnisch", kopf + QStringLiteral("3001;Łukasz Nowak;Weg 2;12345;Köln\r\n").toUtf8(),
         "Zeile >1< Spalte >NAME< Zeichen >Ł< nicht im Zeichensatz der Tabelle >Łukasz Nowak<"},
        {"undefiniert", kopf + "4001;Bad\x81\x8D\xFF Name;Weg 3;12345;Ort\r\n",
         "Zeile >1< Spalte >NAME< Unlesbares Zeichen (kein Zeichen der Dateikodierung) >Bad"
         "\xEF\xBF\xBD\xEF\xBF\xBD\xC3\xBF Name<"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        const QString csv = aus + "Pruefung_2024WI_T1_" + QString::fromLatin1(f.name) + ".csv";
        writeAll(csv, f.bytes);
        const QJsonArray vorher = dbfread(dp + "PRUEFUNG.DBF");
        CSVIN_WND w(context, nullptr);
        w.modell().pruefVerzoegerung = 0;
        ASSERT_TRUE(w.SETUP());
        ui->paths = {csv, QString()};
        w.PSHDATEI();
        ui->replies.push_back(ui::Reply::Yes);
        w.PSHFELDER();
        QString hinweise;
        bool ausfuehrbar = false;
        ui->dialogHandlers.push_back([&](QDialog& d) {
            auto& p = static_cast<IMPORT_WND&>(d);
            p.timerTick();
            hinweise = p.form().MLE1->toPlainText();
            ausfuehrbar = p.form().PSHOK->isEnabled();
            if (!ausfuehrbar) {
                p.PSHCANCEL();
                return p.result();
            }
            p.PSHOK();
            return p.result();
        });
        w.PSHOK();
        const QJsonArray nachher = dbfread(dp + "PRUEFUNG.DBF");
        if (!f.befund) {
            EXPECT_TRUE(ausfuehrbar) << hinweise.toStdString();
            ASSERT_EQ(nachher.size(), vorher.size() + 1);
            const QJsonObject neu = nachher.last().toObject();
            EXPECT_EQ(neu["NAME"].toString(), "Jürgen Weiß-Öl");
            EXPECT_EQ(neu["STRASSE"].toString(), "Straße 1");
            EXPECT_EQ(neu["ORT"].toString(), "Köln");
            continue;
        }
        EXPECT_FALSE(ausfuehrbar);
        EXPECT_TRUE(hinweise.contains(QString::fromUtf8(f.befund))) << hinweise.toStdString();
        EXPECT_EQ(nachher, vorher);
        w.PSHCANCEL();
    }
}

// A file with rows that would not arrive as written: a UTF-8 file with one stray byte of
// another code page is read as UTF-8, and a row with a character the table cannot hold stands
// beside good rows. The preview names the row held back (never "keine Fehler"), "Ausführen" is
// open with only the good rows marked, the good rows arrive as written (read back with
// python3-dbfread) and the protocol names the row held back.
TEST_F(ImportsCsvWindow, HeldBackRowsAreNamedAndTheMarkedGoodRowsGoIn)
{
    const QByteArray kopf = "AVNR;NAME;STRASSE;PLZ;ORT;FIRMA\r\n";
    struct Fall {
        const char* name;
        QByteArray bytes;
        int gut;                    // the good row (0-based)
        const char* gutName;        // its NAME as stored
        const char* gutOrt;         // its ORT as stored
        const char* gutFirma;       // its FIRMA as stored
        const char* zurueckAvnr;    // the row held back
        const char* befund;         // its finding in the preview
        const char* protokollZeile; // the start of its line in the protocol
    };
    const Fall faelle[] = {
        {"utf8 with a stray byte",
         kopf + QStringLiteral("5001;Jürgen Kühn;Weg 1;12345;Köln;Bäckerei Möller\r\n").toUtf8() +
             "5002;Ren\xE9"
             "e Roth;Weg 2;12345;Ort;Firma\r\n",
         0, "Jürgen Kühn", "Köln", "Bäckerei Möller", "5002",
         "Zeile >2< Spalte >NAME< Unlesbares Zeichen (kein Zeichen der Dateikodierung) >Ren"
         "\xEF\xBF\xBD"
         "e Roth<",
         "Zeile >2< Spalte >NAME< Unlesbares Zeichen"},
        {"a character the table cannot hold",
         kopf + QStringLiteral("6001;Anna Łódź;Weg 1;12345;Ort;F\r\n"
                               "6002;Bernd Bär;Weg 2;12345;Münster;Möbel Groß\r\n")
                    .toUtf8(),
         1, "Bernd Bär", "Münster", "Möbel Groß", "6001",
         "Zeile >1< Spalte >NAME< Zeichen >Ł< nicht im Zeichensatz der Tabelle >Anna Łódź<",
         "Zeile >1< Spalte >NAME< Zeichen >"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        const QString csv = aus + "Pruefung_2024WI_T1_" + QString::number(f.gut) + ".csv";
        writeAll(csv, f.bytes);
        CSVIN_WND w(context, nullptr);
        w.modell().pruefVerzoegerung = 0;
        ASSERT_TRUE(w.SETUP());
        ui->paths = {csv, QString()};
        w.PSHDATEI();
        ui->replies.push_back(ui::Reply::Yes);
        w.PSHFELDER();
        QString hinweise;
        bool ausfuehrbar = false;
        ui->dialogHandlers.push_back([&](QDialog& d) {
            auto& p = static_cast<IMPORT_WND&>(d);
            p.timerTick();
            hinweise = p.form().MLE1->toPlainText();
            p.show();
            QTreeWidget* lv = p.form().LISTVIEW1;
            const QRect r = lv->visualItemRect(lv->topLevelItem(f.gut));
            QTest::mouseClick(lv->viewport(), Qt::LeftButton, {}, r.center());
            QCoreApplication::processEvents();
            ausfuehrbar = p.form().PSHOK->isEnabled();
            if (!ausfuehrbar) {
                p.PSHCANCEL();
                return p.result();
            }
            p.PSHOK();
            return p.result();
        });
        w.PSHOK();
        EXPECT_TRUE(hinweise.contains(QString::fromUtf8(f.befund))) << hinweise.toStdString();
        EXPECT_FALSE(hinweise.contains("keine Fehler erkannt")) << hinweise.toStdString();
        EXPECT_TRUE(ausfuehrbar) << hinweise.toStdString();
        std::map<QString, QJsonObject> neu;
        for (const QJsonValue& v : dbfread(dp + "PRUEFUNG.DBF"))
            neu[v.toObject()["AVNR"].toString()] = v.toObject();
        EXPECT_EQ(neu.count(QString::fromLatin1(f.zurueckAvnr)), 0u);
        const QString gut = f.gut == 0 ? "5001" : "6002";
        ASSERT_EQ(neu.count(gut), 1u);
        EXPECT_EQ(neu[gut]["NAME"].toString(), QString::fromUtf8(f.gutName));
        EXPECT_EQ(neu[gut]["ORT"].toString(), QString::fromUtf8(f.gutOrt));
        EXPECT_EQ(neu[gut]["FIRMA"].toString(), QString::fromUtf8(f.gutFirma));
        const QString protokoll = edk::fromAnsi(readAll(w.modell().cdatei));
        EXPECT_TRUE(protokoll.contains(QString::fromUtf8(f.protokollZeile)))
            << protokoll.toStdString();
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
        w.modell().pruefVerzoegerung = 0;
        ASSERT_TRUE(w.SETUP());
        ui->paths = {csv, QString()};
        w.PSHDATEI();
        ui->replies = {ui::Reply::Yes};
        w.PSHFELDER();
        ui->boxes.clear();
        ui->replies = f.antworten;
        ui->dialogHandlers.push_back([](QDialog& d) {
            auto& p = static_cast<IMPORT_WND&>(d);
            p.timerTick();
            p.form().LISTVIEW1->selectAll();
            p.PSHOK();
            return p.result();
        });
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
    w.modell().pruefVerzoegerung = 0;
    w.SETUP();
    ui->paths = {csv, QString()};
    w.PSHDATEI();
    ui->replies.push_back(ui::Reply::Yes);
    w.PSHFELDER();
    bildSpeichern(w, "csv_import_window.png");
    EXPECT_TRUE(w.form().CHK5->isEnabled()); // VORNAME follows NAME
}

} // namespace
