/*
 * Runs the dialog that creates a repetition examination from an examinee's latest attempt. SETUP
 * hands the marked record to Einrichtung, which finds the latest attempt, fills the labels, ticks
 * the failed areas and proposes a mode; the window keeps the source record's identity in shown_.
 * Clicks and text changes then go through BUTTONCLICK and updateOk, where CONTROLCHANGE decides
 * whether PSHOK is enabled. PSHOK reopens PRUEFUNG, checks that shown_ still matches, appends a
 * changed copy and only then closes the old attempt. SETUP must succeed before PSHOK, because the
 * save relies on shown_ and on the label texts. lTurn_ mutes the change handlers while the set-up
 * writes into the fields.
 */
#include "examdesk/candidates/Window_WIEDERHOLUNG.h"

#include "common/foundation/Datumsfeld.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/MainWindowServices.h"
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
// Rounds to two decimals before formatting, so the percentages and points shown share one
// rounding; the DisplayNull setting is passed on to NULLTRIM.
QString zahl2(const Settings& s, double v)
{
    return NULLTRIM(Number(roundCommercial(v, 2), 2), s.DisplayNull, 2);
}

const QString kSetupFehler = QStringLiteral("Fehler im Setup des Wiederholer-Dialog");
} // namespace

// Wires the form and leaves it inert: the area boxes, PSHPROGNOSE and PSHOK stay disabled until
// SETUP or a click enables them.
WIEDER_WND::WIEDER_WND(RunContext& context, QWidget* owner)
    : QDialog(owner), context_(context), ui_(std::make_unique<Ui::Wieder_wnd>())
{
    // Must run first: the searches by object name and the connections below need the widgets it
    // creates.
    ui_->setupUi(this);
    edk::setHelpTopic(this, QStringLiteral("Wiederholung"));
    setWindowTitle(QStringLiteral("Wiederholungsprüfung anlegen"));
    setModal(true);
    // Check boxes and radio buttons share one handler that tells them apart by object name, so
    // renaming one in the form changes its behaviour without a compile error. Push buttons are
    // left out because they get their own slots below.
    for (QAbstractButton* b : findChildren<QAbstractButton*>())
        if (!qobject_cast<QPushButton*>(b))
            connect(b, &QAbstractButton::clicked, this,
                    [this, b] { BUTTONCLICK(b->objectName()); });
    // SLE1 and SLE3 hold the examinee numbers that CONTROLCHANGE is given. textChanged also fires
    // on setText and clear, so lTurn_ has to be true during SETUP to keep half-filled fields from
    // being judged.
    for (int n : {1, 3})
        connect(sle(n), &QLineEdit::textChanged, this, [this] {
            if (!lTurn_)
                updateOk();
        });
    // textEdited fires for typing but not for setText, so the number filled in by the set-up does
    // not trigger this notice.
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
    // CHK1 to CHK4 tick the Teil-2 areas, and each has a companion ten higher, CHK11 to CHK14,
    // that can be used only while its area is ticked.
    for (int i = 1; i <= 4; ++i) {
        chk(i)->setEnabled(false);
        chk(10 + i)->setEnabled(false);
    }
    ui_->PSHPROGNOSE->setEnabled(false);
    ui_->PSHOK->setEnabled(false);
}

// Defined here because the unique_ptr must see the complete Ui::Wieder_wnd to delete it.
WIEDER_WND::~WIEDER_WND() = default;

// Looks the box up by object name. The callers use the result without a null test, so the numbers
// they pass must exist in the form.
QCheckBox* WIEDER_WND::chk(int n) const
{
    return findChild<QCheckBox*>(QStringLiteral("CHK%1").arg(n));
}
// The labels also serve as storage that later steps read back. 101 to 103 hold record number, AV
// number and name; 104 and 105 the points of Teil 1 and Teil 2; 106 to 109 the area points, 110 to
// 113 the grades, 114 to 117 the maxima and 140 to 143 the percentages. 150/151 and 160/161 are
// weight and percentage of the two parts, 119 the reference, 120 the chain number and 131 the hint
// line.
QLabel* WIEDER_WND::txt(int n) const
{
    return findChild<QLabel*>(QStringLiteral("TXT%1").arg(n));
}
// Mind the crossed numbering: SLE1 and SLE2 belong to Teil 2, SLE3 and SLE4 to Teil 1. SLE5 is the
// number of the repetition.
QLineEdit* WIEDER_WND::sle(int n) const
{
    return findChild<QLineEdit*>(QStringLiteral("SLE%1").arg(n));
}

// Switches the fields from..to, both ends included, between editable (yellow) and read-only
// (button grey). With clear set the text is wiped first, so a caller that wants a number in the
// field must set it after this call.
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

