/*
 * Keeps the form and the model m_ in step: the handlers put the user's input into m_, and
 * anzeigen() writes the model's state back to the controls. SETUP() does the first fill. PSHOK()
 * hands the model's choices to DBFIMPORT_LAUF and waits for its result, with laeuft_ set meanwhile
 * so that PSHCANCEL() leaves the window open.
 */
#include "examdesk/imports/dbf/Window_IN_DBF.h"

#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/RunContext.h"
#include "common/foundation/help/HelpKey.h"
#include "examdesk/imports/Importfelder.h"
#include "examdesk/imports/Listenansicht.h"
#include "examdesk/imports/dbf/Dbfimport_Lauf.h"
#include "examdesk/shell/Icons.h"
#include "platform/ui/ui.h"
#include "ui_DBFIn_wnd.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTimer>
#include <QTreeWidget>

namespace edk::imports
{

DBFIN_WND::DBFIN_WND(RunContext& context, QWidget* owner, groups::Services& gruppen)
    : DbfQuelldialog(context, owner, gruppen), ui_(std::make_unique<Ui::DBFIn_wnd>()), m_(context)
{
    ui_->setupUi(this);
    edk::setHelpTopic(this, QStringLiteral("DBF_In"));
    setModal(true);
    weissHinterlegen({ui_->MLE1, ui_->TXT101, ui_->TXT102, ui_->TXT103});
    einrichten(ui_->LISTVIEW1, ui_->CHK2, ui_->PSHDATEI, ui_->PSHOK, ui_->PSHCANCEL);
    QTreeWidget* lv = ui_->LISTVIEW1;
    // clicked fires for the user's clicks but not for setChecked(), so the calls in anzeigen() do
    // not lead back into these handlers.
    connect(ui_->RB1, &QRadioButton::clicked, this, [this] {
        m_.rb1();
        anzeigen();
    });
    connect(ui_->RB2, &QRadioButton::clicked, this, [this] {
        // The marks are saved first, because anzeigen() selects the rows again from m_.markiert.
        m_.markiert = auswahl();
        m_.rb2();
        anzeigen();
    });
    connect(ui_->CHK1, &QCheckBox::clicked, this, [this](bool an) {
        m_.chk1 = an;
        // The box only informs: the tick is already stored and stays however the box is closed.
        if (an)
            context_.ui().information(
                this, QStringLiteral("Achtung !!!"),
                QStringLiteral("Die Checkbox für 'alle Daten löschen' ist markiert !\r\n"
                               "Sind Sie sicher ? Datensicherung erfolgt ?"));
    });
    connect(ui_->CHK3, &QCheckBox::clicked, this, [this](bool an) { m_.chk3 = an; });
    connect(lv->header(), &QHeaderView::sectionClicked, this, [this](int spalte) {
        m_.spaltenKlick(spalte);
        anzeigen();
    });
}

// Defined here because unique_ptr needs the complete Ui::DBFIn_wnd to delete it, and the header
// only declares that class.
DBFIN_WND::~DBFIN_WND() = default;

bool DBFIN_WND::SETUP()
{
    anzeigen();
    return true;
}

void DBFIN_WND::anzeigen()
{
    QTreeWidget* lv = ui_->LISTVIEW1;
    // The rows are rebuilt only when the model asks for it; other calls keep them and refresh just
    // the marks and controls.
    if (m_.listeNeu) {
        lv->clear();
        const QStringList& titel = m_.kandidaten ? dbfSpaltenKandidaten() : dbfSpaltenPruefer();
        if (m_.spalten) {
            // One column more than there are titles: the hidden last one carries the record
            // number, which lands there only if z.e has one entry per title.
            lv->setColumnCount(int(titel.size()) + 1);
            lv->setHeaderLabels(titel + QStringList{QString()});
            lv->setColumnHidden(int(titel.size()), true);
            // Widths in characters: 16 at an average of 7 pixels gives 16 * 7 + 12 = 124. A list
            // of titles must not be longer than its array here.
            static const int breiten[] = {16, 10, 6, 7, 6, 7, 4, 4, 20};
            static const int pbreiten[] = {16, 10, 20};
            const int w = lv->fontMetrics().averageCharWidth();
            for (int c = 0; c < int(titel.size()); ++c)
                lv->setColumnWidth(c, (m_.kandidaten ? breiten[c] : pbreiten[c]) * w + 12);
            QList<QTreeWidgetItem*> items;
            for (const DbfZeile& z : m_.zeilen)
                items << new QTreeWidgetItem(z.e + QStringList{QString::number(z.recno)});
            if (m_.keinEintrag)
                items << new QTreeWidgetItem(QStringList{QStringLiteral("kein Eintrag")});
            lv->addTopLevelItems(items);
        } else {
            lv->setColumnCount(0);
        }
        m_.listeNeu = false;
        scrollen();
    }
    waehleZeilen(lv, m_.markiert);
    lv->setEnabled(m_.listeAktiv);
    ui_->MLE1->setPlainText(m_.datei);
    setzeTexte({ui_->TXT101, ui_->TXT102, ui_->TXT103}, {m_.txt101, m_.txt102, m_.txt103});
    ui_->RB1->setEnabled(m_.rbAktiv);
    ui_->RB2->setEnabled(m_.rb2Aktiv);
    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
    // while the state is set; otherwise the model could not show both buttons off.
    ui_->RB1->setAutoExclusive(false);
    ui_->RB2->setAutoExclusive(false);
    ui_->RB1->setChecked(m_.rb1An);
    ui_->RB2->setChecked(m_.rb2An);
    ui_->RB1->setAutoExclusive(true);
    ui_->RB2->setAutoExclusive(true);
    ui_->CHK1->setText(m_.chk1Text);
    ui_->CHK1->setEnabled(m_.chk1Aktiv);
    ui_->CHK1->setChecked(m_.chk1);
    ui_->CHK3->setEnabled(m_.chk3Aktiv);
    ui_->CHK3->setChecked(m_.chk3);
    ui_->PSHOK->setEnabled(m_.okAktiv);
}

void DBFIN_WND::PSHDATEI()
{
    const QString pfad = dateiWaehlen(QStringLiteral("DBF-Datei im Sicherungs-Pfad auswählen"));
    m_.dateiWahl(this, pfad);
    anzeigen();
}

void DBFIN_WND::PSHOK()
{
    // Saved before anzeigen(), which would otherwise put back the older marks.
    m_.markiert = auswahl();
    // Shown as disabled before the run starts, so that OK cannot be pressed again during it.
    m_.okAktiv = false;
    anzeigen();
    DbfLaufEingabe in{m_.datei, m_.kandidaten, ui_->RB1->isChecked(),
                      m_.chk1,  m_.gewaehlt(), m_.zeichensatz};
    laeuft_ = true;
    const DbfLaufErgebnis r = DBFIMPORT_LAUF(context_, this, in, gruppen_);
    laeuft_ = false;
    m_.okAktiv = r.abgelehnt; // only a run that did nothing may be started again as it stands
    if (r.beendet) {
        // An ended run clears the tick for deleting all data, so the next run needs it set anew.
        m_.chk1 = false;
        if (QFileInfo(r.protokoll).isFile())
            context_.mainWindow().callExplorer(this, r.protokoll);
    }
    anzeigen();
}

void DBFIN_WND::PSHCANCEL()
{
    // The run cannot be cancelled; the window stays open until it has ended.
    if (laeuft_)
        return;
    done(2);
}

void DBFIMPORT(RunContext& context, QWidget* owner, groups::Services& gruppen)
{
    importFenster<DBFIN_WND>(context, owner, 28774, gruppen);
}

} // namespace edk::imports
