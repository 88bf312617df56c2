// "Suchen" in both capture windows while a candidate is loaded, offscreen: the candidate typed in
// the name or number field is loaded (after the save question when input is unsaved), or the
// user is told why nothing was loaded and the fields name the candidate the window still holds;
// Escape on a question about unsaved points answers nothing; PRUEFUNG is read back by dbfread.
#include "examdesk/capture_gp1/Window_ERFGP1.h"
#include "examdesk/capture_gp1/Window_TC1_PAGE.h"
#include "examdesk/capture_gp2/Window_ERFGP2.h"
#include "examdesk/capture_gp2/Window_TC2_PAGE.h"
#include "examdesk/capture_gp2/capture_gp2_fixture.h"
#include "examdesk/support/capture_windows.h"
#include "support/unsaved_input_table.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

using testsupport::context;

namespace
{

// One capture window: opened over period 2024SO, with the candidate of record 1 loaded.
struct Fenster : capturetest::FensterFall {
    std::function<void(QWidget&, const QString&)> tippePunkte; // into the first points field
};

void tippe(QLineEdit* f, const QString& text)
{
    ASSERT_TRUE(f);
    f->setFocus();
    f->selectAll();
    QTest::keyClicks(f, text);
}

class CaptureSearch : public gp2test::Teil2Daten
{
  protected:
    // Abel (7) and Bebel (8) in both parts of 2024SO; Abel without examiners when `ohnePruefer`.
    void daten(bool ohnePruefer)
    {
        auto kandidat = [](const char* pnr, const char* name, bool pruefer) {
            capturetest::Fields f = gp2test::kandidat2024(pnr, name, pruefer);
            f["PP"] = "27";
            return f;
        };
        candidates(
            {kandidat("7", "Abel, Anna", !ohnePruefer), kandidat("8", "Bebel, Bernd", true)});
    }
    QString stored()
    {
        QString all;
        for (const QJsonValue& r : dbfread(QStringLiteral("PRUEFUNG")))
            all += QJsonDocument(r.toObject()).toJson(QJsonDocument::Compact);
        return all;
    }
};

std::vector<Fenster> fenster()
{
    using namespace edk;
    using capturetest::fensterFall;
    return {
        {fensterFall<gp1::ERFGP1_WND>("Teil 1",
                                      [](gp1::ERFGP1_WND& w) {
                                          w.modell().z().setText(QStringLiteral("SLE2"),
                                                                 QStringLiteral("7"));
                                          w.modell().PSHSUCH();
                                      }),
         [](QWidget& w, const QString& v) {
             QWidget* f = dynamic_cast<gp1::ERFGP1_WND&>(w).seite(1)->feld(1);
             f->setFocus();
             QTest::keyClicks(f, v);
             QTest::keyClick(f, Qt::Key_Tab);
         }},
        {fensterFall<gp2::ERFGP2_WND>("Teil 2", [](gp2::ERFGP2_WND& w) { w.modell().laden(1); }),
         [](QWidget& w, const QString& v) {
             auto& g = dynamic_cast<gp2::ERFGP2_WND&>(w);
             w.findChild<QTabWidget*>(QStringLiteral("TC2"))->setCurrentIndex(1);
             auto* f = g.seite(2)->findChild<QLineEdit*>(QStringLiteral("SLE1"));
             f->setFocus();
             QTest::keyClicks(f, v);
             QTest::keyClick(f, Qt::Key_Tab);
         }},
    };
}

} // namespace

// A search typed over the loaded candidate loads the one typed; one that finds nobody says so
// and leaves the fields naming the candidate still loaded.
TEST_F(CaptureSearch, TypedSearchOverALoadedCandidate)
{
    daten(false);
    struct Fall {
        const char* feld;
        const char* text;
        int satz;           // loaded afterwards
        const char* name;   // the name field afterwards
        const char* nummer; // the number field afterwards
        const char* box;    // part of the "Suche" box, empty: none
    } const faelle[] = {
        {"SLE1", "Bebel", 2, "Bebel, Bernd", "8", ""},
        {"SLE2", "8", 2, "Bebel, Bernd", "8", ""},
        {"SLE1", "Abel", 1, "Abel, Anna", "7", ""},
        {"SLE1", "Zander", 1, "Abel, Anna", "7", "nicht gefunden"},
        {"SLE2", "99", 1, "Abel, Anna", "7", "nicht gefunden"},
    };
    for (const Fenster& f : fenster()) {
        for (const Fall& c : faelle) {
            SCOPED_TRACE(std::string(f.name) + " " + c.feld + "=" + c.text);
            std::unique_ptr<QWidget> w = f.open(groups, candidateServices);
            ASSERT_TRUE(w);
            ASSERT_EQ(f.satz(*w), 1);
            ui->boxes.clear();
            tippe(w->findChild<QLineEdit*>(QLatin1String(c.feld)), QLatin1String(c.text));
            QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("PSHSUCH")),
                              Qt::LeftButton);
            EXPECT_EQ(f.satz(*w), c.satz);
            EXPECT_EQ(w->findChild<QLineEdit*>(QStringLiteral("SLE1"))->text(), c.name);
            EXPECT_EQ(w->findChild<QLineEdit*>(QStringLiteral("SLE2"))->text(), c.nummer);
            EXPECT_EQ(ui->shown("Suche", QLatin1String(c.box)), *c.box != 0)
                << ui->log().join('\n').toStdString();
            w->hide();
        }
    }
}

