// The template window offscreen through its state machine: rows made, changed and deleted
// through the real controls, the table read back with python3-dbfread.
#include "certdesk/Window_VORLAGEN.h"
#include "druckausgabe_fixture.h"
#include "examdesk/support/failed_unlock.h"
#include "examdesk/support/stoer_engine.h"
#include "platform/wordproc/docx_peers.h"
#include "support/return_answers.h"
#include "support/run_context.h"
#include "support/unsaved_input_table.h"

#include "ui_Vorl_wnd.h"
#include <optional>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <functional>

using namespace docs;
using edk::certdesk::VORL_WND;

namespace
{
// The rows of VORLAGEN as dbfread reads them, trimmed: "BEGRIFF|DATEI|FACHB|ART|POS".
QStringList dbfRows(const QString& file)
{
    const QString script =
        QStringLiteral("import dbfread,json,sys\n"
                       "t=dbfread.DBF(sys.argv[1], encoding='cp1252')\n"
                       "print(json.dumps(['|'.join(str(r[f]).strip() for f in "
                       "('BEGRIFF','DATEI','FACHB','ART','POS')) for r in t]))\n");
    return peers::strings(peers::pythonJson(script, {file}).array());
}
} // namespace

class DocsWindow : public DocsFixture
{
  public:
    std::unique_ptr<VORL_WND> w;
    Ui::Vorl_wnd* f = nullptr;

    void open(const QString& beruf = QStringLiteral("1"))
    {
        w = std::make_unique<VORL_WND>(testsupport::context(), nullptr, dp,
                                       testsupport::context().runTables().BERUFSLISTE);
        f = &w->form();
        ASSERT_TRUE(w->SETUP(beruf));
        w->show();
    }
    void tippe(QLineEdit* e, const QString& text)
    {
        e->selectAll();
        e->insert(text); // typed: textEdited follows, also for umlauts
    }
    void neu(const QString& b, const QString& d, const QString& p)
    {
        f->PSHNEU->click();
        tippe(f->SLE1, b);
        tippe(f->SLE2, d);
        tippe(f->SLE3, p);
    }
    void waehle(int row)
    {
        QTreeWidgetItem* it = f->LISTVIEW1->topLevelItem(row);
        ASSERT_NE(it, nullptr);
        QTest::mouseClick(f->LISTVIEW1->viewport(), Qt::LeftButton, {},
                          f->LISTVIEW1->visualItemRect(it).center());
    }
    QStringList rows() { return dbfRows(dp + QStringLiteral("VORLAGEN.DBF")); }
    // Drops a pending entry: "Neu" asks first and begins an empty one.
    void drop()
    {
        ui->replies = {ui::Reply::Yes};
        f->PSHNEU->click();
        ui->replies.clear();
    }
};

