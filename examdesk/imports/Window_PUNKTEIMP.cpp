/*
 * Runs the dialog that loads a DBF file of examiner points, lets the user sort and mark its
 * records and imports them. The model decides and raises flags such as listeNeu and scrollen;
 * anzeigen() carries them out and clears them. PSHOK() gathers file, part and marked records into
 * one input before the run starts. Unlike a run that can be asked to stop, this one locks its
 * buttons and ignores Esc until it is done.
 */
#include "examdesk/imports/Window_PUNKTEIMP.h"

#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/RunContext.h"
#include "common/foundation/help/HelpKey.h"
#include "examdesk/imports/Importfelder.h"
#include "examdesk/imports/Listenansicht.h"
#include "examdesk/imports/Punkteimport_Lauf.h"
#include "examdesk/shell/Icons.h"
#include "platform/ui/ui.h"
#include "ui_PunkteImp_wnd.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QTimer>
#include <QTreeWidget>

namespace edk::imports
{

PUNKTEIMP_WND::PUNKTEIMP_WND(RunContext& context, QWidget* owner, groups::Services& gruppen)
    : DbfQuelldialog(context, owner, gruppen), ui_(std::make_unique<Ui::PunkteImp_wnd>()),
      m_(context)
{
    ui_->setupUi(this);
    edk::setHelpTopic(this, QStringLiteral("PunkteImport"));
    setModal(true);
    QFont fett(QStringLiteral("Microsoft Sans Serif"), 8, QFont::Bold);
    ui_->TXT9->setFont(fett);
    ui_->TXT9->setStyleSheet(QStringLiteral("color: red;"));
    weissHinterlegen({ui_->MLE1, ui_->TXT101, ui_->TXT102, ui_->TXT103, ui_->TXT104, ui_->TXT105});
    // Hands the shared controls to the base class, which is possible only once setupUi() has
    // created them.
    einrichten(ui_->LISTVIEW1, ui_->CHK2, ui_->PSHDATEI, ui_->PSHOK, ui_->PSHCANCEL);
    QTreeWidget* lv = ui_->LISTVIEW1;
    connect(ui_->RB1, &QRadioButton::clicked, this, [this] {
        m_.rb1();
        anzeigen();
    });
    connect(ui_->RB2, &QRadioButton::clicked, this, [this] {
        m_.rb2();
        anzeigen();
    });
    // Qt counts header sections from 0 and the model counts columns from 1, so a click on the
    // first column arrives as 1. The form is redrawn only if the model reports a change.
    connect(lv->header(), &QHeaderView::sectionClicked, this, [this](int logical) {
        if (m_.spaltenKlick(logical + 1))
            anzeigen();
    });
}

PUNKTEIMP_WND::~PUNKTEIMP_WND() = default;

void PUNKTEIMP_WND::PSHDATEI()
{
    const QString datei =
        dateiWaehlen(QStringLiteral("DBF-Prüferpunkte-Datei im Sicherungs-Pfad auswählen"));
    m_.dateiWahl(this, datei);
    anzeigen();
}

void PUNKTEIMP_WND::PSHOK()
{
    // The run takes the listed file and its part, never the text of the path field.
    if (m_.datei().isEmpty())
        return;
    // The input is put together before the buttons are locked and the run begins, from the model's
    // state at the moment of the click.
    PunkteLaufEingabe in{m_.datei(), m_.teil(), m_.markierteSaetze(), m_.zeichensatz(),
                         m_.markierteStaende()};
    // The window stays put while the run works (a lock wait lets window events through).
    laeuft_ = true;
    for (QWidget* w : {static_cast<QWidget*>(ui_->PSHOK), static_cast<QWidget*>(ui_->PSHCANCEL),
                       static_cast<QWidget*>(ui_->PSHDATEI)})
        w->setEnabled(false);
    // The count goes into the model as well as the label, so the full redraw after the run still
    // shows it.
    PUNKTEIMPORT_LAUF(context_, this, in, gruppen_, [this](int n) {
        m_.txt105 = QString::number(n);
        ui_->TXT105->setText(m_.txt105);
    });
    laeuft_ = false;
    // OK is not released here: anzeigen() sets it from okAktiv, while it leaves these two buttons
    // alone.
    ui_->PSHCANCEL->setEnabled(true);
    ui_->PSHDATEI->setEnabled(true);
    anzeigen();
}

void PUNKTEIMP_WND::PSHCANCEL()
{
    done(0);
}

// Disabled buttons do not stop Esc or the close box, so a running import has to be guarded here
// too.
void PUNKTEIMP_WND::reject()
{
    if (laeuft_)
        return;
    PSHCANCEL();
}

void PUNKTEIMP_WND::anzeigen()
{
    QTreeWidget* lv = ui_->LISTVIEW1;
    // Rebuilding is limited to a changed list; other redraws keep the items and only renew
    // selection and states.
    if (m_.listeNeu) {
        lv->clear();
        if (m_.spalten) {
            const auto& sp = punkteSpalten();
            QStringList titel;
            for (const PunkteSpalte& s : sp)
                titel << QString::fromUtf8(s.titel);
            // An extra column after the visible ones carries the record number; its title stays
            // empty because it is hidden below.
            titel << QString(); // RECNO
            lv->setColumnCount(int(titel.size()));
            lv->setHeaderLabels(titel);
            const int w = lv->fontMetrics().averageCharWidth();
            // Widths are given in average characters plus 8 pixels: 10 characters at 6 pixels each
            // give 68.
            for (int c = 0; c < int(sp.size()); ++c)
                lv->setColumnWidth(c, sp[size_t(c)].breite * w + 8);
            lv->setColumnHidden(int(sp.size()), true);
            QList<QTreeWidgetItem*> items;
            for (const PunkteZeile& z : m_.zeilen()) {
                // The row must hold as many texts as there are visible columns, or the record
                // number appended next would miss the hidden column.
                QStringList t(z.e.begin(), z.e.end());
                t << QString::number(z.recno);
                auto* it = new QTreeWidgetItem(t);
                for (int c = 0; c < int(sp.size()); ++c)
                    it->setTextAlignment(c, Qt::Alignment(sp[size_t(c)].ausrichtung));
                items << it;
            }
            if (m_.keinEintrag)
                items << new QTreeWidgetItem(QStringList{QStringLiteral("kein Eintrag")});
            lv->addTopLevelItems(items);
        } else {
            lv->setColumnCount(0);
        }
        m_.listeNeu = false;
    }
    // The marks are set from the model after the rows exist, since a rebuild has deleted the old
    // selection. Scrolling follows for the same reason.
    waehleZeilen(lv, m_.markiert);
    if (m_.scrollen) {
        scrollen();
        m_.scrollen = false;
    }
    lv->setEnabled(m_.listeAktiv);
    ui_->RB1->setEnabled(m_.rb1Aktiv);
    ui_->RB2->setEnabled(m_.rb2Aktiv);
    // Qt refuses to uncheck the active button of an exclusive group. Exclusivity is lifted for a
    // moment so that the model can also show neither button as chosen.
    ui_->RB1->setAutoExclusive(false);
    ui_->RB2->setAutoExclusive(false);
    ui_->RB1->setChecked(m_.rb1An);
    ui_->RB2->setChecked(m_.rb2An);
    ui_->RB1->setAutoExclusive(true);
    ui_->RB2->setAutoExclusive(true);
    ui_->PSHOK->setEnabled(m_.okAktiv);
    ui_->MLE1->setPlainText(m_.mle1);
    setzeTexte({ui_->TXT101, ui_->TXT102, ui_->TXT103, ui_->TXT104, ui_->TXT105},
               {m_.txt101, m_.txt102, m_.txt103, m_.txt104, m_.txt105});
    // A disabled list cannot take the focus, so it is given only when the list is active.
    if (m_.listeAktiv)
        lv->setFocus();
}

// Opens the window under command 28760; the groups service is passed by reference and must outlive
// it.
void PUNKTEIMPORT(RunContext& context, QWidget* shell, groups::Services& gruppen)
{
    importFenster<PUNKTEIMP_WND>(context, shell, 28760, gruppen);
}

} // namespace edk::imports