// Unsaved points and a search for another candidate: "Ja" whose save stops (no examiners) loads
// nobody, says why and keeps the points for the candidate the fields still name; "Nein" gives
// them up for the candidate searched: one that is not found leaves them unsaved input, one that
// is found is loaded. Nothing is stored either way.
TEST_F(CaptureSearch, UnsavedPointsAndASearchForAnother)
{
    daten(true);
    const QString before = stored();
    for (const Fenster& f : fenster()) {
        SCOPED_TRACE(f.name);
        std::unique_ptr<QWidget> w = f.open(groups, candidateServices);
        ASSERT_TRUE(w);
        ASSERT_EQ(f.satz(*w), 1);
        f.tippePunkte(*w, "90");
        auto* name = w->findChild<QLineEdit*>(QStringLiteral("SLE1"));
        auto* suchen = w->findChild<QPushButton*>(QStringLiteral("PSHSUCH"));
        for (int versuch = 1; versuch <= 2; ++versuch) {
            ui->boxes.clear();
            ui->replies = {ui::Reply::Yes};
            tippe(name, "Bebel");
            QTest::mouseClick(suchen, Qt::LeftButton);
            EXPECT_TRUE(ui->shown("Anfrage", "vor der Wahl eines anderen Prüflings speichern"));
            EXPECT_TRUE(ui->shown("Prüfer", "Es müssen 3 Prüfer erfasst sein !"));
            EXPECT_TRUE(ui->shown("Suche", "Der gesuchte Prüfling wurde nicht geladen"))
                << ui->log().join('\n').toStdString();
            EXPECT_EQ(f.satz(*w), 1);
            EXPECT_EQ(name->text(), "Abel, Anna");
            EXPECT_EQ(w->findChild<QLineEdit*>(QStringLiteral("SLE2"))->text(), "7");
            EXPECT_EQ(stored(), before);
        }
        // "Nein" for a candidate that is not found: nothing loaded, the points stay unsaved.
        ui->boxes.clear();
        ui->replies = {ui::Reply::No};
        tippe(name, "Zander");
        QTest::mouseClick(suchen, Qt::LeftButton);
        EXPECT_TRUE(ui->shown("Suche", "nicht gefunden"));
        EXPECT_EQ(f.satz(*w), 1);
        EXPECT_EQ(name->text(), "Abel, Anna");
        ui->boxes.clear();
        ui->replies = {ui::Reply::No};
        testsupport::closeBox(*w);
        EXPECT_TRUE(ui->shown("Hinweis", "Möchten Sie die Eingaben verwerfen"));
        EXPECT_TRUE(w->isVisible());
        ui->boxes.clear();
        ui->replies = {ui::Reply::No};
        tippe(name, "Bebel");
        QTest::mouseClick(suchen, Qt::LeftButton);
        EXPECT_EQ(f.satz(*w), 2);
        EXPECT_EQ(name->text(), "Bebel, Bernd");
        EXPECT_EQ(stored(), before);
        w->hide();
    }
}