// Keiner means that no radio button is checked, which is the state setModus leaves when it is
// given Keiner.
WhModus WIEDER_WND::modus() const
{
    return ui_->RDB1->isChecked()   ? WhModus::Teil1
           : ui_->RDB2->isChecked() ? WhModus::Teil2
           : ui_->RDB3->isChecked() ? WhModus::Beide
                                    : WhModus::Keiner;
}

void WIEDER_WND::setModus(WhModus m)
{
    // Qt refuses to uncheck the checked button of an auto-exclusive group, so exclusivity is
    // lifted for the moment of unchecking. Without this, Keiner could not be shown.
    for (QRadioButton* r : {ui_->RDB1, ui_->RDB2, ui_->RDB3}) {
        r->setAutoExclusive(false);
        r->setChecked(false);
        r->setAutoExclusive(true);
    }
    // setChecked does not emit clicked, so BUTTONCLICK does not run here; the caller has to
    // prepare the part fields itself.
    if (m == WhModus::Teil1)
        ui_->RDB1->setChecked(true);
    if (m == WhModus::Teil2)
        ui_->RDB2->setChecked(true);
    if (m == WhModus::Beide)
        ui_->RDB3->setChecked(true);
}

// Index 0 to 3 stands for CHK1 to CHK4, the same order as the red marks that RECHNE returns.
Bereiche WIEDER_WND::ticked() const
{
    return {chk(1)->isChecked(), chk(2)->isChecked(), chk(3)->isChecked(), chk(4)->isChecked()};
}

// Reads the current widgets afresh, so it can be called after any change. Unlike BUTTONCLICK it
// leaves the hint line alone.
void WIEDER_WND::updateOk()
{
    ui_->PSHOK->setEnabled(CONTROLCHANGE(modus(), sle(1)->text(), sle(3)->text(), ticked()));
}

// Ends a failed set-up: it tells the user, turns the change handlers back on and returns false, so
// that a step can return the result directly.
bool WIEDER_WND::refuse(const QString& caption, const QString& text)
{
    context_.ui().information(this, caption, text);
    lTurn_ = false;
    return false;
}

// SETUP, step by step: the fields that the mode presets, the marked record and its checks, the
// person's latest attempt and its values per part and area, the marks of what is repeated, the
// chain of earlier attempts and the proposed mode. A step that refuses has told the user and
// ends the set-up with false.
class WIEDER_WND::Einrichtung
{
  public:
    Einrichtung(WIEDER_WND& w, const QString& recno, const QString& reference,
                const QString& repetition)
        : w_(w), recno_(recno), marked_(recno.toUInt()), reference_(reference),
          repetition_(repetition), period_(tables::currentPeriod()), s_(w.context_.settings())
    {
    }

    // The order matters. zeigePruefung still reads the marked record, while the steps after
    // letzterVersuch read the latest attempt. zeigeBereiche comes before xHandwerk, which
    // overwrites its labels, and markiereBereiche judges the grades that result. schlageModusVor
    // comes last because it needs p1_ and area_.
    bool lauf(int mode)
    {
        felderVorbelegen(mode);
        // oeffnen can fail without passing through refuse, when the table does not open, so lTurn_
        // is reset here as well.
        if (!oeffnen()) {
            w_.lTurn_ = false;
            return false;
        }
        if (!pruefeDatensatz())
            return false;
        zeigePruefung();
        if (!letzterVersuch() || !pruefeWiederholerFolge() || !zeigeTeile())
            return false;
        zeigeBereiche();
        if (!xHandwerk())
            return false;
        // xHandwerk closes the table only for its own participants; for the others this is where
        // it is closed, before zeigeFolge may show a box. A second call does nothing. No step
        // after this may read db_.
        schliessen();
        markiereBereiche();
        zeigeFolge();
        schlageModusVor();
        w_.updateOk();
        w_.lTurn_ = false;
        return true;
    }

  private:
    WIEDER_WND& w_;
    // Einrichtung lives only for the one call in SETUP, but it keeps its own copies of the texts
    // it was given.
    const QString recno_;
    const uint32_t marked_;
    const QString reference_, repetition_;
    const QString period_;
    const Settings& s_;
    // The set-up's own table, closed before every box it shows.
    std::unique_ptr<tables::Db> eigen_;
    // Points into eigen_ and owns nothing. It is null until oeffnen has succeeded.
    tables::Db* db_ = nullptr;
    // Filled by oeffnen and needed again by letzterVersuch to walk the records in the order
    // INAVNR.
    tables::Ordnungen orders_;
    // Name and AV number of the marked record, kept as copies so that messages can still quote
    // them after the table is closed.
    QString name_, avnr_;
    bool several_ = false; // the person has more than one record
    double p1_ = 0;        // Teil-1 percentage of the latest attempt
    bool area_ = false;    // a Teil-2 area is marked for repetition

    // Reads from whichever record the table stands on, so the result depends on whether
    // letzterVersuch has already moved it.
    QString feld(const char* f) const { return db_->str(QLatin1String(f)).trimmed(); }

