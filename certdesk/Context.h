// What one run of certdesk holds beside its window: the run context (settings, paths, flags,
// table engine, message boxes), certdesk's own settings and the desktop hand-over. The program's
// start (main.cpp) builds one and hands it to the start-up, the window and the print run; a test
// builds one over its fresh run context and may hand in a recording opener.
#pragma once

#include "certdesk/Einstellungen_Druck.h"
#include "common/foundation/Shell_Oeffnen.h"

#include <QStringList>
#include <memory>

namespace edk
{
class RunContext;
}

namespace edk::certdesk
{

class Context
{
  public:
    // Neither `run` nor `opener` is owned; both must outlive the context. A null opener means
    // the desktop's own.
    explicit Context(edk::RunContext& run, edk::shell::ShellOpener* opener = nullptr);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    edk::RunContext& run() const { return run_; }
    // The settings only certdesk reads (REGDATENAUSLESEN fills them).
    DruckEinstellungen& einstellungen() { return einstellungen_; }
    const DruckEinstellungen& einstellungen() const { return einstellungen_; }
    // The desktop hand-over of documents, folders and mail addresses.
    edk::shell::ShellOpener& oeffner() const { return *opener_; }
    // Replaces the hand-over; null puts back the desktop's own.
    void setzeOeffner(edk::shell::ShellOpener* opener);
    // The files this run wrote into the temp path (full paths): the only ones the end of the
    // program offers to delete there.
    QStringList& tempDateien() { return run_.tempDateien(); }

  private:
    edk::RunContext& run_;
    DruckEinstellungen einstellungen_;
    std::unique_ptr<edk::shell::DesktopOpener> desktop_;
    edk::shell::ShellOpener* opener_ = nullptr;
};

} // namespace edk::certdesk