TEST_F(DocsWindow, EmptyTableFirstRowAndTheFieldRules)
{
    open();
    EXPECT_TRUE(ui->shown(QStringLiteral("Hinweis"),
                          QStringLiteral("Noch kein Datensatz in Tabelle VORLAGEN vorhanden !")));
    EXPECT_FALSE(f->LISTVIEW1->isEnabled());
    EXPECT_TRUE(f->PSHNEU->isEnabled());
    EXPECT_TRUE(f->SLE1->isReadOnly());
    EXPECT_EQ(f->SLE1->palette().color(QPalette::Base), QColor(198, 198, 198));

    struct Case {
        QString beschreibung, datei, pos;
        QString caption, text; // the refusal
    };
    const Case refused[] = {
        {"Zeugnis", "Zeugnis.dotx", "", "Fehler", "Alle Felder müssen gefüllt sein !"},
        {"Zeugnis", "Zeugnis.dotx", "00", "Fehler", "Alle Felder müssen gefüllt sein !"},
        {"Zeugnis", "Fehlt.dotx", "3", "Fehler", "Diese Winword-Datei ist noch nicht vorhanden !"},
        {"Zeugnis", "Zeugnis_nb", "3", "Fehler", "Diese Winword-Datei ist noch nicht vorhanden !"},
    };
    for (const Case& c : refused) {
        ui->boxes.clear();
        neu(c.beschreibung, c.datei, c.pos);
        EXPECT_TRUE(f->PSHSAVE->isEnabled());
        f->PSHSAVE->click();
        EXPECT_TRUE(ui->shown(c.caption, c.text)) << ui->log().join("\n").toStdString();
        drop();
    }
    // Forbidden characters in the name (blanks pass; the first of the list is named).
    for (const auto& [name, zeichen] : {std::pair{"Zeug-nis.dotx", "-"}, {"Zeu;gnü.dotx", ";"}}) {
        ui->boxes.clear();
        QFile(dp + "Formular/Zeugnis.dotx").copy(dp + "Formular/" + QString::fromUtf8(name));
        neu("Zeugnis", QString::fromUtf8(name), "3");
        f->PSHSAVE->click();
        EXPECT_TRUE(ui->shown(QStringLiteral("Dateiname"),
                              QStringLiteral("nicht zulässiges Zeichen ") +
                                  QString::fromUtf8(zeichen) + QStringLiteral(" im Dateinamen !")));
        drop();
    }
    EXPECT_TRUE(rows().isEmpty());
    neu(QStringLiteral("Niederschrift Teil 1"), QStringLiteral("Niederschrift_T1.dotx"), "7");
    f->PSHSAVE->click();
    EXPECT_EQ(rows(), QStringList({"Niederschrift Teil 1|Niederschrift_T1.dotx|1|11|07"}));
    EXPECT_EQ(f->LISTVIEW1->topLevelItemCount(), 1);
    EXPECT_TRUE(f->LISTVIEW1->isColumnHidden(5));
    // A second row of the same key, also when it is not listed, is refused.
    f->RDB3->click();
    neu(QStringLiteral("noch eine"), QStringLiteral("Zeugnis.dotx"), "2");
    f->PSHSAVE->click();
    EXPECT_TRUE(ui->shown(
        QStringLiteral("Fehler"),
        QStringLiteral("Für diesen Fachbereich ist bereits ein solches Dokument gespeichert!")));
    EXPECT_EQ(rows().size(), 1);
}

TEST_F(DocsWindow, PickChangeKeyAndDelete)
{
    vorlage("Zeugnis Teil 2", "Zeugnis.dotx", "1", "22", "02");
    vorlage("Zeugnis nicht bestanden", "Zeugnis_nb.dotx", "1", "23", "01");
    vorlage("Niederschrift", "Niederschrift_T1.dotx", "1", "11", "05");
    open();
    f->CHK2->click(); // alle anzeigen: every row, sorted by position
    ASSERT_EQ(f->LISTVIEW1->topLevelItemCount(), 3);
    EXPECT_EQ(f->LISTVIEW1->topLevelItem(0)->text(4), "01");
    waehle(1); // "Zeugnis Teil 2"
    EXPECT_EQ(f->SLE1->text(), "Zeugnis Teil 2");
    EXPECT_EQ(f->TXT11->text(), "122");
    EXPECT_TRUE(f->RDB2->isChecked());
    EXPECT_TRUE(f->RDB4->isChecked());
    EXPECT_TRUE(f->PSHOK->isEnabled());
    EXPECT_FALSE(f->SLE1->isReadOnly());
    // "Teil 1" while "Zeugnis" is set: kind 2, "nicht bestanden" off; the position follows CSEL_.
    f->CHK1->setEnabled(true);
    f->RDB1->click();
    EXPECT_EQ(f->TXT11->text(), "112");
    EXPECT_FALSE(f->CHK1->isEnabled());
    EXPECT_EQ(f->SLE3->text(), "02");
    // The description of the picked row itself is no clash; another row's is.
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(f->SLE1, &out);
    EXPECT_FALSE(ui->shown(QStringLiteral("Fehler")));
    tippe(f->SLE1, QStringLiteral(" Niederschrift "));
    QApplication::sendEvent(f->SLE1, &out);
    EXPECT_TRUE(ui->shown(QStringLiteral("Fehler"), QStringLiteral("ist bereits vergeben !")));
    EXPECT_TRUE(f->SLE1->text().isEmpty());
    tippe(f->SLE1, QStringLiteral("Zeugnis Teil 1"));
    ui->replies.push_back(ui::Reply::Yes);
    f->PSHSAVE->click();
    EXPECT_TRUE(ui->shown(QStringLiteral("Hinweis"), QStringLiteral("Ist das so gewünscht ?")));
    EXPECT_EQ(rows(), QStringList({"Zeugnis Teil 1|Zeugnis.dotx|1|12|02",
                                   "Zeugnis nicht bestanden|Zeugnis_nb.dotx|1|23|01",
                                   "Niederschrift|Niederschrift_T1.dotx|1|11|05"}));
    // Delete: the row goes, the file stays.
    waehle(0);
    ui->replies.push_back(ui::Reply::Yes);
    f->PSHDEL->click();
    EXPECT_TRUE(ui->shown(
        QStringLiteral("Anfrage"),
        QStringLiteral("Soll die Datei Zeugnis nicht bestanden wirklich gelöscht werden ?")));
    EXPECT_EQ(rows().size(), 2);
    EXPECT_TRUE(QFileInfo::exists(dp + "Formular/Zeugnis_nb.dotx"));
    // "Beenden" with a pending entry keeps the window; without one it closes.
    waehle(0);
    f->PSHCANCEL->click();
    EXPECT_TRUE(w->isVisible());
    f->PSHCANCEL->click();
    EXPECT_FALSE(w->isVisible());
}