    void schliessen()
    {
        if (eigen_ && eigen_->isOpen())
            eigen_->closeUnchanged();
    }
    // The table is closed before the box: the user may work in other windows meanwhile.
    bool refuse(const QString& caption, const QString& text)
    {
        schliessen();
        return w_.refuse(caption, text);
    }

    // The part fields and the date and season that the mode presets.
    void felderVorbelegen(int mode)
    {
        const QString& nr = w_.cPruefNr_;
        // Mode 1 opens the Teil-1 fields, mode 2 the Teil-2 fields, each with the number filled in
        // after the clearing. Any other value selects no part and shows the number in both places,
        // read-only.
        if (mode == 1) {
            w_.setModus(WhModus::Teil1);
            w_.CLEARSLE(true, true, 3, 4);
            w_.CLEARSLE(false, true, 1, 2);
            w_.sle(3)->setText(nr);
        } else if (mode == 2) {
            w_.setModus(WhModus::Teil2);
            w_.CLEARSLE(true, true, 1, 2);
            w_.CLEARSLE(false, true, 3, 4);
            w_.sle(1)->setText(nr);
        } else {
            w_.setModus(WhModus::Keiner);
            w_.CLEARSLE(false, true, 1, 4);
            w_.sle(1)->setText(nr);
            w_.sle(3)->setText(nr);
        }
        // The period begins with the four-digit year. The date starts on 1 January of that year,
        // which is also the earliest one allowed; the latest is 3650 days from today.
        const int year = period_.left(4).toInt();
        w_.ui_->DTP1->setDateRange(QDate(year, 1, 1), heute().addDays(3650));
        {
            const QSignalBlocker b(w_.ui_->DTP1);
            w_.ui_->DTP1->setDate(QDate(year, 1, 1));
        }
        // A period that does not end in "SO" counts as winter. The caption is set by hand because
        // setChecked does not trigger the CHK9 branch of BUTTONCLICK.
        QCheckBox* winter = w_.ui_->CHK9;
        winter->setChecked(period_.right(2) != QLatin1String("SO"));
        winter->setText(winter->isChecked() ? QStringLiteral("WINTER [S]")
                                            : QStringLiteral("SOMMER [W]"));
    }

    // Opens PRUEFUNG on the marked record and shows its number, AV number and name.
    bool oeffnen()
    {
        eigen_ = tables::openOwn(w_.context_, QStringLiteral("PRUEFUNG"));
        if (!eigen_)
            return false;
        db_ = eigen_.get();
        orders_ = indexeAnhaengen(w_.context_, *db_);
        db_->setOrder(0);
        if (!db_->goTo(marked_))
            return refuse(kSetupFehler, tables::satzNichtLesbarText(*db_, marked_));
        w_.txt(101)->setText(recno_);
        w_.txt(102)->setText(feld("AVNR"));
        w_.txt(103)->setText(feld("NAME"));
        name_ = feld("NAME");
        avnr_ = feld("AVNR");
        return true;
    }

    // The marked record must carry points and an AV number.
    bool pruefeDatensatz()
    {
        // One of the two fields is enough: GGW_G holds the stored area values, XHW_G those of an
        // xHandwerk participant. Only when both are blank is there nothing to repeat from.
        if (feld("GGW_G").isEmpty() && feld("XHW_G").isEmpty())
            return refuse(
                kSetupFehler,
                QStringLiteral("Der Datensatz für die Wiederholungsprüfung des Prüflings") + kCrLf +
                    QStringLiteral("AV-Nr. ") + avnr_ + kCrLf + QStringLiteral("Name ") + name_ +
                    kCrLf + QStringLiteral("kann NICHT angelegt werden.") + kCrLf +
                    QStringLiteral("Es wurden im Import-Datensatz keine Punkte-Werte mitgegeben.") +
                    kCrLf +
                    QStringLiteral(
                        "Bitte rufen Sie im T2-Dialog den vorherigen Prüfungssatz auf,") +
                    kCrLf +
                    QStringLiteral("editieren Sie Punkte (damit der Speicher Button öffnet)") +
                    kCrLf + QStringLiteral("und speichern Sie den Datensatz erneut.") + kCrLf +
                    QStringLiteral("Legen Sie dann den Wiederholer erneut an. (Prüflings-Dialog)"));
        // The AV number is the key by which letzterVersuch gathers the person's attempts, so it
        // must be present before that step.
        if (avnr_.isEmpty())
            return refuse(kSetupFehler,
                          QStringLiteral("Der Prüfling ") + name_ +
                              QStringLiteral(" hat keine Ausbildungsvertragsnummer !") + kCrLf +
                              QStringLiteral("Damit ist das Anlegen einer Wiederholungsprüfung "
                                             "nicht möglich."));
        return true;
    }

