// KONFIG_WND, second part: what the fields hold. The controls of period, part and trade area
// choose one definition; every change of them, "Hole Wichtungen", a save and the trade-area window
// load it through SETUP, after emptying every field, so that the fields and the labels always
// show what "Speichern" writes. A choice without a weighting (no table, or a record without one)
// shows empty fields and says so, whichever control made it; when the fields showed a stored
// weighting of the same part, it may stay as a proposal, when the user says so. The window
// itself, its buttons and the files it writes are in Window_KONFIG.cpp.
#include "examdesk/groups/Window_KONFIG.h"

#include "common/foundation/Datumsfeld.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/grading/Gruppe.h"
#include "common/grading/Tabellenadapter.h"
#include "common/grading/Zahl.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Wichtung.h"
#include "examdesk/groups/WeightingTableFolder.h"
#include "examdesk/groups/Wichtung_Eingabe.h"
#include "platform/ui/ui.h"
#include "ui_Konfig_wnd.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace edk::groups
{

QString KONFIG_WND::teilZiffer(bool part2)
{
    return part2 ? QStringLiteral("2") : QStringLiteral("1");
}

QString KONFIG_WND::periodOfControls() const
{
    return QStringLiteral("%1").arg(ui_->DTP1->date().year(), 4, 10, QLatin1Char('0')) +
           (ui_->CHK1->isChecked() ? QStringLiteral("WI") : QStringLiteral("SO"));
}

QString KONFIG_WND::partDigit() const
{
    return teilZiffer(ui_->CHK2->isChecked());
}

QString KONFIG_WND::weightingFile(const QString& period) const
{
    return WeightingTableFolder::fileIn(tables::dataPath(context_), period);
}

void KONFIG_WND::zielZeigen()
{
    const QString period = periodOfControls();
    const QString file = weightingFile(period);
    ui_->TXT101->setText(file);
    ui_->TXT104->setText(period + QStringLiteral(" * Teil ") + partDigit() +
                         QStringLiteral(" * VO2021 * ") + groups::berufName(context_, cBeruf_));
    const QFileInfo info(file);
    ui_->TXT102->setText(info.exists()
                             ? info.lastModified().date().toString(QStringLiteral("dd.MM.yyyy"))
                             : QString());
    ui_->TXT103->setText(info.exists()
                             ? info.lastModified().time().toString(QStringLiteral("hh:mm:ss"))
                             : QString());
}

KONFIG_WND::Auswahl KONFIG_WND::auswahlDerSteuerelemente() const
{
    return {periodOfControls(), ui_->CHK2->isChecked(),
            QString::number(ui_->CB1->currentIndex() + 1)};
}

QString KONFIG_WND::inWorten(const Auswahl& a) const
{
    return a.period + QStringLiteral(" Teil ") + teilZiffer(a.part2) + QStringLiteral(" für ") +
           berufName(context_, a.beruf);
}

void KONFIG_WND::auswahlGeaendert()
{
    const Auswahl gewaehlt = auswahlDerSteuerelemente();
    if (gewaehlt == geladen_)
        return;
    const bool getippt = eingabe_.pending();
    if (!eingabeVerwerfen(QStringLiteral("die Wichtungen von ") + inWorten(gewaehlt) +
                          QStringLiteral(" laden"))) {
        // The controls keep naming what the fields hold, and so what a save writes.
        steuerelementeZeigen(geladen_);
        return;
    }
    // Dropped input is no stored definition to take along into another period.
    if (getippt)
        vorlage_ = {};
    laden(false);
}

void KONFIG_WND::steuerelementeZeigen(const Auswahl& a)
{
    {
        const QSignalBlocker still1(ui_->DTP1);
        const QSignalBlocker still2(ui_->CHK1);
        const QSignalBlocker still3(ui_->CHK2);
        const QSignalBlocker still4(ui_->CB1);
        ui_->DTP1->setDate(QDate(a.period.left(4).toInt(), 1, 1));
        ui_->CHK1->setChecked(a.period.right(2) != QLatin1String("SO"));
        ui_->CHK2->setChecked(a.part2);
        ui_->CB1->setCurrentIndex(static_cast<int>(toDouble(a.beruf)) - 1);
    }
    BUTTONCLICK();
}

void KONFIG_WND::clearAllFields()
{
    for (int n = 1; n <= 90; ++n)
        if (QLineEdit* e = sle(n))
            e->clear();
}

bool KONFIG_WND::lesbar(const QString& file) const
{
    const std::unique_ptr<tables::Db> db =
        context_.engine().open(file, tables::Share::Shared, true);
    return db && db->isOpen();
}

bool KONFIG_WND::SETUP(const QString& periodArg)
{
    lNeuRec_ = false;
    QString period = periodArg;
    // Setting the controls here is the load itself, not a choice of the user.
    const QSignalBlocker still(ui_->DTP1);
    if (period.isEmpty()) {
        period = ZEITRAUM().left(6);
        const int firstYear = static_cast<int>(toDouble(context_.settings().ZeitGP1.left(4)));
        ui_->DTP1->setDateRange(QDate(firstYear > 0 ? firstYear : 1990, 1, 1),
                                heute().addDays(730));
    }
    if (!istZeitraum(period))
        return false;
    ui_->PSHSAVE->setEnabled(false);
    ui_->PSHKOPIE->setEnabled(false);
    ui_->PSHSTANDARD->setEnabled(false);
    ui_->PSHCLEAR->setEnabled(false);

    ui_->DTP1->setDate(QDate(period.left(4).toInt(), 1, 1));
    {
        const QSignalBlocker block(ui_->CHK1);
        ui_->CHK1->setChecked(period.right(2) != QLatin1String("SO"));
    }
    BUTTONCLICK();

    if (cBeruf_.isEmpty())
        cBeruf_ = context_.settings().Beruf;
    ui_->CB1->clear();
    ui_->CB1->addItems(context_.runTables().BERUFSLISTE);
    ui_->CB1->setCurrentIndex(static_cast<int>(toDouble(cBeruf_)) - 1);
    geladen_ = auswahlDerSteuerelemente();

    lLoad_ = true;
    ui_->TXT101->clear();
    ui_->TXT104->clear();
    ui_->TXT105->clear();
    ui_->TXT106->clear();
    sle(100)->clear();

    const QString file = weightingFile(period);
    if (!DIR_DAT(file, period)) {
        context_.ui().information(
            this, QStringLiteral("Die Gruppendatei ist nicht vorhanden"),
            QStringLiteral("Die Gruppen-Datei") + kCrLf + file + kCrLf +
                QStringLiteral("für die Bewertung fehlt, oder wurde nicht erstellt !") + kCrLf +
                QStringLiteral("Kopieren Sie die entsprechende Gruppen-Datei manuell "
                               "in den aktuellen Jahrespfad") +
                kCrLf + QStringLiteral("oder erzeugen Sie eine neue Datei"));
        return false;
    }
    if (lNeuRec_) {
        // A new table: the default groups are stored at once, and the save loads again.
        PSHSTANDARD();
        PSHSAVE();
        // The save loaded once more; this load still counts as the one that made the table.
        lLoad_ = true;
        lNeuRec_ = true;
        ui_->PSHKOPIE->setEnabled(true);
    } else {
        ui_->PSHSTANDARD->setEnabled(true);
        ui_->PSHCLEAR->setEnabled(true);
    }

    if (QFileInfo::exists(file) && !WeightingTableFolder::hasCurrentLayout(context_, file))
        REORG(file);

    // A group file that is there but is no readable table (empty, cut off) is told once, here:
    // the reading of the definition below would add a second box calling it missing.
    if (QFileInfo::exists(file) && !lesbar(file)) {
        context_.ui().information(
            this, QStringLiteral("Die Gruppendatei ist nicht lesbar"),
            QStringLiteral("Die Gruppen-Datei") + kCrLf + file + kCrLf +
                QStringLiteral("ist leer oder beschädigt und kann nicht gelesen werden !") + kCrLf +
                QStringLiteral("Kopieren Sie die entsprechende Gruppen-Datei manuell "
                               "in den aktuellen Jahrespfad."));
        return false;
    }

    Tabellenadapter db(context_, this);
    const GradingSettings gs = gradingSettings(context_);
    // The check of the period's table (its age above all) speaks once per period: reloading
    // the same period (the part box, "Hole Wichtungen", the save) does not repeat its boxes.
    if (period != checkedPeriod_) {
        checkedPeriod_ = period;
        PRUEFGRUPPE(context_, this, db, gs, period, false, context_.settings().Beruf);
    }

    GruppenAbfrage q;
    q.gruppe = QStringLiteral("1");
    q.alle = true;
    q.zeitraum = period;
    q.teil2 = ui_->CHK2->isChecked();
    q.beruf = cBeruf_;
    bool fehlt = false; // told by HOLEGRUPPE; the empty definition below ends the set-up
    const Textzeilen def = HOLEGRUPPE(context_, db, gs, fehlt, q);
    if (def.empty())
        return false;

    zielZeigen();
    ui_->TXT105->setText(partDigit());
    ui_->TXT106->setText(zelltext(def, 33, 1));
    teilGewichtZeigen();

    // Every field is emptied first, so that nothing of an earlier load stays and gets saved.
    clearAllFields();
    auto fill = [&](int n, int row, int col) {
        const QString v = zelltext(def, row, col);
        if (!v.isEmpty())
            setText(n, v);
    };
    for (int r = 1; r <= 25; ++r) {
        fill(3 * r - 2, r, 1);
        fill(3 * r - 1, r, 2);
        fill(3 * r, r, 3);
    }
    fill(76, 26, 3);
    fill(77, 27, 3);
    fill(90, 34, 1);
    for (int g = 1; g <= 5; ++g) {
        fill(76 + 2 * g, 27 + g, 2);
        fill(77 + 2 * g, 27 + g, 3);
    }
    switchForPart(ui_->CHK2->isChecked());
    eingabe_.clear();
    vorlage_ = zeigtWichtung() ? geladen_ : Auswahl{};
    lLoad_ = false;
    return true;
}

bool KONFIG_WND::zeigtWichtung() const
{
    // The fields by the record fields they are stored in, and the one rule of a weighting.
    const std::vector<std::pair<QString, QString>> werte =
        wichtungWerte(ui_->CHK2->isChecked(), [this](int n) { return text(n); });
    return tables::holdsWeighting([&werte](const QString& feld) {
        for (const auto& [name, wert] : werte)
            if (name == feld)
                return wert;
        return QString();
    });
}

void KONFIG_WND::teilGewichtZeigen()
{
    // The part's weight in the final result: the setting, or (not set) the value the run holds.
    const QString part = partDigit();
    const QString wichtung = GETREG_EINZELWERT(context_, this, QStringLiteral("HKCU"), QString(),
                                               QStringLiteral("WichtungT") + part, false);
    sle(100)->setText(!wichtung.isEmpty() ? wichtung
                                          : formatPlain(part == QLatin1String("2")
                                                            ? context_.settings().WichtungT2
                                                            : context_.settings().WichtungT1));
}

void KONFIG_WND::PSHHOLE()
{
    if (!datumsfelderGenommen(*this, context_.ui()))
        return;
    if (eingabeVerwerfen(QStringLiteral("die Wichtungen neu laden")))
        laden(true);
}

void KONFIG_WND::laden(bool anlegen)
{
    // The stored definition the fields show, offered to a choice that has none.
    const Auswahl vorher = geladen_;
    const Auswahl vorlage = vorlage_;
    FieldTexts vorschlag;
    if (!vorlage.period.isEmpty())
        for (int n = 1; n <= 90; ++n)
            vorschlag[n] = text(n);
    // Nothing is pending here (or it was just dropped): the emptied fields are no input, also
    // when the load below fails, and nothing of the former choice stays in them.
    lLoad_ = true;
    clearAllFields();
    eingabe_.clear();
    vorlage_ = {};
    cBeruf_ = QString::number(ui_->CB1->currentIndex() + 1);
    geladen_ = auswahlDerSteuerelemente();
    const QString file = weightingFile(geladen_.period);
    if (!QFileInfo::exists(file) && !anlegen) {
        ohneDatei();
    } else if (!SETUP(geladen_.period)) {
        zielZeigen(); // the fields stay empty; the labels name what the controls choose
        ui_->PSHSAVE->setEnabled(false);
        return;
    }
    ui_->PSHSAVE->setEnabled(false);
    if (!zeigtWichtung())
        ohneWichtung(vorher, vorlage, vorschlag);
}

void KONFIG_WND::ohneWichtung(const Auswahl& vorher, const Auswahl& vorlage,
                              const FieldTexts& vorschlag)
{
    const QString file = weightingFile(geladen_.period);
    const bool datei = QFileInfo::exists(file);
    const QString fehlt =
        QStringLiteral("Der Zeitraum ") + geladen_.period + QStringLiteral(" hat für Teil ") +
        teilZiffer(geladen_.part2) + QStringLiteral(", ") + berufName(context_, geladen_.beruf) +
        QStringLiteral(" noch keine Wichtung.") +
        (datei ? QString()
               : kCrLf + QStringLiteral("Es gibt noch keine Gruppen-Datei:") + kCrLf + file);
    // Only a weighting of the same part fits the fields (Teil 1 has group 5 and the talk phases,
    // Teil 2 the Fachgespräch), and only a new choice has something else to offer.
    if (vorlage.period.isEmpty() || vorher == geladen_ || vorlage.part2 != geladen_.part2) {
        context_.ui().information(
            this, QStringLiteral("Hinweis"),
            fehlt + kCrLf + kCrLf +
                QStringLiteral("Die Eingabefelder sind leer. \"Gruppen-Standard\" trägt die "
                               "Standardwerte ein; \"Speichern\" speichert die eingetragenen "
                               "Wichtungen") +
                (datei ? QStringLiteral(".") : QStringLiteral(" und legt die Datei an.")));
        return;
    }
    if (!context_.ui().askYesNo(
            this, QStringLiteral("Wichtung übernehmen"),
            fehlt + kCrLf + kCrLf + QStringLiteral("Sollen die Eingabefelder die Wichtung von ") +
                inWorten(vorlage) + QStringLiteral(" als Vorschlag behalten ?") + kCrLf +
                QStringLiteral("Ja: \"Speichern\" speichert sie als Wichtung von ") +
                inWorten(geladen_) + QStringLiteral(".") + kCrLf +
                QStringLiteral("Nein: die Eingabefelder bleiben leer."),
            ui::Reply::No))
        return;
    // Taken along: shown as what "Speichern" writes, not as typed input.
    lLoad_ = true;
    for (const auto& [n, wert] : vorschlag)
        setText(n, wert);
    switchForPart(geladen_.part2);
    lLoad_ = false;
    vorlage_ = vorlage;
    ui_->PSHSAVE->setEnabled(true);
}

void KONFIG_WND::ohneDatei()
{
    zielZeigen();
    ui_->TXT105->setText(partDigit());
    ui_->TXT106->clear();
    teilGewichtZeigen();
    switchForPart(geladen_.part2);
    ui_->PSHSTANDARD->setEnabled(true);
    ui_->PSHCLEAR->setEnabled(true);
    ui_->PSHKOPIE->setEnabled(true);
    lLoad_ = false;
}

void KONFIG_WND::PSHCLEAR()
{
    for (int n = 1; n <= 75; ++n)
        setText(n, QString());
    setText(76, QString());
    setText(77, QString());
    for (int g = 1; g <= 5; ++g) {
        setText(76 + 2 * g, QString());
        setText(77 + 2 * g, QString());
    }
    ui_->PSHKOPIE->setEnabled(true);
}

} // namespace edk::groups
