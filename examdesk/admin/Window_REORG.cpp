/*
 * Lets the user pick one of two tables and a sort field, rebuilds the table and brings indexes and
 * record chains back in step. The choice lives in the labels: a double-click writes the table to
 * TXT2 and the field to TXT4, and PSHOK reads both from there. A successful rebuild sets lTurn_,
 * which both ways out of the dialog pass through neuIndizieren, where it triggers the re-index and
 * is cleared. The table must be chosen before the field, since choosing a table resets the sort
 * text.
 */
#include "examdesk/admin/Window_REORG.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/RunContext.h"
#include "common/foundation/help/HelpKey.h"
#include "common/grading/Anforderungen.h"
#include "common/grading/Tabellenadapter.h"
#include "common/tables/Reindex.h"
#include "common/tables/Satzfolge.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Reorg.h"
#include "examdesk/imports/Services.h"
#include "examdesk/shell/Funktionen_Menue.h"
#include "examdesk/shell/Icons.h"
#include "examdesk/tools/Services.h"
#include "platform/ui/ui.h"
#include "platform/xbase/dbf_format.h"
#include "platform/xbase/table.h"
#include "ui_reorg_wnd.h"

#include <QPointer>

namespace edk::admin
{

REORG_WND::REORG_WND(RunContext& context, tools::Services* tools, imports::Services* imports,
                     QWidget* owner)
    : QDialog(owner), context_(context), tools_(tools), imports_(imports), ui_(new Ui::reorg_wnd)
{
    ui_->setupUi(this);
    edk::setHelpTopic(this, QStringLiteral("Reorg"));
    setModal(true);
    ui_->PSHOK->setIcon(shell::icons::OK());
    ui_->PSHCANCEL->setIcon(shell::icons::RAUS());
    connect(ui_->LST1, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { waehleTabelle(item->text()); });
    connect(ui_->LST2, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { waehleFeld(item->text()); });
    connect(ui_->PSHOK, &QPushButton::clicked, this, [this] { PSHOK(); });
    connect(ui_->PSHCANCEL, &QPushButton::clicked, this, [this] { PSHCANCEL(); });
    connect(ui_->PSHDATEI, &QPushButton::clicked, this, [this] { PSHDATEI(); });
    connect(ui_->PSHINFO, &QPushButton::clicked, this, [this] { PSHINFO(); });
}

// Defined here because the header only forward-declares Ui::reorg_wnd, and unique_ptr needs the
// complete type to delete it.
REORG_WND::~REORG_WND() = default;

bool REORG_WND::SETUP()
{
    ui_->LST1->clear();
    ui_->LST1->addItems({QStringLiteral("PRUEFUNG"), QStringLiteral("PRUEFER")});
    // No table is preselected: a choice counts only after a double-click, which fills TXT2 and
    // readies "OK".
    ui_->LST1->setCurrentRow(-1);
    ui_->LST1->clearSelection();
    ui_->PSHDATEI->setEnabled(imports_ != nullptr);
    return true;
}

void REORG_WND::waehleTabelle(const QString& name)
{
    ui_->TXT2->setText(name);
    ui_->PSHOK->setEnabled(true);
    ui_->PSHINFO->setEnabled(tools_ != nullptr);
    // Only the candidate table has the fields of the physical sort.
    ui_->CHK1->setEnabled(name == QLatin1String("PRUEFUNG"));
    // A disabled check box keeps its tick, and PSHOK passes isChecked() on without asking whether
    // the box is enabled. A tick set for PRUEFUNG would otherwise go along with PRUEFER.
    if (!ui_->CHK1->isEnabled())
        ui_->CHK1->setChecked(false);
    ui_->LST2->clear();
    xbase::DbfHeader kopf;
    xbase::Error err;
    // Nothing is put between path and name, so dataPath has to end with a separator.
    const QString datei = tables::dataPath(context_) + name + QStringLiteral(".DBF");
    if (xbase::Table::readHeader(datei.toStdString(), kopf, err)) {
        // Fields with flag bit 0x01 are left out and so cannot become the sort order: flags 0x05
        // are skipped, 0x04 are listed.
        for (const xbase::DbfField& f : kopf.fields)
            if (!(f.flags & 0x01))
                ui_->LST2->addItem(QString::fromStdString(f.info.name).toUpper());
    } else {
        context_.ui().error(this, QStringLiteral("Datei-Öffnungs-Fehler"),
                            datei + QStringLiteral("\r\n") + QString::fromStdString(err.message));
    }
    // Drops a field chosen for the table before. If no field is picked, this very text reaches
    // tables::REORG as the sort argument, so the wording must fit what that function expects.
    ui_->TXT4->setText(QStringLiteral("keine Sortierung"));
}

void REORG_WND::waehleFeld(const QString& name)
{
    ui_->TXT4->setText(name);
}

void REORG_WND::PSHOK()
{
    ui_->PSHOK->setEnabled(false);
    ui_->PSHINFO->setEnabled(false);
    const QString tabelle = ui_->TXT2->text().trimmed();
    // A failed rebuild leaves lTurn_ as it was, so an earlier success in the same dialog still
    // leads to the re-index on closing.
    if (tables::REORG(context_, this, tabelle, ui_->TXT4->text(), false, ui_->CHK1->isChecked())) {
        lTurn_ = true;
        // The table's index files came with the new table. The candidates' record chains name
        // their predecessors by record number: they are checked and repaired at once, as after
        // every re-index of the candidates.
        if (tabelle == QLatin1String("PRUEFUNG"))
            pruefeKandidaten();
    }
    // Runs after success and failure alike. With TXT2 empty and "OK" off, the next run needs a new
    // double-click on a table.
    ui_->TXT2->clear();
    ui_->CHK1->setChecked(false);
    ui_->CHK1->setEnabled(false);
    ui_->LST1->setCurrentRow(-1);
    ui_->LST1->clearSelection();
}

void REORG_WND::pruefeKandidaten()
{
    QWidget* owner = parentWidget() ? parentWidget() : this;
    edk::MainWindowServices& main = context_.mainWindow();
    // What the requirement check would fill or clear is listed and written only on "Ja".
    const CancelToken keinAbbruch;
    Tabellenadapter tabellen(context_, owner);
    // The requirement check comes before the chain repair. Its token is a local constant that
    // nobody else holds, so this run cannot be cancelled through it.
    const QString report =
        ANFORDERUNGSBERICHT(context_, owner, tabellen, gradingSettings(context_), keinAbbruch);
    if (!report.isEmpty())
        main.showReport(owner, report);
    // The chain repair, too, is listed and written only on "Ja".
    const tables::FolgenErgebnis r = tables::FOLGENUMMER(context_, owner, true, 0, true);
    if (const QString text = tables::folgeProtokollText(r); !text.isEmpty())
        main.showReport(owner, text);
}

// Clearing lTurn_ keeps a second call from indexing again; without a rebuild the call does
// nothing.
void REORG_WND::neuIndizieren()
{
    if (lTurn_)
        tables::REINDEX(context_, parentWidget() ? parentWidget() : this, false);
    lTurn_ = false;
}

void REORG_WND::PSHCANCEL()
{
    // The base class is named on the next line because a plain reject() would land in the override
    // below, which calls PSHCANCEL again without end.
    neuIndizieren();
    QDialog::reject();
}

void REORG_WND::reject()
{
    PSHCANCEL();
}

void REORG_WND::PSHDATEI()
{
    // A rebuilt table gets its index files before anything else works on it.
    neuIndizieren();
    // The import gets the main window as its owner, since this dialog is already closed when it
    // opens.
    QWidget* hauptfenster = context_.mainWindow().window();
    QDialog::reject();
    if (imports_)
        imports_->openDbfImport(hauptfenster);
}

void REORG_WND::PSHINFO()
{
    if (tools_)
        tools_->showFileStructure(this, tables::dataPath(context_) + ui_->TXT2->text() +
                                            QStringLiteral(".DBF"));
}

void REORG(RunContext& context, tools::Services& tools, imports::Services& imports, QWidget* owner,
           const QString& rights)
{
    if (!shell::requireRight(context, owner, rights, 28765))
        return;
    REORG_WND dialog(context, &tools, &imports, owner);
    if (dialog.SETUP())
        context.ui().exec(dialog);
}

} // namespace edk::admin
