// The result list of Teil 2 over a period whose weighting cannot compute Teil 2: one box for the
// run (not one per candidate, and no further box on the candidates it leaves out) that names
// what the definition lacks and where it is set, no box with the name of a routine, and nothing
// printed.
#include "common/grading/Tabellenadapter.h"
#include "examdesk/printing/Ergebnisliste.h"
#include "examdesk/printing/Window_DRUCK.h"
#include "examdesk/printing/printing_fixture.h"

using namespace printingtest;
using edk::printing::Ergebnisliste;
using edk::printing::Listenauftrag;

namespace
{

class Teil2Wichtung : public PrintingTest
{
  protected:
    // Replaces the Teil-2 record of the period's weighting table by one without any weight (as
    // the group configuration makes it before one is set).
    void teil2OhneWichtung()
    {
        const QString file = dp + QStringLiteral("2024SO/24SO_WICHTUNG.DBF");
        std::unique_ptr<tables::Db> db =
            testsupport::context().engine().open(file, tables::Share::Exclusive);
        ASSERT_TRUE(db && db->isOpen());
        for (uint32_t r = 1; r <= db->recordCount(); ++r) {
            ASSERT_TRUE(db->goTo(r));
            if (db->str(QStringLiteral("TEIL")).trimmed() != QLatin1String("2"))
                continue;
            for (const tables::StructField& f : tables::DBSTRUC_WICHTUNG()) {
                const QString n = f.name;
                if (n != QLatin1String("VO") && n != QLatin1String("TEIL") &&
                    n != QLatin1String("KZ") && n != QLatin1String("BERUF") &&
                    n != QLatin1String("DATUM") && n != QLatin1String("WIG") && f.type == 'C') {
                    ASSERT_TRUE(db->putStr(n, QString())) << n.toStdString();
                }
            }
        }
        ASSERT_TRUE(db->flush());
        EXPECT_TRUE(db->close());
    }

    Listenauftrag auftrag(const QList<int>& liste)
    {
        Listenauftrag a;
        a.zeitraum = QStringLiteral("2024SO");
        a.teil2 = true;
        a.liste = liste;
        a.druckdatum = QDate(2024, 5, 3);
        return a;
    }
};

} // namespace

TEST_F(Teil2Wichtung, OneBoxPerRunNamesWhatIsMissing)
{
    struct Case {
        const char* name;
        QString fg; // empty: no weight at all
        QString caption;
        QString text;
    };
    const Case cases[] = {
        {"nothing configured", QString(), QStringLiteral("Fehlende Wichtung"),
         QStringLiteral("In der Gruppendatei des Zeitraums 2024SO fehlt die Wichtung der "
                        "Gesellenprüfung Teil 2 für ") +
             testsupport::context().runTables().BERUFSLISTE.at(0).trimmed() +
             QStringLiteral(":\r\nFachgespräch, Gruppe 1, Gruppe 2, Gruppe 3, Gruppe 4\r\n"
                            "Ohne sie wird für die Prüflinge dieses Zeitraums keine "
                            "Ergebnisliste gedruckt.\r\n\r\nTragen Sie die Wichtung im Menü "
                            "Optionen - Gruppenkonfiguration (F3) ein (Teil 2), z.B. mit "
                            "'Gruppen-Standard' und 'Speichern'.\r\nFür den Zeitraum "
                            "2024SO gilt nur eine Wichtung, die am oder nach dem Stichtag "
                            "01.01.2024 gespeichert wurde; eine vorher gespeicherte Wichtung "
                            "gilt für diesen Zeitraum nicht. Speichern Sie die Wichtung deshalb "
                            "ab dem 01.01.2024 (erneut) mit 'Speichern'.")},
        {"Fachgespräch at 31", QStringLiteral("31"), QStringLiteral("Fehlerhafte Wichtung"),
         QStringLiteral("Die Wichtung für das Fachgespräch 31 ist nicht im Bereich 20-30.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(testsupport::context().engine().create(
            tables::tableFile(testsupport::context(), QStringLiteral("PRUEFUNG")),
            tables::DBSTRUC_PRUEFUNG(), true));
        wichtung(c.fg.isEmpty() ? QStringLiteral("20") : c.fg);
        if (c.fg.isEmpty())
            teil2OhneWichtung();
        QList<int> recs;
        for (int i = 1; i <= 4; ++i)
            recs << kandidat(teil2(QStringLiteral("Kandidat %1").arg(i), QString::number(i)));
        indizieren();
        ui->boxes.clear();
        const QString pdf = root.file(QStringLiteral("%1.pdf").arg(c.name));
        druckInDatei(pdf);
        edk::Tabellenadapter db(testsupport::context());
        Ergebnisliste run(testsupport::context(), nullptr, db);
        const edk::printing::Listenergebnis r = run.DRUCKLISTE(auftrag(recs));

        int weightBoxes = 0;
        for (const ui::ShownBox& b : ui->boxes) {
            EXPECT_FALSE(b.caption.contains(QStringLiteral("Gravierender"))) << log().toStdString();
            if (b.caption == c.caption) {
                ++weightBoxes;
                EXPECT_TRUE(b.text.startsWith(c.text)) << b.text.toStdString();
            }
        }
        EXPECT_EQ(weightBoxes, 1) << log().toStdString();
        EXPECT_EQ(r.gedruckt, 0);
        EXPECT_FALSE(QFileInfo::exists(pdf));
    }
}

// Printed through the list's window with a Teil-2 weighting that was never set: the weighting's
// box is the only one, whether the candidates have points or not (a candidate without points is
// not named again as one that "kann nicht gedruckt werden", and no count repeats that nothing
// was printed), for the whole period and for one candidate handed over by the capture.
TEST_F(Teil2Wichtung, WindowSaysItOnceInOneBox)
{
    const struct {
        const char* name;
        std::vector<bool> mitPunkten;
        bool einzeln;
    } faelle[] = {
        {"all with points", {true, true, true}, false},
        {"some without points", {true, false, false}, false},
        {"none with points", {false, false, false}, false},
        {"one without points from the capture", {false}, true},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        ASSERT_TRUE(testsupport::context().engine().create(
            tables::tableFile(testsupport::context(), QStringLiteral("PRUEFUNG")),
            tables::DBSTRUC_PRUEFUNG(), true));
        wichtung();
        teil2OhneWichtung();
        for (size_t i = 0; i < f.mitPunkten.size(); ++i) {
            Fields k = teil2(QStringLiteral("Kandidat %1").arg(i + 1), QString::number(i + 1));
            if (!f.mitPunkten[i])
                k["PP_G"] = QString();
            kandidat(k);
        }
        indizieren();
        ui->boxes.clear();
        const QString pdf = root.file(QStringLiteral("%1.pdf").arg(f.name));
        druckInDatei(pdf);
        edk::printing::DRUCK_WND w(testsupport::context(), nullptr);
        ASSERT_TRUE(w.SETUP(f.einzeln ? 1 : 0, QStringLiteral("2024SO"), true));
        w.PSHDRUCK();

        ASSERT_EQ(ui->boxes.size(), 1u) << log().toStdString();
        EXPECT_EQ(ui->boxes.front().caption, QStringLiteral("Fehlende Wichtung"));
        EXPECT_TRUE(ui->boxes.front().text.contains(QStringLiteral(
            "Ohne sie wird für die Prüflinge dieses Zeitraums keine Ergebnisliste gedruckt.")));
        EXPECT_EQ(w.letzterLauf().gedruckt, 0);
        EXPECT_FALSE(QFileInfo::exists(pdf));
        ui->dialogHandlers.clear();
    }
}