// A pick from the list of search hits loads the candidate once, however it is picked: the Teil-2
// load's hint on Teil-1 points without a Teil-1 value comes once per pick.
TEST_F(CaptureSearch, APickFromTheSearchHitsLoadsOnce)
{
    daten(false);
    candidates({{{"JAHR", "2024SO"},
                 {"PNR", "9"},
                 {"JAHR_G", "2024SO"},
                 {"PNR_G", "9"},
                 {"NAME", "Bebelmann, Berta"},
                 {"BERUF", "1"},
                 {"VERSION", "VO2021"},
                 {"ANFORD", "333311111"},
                 {"G1", " 80 80 80"}}});
    const auto zeileMit = [](QTableWidget& lv, const QString& text) {
        for (int r = 0; r < lv.rowCount(); ++r)
            for (int c = 0; c < lv.columnCount(); ++c)
                if (lv.item(r, c) && lv.item(r, c)->text().contains(text))
                    return r;
        return -1;
    };
    const struct {
        const char* name;
        std::function<void(QTableWidget&, int)> waehle;
    } wege[] = {
        {"double-click",
         [](QTableWidget& lv, int r) {
             QTest::mouseDClick(lv.viewport(), Qt::LeftButton, {},
                                lv.visualItemRect(lv.item(r, 0)).center());
         }},
        {"Enter",
         [](QTableWidget& lv, int r) {
             lv.selectRow(r);
             QTest::keyClick(&lv, Qt::Key_Return);
         }},
        {"keypad Enter",
         [](QTableWidget& lv, int r) {
             lv.selectRow(r);
             QTest::keyClick(&lv, Qt::Key_Enter, Qt::KeypadModifier);
         }},
    };
    const std::vector<Fenster> alle = fenster();
    const Fenster& teil2 = alle[1];
    for (const auto& weg : wege) {
        SCOPED_TRACE(weg.name);
        std::unique_ptr<QWidget> w = teil2.open(groups, candidateServices);
        ASSERT_TRUE(w);
        int gelistet = 0;
        ui->dialogHandlers.push_back([&](QDialog& d) {
            d.show();
            auto* lv = d.findChild<QTableWidget*>(QStringLiteral("ODCLISTVIEW1"));
            gelistet = lv ? lv->rowCount() : 0;
            const int r = lv ? zeileMit(*lv, QStringLiteral("Bebelmann")) : -1;
            if (r >= 0)
                weg.waehle(*lv, r);
            return d.result();
        });
        ui->boxes.clear();
        tippe(w->findChild<QLineEdit*>(QStringLiteral("SLE1")), QStringLiteral("Bebel"));
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("PSHSUCH")), Qt::LeftButton);
        EXPECT_EQ(gelistet, 2);
        EXPECT_EQ(teil2.satz(*w), 3);
        const auto hinweise =
            std::count_if(ui->boxes.begin(), ui->boxes.end(), [](const ui::ShownBox& b) {
                return b.text.contains(QStringLiteral("Wert für die GP1"));
            });
        EXPECT_EQ(hinweise, 1) << ui->log().join('\n').toStdString();
        ui->dialogHandlers.clear();
        w->hide();
    }
}

// One question per decision: a search over unsaved points started by "Suchen", Enter or keypad
// Enter asks once whether to save them, whether the answer is "Ja" (the save is refused: no
// examiners) or "Nein" (the candidate searched is loaded).
TEST_F(CaptureSearch, ASearchAsksOnceAboutUnsavedPoints)
{
    daten(true);
    const struct {
        const char* name;
        std::function<void(QWidget&, QLineEdit&)> tun;
    } wege[] = {
        {"Suchen",
         [](QWidget& w, QLineEdit&) {
             QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("PSHSUCH")),
                               Qt::LeftButton);
         }},
        {"Enter", [](QWidget&, QLineEdit& f) { QTest::keyClick(&f, Qt::Key_Return); }},
        {"keypad Enter",
         [](QWidget&, QLineEdit& f) { QTest::keyClick(&f, Qt::Key_Enter, Qt::KeypadModifier); }},
    };
    for (const Fenster& f : fenster()) {
        for (const auto& weg : wege) {
            for (const ui::Reply antwort : {ui::Reply::Yes, ui::Reply::No}) {
                SCOPED_TRACE(std::string(f.name) + ", " + weg.name + ", " +
                             (antwort == ui::Reply::Yes ? "Ja" : "Nein"));
                std::unique_ptr<QWidget> w = f.open(groups, candidateServices);
                ASSERT_TRUE(w);
                f.tippePunkte(*w, "90");
                auto* name = w->findChild<QLineEdit*>(QStringLiteral("SLE1"));
                tippe(name, "Bebel");
                ui->boxes.clear();
                ui->replies = {antwort};
                weg.tun(*w, *name);
                const auto fragen =
                    std::count_if(ui->boxes.begin(), ui->boxes.end(), [](const ui::ShownBox& b) {
                        return b.text.contains(QStringLiteral("vor der Wahl eines anderen"));
                    });
                EXPECT_EQ(fragen, 1) << ui->log().join('\n').toStdString();
                EXPECT_EQ(f.satz(*w), antwort == ui::Reply::Yes ? 1 : 2);
                w->hide();
            }
        }
    }
}

