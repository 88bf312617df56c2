// The candidate imports of the chamber software (ESCAPE, PH tables written by python3-dbf), ODAV
// (AZUBI text file), xHandwerk (participant XML) and CSV (through its window and preview), each
// run on rows made by the test; shared by the tests of what every import does with its rows and
// its files.
#pragma once

#include "examdesk/escape_odav/escape_fixture.h"

#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/tables/Funktionen_Datei.h"
#include "examdesk/escape_odav/ESC_Import.h"
#include "examdesk/escape_odav/Window_ESC.h"
#include "examdesk/imports/Odavimport.h"
#include "examdesk/imports/Window_IMPORT.h"
#include "examdesk/imports/Window_IN_CSV.h"
#include "examdesk/imports/Window_IN_ODAV.h"
#include "examdesk/xhandwerk/Window_IN_XHW.h"
#include "ui_BUE_In_wnd.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>

namespace importrows
{

using namespace edk;

enum class Weg { Escape, Odav, Xhandwerk, Csv };
enum class Fehler { KeinName, Geburtsdatum, Zeichen };

inline const char* wegName(Weg w)
{
    return w == Weg::Escape      ? "ESCAPE"
           : w == Weg::Odav      ? "ODAV"
           : w == Weg::Xhandwerk ? "xHandwerk"
                                 : "CSV";
}

// One row of a file: number, surname, first name, birth date as the path writes it (empty: the
// row carries none), firm name, street, exam number (empty: the program gives one).
struct Zeile {
    QString nummer, nachname, vorname, geburt, firma;
    QString strasse = QStringLiteral("Weg 1");
    QString pnr = QString();
};

// How a text file of the test is written: as its path's program writes it, or as Unicode text
// with its byte-order mark, or without one.
enum class Kodierung { Eigen, Utf16LE, Utf16BE, Utf16OhneMarke };

inline QByteArray kodiert(const QString& text, Kodierung k, QByteArray eigen)
{
    switch (k) {
    case Kodierung::Eigen:
        return eigen;
    case Kodierung::Utf16LE:
    case Kodierung::Utf16OhneMarke: {
        QByteArray out = k == Kodierung::Utf16LE ? QByteArray("\xFF\xFE", 2) : QByteArray();
        for (const QChar c : text)
            out += char(c.unicode() & 0xFF), out += char(c.unicode() >> 8);
        return out;
    }
    case Kodierung::Utf16BE: {
        QByteArray out("\xFE\xFF", 2);
        for (const QChar c : text)
            out += char(c.unicode() >> 8), out += char(c.unicode() & 0xFF);
        return out;
    }
    }
    return eigen;
}

class ImportRows : public escapetest::EscapeTest
{
  protected:
    // Runs the import of `zeilen` on path `weg`; the protocol text and the closing box come back.
    // `rohDatum`: the birth date of the second row as the DBF field's bytes (ESCAPE only).
    QString importiere(Weg weg, const std::vector<Zeile>& zeilen, const QString& rohDatum = {})
    {
        switch (weg) {
        case Weg::Escape:
            return escape(zeilen, rohDatum);
        case Weg::Odav:
            return odav(zeilen);
        case Weg::Xhandwerk:
            return xhandwerk(zeilen);
        case Weg::Csv:
            return csv(zeilen);
        }
        return {};
    }

    QString escape(const std::vector<Zeile>& zeilen, const QString& rohDatum)
    {
        QJsonArray ll, adr, pt, bet;
        int i = 0;
        for (const Zeile& z : zeilen) {
            const QString pers = QString::number(101 + i);
            ll.append(QJsonObject{{"PERSNUMMER", pers},
                                  {"BAV_NR", z.nummer.toInt()},
                                  {"BAV_INTERN", 1},
                                  {"BETRIEBSNR", "B" + pers}});
            // A person without a name is missing from PHADRESS, as the chamber software
            // leaves it.
            if (!z.nachname.isEmpty()) {
                QJsonObject p{{"PERSNUMMER", pers},
                              {"NAME1", z.nachname},
                              {"VNAME", z.vorname},
                              {"STRASSE", z.strasse}};
                if (!z.geburt.isEmpty())
                    p["GEBURTSTAG"] = z.geburt;
                adr.append(p);
            }
            if (!z.firma.isEmpty())
                bet.append(QJsonObject{{"BETRIEBSNR", "B" + pers}, {"NAME1", z.firma}});
            QJsonObject t{{"PERSNUMMER", pers}, {"P_NUMMER", 1}};
            if (i == 0) {
                t["PR_KREIS"] = "Nord";
                t["PRUEF_ART"] = QStringLiteral("Zwischenprüfung");
                t["JAHR"] = "2024";
                t["PERIODE"] = "SOMMER";
            }
            pt.append(t);
            ++i;
        }
        QJsonObject spec{{"PHLLROLL", ll}, {"PHADRESS", adr}, {"PHPRTEIL", pt}, {"PHBETRIE", bet}};
        if (!rohDatum.isEmpty())
            spec["raw"] = QJsonArray{QJsonArray{"PHADRESS", 1, "GEBURTSTAG", rohDatum}};
        phTabellen(QJsonDocument(spec).toJson());
        if (durchFenster) {
            // The import window finds the exchange folder's tables and runs on what they say.
            escape::ESC_WND w(testsupport::context(), nullptr);
            EXPECT_TRUE(w.SETUP());
            w.PSHOK();
            protokollPfad = w.protokoll();
            return edk::fromAnsi(groupstest::readAll(protokollPfad));
        }
        escape::EscImportAuftrag a;
        a.ordner = ordner;
        a.kreis = "Nord";
        a.art = QStringLiteral("Zwischenprüfung");
        a.jahr = "2024";
        a.periode = "SOMMER";
        a.zusatz = "Innung";
        const escape::EscImportErgebnis e =
            escape::ESCAPEIMPORTLAUF(testsupport::context(), nullptr, a);
        protokollPfad = e.protokoll;
        return edk::fromAnsi(groupstest::readAll(e.protokoll));
    }