// Return on the questions whose "Ja" deletes a row or replaces its stored key: "Nein" is the
// default, and the table stays as it was.
TEST_F(DocsWindow, ReturnOnTheDeletingAndReplacingQuestionsKeepsTheRows)
{
    vorlage("Zeugnis Teil 2", "Zeugnis.dotx", "1", "22", "02");
    vorlage("Niederschrift", "Niederschrift_T1.dotx", "1", "11", "05");
    open();
    f->CHK2->click();
    const QStringList vorher = rows();
    const struct {
        const char* name;
        const char* text;
        std::function<void()> run;
    } cases[] = {
        {"deletion", "wirklich gelöscht werden ?",
         [&] {
             waehle(1);
             f->PSHDEL->click();
         }},
        {"changed parameters", "Ist das so gewünscht ?",
         [&] {
             waehle(0); // "Zeugnis Teil 2": "Teil 1" changes its kind
             f->CHK1->setEnabled(true);
             f->RDB1->click();
             f->PSHSAVE->click();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui->boxes.clear();
        ui->replies.clear();
        c.run();
        testsupport::expectReturnAnsweredNein(ui.get(), QString::fromUtf8(c.text));
        EXPECT_EQ(rows(), vorher);
    }
}

// Editing a row's key into the key another row holds is refused as a new row of that key is.
TEST_F(DocsWindow, AnEditedKeyThatAnotherRowHoldsIsRefused)
{
    vorlage("Zeugnis Teil 2", "Zeugnis.dotx", "1", "22", "02");
    vorlage("Zeugnis Teil 1", "Zeugnis_nb.dotx", "1", "12", "01");
    open();
    f->CHK2->click();
    ASSERT_EQ(f->LISTVIEW1->topLevelItemCount(), 2);
    waehle(1); // "Zeugnis Teil 2"
    ASSERT_EQ(f->TXT11->text(), "122");
    f->RDB1->click(); // Teil 1: the key of the other row
    EXPECT_EQ(f->TXT11->text(), "112");
    const QStringList vorher = rows();
    ui->replies.push_back(ui::Reply::Yes);
    f->PSHSAVE->click();
    EXPECT_TRUE(ui->shown(
        QStringLiteral("Fehler"),
        QStringLiteral("Für diesen Fachbereich ist bereits ein solches Dokument gespeichert!")));
    EXPECT_EQ(rows(), vorher);
}

TEST_F(DocsWindow, RowsChangedElsewhereAreNotOverwrittenAndLongNamesAreRefused)
{
    vorlage("Erste", "Zeugnis.dotx", "1", "11", "01");
    vorlage("Zweite", "Zeugnis_nb.dotx", "1", "11", "02");
    open();
    waehle(1);
    // Another workstation deletes the first row and packs: "Zweite" moves to record 1.
    {
        auto db = testsupport::context().engine().open(dp + QStringLiteral("VORLAGEN.DBF"),
                                                       tables::Share::Exclusive);
        db->goTo(1);
        EXPECT_TRUE(db->deleteRecord());
        EXPECT_TRUE(db->pack());
        EXPECT_TRUE(db->close());
    }
    tippe(f->SLE1, QStringLiteral("Geändert"));
    f->PSHSAVE->click();
    EXPECT_TRUE(ui->shown(QStringLiteral("Hinweis"), QStringLiteral("inzwischen")));
    EXPECT_EQ(rows(), QStringList({"Zweite|Zeugnis_nb.dotx|1|11|02"}));
    EXPECT_EQ(f->LISTVIEW1->topLevelItemCount(), 1);
    // Changed in place elsewhere: deleting the stale row is refused too.
    waehle(0);
    {
        auto db = testsupport::context().engine().open(dp + QStringLiteral("VORLAGEN.DBF"),
                                                       tables::Share::Exclusive);
        db->goTo(1);
        EXPECT_TRUE(db->putStr("BEGRIFF", "Anders"));
        EXPECT_TRUE(db->close());
    }
    ui->boxes.clear();
    ui->replies.push_back(ui::Reply::Yes);
    f->PSHDEL->click();
    EXPECT_TRUE(ui->shown(QStringLiteral("Hinweis"), QStringLiteral("inzwischen")))
        << ui->log().join("\n").toStdString();
    EXPECT_EQ(rows().size(), 1);
    // "Wahl": the name without its folder; a name over 30 characters is refused.
    f->PSHNEU->click();
    ui->paths.push_back(dp + "Formular/Zeugnis.dotx");
    f->PSHWAHL->click();
    EXPECT_EQ(f->SLE2->text(), "Zeugnis.dotx");
    ui->paths.push_back(dp + "Formular/" + QString(31, QLatin1Char('a')) + ".dotx");
    f->PSHWAHL->click();
    EXPECT_TRUE(ui->shown(QStringLiteral("Fehler"), QStringLiteral("länger als 30 Zeichen")));
    EXPECT_EQ(f->SLE2->text(), "Zeugnis.dotx");

    // A file from elsewhere: copied into "Formular/" after a question, never over a file of the
    // same name; "No" keeps the name as it was.
    const QString fremd = root.path() + "/Ablage/";
    QDir().mkpath(fremd);
    for (const char* n : {"Eigenes.dotx", "Zeugnis.dotx", "Nein.dotx"}) {
        QFile d(fremd + n);
        ASSERT_TRUE(d.open(QIODevice::WriteOnly));
        d.write("eigen");
    }
    struct Fall {
        const char* datei;
        std::optional<ui::Reply> antwort;
        const char* box;  // caption of the box shown
        const char* feld; // the file field afterwards
        bool kopiert;     // the file is in "Formular/" afterwards with the chosen content
    } faelle[] = {
        {"Nein.dotx", ui::Reply::No, "Vorlage übernehmen", "Zeugnis.dotx", false},
        {"Eigenes.dotx", ui::Reply::Yes, "Vorlage übernehmen", "Eigenes.dotx", true},
        {"Zeugnis.dotx", std::nullopt, "Hinweis", "Eigenes.dotx", false},
    };
    for (const Fall& c : faelle) {
        ui->boxes.clear();
        if (c.antwort)
            ui->replies.push_back(*c.antwort);
        ui->paths.push_back(fremd + c.datei);
        f->PSHWAHL->click();
        EXPECT_TRUE(ui->shown(QString::fromUtf8(c.box))) << c.datei;
        EXPECT_EQ(f->SLE2->text(), QString::fromLatin1(c.feld)) << c.datei;
        QFile kopie(dp + "Formular/" + c.datei);
        const bool da = kopie.open(QIODevice::ReadOnly) && kopie.readAll() == "eigen";
        EXPECT_EQ(da, c.kopiert) << c.datei;
    }
}

// A changed row or new entry stays until it is saved or dropped: the close box, "Beenden",
// Escape and a click on another row ask every time, and the table keeps its rows; the dropping
// answer closes the window.
TEST_F(DocsWindow, UnsavedEntriesStayUntilSavedOrDropped)
{
    vorlage("Zeugnis Teil 2", "Zeugnis.dotx", "1", "22", "02");
    vorlage("Niederschrift", "Niederschrift_T1.dotx", "1", "11", "05");
    const testsupport::UnsavedInputWindow row = {
        "template window VORL_WND",
        [&]() -> QWidget* {
            open();
            f->CHK2->click(); // every row
            waehle(0);
            ui->boxes.clear();
            return f->LISTVIEW1->topLevelItemCount() == 2 ? w.get() : nullptr;
        },
        [&](QWidget&) { tippe(f->SLE1, QStringLiteral("Zeugnis geändert")); },
        [&](QWidget&) { waehle(1); }, [&] { return rows().join('\n'); }};
    testsupport::expectUnsavedInputKept(ui.get(), row);
    // A new entry too: typed, then closed twice and dropped.
    open();
    neu(QStringLiteral("Neu"), QStringLiteral("Zeugnis_nb.dotx"), "3");
    for (int i = 0; i < 2; ++i) {
        ui->boxes.clear();
        f->PSHCANCEL->click();
        EXPECT_TRUE(ui->shown(QStringLiteral("Hinweis"), QStringLiteral("verwerfen")));
        EXPECT_TRUE(w->isVisible());
    }
    ui->replies = {ui::Reply::Yes};
    f->PSHCANCEL->click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(rows().size(), 2);
}

// Typed edits belong to the key they were typed under: choosing another trade area, part or kind
// over them asks. "Nein" keeps the edits, the key and the buttons, and a save files them under
// the key they were typed for; "Ja" drops them and lists the other key's rows.
TEST_F(DocsWindow, AnotherKeyOverTypedEditsAsksAndNeverCarriesThem)
{
    vorlage("Niederschrift", "Niederschrift_T1.dotx", "1", "11", "05");
    struct Fall {
        const char* name;
        bool neu; // a new entry, else the listed row picked
        std::function<void()> wechsel;
        const char* andereKennung;
    };
    const Fall faelle[] = {
        {"Zeugnis", false, [&] { f->RDB4->click(); }, "112"},
        {"Teil 2", false, [&] { f->RDB2->click(); }, "121"},
        {"trade area", false, [&] { QTest::keyClick(f->CB1, Qt::Key_Down); }, "211"},
        {"Zeugnis, new entry", true, [&] { f->RDB4->click(); }, "112"},
        {"trade area, new entry", true, [&] { QTest::keyClick(f->CB1, Qt::Key_Down); }, "211"},
    };
    for (const Fall& c : faelle)
        for (const bool verwerfen : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (verwerfen ? " / Ja" : " / Nein"));
            open();
            ASSERT_EQ(f->LISTVIEW1->topLevelItemCount(), 1);
            if (c.neu)
                neu(QStringLiteral("Neue Niederschrift"), QStringLiteral("Zeugnis_nb.dotx"), "3");
            else {
                waehle(0);
                tippe(f->SLE1, QStringLiteral("Neue Niederschrift"));
            }
            ui->boxes.clear();
            ui->replies = {verwerfen ? ui::Reply::Yes : ui::Reply::No};
            c.wechsel();
            EXPECT_TRUE(ui->replies.empty()) << "no question";
            EXPECT_TRUE(ui->shown(QStringLiteral("Hinweis"),
                                  QStringLiteral("Eingaben verwerfen und die Auswahl wechseln")));
            if (!verwerfen) {
                EXPECT_EQ(f->TXT11->text(), "111");
                EXPECT_TRUE(f->RDB1->isChecked());
                EXPECT_TRUE(f->RDB3->isChecked());
                EXPECT_EQ(f->CB1->currentIndex(), 0);
                EXPECT_EQ(f->SLE1->text(), "Neue Niederschrift");
                // Saved under the key typed for: the picked row is rewritten; a new entry meets
                // the row that holds that key already and is refused.
                f->PSHSAVE->click();
                if (c.neu) {
                    EXPECT_TRUE(ui->shown(QStringLiteral("Fehler"),
                                          QStringLiteral("bereits ein solches Dokument")));
                    EXPECT_EQ(rows(), QStringList{"Niederschrift|Niederschrift_T1.dotx|1|11|05"});
                } else {
                    EXPECT_EQ(rows(),
                              QStringList{"Neue Niederschrift|Niederschrift_T1.dotx|1|11|05"});
                }
            } else {
                EXPECT_EQ(f->TXT11->text(), c.andereKennung);
                EXPECT_TRUE(f->SLE1->text().isEmpty());
                EXPECT_TRUE(f->SLE1->isReadOnly());
                EXPECT_EQ(rows(), QStringList{"Niederschrift|Niederschrift_T1.dotx|1|11|05"});
            }
            ui->replies.clear();
            w.reset();
            bereite();
            vorlage("Niederschrift", "Niederschrift_T1.dotx", "1", "11", "05");
        }
    // A picked row not typed into takes another key without a question: the row moves there
    // when it is saved (and the save asks).
    open();
    waehle(0);
    ui->boxes.clear();
    f->RDB4->click();
    EXPECT_TRUE(ui->boxes.empty());
    EXPECT_EQ(f->TXT11->text(), "112");
    EXPECT_EQ(f->SLE1->text(), "Niederschrift");
}

// A save whose write fails keeps what was typed for another try and leaves no blank row behind;
// the next save files it.
TEST_F(DocsWindow, AFailedWriteKeepsTheTypedRowAndLeavesNoBlankRow)
{
    vorlage("Zeugnis Teil 2", "Zeugnis.dotx", "1", "22", "02");
    open();
    const QStringList vorher = rows();
    neu(QStringLiteral("Neue Vorlage"), QStringLiteral("Zeugnis_nb.dotx"), "3");
    {
        importstest::StoerEngine e(testsupport::context().engine());
        e.s.feld = QStringLiteral("DATEI");
        testsupport::context().setEngine(&e);
        f->PSHSAVE->click();
        testsupport::context().setEngine(nullptr);
    }
    EXPECT_TRUE(ui->shown(QStringLiteral("Hinweis"),
                          QStringLiteral("Die Vorlage konnte nicht gespeichert werden !")));
    EXPECT_EQ(rows(), vorher);
    EXPECT_EQ(f->SLE1->text(), QStringLiteral("Neue Vorlage"));
    EXPECT_EQ(f->SLE2->text(), QStringLiteral("Zeugnis_nb.dotx"));
    ASSERT_TRUE(f->PSHSAVE->isEnabled());
    f->PSHSAVE->click();
    EXPECT_EQ(rows().size(), vorher.size() + 1);
    EXPECT_TRUE(rows().join('\n').contains(QStringLiteral("Neue Vorlage|Zeugnis_nb.dotx")));
}

// The unlock is where a template's row reaches the disk: a save whose unlock fails says so,
// reports no success and keeps the typed row (see examdesk/support/failed_unlock.h).
TEST_F(DocsWindow, AFailedUnlockIsNoSuccess)
{
    vorlage("Zeugnis Teil 2", "Zeugnis.dotx", "1", "22", "02");
    // The window with a new row (or the stored one changed), saved with one failing unlock.
    auto speichern = [&](bool neuerEintrag) {
        return [&, neuerEintrag](importstest::Stoerung& s) {
            open();
            if (neuerEintrag) {
                neu(QStringLiteral("Neue Vorlage"), QStringLiteral("Zeugnis_nb.dotx"), "3");
            } else {
                waehle(0);
                tippe(f->SLE2, QStringLiteral("Zeugnis_nb.dotx"));
            }
            s.unlocks = 1;
            f->PSHSAVE->click();
            return QString();
        };
    };
    const auto eingabeBleibt = [&] {
        EXPECT_EQ(f->SLE2->text(), QStringLiteral("Zeugnis_nb.dotx"));
        EXPECT_TRUE(f->PSHSAVE->isEnabled());
    };
    const unlocktest::Fall faelle[] = {
        {"certificate templates, new row", speichern(true),
         "Die Vorlage konnte nicht gespeichert werden !", eingabeBleibt},
        {"certificate templates, stored row", speichern(false),
         "Die Vorlage konnte nicht gespeichert werden !", eingabeBleibt},
    };
    importstest::StoerEngine stoer(testsupport::context().engine());
    unlocktest::pruefeFaelle(testsupport::context(), ui.get(), stoer, faelle);
    w.reset();
}
