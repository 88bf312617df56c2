// Test helpers: a private home for the whole test process and temporary folders per test.
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <string>

namespace testsupport
{

// Points HOME and the XDG folders at a fresh temporary folder (called once by the test main).
void isolateHome();

// A temporary folder that lives as long as the object; path() ends without a separator.
class TempDir
{
  public:
    TempDir();
    QString path() const { return dir_.path(); }
    std::string str() const { return dir_.path().toStdString(); }
    // path + "/" + name
    QString file(const QString& name) const { return dir_.path() + QLatin1Char('/') + name; }

  private:
    QTemporaryDir dir_;
};

// Runs a program with arguments; returns its exit code and fills `out` with stdout+stderr.
int runProgram(const QString& program, const QStringList& args, QString* out = nullptr,
               int timeoutMs = 120000);

// Starts `program` with `args` under a virtual X server of its own (xvfb-run, a random server
// number and the authority file in `home`, so that runs side by side do not race for one
// display), with HOME at `home`, the XDG folders unset but a private XDG_RUNTIME_DIR under
// `home`, and the variables of `extra` added. Returns false when xvfb-run is missing.
bool startUnderVirtualX(QProcess& run, const TempDir& home, const QString& program,
                        const QStringList& args = {},
                        const QProcessEnvironment& extra = QProcessEnvironment());

// Debian's own Python, where python3-dbfread and python3-dbf live.
QString systemPython();

} // namespace testsupport