    QString odav(const std::vector<Zeile>& zeilen)
    {
        QString inhalt = QStringList(imports::OdavImport::kFelder).join(';') + "\r\n";
        for (const Zeile& z : zeilen) {
            QStringList f(imports::OdavImport::kFelder);
            f[1] = z.nummer;
            f[2] = "4711";
            f[3] = z.geburt;
            f[4] = (z.vorname + " " + z.nachname).trimmed();
            f[6] = z.strasse;
            f[10] = "Ort";
            f[11] = "1";
            f[31] = "12345";
            inhalt += f.join(';') + "\r\n" + zwischenzeile;
        }
        const QString datei = ordner + "AZUBI-1.TXT";
        QFile out(datei);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(kodiert(inhalt, kodierung, edk::toAnsi(inhalt)));
        out.close();
        if (durchFenster) {
            imports::ODAIN_WND w(testsupport::context(), nullptr);
            EXPECT_TRUE(w.SETUP());
            ui->paths = {datei};
            w.PSHDATEI();
            w.PSHOK();
            protokollPfad = w.modell().cdatei;
            return edk::fromAnsi(groupstest::readAll(protokollPfad));
        }
        imports::OdavImport m(testsupport::context());
        m.setup();
        if (!m.dateiLesen(nullptr, datei))
            return {};
        m.lauf(nullptr);
        protokollPfad = m.cdatei;
        return edk::fromAnsi(groupstest::readAll(m.cdatei));
    }

    QString xhandwerk(const std::vector<Zeile>& zeilen)
    {
        QString xml = QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Teilnehmerliste>\n<Teilnahme "
            "jahr=\"2024\" zeitraum=\"Sommer\" zeitpunkt=\"GP/AP\" "
            "referenz=\"urn:xhwk:Beruf/BGBLI/2008/1413/1/fs/1\">\n");
        for (const Zeile& z : zeilen) {
            xml += "<Pruefling><Ausbildungsnummer>" + z.nummer + "</Ausbildungsnummer>";
            if (!z.nachname.isEmpty())
                xml += "<Nachname>" + z.nachname + "</Nachname>";
            if (!z.vorname.isEmpty())
                xml += "<Vorname>" + z.vorname + "</Vorname>";
            xml += "<Geschlecht>2</Geschlecht>";
            if (!z.geburt.isEmpty())
                xml += "<Geburtsdatum>" + z.geburt + "</Geburtsdatum>";
            xml += "<Strasse>" + z.strasse + "</Strasse>";
            if (!z.pnr.isEmpty())
                xml += "<Nummer>" + z.pnr + "</Nummer>";
            if (!z.firma.isEmpty())
                xml += "<Betriebsname>" + z.firma + "</Betriebsname>";
            xml += "</Pruefling>\n";
        }
        xml += "</Teilnahme>\n</Teilnehmerliste>\n";
        // XML holds no control character but CR, LF and TAB; another one is written as a
        // character reference.
        QString text;
        for (const QChar c : xml)
            text += c.unicode() < 0x20 && c != '\r' && c != '\n' && c != '\t'
                        ? QStringLiteral("&#%1;").arg(c.unicode())
                        : QString(c);
        const QString datei = ordner + "teilnahme.xml";
        QFile out(datei);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(kodiert(text, kodierung, text.toUtf8()));
        out.close();
        xhw::BUE_IN_WND w(testsupport::context(), nullptr);
        EXPECT_TRUE(w.SETUP());
        w.PSHDATEI(datei);
        if (!w.form().PSHOK->isEnabled()) // the file was refused, with its box
            return {};
        w.PSHOK();
        protokollPfad = w.protokoll();
        return edk::fromAnsi(groupstest::readAll(w.protokoll()));
    }