    // The reference of the examination: the given one, else the tail of the personnel number.
    void zeigePruefung()
    {
        // Takes what follows the last underscore: "12_345_678" gives "678". Without an underscore
        // lastIndexOf returns -1, so mid(0) keeps the whole number.
        QString pruefung = reference_;
        if (pruefung.isEmpty()) {
            const QString p = feld("PERSNR");
            pruefung = p.mid(p.lastIndexOf(QLatin1Char('_')) + 1).trimmed();
        }
        w_.txt(119)->setText(pruefung);
    }

    // The person's records; the latest attempt is the one shown and copied. False (refused with
    // a box that names the index file) when the order by AVNR cannot be used: the attempts of the
    // person could not be found.
    bool letzterVersuch()
    {
        tables::Db& db = *db_;
        struct Note {
            int count;
            uint32_t recno;
            auto operator<=>(const Note&) const = default;
        };
        // Sorted by count first and record number second, so among equal counts the higher record
        // number wins. Counts 0, 1, 1 in records 10, 25, 31 end with record 31.
        std::vector<Note> notes;
        // The search key is padded with blanks, or cut, to exactly 30 characters. The walk starts
        // from the same key and goes on while the trimmed AVNR still equals the person's; deleted
        // records are passed over.
        const tables::Suche s =
            tables::suche(w_.context_, &w_, db, orders_, QStringLiteral("INAVNR"),
                          avnr_.leftJustified(30, QLatin1Char(' '), true));
        // The attempts decide which record the new one copies: a walk that could not read them
        // all refuses, as a missing order does.
        const tables::Suche alle =
            s == tables::Suche::Gefunden
                ? tables::durchlaufe(
                      db, orders_, QStringLiteral("INAVNR"),
                      avnr_.leftJustified(30, QLatin1Char(' '), true),
                      [&](tables::Db& d) {
                          return d.str(QStringLiteral("AVNR")).trimmed() == avnr_;
                      },
                      [&](tables::Db& d) {
                          if (!d.deleted())
                              notes.push_back(
                                  {int(leadingNumber(d.str(QStringLiteral("WH")).right(1))),
                                   d.recno()});
                      })
                : s;
        // Only an unusable order refuses. If the search merely finds nothing, notes stays empty
        // and the marked record is used.
        if (alle == tables::Suche::OrdnungFehlt)
            return refuse(kSetupFehler,
                          tables::ordnungFehltText(db, orders_, QStringLiteral("INAVNR")));
        db.setOrder(0);
        several_ = notes.size() > 1;
        tables::ASORTEXACT(notes);
        // With one record or none in the list the marked record itself is the source; otherwise it
        // is the last after sorting, which may differ from the one the user marked.
        const uint32_t letzter = several_ ? notes.back().recno : marked_;
        if (!db.goTo(letzter))
            return refuse(kSetupFehler, tables::satzNichtLesbarText(db, letzter));
        // Snapshot of the source for PSHOK. TINDEX and AVNR are kept untrimmed because the save
        // compares them with the raw field values to recognise the record again.
        w_.shown_ = {db.recno(),
                     db.str(QStringLiteral("AVNR")),
                     db.str(QStringLiteral("PERSNR")),
                     db.str(QStringLiteral("TINDEX")),
                     db.str(QStringLiteral("JAHR")),
                     db.str(QStringLiteral("JAHR_G")),
                     db.str(QStringLiteral("G4_G")),
                     db.str(QStringLiteral("G5_G")),
                     db.str(QStringLiteral("ANFORD"))};
        return true;
    }

    // The number of the new attempt; one handed in by an import must be the next in line.
    bool pruefeWiederholerFolge()
    {
        tables::Db& db = *db_;
        QLineEdit* folge = w_.sle(5);
        const QString wh = db.str(QStringLiteral("WH"));
        // Only the last character of WH counts: a value ending in 2 proposes 3, and a blank WH
        // proposes 1 if leadingNumber yields 0 for it.
        folge->setText(QString::number(int(leadingNumber(wh.right(1))) + 1));
        // An empty or zero repetition means that no number was handed in, and the calculated one
        // stands. Otherwise both must agree as text; on a mismatch the imported number goes into
        // the field first, because the message quotes it from there.
        if (leadingNumber(repetition_) > 0 && repetition_.trimmed() != folge->text()) {
            folge->setText(repetition_.trimmed());
            return refuse(
                QStringLiteral("Prüfung Reihenfolge Wiederholer"),
                QStringLiteral("Prüfling >") + name_ + QStringLiteral("< aktueller Satz ") +
                    QString::number(db.recno()) + kCrLf + QStringLiteral("Die Zahl ") +
                    folge->text() +
                    QStringLiteral(" für den Eintrag der Wiederholungsprüfung wurde vom "
                                   "ESCAPE-Daten-Import bereit gestellt.") +
                    kCrLf +
                    QStringLiteral("Der aktuell zuletzt angelegte Datensatz des Prüflings hat "
                                   "bereits das Wiederholerkennzeichen ") +
                    wh.right(1) + kCrLf +
                    QStringLiteral("Bitte überprüfen Sie die bestehende Wiederholer-Folge."));
        }
        return true;
    }

