// Reading and writing of text files in the INI format (sections in square brackets, each
// followed by "key=value" lines), with the semantics of the classic profile-string functions:
// section and key names match without regard to case, blanks around keys and values are
// dropped, a value in matching quotes loses them, a missing value reads as "" (0, false, an
// empty list). Files are ANSI text; lines are written with CR LF. The update check reads the
// server's version file with it.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <utility>

namespace edk
{

// Logical value of a setting text: true for "ein", "on", "ja", "yes", "true", "j", "y", "1"
// (any case, no surrounding blanks), a number equal to 1, or a logical true.
bool USUAL2LOGIC(const QVariant& value);
// The strings of a list of zero-terminated strings that ends with an empty string.
QStringList PSZ2ARRAY(const char* list);

class INIFILE
{
  public:
    // Value texts longer than this are cut (the read buffer of the profile functions).
    static constexpr int MAX_VALUE = 4095;

    // A name without "." gets ".INI"; a name without a folder lies in the current folder.
    explicit INIFILE(const QString& fileName);
    virtual ~INIFILE() = default;

    QString FULLPATH() const { return fullPath_; }
    QString PATH() const;

    QString GETSTRING(const QString& section, const QString& key) const;
    QString GETSTRINGOEM(const QString& section, const QString& key) const;
    QString GETSTRINGPROPER(const QString& section, const QString& key) const;
    QString GETSTRINGUPPER(const QString& section, const QString& key) const;
    QString GETSTRINGCRYPT(const QString& section, const QString& key) const;
    quint32 GETINT(const QString& section, const QString& key) const;
    bool GETLOGIC(const QString& section, const QString& key) const;
    QString GETPATH(const QString& section, const QString& key) const;
    QStringList GETSECTION(const QString& section) const;

    INIFILE& WRITESTRING(const QString& section, const QString& key, const QString& value);
    INIFILE& WRITESTRINGOEM(const QString& section, const QString& key, const QString& value);
    INIFILE& WRITESTRINGPROPER(const QString& section, const QString& key, const QString& value);
    INIFILE& WRITESTRINGUPPER(const QString& section, const QString& key, const QString& value);
    // Writes nothing: an enciphered value is never written by this class.
    INIFILE& WRITESTRINGCRYPT(const QString& section, const QString& key, const QString& value);
    INIFILE& WRITEINT(const QString& section, const QString& key, qint64 value);
    INIFILE& WRITELOGIC(const QString& section, const QString& key, bool value);
    INIFILE& DELETEENTRY(const QString& section, const QString& key);
    INIFILE& DELETESECTION(const QString& section);

    // The program's string cipher for GETSTRINGCRYPT; unset, enciphered values read as "".
    void setDecipher(std::function<QString(const QString&)> decipher)
    {
        decipher_ = std::move(decipher);
    }

  protected:
    INIFILE() = default;
    void bind(const QString& fileName);

  private:
    // Writes (or, with no value, deletes) one key; with no key deletes the section.
    void write(const QString& section, const QString* key, const QString* value);

    QString fullPath_;
    std::function<QString(const QString&)> decipher_;
};

// The INI file "win.ini" of the system folder (SYSTEMROOT when set, else the user's
// configuration folder).
class WININIFILE : public INIFILE
{
  public:
    WININIFILE();
};

} // namespace edk