    // The CSV file (UTF-8) picked in the CSV import window, its columns linked, the preview's
    // marked rows carried out.
    QString csv(const std::vector<Zeile>& zeilen)
    {
        // The periods the window may propose, each with its weighting table.
        for (int jahr = 2023; jahr <= 2028; ++jahr)
            for (const char* saison : {"SO", "WI"}) {
                const QString periode = QString::number(jahr) + saison;
                QDir().mkpath(dp + periode);
                EXPECT_TRUE(testsupport::context().engine().create(
                    dp + periode + "/" + periode.right(4) + "_WICHTUNG.DBF",
                    tables::DBSTRUC_WICHTUNG(), false));
            }
        // A field with a separator, a quote or a line break is quoted, as a spreadsheet does.
        const auto feld = [](const QString& v) {
            return v.contains(';') || v.contains('"') || v.contains('\r') || v.contains('\n')
                       ? '"' + QString(v).replace("\"", "\"\"") + '"'
                       : v;
        };
        QString inhalt = "AVNR;NAME;STRASSE;PLZ;ORT;GEBDATUM;PNR\r\n";
        for (const Zeile& z : zeilen)
            inhalt += z.nummer + ";" + feld((z.vorname + " " + z.nachname).trimmed()) + ";" +
                      feld(z.strasse) + ";12345;Ort;" + z.geburt + ";" + z.pnr + "\r\n" +
                      zwischenzeile;
        const QString datei = ordner + "Pruefung_2024WI_T1.csv";
        QFile out(datei);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(kodiert(inhalt, kodierung, inhalt.toUtf8()));
        out.close();
        imports::CSVIN_WND w(testsupport::context(), nullptr);
        w.modell().pruefVerzoegerung = 0;
        EXPECT_TRUE(w.SETUP());
        ui->paths = {datei, QString()};
        w.PSHDATEI();
        if (w.modell().zeilen.empty()) { // the file was refused, with its box
            w.PSHCANCEL();
            return {};
        }
        ui->replies.push_back(ui::Reply::Yes);
        w.PSHFELDER();
        ui->dialogHandlers.push_back([](QDialog& d) {
            auto& p = static_cast<imports::IMPORT_WND&>(d);
            p.timerTick();
            // The marked rows can be carried out: "Ausführen" is not grey.
            const auto* ok = p.findChild<QPushButton*>(QStringLiteral("PSHOK"));
            EXPECT_TRUE(ok && ok->isEnabled());
            p.PSHOK();
            return p.result();
        });
        w.PSHOK();
        protokollPfad = w.modell().cdatei;
        const QString text = edk::fromAnsi(groupstest::readAll(protokollPfad));
        w.PSHCANCEL();
        return text;
    }

    // The birth date of 1 January 2004 as each path's own export writes it.
    static QString eigenesDatum(Weg w)
    {
        return w == Weg::Odav || w == Weg::Csv ? QStringLiteral("01.01.2004")
                                               : QStringLiteral("2004-01-01");
    }
    static QString nummer(Weg w, int i)
    {
        return w == Weg::Escape ? QString::number(500 + i)
               : w == Weg::Odav ? QStringLiteral("100000000000000%1").arg(i)
               : w == Weg::Csv  ? QStringLiteral("7000%1").arg(i)
                                : QStringLiteral("AV50000%1").arg(i);
    }
    // How the closing box names the second row: by its place in the file and its number, or
    // (CSV) by its line in the file, under the head line.
    static QString boxName(Weg w)
    {
        return w == Weg::Csv ? QStringLiteral("- Zeile >3<: ")
                             : "- Satz >2< (Ausb.VertragNr. >" + nummer(w, 2);
    }

    QString protokollPfad;                  // the protocol of the last import
    Kodierung kodierung = Kodierung::Eigen; // of the text files written (CSV, ODAV, xHandwerk)
    bool durchFenster = false;              // ESCAPE and ODAV run through their import windows
    QString zwischenzeile;                  // written after every row of a CSV or ODAV file
    static QString gespeicherteNummer(Weg w, int i)
    {
        return w == Weg::Escape ? nummer(w, i) + "_1" : nummer(w, i);
    }

    QString boxen() { return ui->log().join('\n'); }

    // A fresh data path, exchange folder and box record for the next case.
    void neu()
    {
        TearDown();
        for (const QString& d : {dp, ordner, testsupport::context().tempFolder()})
            QDir(d).removeRecursively();
        ui->boxes.clear();
        ui->replies.clear();
        kodierung = Kodierung::Eigen;
        zwischenzeile.clear();
        durchFenster = false;
        SetUp();
    }
};

} // namespace importrows