    // The points of both parts; an attempt without any, or an incomplete last repetition, is
    // refused.
    bool zeigeTeile()
    {
        tables::Db& db = *db_;
        // p1_ is kept as a number because schlageModusVor later compares it with 50.
        p1_ = zahlWert(db.str(QStringLiteral("PP100")));
        w_.txt(104)->setText(db.str(QStringLiteral("PP")));
        w_.txt(150)->setText(formatPlain(s_.WichtungT1));
        w_.txt(151)->setText(zahl2(s_, p1_));
        const double ppG = zahlWert(db.str(QStringLiteral("PP_G")));
        w_.txt(105)->setText(zahl2(s_, ppG));
        w_.txt(160)->setText(formatPlain(s_.WichtungT2));
        // Converts weighted points back to a percentage: 35 points at a weight of 70 give 35 * 100
        // / 70 = 50. A weight of zero leaves the label empty instead of dividing by zero.
        w_.txt(161)->setText(s_.WichtungT2 > 0 ? zahl2(s_, ppG * 100 / s_.WichtungT2) : QString());
        // Tests the texts just shown, so a blank value that reads as 0 counts like a zero. One
        // part with points is enough to go on.
        if (zahlWert(w_.txt(104)->text()) == 0 && zahlWert(w_.txt(105)->text()) == 0)
            return refuse(
                QStringLiteral("Hinweis zu Prüfling ") + name_,
                QStringLiteral("Beide Punktewerte der Prüfungen T1 und T2 im gewählten "
                               "Datensatz sind NULL !") +
                    kCrLf +
                    QStringLiteral("Mit dieser Ausgangslage kann keine Wiederholungsprüfung "
                                   "angelegt werden."));
        // Applies only to a person with several records: there a blank part means that the last
        // repetition is unfinished. The message quotes SLE5, so pruefeWiederholerFolge must have
        // run before.
        if (several_ &&
            (w_.txt(104)->text().trimmed().isEmpty() || w_.txt(105)->text().trimmed().isEmpty()))
            return refuse(QStringLiteral("Hinweis zu Prüfling ") + name_,
                          QStringLiteral("Es soll eine ") + w_.sle(5)->text() +
                              QStringLiteral(". Wiederholungsprüfung angelegt werden !") + kCrLf +
                              QStringLiteral("Die letzte Wiederholungsprüfung enthält jedoch "
                                             "unvollständige Daten. Abbruch !"));
        return true;
    }

    // Points, maximum, percentage and grade of each Teil-2 area from the stored weights.
    void zeigeBereiche()
    {
        // Column 1 holds the points, column 2 the maximum and column 3 the grade of area i.
        const GespeicherteWichtungen gw = HOLEGESPEICHERTEWICHTUNGEN(DbSatz(*db_), true);
        for (int i = 1; i <= 4; ++i) {
            const double pts = gw(i, 1), max = gw(i, 2), grade = gw(i, 3);
            w_.txt(105 + i)->setText(zahl2(s_, pts));
            w_.txt(113 + i)->setText(NULLTRIM(Number(max), s_.DisplayNull));
            // 45 points out of 60 show as 75 percent; a maximum of zero leaves the percentage
            // empty. The fourth area may be absent, so its grade is shown only above zero, while
            // areas 1 to 3 always show theirs.
            const bool show = i < 4 || max > 0;
            w_.txt(139 + i)->setText(show && max > 0 ? zahl2(s_, pts * 100 / max) : QString());
            w_.txt(109 + i)->setText(i < 4 || grade > 0 ? formatPlain(grade) : QString());
        }
    }

