#include "examdesk/candidates/Window_WIEDERHOLUNG.h"

#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/help/HelpKey.h"
#include "common/grading/Gruppe.h"
#include "common/grading/Gruppensatz.h"
#include "common/grading/Noten.h"
#include "common/grading/Tabellenadapter.h"
#include "common/grading/Zahl.h"
#include "common/tables/Satzfolge.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/candidates/Pruefling_Schnittstellen.h"
#include "examdesk/candidates/Pruefling_Tabelle.h"
#include "examdesk/candidates/Window_PRUEFLING.h"
#include "examdesk/shell/Funktionen_Menue.h"
#include "platform/ui/ui.h"
#include "ui_Wieder_wnd.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

namespace edk::candidates
{

namespace
{
// The record the table stands on, for the grading's readers.
class DbSatz : public Satz
{
  public:
    explicit DbSatz(tables::Db& db) : db_(db) {}
    QString text(const QString& f) const override { return db_.str(f); }
    bool hasField(const QString& f) const override { return db_.hasField(f); }

  private:
    tables::Db& db_;
};

QString zahl2(const Settings& s, double v)
{
    return NULLTRIM(Number(roundCommercial(v, 2), 2), s.DisplayNull, 2);
}

const QString kSetupFehler = QStringLiteral("Fehler im Setup des Wiederholer-Dialog");
} // namespace

WIEDER_WND::WIEDER_WND(RunContext& context, QWidget* owner)
    : QDialog(owner), context_(context), ui_(std::make_unique<Ui::Wieder_wnd>())
{
    ui_->setupUi(this);
    edk::setHelpTopic(this, QStringLiteral("Wiederholung"));
    setWindowTitle(QStringLiteral("Wiederholungsprüfung anlegen"));
    setModal(true);
    for (QAbstractButton* b : findChildren<QAbstractButton*>())
        if (!qobject_cast<QPushButton*>(b))
            connect(b, &QAbstractButton::clicked, this,
                    [this, b] { BUTTONCLICK(b->objectName()); });
    for (int n : {1, 3})
        connect(sle(n), &QLineEdit::textChanged, this, [this] {
            if (!lTurn_)
                updateOk();
        });
    connect(sle(5), &QLineEdit::textEdited, this, [this] {
        if (!lTurn_)
            context_.ui().information(
                this, QStringLiteral("Hinweis"),
                QStringLiteral("Sie haben den Eintrag der anzulegenden "
                               "Wiederholungsprüfung geändert.") +
                    kCrLf + QStringLiteral("Prüfen Sie genau ob das so richtig ist."));
    });
    connect(ui_->PSHOK, &QPushButton::clicked, this, &WIEDER_WND::PSHOK);
    connect(ui_->PSHPROGNOSE, &QPushButton::clicked, this, &WIEDER_WND::PSHPROGNOSE);
    connect(ui_->PSHCANCEL, &QPushButton::clicked, this, &WIEDER_WND::PSHCANCEL);
    for (int i = 1; i <= 4; ++i) {
        chk(i)->setEnabled(false);
        chk(10 + i)->setEnabled(false);
    }
    ui_->PSHPROGNOSE->setEnabled(false);
    ui_->PSHOK->setEnabled(false);
}

WIEDER_WND::~WIEDER_WND() = default;

QCheckBox* WIEDER_WND::chk(int n) const
{
    return findChild<QCheckBox*>(QStringLiteral("CHK%1").arg(n));
}
QLabel* WIEDER_WND::txt(int n) const
{
    return findChild<QLabel*>(QStringLiteral("TXT%1").arg(n));
}
QLineEdit* WIEDER_WND::sle(int n) const
{
    return findChild<QLineEdit*>(QStringLiteral("SLE%1").arg(n));
}

void WIEDER_WND::CLEARSLE(bool edit, bool clear, int from, int to)
{
    for (int i = from; i <= to; ++i) {
        QLineEdit* e = sle(i);
        if (clear)
            e->clear();
        e->setReadOnly(!edit);
        QPalette p = e->palette();
        p.setColor(QPalette::Base,
                   edit ? QColor(255, 255, 160) : palette().color(QPalette::Button));
        e->setPalette(p);
    }
}

WhModus WIEDER_WND::modus() const
{
    return ui_->RDB1->isChecked()   ? WhModus::Teil1
           : ui_->RDB2->isChecked() ? WhModus::Teil2
           : ui_->RDB3->isChecked() ? WhModus::Beide
                                    : WhModus::Keiner;
}

void WIEDER_WND::setModus(WhModus m)
{
    for (QRadioButton* r : {ui_->RDB1, ui_->RDB2, ui_->RDB3}) {
        r->setAutoExclusive(false);
        r->setChecked(false);
        r->setAutoExclusive(true);
    }
    if (m == WhModus::Teil1)
        ui_->RDB1->setChecked(true);
    if (m == WhModus::Teil2)
        ui_->RDB2->setChecked(true);
    if (m == WhModus::Beide)
        ui_->RDB3->setChecked(true);
}

Bereiche WIEDER_WND::ticked() const
{
    return {chk(1)->isChecked(), chk(2)->isChecked(), chk(3)->isChecked(), chk(4)->isChecked()};
}

void WIEDER_WND::updateOk()
{
    ui_->PSHOK->setEnabled(CONTROLCHANGE(modus(), sle(1)->text(), sle(3)->text(), ticked()));
}

bool WIEDER_WND::refuse(const QString& caption, const QString& text)
{
    if (context_.runTables().SERVER_PRUEFUNG)
        context_.runTables().SERVER_PRUEFUNG->close();
    context_.ui().information(this, caption, text);
    lTurn_ = false;
    return false;
}

bool WIEDER_WND::SETUP(const QString& recno, const QString& examNumber, const QString& reference,
                       int mode, const QString& repetition)
{
    cPruefNr_ = examNumber;
    lTurn_ = true;
    if (mode == 1) {
        setModus(WhModus::Teil1);
        CLEARSLE(true, true, 3, 4);
        CLEARSLE(false, true, 1, 2);
        sle(3)->setText(cPruefNr_);
    } else if (mode == 2) {
        setModus(WhModus::Teil2);
        CLEARSLE(true, true, 1, 2);
        CLEARSLE(false, true, 3, 4);
        sle(1)->setText(cPruefNr_);
    } else {
        setModus(WhModus::Keiner);
        CLEARSLE(false, true, 1, 4);
        sle(1)->setText(cPruefNr_);
        sle(3)->setText(cPruefNr_);
    }
    const QString period = tables::currentPeriod();
    const int year = period.left(4).toInt();
    ui_->DTP1->setDateRange(QDate(year, 1, 1), heute().addDays(3650));
    {
        const QSignalBlocker b(ui_->DTP1);
        ui_->DTP1->setDate(QDate(year, 1, 1));
    }
    ui_->CHK9->setChecked(period.right(2) != QLatin1String("SO"));
    ui_->CHK9->setText(ui_->CHK9->isChecked() ? QStringLiteral("WINTER [S]")
                                              : QStringLiteral("SOMMER [W]"));

    if (!tables::OPENDB(context_, QStringLiteral("PRUEFUNG"))) {
        lTurn_ = false;
        return false;
    }
    tables::Db& db = *context_.runTables().SERVER_PRUEFUNG;
    const std::map<QString, int> orders = indexeAnhaengen(context_, db);
    db.setOrder(0);
    const uint32_t marked = recno.toUInt();
    db.goTo(marked);
    auto t = [&](const char* f) { return db.str(QLatin1String(f)).trimmed(); };
    txt(101)->setText(recno);
    txt(102)->setText(t("AVNR"));
    txt(103)->setText(t("NAME"));
    const QString name = t("NAME"), avnr = t("AVNR");
    if (t("GGW_G").isEmpty() && t("XHW_G").isEmpty())
        return refuse(
            kSetupFehler,
            QStringLiteral("Der Datensatz für die Wiederholungsprüfung des Prüflings") + kCrLf +
                QStringLiteral("AV-Nr. ") + avnr + kCrLf + QStringLiteral("Name ") + name + kCrLf +
                QStringLiteral("kann NICHT angelegt werden.") + kCrLf +
                QStringLiteral("Es wurden im Import-Datensatz keine Punkte-Werte mitgegeben.") +
                kCrLf +
                QStringLiteral("Bitte rufen Sie im T2-Dialog den vorherigen Prüfungssatz auf,") +
                kCrLf + QStringLiteral("editieren Sie Punkte (damit der Speicher Button öffnet)") +
                kCrLf + QStringLiteral("und speichern Sie den Datensatz erneut.") + kCrLf +
                QStringLiteral("Legen Sie dann den Wiederholer erneut an. (Prüflings-Dialog)"));
    if (avnr.isEmpty())
        return refuse(kSetupFehler,
                      QStringLiteral("Der Prüfling ") + name +
                          QStringLiteral(" hat keine Ausbildungsvertragsnummer !") + kCrLf +
                          QStringLiteral("Damit ist das Anlegen einer Wiederholungsprüfung "
                                         "nicht möglich."));
    QString pruefung = reference;
    if (pruefung.isEmpty()) {
        const QString p = t("PERSNR");
        pruefung = p.mid(p.lastIndexOf(QLatin1Char('_')) + 1).trimmed();
    }
    txt(119)->setText(pruefung);
    // The person's records; the latest attempt is the one shown and copied.
    struct Note {
        int count;
        uint32_t recno;
        auto operator<=>(const Note&) const = default;
    };
    std::vector<Note> notes;
    if (suche(db, orders, QStringLiteral("INAVNR"), avnr.leftJustified(30, QLatin1Char(' '), true)))
        for (; !db.eof() && db.str(QStringLiteral("AVNR")).trimmed() == avnr; db.skip())
            if (!db.deleted())
                notes.push_back(
                    {int(leadingNumber(db.str(QStringLiteral("WH")).right(1))), db.recno()});
    db.setOrder(0);
    const bool several = notes.size() > 1;
    tables::ASORTEXACT(notes);
    db.goTo(several ? notes.back().recno : marked);
    shown_ = {db.recno(),
              db.str(QStringLiteral("AVNR")),
              db.str(QStringLiteral("PERSNR")),
              db.str(QStringLiteral("TINDEX")),
              db.str(QStringLiteral("JAHR")),
              db.str(QStringLiteral("JAHR_G")),
              db.str(QStringLiteral("G4_G")),
              db.str(QStringLiteral("G5_G"))};
    const QString wh = db.str(QStringLiteral("WH"));
    sle(5)->setText(QString::number(int(leadingNumber(wh.right(1))) + 1));
    if (leadingNumber(repetition) > 0 && repetition.trimmed() != sle(5)->text()) {
        sle(5)->setText(repetition.trimmed());
        return refuse(
            QStringLiteral("Prüfung Reihenfolge Wiederholer"),
            QStringLiteral("Prüfling >") + name + QStringLiteral("< aktueller Satz ") +
                QString::number(db.recno()) + kCrLf + QStringLiteral("Die Zahl ") + sle(5)->text() +
                QStringLiteral(" für den Eintrag der Wiederholungsprüfung wurde vom "
                               "ESCAPE-Daten-Import bereit gestellt.") +
                kCrLf +
                QStringLiteral("Der aktuell zuletzt angelegte Datensatz des Prüflings hat "
                               "bereits das Wiederholerkennzeichen ") +
                wh.right(1) + kCrLf +
                QStringLiteral("Bitte überprüfen Sie die bestehende Wiederholer-Folge."));
    }
    const Settings& s = context_.settings();
    const double p1 = zahlWert(db.str(QStringLiteral("PP100")));
    txt(104)->setText(db.str(QStringLiteral("PP")));
    txt(150)->setText(formatPlain(s.WichtungT1));
    txt(151)->setText(zahl2(context_.settings(), p1));
    const double ppG = zahlWert(db.str(QStringLiteral("PP_G")));
    txt(105)->setText(zahl2(context_.settings(), ppG));
    txt(160)->setText(formatPlain(s.WichtungT2));
    txt(161)->setText(s.WichtungT2 > 0 ? zahl2(context_.settings(), ppG * 100 / s.WichtungT2)
                                       : QString());
    if (zahlWert(txt(104)->text()) == 0 && zahlWert(txt(105)->text()) == 0)
        return refuse(QStringLiteral("Hinweis zu Prüfling ") + name,
                      QStringLiteral("Beide Punktewerte der Prüfungen T1 und T2 im gewählten "
                                     "Datensatz sind NULL !") +
                          kCrLf +
                          QStringLiteral("Mit dieser Ausgangslage kann keine Wiederholungsprüfung "
                                         "angelegt werden."));
    if (several && (txt(104)->text().trimmed().isEmpty() || txt(105)->text().trimmed().isEmpty()))
        return refuse(QStringLiteral("Hinweis zu Prüfling ") + name,
                      QStringLiteral("Es soll eine ") + sle(5)->text() +
                          QStringLiteral(". Wiederholungsprüfung angelegt werden !") + kCrLf +
                          QStringLiteral("Die letzte Wiederholungsprüfung enthält jedoch "
                                         "unvollständige Daten. Abbruch !"));
    const GespeicherteWichtungen gw = HOLEGESPEICHERTEWICHTUNGEN(DbSatz(db), true);
    for (int i = 1; i <= 4; ++i) {
        const double pts = gw(i, 1), max = gw(i, 2), grade = gw(i, 3);
        txt(105 + i)->setText(zahl2(context_.settings(), pts));
        txt(113 + i)->setText(NULLTRIM(Number(max), s.DisplayNull));
        const bool show = i < 4 || max > 0;
        txt(139 + i)->setText(show && max > 0 ? zahl2(context_.settings(), pts * 100 / max)
                                              : QString());
        txt(109 + i)->setText(i < 4 || grade > 0 ? formatPlain(grade) : QString());
    }
    const QString xhw = db.str(QStringLiteral("XHW_G"));
    if (!xhw.trimmed().isEmpty()) {
        db.close();
        Tabellenadapter adapter(context_, this);
        GradingSettings gs;
        gs.beruf = s.Beruf;
        bool abbruch = false;
        const Textzeilen g = HOLEGRUPPE(context_, adapter, gs, abbruch,
                                        {QStringLiteral("1"), false, period, true, {}, {}});
        // Without the group definition the Fachgespräch weight is unknown: no values are made up.
        if (abbruch || g.size() < 5 || g[4][2].trimmed().isEmpty())
            return refuse(kSetupFehler,
                          QStringLiteral("Für den Zeitraum ") + period +
                              QStringLiteral(" ist keine Gruppen-Wichtung des Teil 2 vorhanden.") +
                              kCrLf +
                              QStringLiteral("Die Werte des xHandwerk-Teilnehmers können nicht "
                                             "berechnet werden."));
        const double w = zahlWert(g[4][2]);
        context_.WICHTUNG_FACHGESPRAECH = w;
        const double a = zahlWert(xhw.mid(0, 7)), b = zahlWert(xhw.mid(20, 7));
        txt(106)->setText(formatPlain(roundCommercial(a * (1 - w / 100) + b * w / 100, 2)));
        txt(107)->setText(xhw.mid(41, 7));
        txt(108)->setText(xhw.mid(62, 7));
        txt(109)->setText(xhw.mid(83, 7));
        for (int i = 0; i < 4; ++i) {
            txt(114 + i)->setText(QStringLiteral("100"));
            txt(140 + i)->setText(
                zahl2(context_.settings(), zahlWert(txt(106 + i)->text()) * 100 / 100));
            txt(110 + i)->setText(NOTE(txt(106 + i)->text(), 1));
        }
    }
    if (context_.runTables().SERVER_PRUEFUNG)
        context_.runTables().SERVER_PRUEFUNG->close();
    const Markierung mark =
        RECHNE({txt(110)->text(), txt(111)->text(), txt(112)->text(), txt(113)->text()});
    for (int i = 0; i < 4; ++i) {
        if (mark.rot[size_t(i)]) {
            txt(110 + i)->setAutoFillBackground(true);
            txt(110 + i)->setStyleSheet(QStringLiteral("background-color: red;"));
            chk(1 + i)->setChecked(true);
        }
    }
    if (mark.wisoFrei) {
        chk(4)->setChecked(false);
        chk(4)->setEnabled(false);
    }
    const bool area = ticked()[0] || ticked()[1] || ticked()[2] || ticked()[3];
    if (area)
        ui_->PSHPROGNOSE->setEnabled(true);
    const tables::FolgenErgebnis chain = tables::FOLGENUMMER(context_, this, false, marked);
    txt(120)->setText(QString::number(chain.folge.size() + 1));
    if (chain.folge.empty())
        context_.ui().information(
            this, kSetupFehler,
            QStringLiteral("Der Prüfling ") + name +
                QStringLiteral(" hat keine Verbindung zu vorherigen Daten !") + kCrLf +
                QStringLiteral("Klären Sie die Personalnummer und/oder den TimeIndex."));
    if (!area) {
        if (p1 < 50) {
            setModus(WhModus::Teil1);
            CLEARSLE(true, true, 3, 4);
            sle(3)->setText(cPruefNr_);
        }
    } else {
        setModus(WhModus::Teil2);
        CLEARSLE(true, true, 1, 2);
        if (p1 < 50) {
            setModus(WhModus::Beide);
            CLEARSLE(true, true, 3, 4);
            sle(3)->setText(cPruefNr_);
        }
    }
    updateOk();
    lTurn_ = false;
    return true;
}

void WIEDER_WND::BUTTONCLICK(const QString& name)
{
    if (name == QLatin1String("RDB1")) {
        ui_->PSHPROGNOSE->setEnabled(false);
        for (int i = 1; i <= 4; ++i)
            for (QCheckBox* c : {chk(i), chk(10 + i)}) {
                c->setChecked(false);
                c->setEnabled(false);
            }
        CLEARSLE(true, true, 3, 4);
        CLEARSLE(false, true, 1, 2);
        sle(3)->setText(cPruefNr_);
        txt(131)->setText(QStringLiteral("Teil 1 Werte eintragen"));
    } else if (name == QLatin1String("RDB2") || name == QLatin1String("RDB3")) {
        const bool both = name == QLatin1String("RDB3");
        for (int i = 1; i <= 4; ++i)
            chk(i)->setEnabled(true);
        context_.ui().processEvents();
        const Markierung mark =
            RECHNE({txt(110)->text(), txt(111)->text(), txt(112)->text(), txt(113)->text()});
        for (int i = 0; i < 4; ++i)
            if (mark.rot[size_t(i)])
                chk(1 + i)->setChecked(true);
        if (mark.wisoFrei) {
            chk(4)->setChecked(false);
            chk(4)->setEnabled(false);
        }
        if (ticked()[0] || ticked()[1] || ticked()[2] || ticked()[3])
            ui_->PSHPROGNOSE->setEnabled(true);
        CLEARSLE(true, true, 1, 2);
        CLEARSLE(both, true, 3, 4);
        sle(1)->setText(cPruefNr_);
        for (int i = 1; i <= 4; ++i)
            chk(10 + i)->setEnabled(chk(i)->isChecked());
        txt(131)->setText(QStringLiteral("Teil 2 Werte eintragen"));
        if (both) {
            sle(3)->setText(cPruefNr_);
            txt(131)->setText(QStringLiteral("Teil 1 und Teil 2 Werte eintragen"));
        }
    } else if (name == QLatin1String("CHK9")) {
        ui_->CHK9->setText(ui_->CHK9->isChecked() ? QStringLiteral("WINTER [S]")
                                                  : QStringLiteral("SOMMER [W]"));
    } else if (name.startsWith(QLatin1String("CHK")) && name.mid(3).toInt() >= 1 &&
               name.mid(3).toInt() <= 4) {
        const int i = name.mid(3).toInt();
        chk(10 + i)->setEnabled(chk(i)->isChecked());
        if (!chk(i)->isChecked())
            chk(10 + i)->setChecked(false);
    }
    if (CONTROLCHANGE(modus(), sle(1)->text(), sle(3)->text(), ticked())) {
        ui_->PSHOK->setEnabled(true);
        txt(131)->setText(QStringLiteral("Der Wiederholer kann jetzt angelegt werden"));
    } else {
        ui_->PSHOK->setEnabled(false);
    }
}

void WIEDER_WND::PSHOK()
{
    ui_->PSHOK->setEnabled(false);
    if (!shell::requireRight(context_, this, 28757))
        return;
    const QString fehler = QStringLiteral("Der Datensatz für die Wiederholungsprüfung konnte NICHT "
                                          "angelegt werden.");
    if (!tables::OPENDB(context_, QStringLiteral("PRUEFUNG"), false)) {
        context_.ui().information(this, QStringLiteral("Fehler"), fehler);
        done(0);
        return;
    }
    tables::Db& db = *context_.runTables().SERVER_PRUEFUNG;
    indexeAnhaengen(context_, db);
    db.setOrder(0);
    // The record shown is the one copied and closed; under the exclusive open it must still be
    // the same record (a pack elsewhere renumbers records).
    if (!db.goTo(shown_.recno) || db.deleted() ||
        db.str(QStringLiteral("TINDEX")) != shown_.tindex ||
        db.str(QStringLiteral("AVNR")) != shown_.avnr) {
        db.close();
        context_.ui().information(
            this, QStringLiteral("Fehler"),
            fehler + kCrLf +
                QStringLiteral("Der Datensatz wurde inzwischen an einem anderen "
                               "Arbeitsplatz geändert oder entfernt."));
        done(0);
        return;
    }
    const tables::Structure structure = db.structure();
    std::vector<QString> texte;
    std::vector<bool> logik;
    std::vector<double> zahlen;
    std::vector<QDate> daten;
    for (const tables::StructField& f : structure) {
        texte.push_back(f.type == 'C' || f.type == 'M' ? db.str(f.name) : QString());
        logik.push_back(f.type == 'L' && db.log(f.name));
        zahlen.push_back(f.type == 'N' ? db.num(f.name) : 0);
        daten.push_back(f.type == 'D' ? db.date(f.name) : QDate());
    }
    WhEingabe e;
    e.modus = modus();
    e.ticked = ticked();
    e.neuerZeitraum = zeitraumKennung(ui_->DTP1->date().year(), ui_->CHK9->isChecked());
    e.pnr1 = sle(3)->text();
    e.grp1 = sle(4)->text();
    e.pnr2 = sle(1)->text();
    e.grp2 = sle(2)->text();
    e.wiederholung = sle(5)->text();
    e.pruefung = txt(119)->text();
    e.folge = txt(120)->text().toInt();
    const QString vorher = e.modus == WhModus::Teil1 ? shown_.jahr : shown_.jahrG;
    if (e.neuerZeitraum == vorher.trimmed()) {
        db.close();
        context_.ui().information(
            this, QStringLiteral("Zeitraum ändern"),
            QStringLiteral("Der Zeitraum ist identisch mit dem vorherigen !"));
        return;
    }
    const WhAenderung a = neuerWiederholer(shown_, e);
    // The copy and its changes are written and flushed with the append; when a write or the
    // flush fails the table layer takes the new record back.
    bool geschrieben = false;
    QString ursache;
    const auto fuellen = [&](tables::Db& d) {
        geschrieben = true;
        bool ok = true;
        for (size_t i = 0; i < structure.size() && ok; ++i) {
            const tables::StructField& f = structure[i];
            if (f.type == 'L')
                ok = d.putLog(f.name, logik[i]);
            else if (f.type == 'N')
                ok = d.putNum(f.name, zahlen[i]);
            else if (f.type == 'D')
                ok = d.putDate(f.name, daten[i]);
            else
                ok = d.putStr(f.name, texte[i]);
        }
        for (const auto& [f, v] : a.texte)
            ok = ok && d.putStr(f, v);
        for (const auto& [f, v] : a.logik)
            ok = ok && d.putLog(f, v);
        ok = ok && d.putNum(QStringLiteral("VRECNO"), a.vrecno);
        if (!ok)
            ursache = d.lastError();
        return ok;
    };
    if (!tables::ADD_REC(context_, this, &db, fuellen)) {
        if (ursache.isEmpty())
            ursache = db.lastError();
        db.close();
        if (!geschrieben) {
            context_.ui().information(this, QStringLiteral("Fehler"), fehler);
            done(0);
            return;
        }
        // The new record is not stored, so the previous attempt (the only open one) stays open;
        // the dialog keeps its input for another try.
        context_.ui().information(
            this, QStringLiteral("Fehler"),
            fehler + (ursache.isEmpty() ? QString() : kCrLf + ursache) + kCrLf +
                QStringLiteral("Der vorherige Prüfungssatz bleibt unverändert."));
        updateOk();
        return;
    }
    if (!a.persnrHinweis.isEmpty())
        context_.ui().information(this, QStringLiteral("Prüfungsnummer"), a.persnrHinweis);
    const bool abgeschlossen = db.goTo(shown_.recno) && db.putLog(QStringLiteral("ZU1"), true) &&
                               db.putLog(QStringLiteral("ZU2"), true) && db.flush();
    db.close();
    if (!abgeschlossen)
        context_.ui().information(
            this, QStringLiteral("Fehler"),
            QStringLiteral("Der Datensatz für die Wiederholungsprüfung wurde "
                           "angelegt, der vorherige Prüfungssatz konnte aber NICHT "
                           "abgeschlossen werden."));
    if (auto* list = dynamic_cast<SUCH_WND*>(parent()))
        list->SETUP(true, 1, {}, e.modus != WhModus::Teil1, true);
    context_.DATEN_GEAENDERT = true;
    context_.ui().information(
        this, QStringLiteral("Hinweis"),
        QStringLiteral("Der Datensatz für die Wiederholungsprüfung wurde angelegt."));
    done(1);
}

void WIEDER_WND::PSHPROGNOSE()
{
    context_.ui().information(this, QStringLiteral("Bestehens-Prognose"),
                              prognoseText(txt(104)->text(), txt(105)->text(),
                                           context_.settings().WichtungT1,
                                           context_.settings().WichtungT2, ticked(),
                                           {txt(111)->text(), txt(112)->text(), txt(113)->text()}));
}

void WIEDER_WND::PSHCANCEL()
{
    done(0);
}

void WIEDER_WND::reject()
{
    PSHCANCEL();
}

} // namespace edk::candidates