// Escape on a question that decides over unsaved points answers nothing: the question stays and
// the answer after it decides. "Ja" to saving (which stops: no examiners) and "Nein" to
// dropping keep the points and the candidate; the next "Ende" asks again.
TEST_F(CaptureSearch, EscapeOnAQuestionAboutUnsavedPointsKeepsThem)
{
    daten(true);
    const QString before = stored();
    struct Weg {
        const char* name;
        const char* frage; // part of the question's text
        ui::Reply danach;  // the answer after Escape
        std::function<void(QWidget&)> tun;
    };
    auto klick = [](const char* knopf) {
        return [knopf](QWidget& w) {
            QTest::mouseClick(w.findChild<QPushButton*>(QLatin1String(knopf)), Qt::LeftButton);
        };
    };
    const Weg wege[] = {
        {"Suchen", "vor der Wahl eines anderen Prüflings speichern", ui::Reply::Yes,
         [](QWidget& w) {
             tippe(w.findChild<QLineEdit*>(QStringLiteral("SLE1")), QStringLiteral("Bebel"));
             QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("PSHSUCH")),
                               Qt::LeftButton);
         }},
        {"Felder leeren", "vor der Wahl eines anderen Prüflings speichern", ui::Reply::Yes,
         klick("PSHCLEAR")},
        {"Ende", "Möchten Sie die Eingaben verwerfen", ui::Reply::No, klick("PSHCANCEL")},
        {"close box", "Möchten Sie die Eingaben verwerfen", ui::Reply::No,
         [](QWidget& w) { testsupport::closeBox(w); }},
    };
    for (const Fenster& f : fenster()) {
        for (const Weg& weg : wege) {
            SCOPED_TRACE(std::string(f.name) + ", " + weg.name);
            std::unique_ptr<QWidget> w = f.open(groups, candidateServices);
            ASSERT_TRUE(w);
            f.tippePunkte(*w, "90");
            ui->boxes.clear();
            ui->escapesIgnored = 0;
            ui->replies = {ui::kEscape, weg.danach};
            weg.tun(*w);
            const auto frage =
                std::find_if(ui->boxes.begin(), ui->boxes.end(), [&](const ui::ShownBox& b) {
                    return b.text.contains(QString::fromUtf8(weg.frage));
                });
            ASSERT_NE(frage, ui->boxes.end()) << ui->log().join('\n').toStdString();
            EXPECT_EQ(frage->buttons, ui::Buttons::YesNoOnly);
            EXPECT_EQ(ui->escapesIgnored, 1);
            EXPECT_EQ(frage->reply, weg.danach);
            EXPECT_TRUE(w->isVisible());
            EXPECT_EQ(f.satz(*w), 1);
            EXPECT_EQ(w->findChild<QLineEdit*>(QStringLiteral("SLE1"))->text(), "Abel, Anna");
            EXPECT_EQ(stored(), before);
            // The points are still unsaved input: "Ende" asks again.
            ui->boxes.clear();
            ui->replies = {ui::Reply::No};
            QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("PSHCANCEL")),
                              Qt::LeftButton);
            EXPECT_TRUE(ui->shown("Hinweis", "Möchten Sie die Eingaben verwerfen"))
                << ui->log().join('\n').toStdString();
            w->hide();
        }
    }
}

// The record count beside the loaded record ("Satz … von …") is the table's when a candidate is
// loaded: records appended or removed by another workstation or a tool while the window is open
// count at the next load.
TEST_F(CaptureSearch, TheRecordCountFollowsTheTableAtEachLoad)
{
    daten(false);
    const auto anzahl = [](QWidget& w) {
        auto* l = w.findChild<QLabel*>(QStringLiteral("TXT26"));
        return l ? l->text() : QStringLiteral("?");
    };
    const auto lade = [](QWidget& w, const char* nummer) {
        tippe(w.findChild<QLineEdit*>(QStringLiteral("SLE2")), QLatin1String(nummer));
        QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("PSHSUCH")), Qt::LeftButton);
    };
    for (const Fenster& f : fenster()) {
        SCOPED_TRACE(f.name);
        std::unique_ptr<QWidget> w = f.open(groups, candidateServices);
        ASSERT_TRUE(w);
        EXPECT_EQ(anzahl(*w), "2");
        // Elsewhere: three candidates appended.
        candidates({{{"JAHR", "2023WI"}, {"PNR", "1"}, {"NAME", "Cebel"}},
                    {{"JAHR", "2023WI"}, {"PNR", "2"}, {"NAME", "Debel"}},
                    {{"JAHR", "2023WI"}, {"PNR", "3"}, {"NAME", "Ebel"}}});
        lade(*w, "8");
        ASSERT_EQ(f.satz(*w), 2);
        EXPECT_EQ(anzahl(*w), "5");
        // Elsewhere: the three removed for good.
        {
            std::unique_ptr<tables::Db> db = context().engine().open(
                dp + QStringLiteral("PRUEFUNG.DBF"), tables::Share::Exclusive);
            ASSERT_TRUE(db);
            for (uint32_t r = 3; r <= 5; ++r)
                ASSERT_TRUE(db->goTo(r) && db->deleteRecord());
            ASSERT_TRUE(db->pack());
            EXPECT_TRUE(db->close());
            indexes();
        }
        lade(*w, "7");
        ASSERT_EQ(f.satz(*w), 1);
        EXPECT_EQ(anzahl(*w), "2");
        w.reset();
    }
}