    // An xHandwerk participant: the area values come from XHW_G, the Kundenauftrag combined
    // with the Fachgespräch by the period's group weight.
    bool xHandwerk()
    {
        // Read before the table is closed, since the text is still needed below. A blank field
        // means an ordinary participant, whose labels from zeigeBereiche stay as they are.
        const QString xhw = db_->str(QStringLiteral("XHW_G"));
        if (xhw.trimmed().isEmpty())
            return true;
        // Closed before the group is fetched, as HOLEGRUPPE works through an adapter of its own
        // that is given the window.
        schliessen();
        Tabellenadapter adapter(w_.context_, &w_);
        GradingSettings gs;
        gs.beruf = s_.Beruf;
        bool abbruch = false;
        const Textzeilen g = HOLEGRUPPE(w_.context_, adapter, gs, abbruch,
                                        {QStringLiteral("1"), false, period_, true, {}, {}});
        // Without the group definition the Fachgespräch weight is unknown: no values are made up.
        if (abbruch || g.size() < 5 || g[4][2].trimmed().isEmpty())
            return refuse(kSetupFehler,
                          QStringLiteral("Für den Zeitraum ") + period_ +
                              QStringLiteral(" ist keine Gruppen-Wichtung des Teil 2 vorhanden.") +
                              kCrLf +
                              QStringLiteral("Die Werte des xHandwerk-Teilnehmers können nicht "
                                             "berechnet werden."));
        // The weight is a percentage for the Fachgespräch, and the Kundenauftrag gets the rest.
        // With w = 30, a = 80 and b = 60 the first area becomes 80 * 0.7 + 60 * 0.3 = 74.
        const double w = zahlWert(g[4][2]);
        w_.fachgespraech_ = w;
        // XHW_G is a fixed-column text: each value is seven characters wide and starts at offset
        // 0, 20, 41, 62 or 83. Shifting an offset would read parts of neighbouring values.
        const double a = zahlWert(xhw.mid(0, 7)), b = zahlWert(xhw.mid(20, 7));
        w_.txt(106)->setText(formatPlain(roundCommercial(a * (1 - w / 100) + b * w / 100, 2)));
        w_.txt(107)->setText(xhw.mid(41, 7));
        w_.txt(108)->setText(xhw.mid(62, 7));
        w_.txt(109)->setText(xhw.mid(83, 7));
        // These values are already out of 100, so the percentage equals the points. The grades are
        // worked out anew from the labels set above, which markiereBereiche then reads.
        for (int i = 0; i < 4; ++i) {
            w_.txt(114 + i)->setText(QStringLiteral("100"));
            w_.txt(140 + i)->setText(zahl2(s_, zahlWert(w_.txt(106 + i)->text()) * 100 / 100));
            w_.txt(110 + i)->setText(NOTE(w_.txt(106 + i)->text(), 1));
        }
        return true;
    }

    // The areas whose grade calls for a repetition are marked red and ticked.
    void markiereBereiche()
    {
        // Works on the grade labels, so it sees the xHandwerk grades where those replaced the
        // stored ones.
        const Markierung mark = RECHNE(
            {w_.txt(110)->text(), w_.txt(111)->text(), w_.txt(112)->text(), w_.txt(113)->text()});
        for (int i = 0; i < 4; ++i) {
            if (mark.rot[size_t(i)]) {
                w_.txt(110 + i)->setAutoFillBackground(true);
                w_.txt(110 + i)->setStyleSheet(QStringLiteral("background-color: red;"));
                w_.chk(1 + i)->setChecked(true);
            }
        }
        // Comes after the ticking so that the exemption wins: the fourth area is unticked and
        // locked even if it was marked red.
        if (mark.wisoFrei) {
            w_.chk(4)->setChecked(false);
            w_.chk(4)->setEnabled(false);
        }
        // Taken from the boxes after the exemption, so an exempt fourth area does not by itself
        // lead to a Teil-2 proposal.
        const Bereiche b = w_.ticked();
        area_ = b[0] || b[1] || b[2] || b[3];
        if (area_)
            w_.ui_->PSHPROGNOSE->setEnabled(true);
    }

    // The number of the attempt in the chain of the person's earlier records.
    void zeigeFolge()
    {
        // Starts from the marked record, not from the latest attempt. Two earlier records in the
        // chain give the number 3.
        const tables::FolgenErgebnis chain = tables::FOLGENUMMER(w_.context_, &w_, false, marked_);
        w_.txt(120)->setText(QString::number(chain.folge.size() + 1));
        // An empty chain is a notice and no refusal: the number stays 1 and the set-up goes on.
        if (chain.folge.empty())
            w_.context_.ui().information(
                &w_, kSetupFehler,
                QStringLiteral("Der Prüfling ") + name_ +
                    QStringLiteral(" hat keine Verbindung zu vorherigen Daten !") + kCrLf +
                    QStringLiteral("Klären Sie die Personalnummer und/oder den TimeIndex."));
    }

    // Teil 1 is proposed below 50 percent, Teil 2 when an area is marked, both when both hold.
    void schlageModusVor()
    {
        // At 42 percent without a marked area the proposal is Teil1, with one it is Beide. Exactly
        // 50 is not below the limit. With no area and at least 50 percent nothing is proposed, and
        // the mode preset by felderVorbelegen remains.
        if (!area_) {
            if (p1_ < 50) {
                w_.setModus(WhModus::Teil1);
                w_.CLEARSLE(true, true, 3, 4);
                w_.sle(3)->setText(w_.cPruefNr_);
            }
        } else {
            w_.setModus(WhModus::Teil2);
            w_.CLEARSLE(true, true, 1, 2);
            if (p1_ < 50) {
                w_.setModus(WhModus::Beide);
                w_.CLEARSLE(true, true, 3, 4);
                w_.sle(3)->setText(w_.cPruefNr_);
            }
        }
    }
};

