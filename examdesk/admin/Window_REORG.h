// REORG_WND: the dialog "Datei-Reorganisation". A double-click on a table (PRUEFUNG or PRUEFER)
// reads its field list from the file header; a double-click on a field makes it the sort order;
// "OK" rebuilds the table through tables::REORG, its index files with it; after the candidate
// table its record chains are checked at once. Closing the dialog after a successful rebuild
// re-indexes the data path; so does the import button before it hands over to the DBF import.
// The physical sort (by Teil-2 period and AV number) is offered only for PRUEFUNG, the one
// table with these fields.
//
// The structure viewer and the DBF import are windows of other parts of the program; the dialog
// reaches them through the services of the tools and the imports and greys their buttons when it
// was given none.
#pragma once

#include <QDialog>
#include <memory>

namespace Ui
{
class reorg_wnd;
}

namespace edk
{
class RunContext;
}
namespace edk::tools
{
class Services;
}
namespace edk::imports
{
class Services;
}

namespace edk::admin
{

class REORG_WND : public QDialog
{
    Q_OBJECT
  public:
    REORG_WND(RunContext& context, tools::Services* tools, imports::Services* imports,
              QWidget* owner);
    ~REORG_WND() override;

    bool SETUP();
    void waehleTabelle(const QString& name);
    void waehleFeld(const QString& name);
    void PSHOK();
    void PSHCANCEL();
    void PSHDATEI();
    void PSHINFO();

    bool reorganisiert() const { return lTurn_; }
    Ui::reorg_wnd& form() const { return *ui_; }

  protected:
    void reject() override;

  private:
    void pruefeKandidaten();
    void neuIndizieren();
    RunContext& context_;
    tools::Services* tools_;
    imports::Services* imports_;
    std::unique_ptr<Ui::reorg_wnd> ui_;
    bool lTurn_ = false;
};

// The menu command "REORG": checks the user's right and opens the dialog modally.
void REORG(RunContext& context, tools::Services& tools, imports::Services& imports, QWidget* owner,
           const QString& rights);

} // namespace edk::admin