bool WIEDER_WND::SETUP(const QString& recno, const QString& examNumber, const QString& reference,
                       int mode, const QString& repetition)
{
    // Both members must be set before Einrichtung runs: it copies the number into the part fields,
    // and lTurn_ silences the handlers those writes would set off.
    cPruefNr_ = examNumber;
    lTurn_ = true;
    return Einrichtung(*this, recno, reference, repetition).lauf(mode);
}

// Prepares the fields for the clicked control and ends with the release check for PSHOK. Switching
// the mode clears the part fields, so a group typed there is lost.
void WIEDER_WND::BUTTONCLICK(const QString& name)
{
    if (name == QLatin1String("RDB1")) {
        // A repetition of Teil 1 has no areas, so the area boxes and their companions are unticked
        // and locked.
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
        // Judged again from the grade labels, because RDB1 may have removed the ticks that the
        // set-up made. Ticks the user added are kept, since marks are only switched on here.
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
        // Teil 2 is editable in both modes. The Teil-1 fields are cleared in both cases but opened
        // only for RDB3, which refills SLE3 further down.
        CLEARSLE(true, true, 1, 2);
        CLEARSLE(both, true, 3, 4);
        sle(1)->setText(cPruefNr_);
        // Has to follow the ticking above, because each companion box takes over the state its
        // area has now.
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
        // Companion boxes do not come here: CHK12 yields 12, outside 1 to 4, and goes straight to
        // the check below. Unticking an area also unticks its companion, so no tick stays behind
        // in a disabled box.
        const int i = name.mid(3).toInt();
        chk(10 + i)->setEnabled(chk(i)->isChecked());
        if (!chk(i)->isChecked())
            chk(10 + i)->setChecked(false);
    }
    // Runs after every branch, and success replaces the hint that the branch has just set.
    if (CONTROLCHANGE(modus(), sle(1)->text(), sle(3)->text(), ticked())) {
        ui_->PSHOK->setEnabled(true);
        txt(131)->setText(QStringLiteral("Der Wiederholer kann jetzt angelegt werden"));
    } else {
        ui_->PSHOK->setEnabled(false);
    }
}

// Saves in a fixed order: check the source, read it, compute the changes, append the copy, then
// close the old attempt. Each exit after the table has been opened closes it before showing a box.
void WIEDER_WND::PSHOK()
{
    if (!datumsfelderGenommen(*this, context_.ui()))
        return;
    ui_->PSHOK->setEnabled(false);
    // Asked before the table is opened, so a refusal leaves nothing to close.
    if (!shell::requireRight(context_, this, 28757))
        return;
    const QString fehler = QStringLiteral("Der Datensatz für die Wiederholungsprüfung konnte NICHT "
                                          "angelegt werden.");
    // The save's own table: its lock question and its notices let other windows (the pick
    // list) open and close the table's shared slot meanwhile.
    const std::unique_ptr<tables::Db> eigen =
        tables::openOwn(context_, QStringLiteral("PRUEFUNG"), false);
    if (!eigen) {
        context_.ui().information(this, QStringLiteral("Fehler"), fehler);
        done(0);
        return;
    }
    tables::Db& db = *eigen;
    indexeAnhaengen(context_, db);
    db.setOrder(0);
    // The record shown is the one copied and closed; under the exclusive open it must still be
    // the same record (a pack elsewhere renumbers records).
    if (!db.goTo(shown_.recno) || db.deleted() ||
        db.str(QStringLiteral("TINDEX")) != shown_.tindex ||
        db.str(QStringLiteral("AVNR")) != shown_.avnr) {
        db.closeUnchanged();
        context_.ui().information(
            this, QStringLiteral("Fehler"),
            fehler + kCrLf +
                QStringLiteral("Der Datensatz wurde inzwischen an einem anderen "
                               "Arbeitsplatz geändert oder entfernt."));
        done(0);
        return;
    }
    const tables::Structure structure = db.structure();
    // The source is read into memory because the append moves the table to the new record. The
    // four lists run parallel to the structure: each field adds one entry to every list, a filler
    // where the type does not match, so index i means the same field in all of them.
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
    // Only the year of the date and the season box go into the period; day and month have no
    // effect.
    e.neuerZeitraum = zeitraumKennung(ui_->DTP1->date().year(), ui_->CHK9->isChecked());
    // The field numbers cross over: Teil 1 comes from SLE3 and SLE4, Teil 2 from SLE1 and SLE2.
    e.pnr1 = sle(3)->text();
    e.grp1 = sle(4)->text();
    e.pnr2 = sle(1)->text();
    e.grp2 = sle(2)->text();
    e.wiederholung = sle(5)->text();
    e.pruefung = txt(119)->text();
    e.folge = txt(120)->text().toInt();
    // JAHR is the period compared for Teil 1, JAHR_G for Teil 2 and for both together. The stored
    // value is trimmed because shown_ keeps the raw field text.
    const QString vorher = e.modus == WhModus::Teil1 ? shown_.jahr : shown_.jahrG;
    if (e.neuerZeitraum == vorher.trimmed()) {
        db.closeUnchanged();
        context_.ui().information(
            this, QStringLiteral("Zeitraum ändern"),
            QStringLiteral("Der Zeitraum ist identisch mit dem vorherigen !"));
        return;
    }
    // Only computes the changes; they reach the table inside fuellen.
    const WhAenderung a = neuerWiederholer(shown_, e);
    // The copy and its changes are written and flushed with the append; when a write or the
    // flush fails the table layer takes the new record back.
    bool geschrieben = false;
    // Keeps the first cause of a failed write, so the message can still name it after the table
    // layer has taken the record back.
    QString ursache;
    // geschrieben is set on entry, so it tells whether the callback ran at all and not whether its
    // writes succeeded. The failure branch below depends on that difference.
    const auto fuellen = [&](tables::Db& d) {
        geschrieben = true;
        bool ok = true;
        // Stops at the first failed write; the later steps test ok as well, so nothing more is
        // written after an error.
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
        // The changes must follow the plain copy, as they overwrite fields that the loop has just
        // filled with the old values.
        for (const auto& [f, v] : a.texte)
            ok = ok && d.putStr(f, v);
        for (const auto& [f, v] : a.logik)
            ok = ok && d.putLog(f, v);
        ok = ok && d.putNum(QStringLiteral("VRECNO"), a.vrecno);
        // The new attempt's pass flag is what its parts (the repeated one emptied) decide.
        ok = ok && bestehenFestlegen(d);
        // Fetched at once, before the undoing of the append can put another error in its place.
        if (!ok)
            ursache = d.lastError();
        return ok;
    };
    if (!tables::ADD_REC(context_, this, &db, fuellen)) {
        // Covers a failure outside the callback's own writes, such as the flush. The error is read
        // before the table is closed.
        if (ursache.isEmpty())
            ursache = db.lastError();
        db.closeUnchanged();
        // The callback was not reached, so no copy was begun, and the dialog closes. If it did
        // run, the dialog stays open with its input.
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
        // PSHOK was disabled at the start of the save and has to be released again for another
        // try.
        updateOk();
        return;
    }
    if (!a.persnrHinweis.isEmpty())
        context_.ui().information(this, QStringLiteral("Prüfungsnummer"), a.persnrHinweis);
    // The table stands on the new record after the append, so it must go back to the source before
    // ZU1 and ZU2 are set. The chain stops at the first failure, and the flush is part of the
    // success.
    const bool abgeschlossen = db.goTo(shown_.recno) && db.putLog(QStringLiteral("ZU1"), true) &&
                               db.putLog(QStringLiteral("ZU2"), true) && db.flush();
    db.closeUnchanged();
    // The new record is already stored at this point, so a failure here is only reported, and the
    // dialog still ends as a success.
    if (!abgeschlossen)
        context_.ui().information(
            this, QStringLiteral("Fehler"),
            QStringLiteral("Der Datensatz für die Wiederholungsprüfung wurde "
                           "angelegt, der vorherige Prüfungssatz konnte aber NICHT "
                           "abgeschlossen werden."));
    // Refreshes the list when the dialog was opened from SUCH_WND; with another parent the cast
    // gives null and the step is skipped.
    if (auto* list = dynamic_cast<SUCH_WND*>(parent()))
        list->SETUP(true, 1, {}, e.modus != WhModus::Teil1, true);
    context_.mainWindow().noteDataSaved();
    context_.ui().information(
        this, QStringLiteral("Hinweis"),
        QStringLiteral("Der Datensatz für die Wiederholungsprüfung wurde angelegt."));
    // Result 1 tells the caller that a record was created; cancelling and the failures that close
    // the dialog return 0.
    done(1);
}

// Works from the labels and the current ticks and stores nothing. The first area goes in with its
// points (TXT106), the other three with their grades (TXT111 to TXT113).
void WIEDER_WND::PSHPROGNOSE()
{
    if (!datumsfelderGenommen(*this, context_.ui()))
        return;
    context_.ui().information(this, QStringLiteral("Bestehens-Prognose"),
                              prognoseText(txt(104)->text(), txt(105)->text(), txt(106)->text(),
                                           context_.settings().WichtungT1,
                                           context_.settings().WichtungT2, ticked(),
                                           {txt(111)->text(), txt(112)->text(), txt(113)->text()}));
}

void WIEDER_WND::PSHCANCEL()
{
    done(0);
}

// Qt calls this for Escape and for the window's close button, so both end like PSHCANCEL. That one
// calls done directly, so there is no loop back to here.
void WIEDER_WND::reject()
{
    PSHCANCEL();
}

} // namespace edk::candidates
